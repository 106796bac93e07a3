// info.dat: the object-information image infodatgen writes (the Celtic abode
// records), with the records the sample levels name added: Norse abodes, storage
// pits and fields, villagers of both tribes, and meshes for every tree, feature,
// object and pot kind. Wrapped in its pack as the block "Info".

#include "SampleGame.h"
#include "fixtures/PackBuilder.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{
namespace
{

struct Table
{
	size_t offset;
	size_t records;
	size_t size;
};
constexpr Table kAbodes { 76520, 147, 440 };
constexpr Table kVillagers { 141200, 84, 916 };
constexpr Table kTrees { 221792, 23, 302 };
constexpr Table kFeatures { 233070, 76, 276 };
constexpr Table kAnimatedStatics { 254606, 16, 284 };
constexpr Table kMobileObjects { 259150, 32, 260 };
constexpr Table kMobileStatics { 267748, 61, 284 };
constexpr Table kPots { 285072, 19, 308 };
constexpr Table kBigForests { 548876, 4, 280 };

constexpr int32_t kCeltic = 0;
constexpr int32_t kNorse = 7;
constexpr int32_t kNoTribe = -1;
constexpr int32_t kNoPot = 19;

class Image
{
public:
	explicit Image(Bytes bytes) : _bytes(std::move(bytes)) {}
	void Set(const Table& table, size_t record, size_t field, int32_t value)
	{
		std::memcpy(At(table, record, field, 4), &value, 4);
	}
	void SetU16(const Table& table, size_t record, size_t field, uint16_t value)
	{
		std::memcpy(At(table, record, field, 2), &value, 2);
	}
	void Name(const Table& table, size_t record, size_t field, std::string_view name)
	{
		std::memcpy(At(table, record, field, name.size() + 1), name.data(), name.size());
	}
	Bytes Take() { return std::move(_bytes); }

private:
	uint8_t* At(const Table& table, size_t record, size_t field, size_t size)
	{
		if (record >= table.records || field + size > table.size)
		{
			throw std::out_of_range("an object-information field outside its record");
		}
		return _bytes.data() + table.offset + record * table.size + field;
	}
	Bytes _bytes;
};

struct AbodeRecord
{
	size_t index;
	int32_t type;
	std::string_view name;
	int32_t tribe;
	int32_t mesh;
	int32_t houses;
	int32_t category = 0;
};
} // namespace

void WriteInfo(const fs::path& game, Bytes bytes, nlohmann::json& manifest)
{
	if (bytes.size() != kInfoImageSize)
	{
		throw std::runtime_error("the object-information image is not " + std::to_string(kInfoImageSize) + " bytes");
	}
	Image image(std::move(bytes));

	// infodatgen's records 0 to 5 (huts A to F) and 12 (the town centre) are Celtic
	// (tribe 0); the huts house four villagers each.
	for (size_t k = 0; k <= 5; ++k)
	{
		image.Set(kAbodes, k, 356, 4);
	}
	const std::vector<AbodeRecord> added {
		{ 13, 0, "ABODE_A", kNorse, 205, 4 },
		{ 14, 1, "ABODE_B", kNorse, 206, 4 },
		{ 15, 12, "ABODE_TOWN_CENTRE", kNorse, 180, 0 },
		{ 16, 7, "STORAGE_PIT", kCeltic, mesh::kCelticStoragePit, 0, 36 },
		{ 17, 7, "STORAGE_PIT", kNorse, mesh::kNorseStoragePit, 0, 36 },
		{ 18, 15, "FIELD", kCeltic, 596, 0 },
		{ 19, 15, "FIELD", kNorse, 596, 0 },
	};
	for (const auto& abode : added)
	{
		image.Set(kAbodes, abode.index, 272, abode.category);
		image.Set(kAbodes, abode.index, 276, abode.type);
		image.Name(kAbodes, abode.index, 280, abode.name);
		image.Set(kAbodes, abode.index, 328, abode.tribe);
		image.Set(kAbodes, abode.index, 332, abode.mesh);
		image.Set(kAbodes, abode.index, 356, abode.houses);
		// Storage pits: a chain of pots 0, 1 and 2 (wood), and pot 3 apart (food).
		image.Set(kAbodes, abode.index, 392, abode.category == 36 ? 3 : kNoPot);
		image.Set(kAbodes, abode.index, 396, abode.category == 36 ? 0 : kNoPot);
	}
	// Records no level names belong to no tribe, so no tribe look-up can land on them.
	for (size_t k = 20; k < kAbodes.records; ++k)
	{
		image.Set(kAbodes, k, 328, kNoTribe);
	}

	// Villagers: the seven numbers of both tribes, women for even numbers.
	for (size_t number = 0; number < 7; ++number)
	{
		for (const auto& [first, tribe, woman, man] :
		     { std::tuple { 0, kCeltic, 444, 447 }, std::tuple { 7, kNorse, 499, 502 } })
		{
			const size_t k = static_cast<size_t>(first) + number;
			image.Set(kVillagers, k, 244, 32768);
			image.Set(kVillagers, k, 484, tribe);
			image.Set(kVillagers, k, 492, static_cast<int32_t>(number));
			image.Set(kVillagers, k, 512, number % 2 == 0 ? woman : man);
		}
	}
	for (size_t k = 14; k < kVillagers.records; ++k)
	{
		image.Set(kVillagers, k, 484, kNoTribe);
	}

	// Meshes of every other kind, from the matching stretch of the mesh-name table.
	for (size_t k = 0; k < kTrees.records; ++k)
	{
		image.Set(kTrees, k, 240, static_cast<int32_t>(570 + k)); // TreeCopse onwards
	}
	const std::vector<std::pair<std::string_view, int32_t>> features { { "BOULDER", mesh::kBoulder },
		                                                               { "PILLAR", 292 },
		                                                               { "SKULL", 277 } };
	for (size_t k = 0; k < kFeatures.records; ++k)
	{
		image.Set(kFeatures, k, 272, k < features.size() ? features[k].second : 254 + static_cast<int32_t>(k % 16));
		if (k < features.size())
		{
			image.Name(kFeatures, k, 8, features[k].first);
		}
	}
	const std::vector<std::pair<std::string_view, int32_t>> animated { { "WINDMILL", 122 }, { "BELL_TOWER", 346 } };
	for (size_t k = 0; k < kAnimatedStatics.records; ++k)
	{
		image.Set(kAnimatedStatics, k, 272, k < animated.size() ? animated[k].second : 346);
		if (k < animated.size())
		{
			image.Name(kAnimatedStatics, k, 8, animated[k].first);
		}
	}
	for (size_t k = 0; k < kMobileObjects.records; ++k)
	{
		image.Set(kMobileObjects, k, 248, static_cast<int32_t>(340 + k)); // ObjectArk onwards
	}
	for (size_t k = 0; k < kMobileStatics.records; ++k)
	{
		image.Set(kMobileStatics, k, 272, k == 8 ? 149 : static_cast<int32_t>(597 + k % 29)); // 8: the campfire
	}
	for (size_t k = 0; k < kPots.records; ++k)
	{
		image.Set(kPots, k, 248, k % 2 == 0 ? 566 : 113); // apple barrels and barrels
		image.Set(kPots, k, 260, 1);
		image.SetU16(kPots, k, 268, static_cast<uint16_t>(100 + k));
		image.Set(kPots, k, 276, k < 2 ? static_cast<int32_t>(k + 1) : kNoPot);
	}
	for (size_t k = 0; k < kBigForests.records; ++k)
	{
		image.Set(kBigForests, k, 272, static_cast<int32_t>(271 + k)); // FeatureForest onwards
	}

	fs::create_directories(game / "Scripts");
	WriteFile(game / "Scripts/info.dat", testing::BuildPack({ { "Info", image.Take() } }));
	manifest["info"] = {
		{ "abodes",
		  { { "CELTIC_ABODE_A", 0 },
		    { "CELTIC_ABODE_B", 1 },
		    { "CELTIC_ABODE_TOWN_CENTRE", 12 },
		    { "NORSE_ABODE_A", 13 },
		    { "NORSE_ABODE_B", 14 },
		    { "NORSE_ABODE_TOWN_CENTRE", 15 },
		    { "CELTIC_STORAGE_PIT", 16 },
		    { "NORSE_STORAGE_PIT", 17 },
		    { "CELTIC_FIELD", 18 },
		    { "NORSE_FIELD", 19 } } },
		{ "storagePitPots", { { "chain", { 0, 1, 2 } }, { "extra", 3 } } },
		{ "features", { "BOULDER", "PILLAR", "SKULL" } },
		{ "animatedStatics", { "WINDMILL", "BELL_TOWER" } },
	};
}

} // namespace velmorand::samplegame
