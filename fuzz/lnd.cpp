// Arbitrary bytes through the LND reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "velmorand/lnd/LNDFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::lnd;
	// The maps live in the object: keep it off the stack.
	auto file = std::make_unique<LNDFile>();
	const auto result = file->OpenFromBuffer(std::span(data, size));
	if (ResultToStr(result).empty())
	{
		__builtin_trap();
	}
	size_t sum = 0;
	for (const auto& texture : file->GetLowResolutionTextures())
	{
		sum += texture.texels.empty() ? 0 : texture.texels.back();
	}
	for (const auto& block : file->GetBlocks())
	{
		sum += block.cells[288].altitude;
	}
	sum += file->GetUnaccounted().size();
	if (result == LNDResult::Success && file->GetBlocks().size() + 1 != file->GetBlockCount())
	{
		__builtin_trap();
	}
	return sum == 1 ? 1 : 0;
}
