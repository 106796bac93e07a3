/*
 * Finds table indices by scanning the records from index 0, with no cache or sorted order behind
 * it. Searches by text stop at the first match, while those by tribe and kind run to the end and
 * keep the last, so the order of records decides between duplicates. A miss goes to NotFound,
 * which throws, so a returned index is valid for the tables searched.
 */
#include "Parsers/InfoLookups.h"

#include "Locator.h"

#include <optional>
#include <stdexcept>
#include <velmorand/EchoText.h>

namespace velmorand
{
namespace
{
[[noreturn]] void NotFound(const std::string& what)
{
	throw std::runtime_error("Could not find info for " + EchoText(what));
}

// A name of one of the fixed tables; a value without one fails as an index.
template <size_t N> std::string NameOf(const std::array<std::string_view, N>& names, int32_t value)
{
	if (value < 0 || static_cast<size_t>(value) >= N)
	{
		throw std::out_of_range("invalid array<T, N> subscript");
	}
	return std::string(names[static_cast<size_t>(value)]);
}

// Empty for a number outside the name table, such as the -1 of an abode for every tribe. Unlike
// NameOf it does not throw, so a scan can pass over such a record.
std::optional<std::string_view> TribeName(int32_t tribe)
{
	if (tribe < 0 || static_cast<size_t>(tribe) >= cvscriptx::k_TribeStrs.size())
	{
		return std::nullopt;
	}
	return cvscriptx::k_TribeStrs[static_cast<size_t>(tribe)];
}

// The comparison is exact, and an empty text matches the first record with an empty name.
template <typename Record> uint32_t FindNamed(const v120::InfoConstants& info, const std::string& name)
{
	for (uint32_t i = 0; i < Record::kCount; ++i)
	{
		if (info.At<Record>(i).Name() == name)
		{
			return i;
		}
	}
	NotFound(name);
}
} // namespace

uint32_t FindAbodeInfo(const v120::InfoConstants& info, const std::string& name)
{
	for (uint32_t i = 0; i < v120::AbodeInfo::kCount; ++i)
	{
		const auto abode = info.Abode(i);
		const auto tribe = TribeName(abode.Tribe());
		// The length test comes first: it keeps the index of the underscore in range and the two
		// names from overlapping. A tribe name of 5 characters and an abode name of 3 need a text
		// of 9, with the underscore at index 5.
		if (tribe && name.size() == tribe->size() + 1 + abode.Name().size() && name.starts_with(*tribe) &&
		    name[tribe->size()] == '_' && name.ends_with(abode.Name()))
		{
			return i;
		}
	}
	NotFound(name);
}

uint32_t FindAbodeInfoForTribe(const v120::InfoConstants& info, Tribe tribe, AbodeType type)
{
	std::optional<uint32_t> found;
	for (uint32_t i = 0; i < v120::AbodeInfo::kCount; ++i)
	{
		const auto abode = info.Abode(i);
		// A record for every tribe ranks equal to one for the tribe itself: with an exact match at
		// 3 and a -1 record at 9, the answer is 9.
		if (abode.Type() == static_cast<int32_t>(type) &&
		    (abode.Tribe() == static_cast<int32_t>(tribe) || abode.Tribe() == -1))
		{
			found = i;
		}
	}
	if (!found)
	{
		NotFound(NameOf(cvscriptx::k_TribeStrs, static_cast<int32_t>(tribe)) + " + " +
		         NameOf(k_AbodeTypeStrs, static_cast<int32_t>(type)));
	}
	return *found;
}

uint32_t FindAnimatedStaticInfo(const v120::InfoConstants& info, const std::string& name)
{
	return FindNamed<v120::AnimatedStaticInfo>(info, name);
}

uint32_t FindFeatureInfo(const v120::InfoConstants& info, const std::string& name)
{
	return FindNamed<v120::FeatureInfo>(info, name);
}

uint32_t FindVillagerInfo(const v120::InfoConstants& info, Tribe tribe, cvscriptx::VillagerNumber number)
{
	std::optional<uint32_t> found;
	for (uint32_t i = 0; i < v120::VillagerInfo::kCount; ++i)
	{
		const auto villager = info.Villager(i);
		// Both numbers must be equal; here a tribe of -1 in a record does not stand for every
		// tribe.
		if (villager.Tribe() == static_cast<int32_t>(tribe) &&
		    villager.VillagerNumber() == static_cast<int32_t>(number))
		{
			found = i;
		}
	}
	if (!found)
	{
		NotFound(NameOf(cvscriptx::k_TribeStrs, static_cast<int32_t>(tribe)) + " + " +
		         NameOf(cvscriptx::k_VillagerNumberStrs, static_cast<int32_t>(number)));
	}
	return *found;
}

// The overloads from here on fetch the tables anew at each call and keep nothing between calls.
uint32_t FindAbodeInfo(const std::string& name)
{
	return FindAbodeInfo(Locator::infoConstants.value(), name);
}
uint32_t FindAbodeInfoForTribe(Tribe tribe, AbodeType type)
{
	return FindAbodeInfoForTribe(Locator::infoConstants.value(), tribe, type);
}
uint32_t FindAnimatedStaticInfo(const std::string& name)
{
	return FindAnimatedStaticInfo(Locator::infoConstants.value(), name);
}
uint32_t FindFeatureInfo(const std::string& name)
{
	return FindFeatureInfo(Locator::infoConstants.value(), name);
}
uint32_t FindVillagerInfo(Tribe tribe, cvscriptx::VillagerNumber number)
{
	return FindVillagerInfo(Locator::infoConstants.value(), tribe, number);
}

} // namespace velmorand
