#include "Parsers/InfoFile.h"

#include "Common/Log.h"
#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"

#include <exception>
#include <velmorand/pack/PackFile.h>

namespace velmorand
{
namespace
{
constexpr size_t k_ResizedTable = 310528;
constexpr size_t k_ResizedCount = 328;
constexpr size_t k_OldRecord = 252;
constexpr size_t k_NewRecord = 256;
} // namespace

void v120::InfoConstants::ConvertFromVersion100(InfoConstants& destination, std::span<const uint8_t> version100)
{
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
	const size_t oldRest = k_ResizedTable + k_OldRecord * k_ResizedCount;
	const size_t newRest = k_ResizedTable + k_NewRecord * k_ResizedCount;
	std::memcpy(out + newRest, version100.data() + oldRest, kVersion100Size - oldRest);
}

std::unique_ptr<v120::InfoConstants> InfoFile::LoadFromFile(const std::filesystem::path& path)
{
	try
	{
		auto constants = std::make_unique<v120::InfoConstants>();
		pack::PackFile pack;
		const auto result = [&]
		{
			const auto stream = Locator::fileSystem.value().OpenIfstream(path);
			return pack.ReadFile(*stream);
		}();
		if (result != pack::PackResult::Success)
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), pack::ResultToStr(result));
			return nullptr;
		}
		if (!pack.HasBlock("Info"))
		{
			SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), "No Info block in pack.");
			return nullptr;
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
			SPDLOG_LOGGER_CRITICAL(Log("game"),
			                       "Info block size does not match that of GInfo of version 1.0 or 1.2: {} != {} or {}",
			                       block.size(), v120::InfoConstants::kVersion100Size, v120::InfoConstants::kSize);
			return nullptr;
		}
		return constants;
	}
	catch (const std::exception& error)
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open {}: {}", path.string(), error.what());
		return nullptr;
	}
}

} // namespace velmorand
