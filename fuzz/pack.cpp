// Arbitrary bytes through the pack reader; every extracted section is walked so
// that the sanitizers see any read outside what was filled.
#include <cstddef>
#include <cstdint>
#include <span>

#include "velmorand/pack/PackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	velmorand::pack::PackFile file;
	const auto result = file.OpenFromBuffer(std::span(data, size));
	if (velmorand::pack::ResultToStr(result).empty())
	{
		__builtin_trap();
	}
	size_t sum = 0;
	for (const auto& [name, block] : file.GetBlocks())
	{
		sum += name.size() + block.size();
	}
	for (const auto& [name, texture] : file.GetTextures())
	{
		sum += texture.ddsData.empty() ? 0 : texture.ddsData.back();
	}
	for (const auto& mesh : file.GetMeshes())
	{
		sum += mesh.empty() ? 0 : mesh.back();
	}
	for (const auto& animation : file.GetAnimations())
	{
		sum += animation.empty() ? 0 : animation.back();
	}
	if (file.GetAudioSamplesData().size() > file.GetAudioSampleHeaders().size())
	{
		__builtin_trap();
	}
	return sum == 1 ? 1 : 0;
}
