/*
 * Loads the object-information image in one pass: an existence check, unpacking, a choice by block
 * size, then a copy or a conversion into a fresh image that the caller owns. The block's byte
 * count alone decides which version it is taken for. An absent or unreadable file, a lacking block
 * or another size ends in Nothing, after a log line, while an interrupted load or exhausted memory
 * leaves as an exception.
 */
#include "Parsers/InfoFile.h"

#include "Common/Log.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Locator.h"

#include <exception>
#include <fmt/format.h>
#include <new>
#include <utility>
#include <velmorand/FileInput.h>
#include <velmorand/LoadWork.h>
#include <velmorand/pack/PackFile.h>

namespace velmorand
{
namespace
{
// The table starts at the same byte in both versions, and its 328 records each grow by 4 bytes:
// 1312 in all, exactly 582022 - 580710. The tail copy below relies on that equality.
constexpr size_t k_ResizedTable = 310528;
constexpr size_t k_ResizedCount = 328;
constexpr size_t k_OldRecord = 252;
constexpr size_t k_NewRecord = 256;

// No tables, and the reason for a caller that asks for it.
std::unique_ptr<v120::InfoConstants> Nothing(std::string* failure, std::string reason)
{
	if (failure != nullptr)
	{
		*failure = std::move(reason);
	}
	return nullptr;
}
} // namespace

void v120::InfoConstants::ConvertFromVersion100(InfoConstants& destination, std::span<const uint8_t> version100)
{
	// Checked before any copying, since the copies have fixed lengths and would read past the end
	// of a shorter span.
	if (version100.size() != kVersion100Size)
	{
		throw std::invalid_argument("a version 1.0 info image has 580710 bytes");
	}
	auto* out = destination.bytes.data();
	std::memcpy(out, version100.data(), k_ResizedTable);
	for (size_t k = 0; k < k_ResizedCount; ++k)
	{
		auto* record = out + k_ResizedTable + k_NewRecord * k;
		std::memcpy(record, version100.data() + k_ResizedTable + k_OldRecord * k, k_OldRecord);
		std::memset(record + k_OldRecord, 0, k_NewRecord - k_OldRecord);
	}
	// The rest starts at 393184 in the old image and 394496 in the new, leaving 187526 bytes in
	// both. The forest table at 548876 lies in this part, so its offset holds only after the
	// shift.
	const size_t oldRest = k_ResizedTable + k_OldRecord * k_ResizedCount;
	const size_t newRest = k_ResizedTable + k_NewRecord * k_ResizedCount;
	std::memcpy(out + newRest, version100.data() + oldRest, kVersion100Size - oldRest);
}

std::unique_ptr<v120::InfoConstants> InfoFile::LoadFromFile(const std::filesystem::path& path, std::string* failure)
{
	try
	{
		auto& fileSystem = Locator::fileSystem.value();
		// Missing is told apart from damaged.
		if (!fileSystem.Exists(path))
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), "not found");
			return Nothing(failure, "not found");
		}
		auto constants = std::make_unique<v120::InfoConstants>();
		pack::PackFile pack;
		std::string reason;
		const auto result = load::NamingFile(path,
		                                     [&]
		                                     {
			                                     return filesystem::ReadGameFile<pack::PackResult>(
			                                         fileSystem, path, reason,
			                                         [&pack](std::istream& stream) { return pack.ReadFile(stream); });
		                                     });
		// Thrown rather than returned as null, so that stopping a load is not reported as a
		// damaged file.
		if (result == pack::PackResult::Interrupted)
		{
			throw load::Interrupted();
		}
		if (result != pack::PackResult::Success)
		{
			const auto text = WithReason(pack::ResultToStr(result), reason);
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), text);
			return Nothing(failure, text);
		}
		if (!pack.HasBlock("Info"))
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), "No Info block in pack.");
			return Nothing(failure, "No Info block in pack.");
		}
		const auto& block = pack.GetBlock("Info");
		if (block.size() == v120::InfoConstants::kVersion100Size)
		{
			v120::InfoConstants::ConvertFromVersion100(*constants, block);
		}
		else if (block.size() == v120::InfoConstants::kSize)
		{
			std::memcpy(constants->bytes.data(), block.data(), block.size());
		}
		else
		{
			const auto reason =
			    fmt::format("Info block size does not match that of GInfo of version 1.0 or 1.2: {} != {} or {}",
			                block.size(), v120::InfoConstants::kVersion100Size, v120::InfoConstants::kSize);
			SPDLOG_LOGGER_CRITICAL(Log("game"), "{}", reason);
			return Nothing(failure, reason);
		}
		return constants;
	}
	catch (const load::Ended&)
	{
		throw;
	}
	catch (const std::bad_alloc&)
	{
		// Caught ahead of std::exception, its base, which would otherwise turn a lack of memory
		// into an ordinary failure to open.
		throw load::NotEnoughMemory(path);
	}
	catch (const std::exception& error)
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), error.what());
		return Nothing(failure, error.what());
	}
}

} // namespace velmorand
