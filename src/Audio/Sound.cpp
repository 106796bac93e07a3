/*
 * Gathers encoded files into one shared buffer and returns a view into it for each file, in the
 * order given. Copy lays the files end to end, so bytes that two of them share are stored twice;
 * CopyWithin copies one stretch of the block, which keeps overlaps single but takes in gaps
 * between files. The views own nothing: they hold only while the buffer behind bytes is alive.
 */
#include "Audio/Sound.h"

#include <algorithm>
#include <utility>

namespace velmorand::audio
{

SampleFiles SampleFiles::Copy(std::span<const std::span<const uint8_t>> files)
{
	size_t total = 0;
	for (const auto& file : files)
	{
		total += file.size();
	}
	auto bytes = std::make_shared<std::vector<uint8_t>>();
	bytes->reserve(total);
	for (const auto& file : files)
	{
		bytes->insert(bytes->end(), file.begin(), file.end());
	}
	SampleFiles result { bytes, {} };
	result.files.reserve(files.size());
	size_t position = 0;
	// Views are cut only after the last insert, since a buffer that grew would leave earlier ones
	// dangling.
	for (const auto& file : files)
	{
		result.files.push_back(std::span<const uint8_t>(*bytes).subspan(position, file.size()));
		position += file.size();
	}
	return result;
}

SampleFiles SampleFiles::Copy(const std::vector<std::vector<uint8_t>>& files)
{
	const std::vector<std::span<const uint8_t>> views(files.begin(), files.end());
	return Copy(views);
}

namespace
{
// The stretch of the block the files cover, as positions from its start; empty files
// keep no bytes. First at or past last when they cover none.
std::pair<size_t, size_t> Covered(std::span<const uint8_t> block, std::span<const std::span<const uint8_t>> files)
{
	size_t first = block.size();
	size_t last = 0;
	for (const auto& file : files)
	{
		// An empty file's pointer may be null or lie outside the block, so no position is worked
		// out from it.
		if (!file.empty())
		{
			const auto start = static_cast<size_t>(file.data() - block.data());
			first = std::min(first, start);
			last = std::max(last, start + file.size());
		}
	}
	return { first, last };
}
} // namespace

size_t SampleFiles::CoveredBytes(std::span<const uint8_t> block, std::span<const std::span<const uint8_t>> files)
{
	const auto [first, last] = Covered(block, files);
	return first < last ? last - first : 0;
}

SampleFiles SampleFiles::CopyWithin(std::span<const uint8_t> block, std::span<const std::span<const uint8_t>> files)
{
	const auto [first, last] = Covered(block, files);
	if (first >= last)
	{
		// One empty view for each file, so indexes still match the input.
		return { std::make_shared<const std::vector<uint8_t>>(), std::vector<std::span<const uint8_t>>(files.size()) };
	}
	auto bytes = std::make_shared<const std::vector<uint8_t>>(block.begin() + static_cast<std::ptrdiff_t>(first),
	                                                          block.begin() + static_cast<std::ptrdiff_t>(last));
	SampleFiles result { bytes, {} };
	result.files.reserve(files.size());
	for (const auto& file : files)
	{
		// Positions shift by first: files at 10 to 30 and 20 to 50 give a 40-byte copy, with views
		// at 0 and 10.
		result.files.push_back(file.empty()
		                           ? std::span<const uint8_t>()
		                           : std::span<const uint8_t>(*bytes).subspan(
		                                 static_cast<size_t>(file.data() - block.data()) - first, file.size()));
	}
	return result;
}

} // namespace velmorand::audio
