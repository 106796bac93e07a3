// Arbitrary bytes through the morph segment reader, read against a fixed spec file
// (both families, version 1) written once into a temporary folder.
#include "fixtures/MorphBuilder.h"
#include "velmorand/morph/MorphFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

std::filesystem::path SpecDirectory()
{
	static const std::filesystem::path directory = []
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "morph-fuzz-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr)
		{
			std::abort();
		}
		const std::filesystem::path path = pattern;
		for (const char* name : { "hndspec1.txt", "ctrspec1.txt" })
		{
			std::ofstream(path / name) << velmorand::testing::MorphFuzzSpecText();
		}
		return path;
	}();
	return directory;
}

void Check(bool condition)
{
	if (!condition)
	{
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::morph;
	const std::vector<uint8_t> bytes(data, data + size);
	MorphFile file;
	const auto result = file.OpenFromBuffer(bytes, SpecDirectory());
	Check(!ResultToStr(result).empty());
	Check(file.IsLoaded() == (result == MorphResult::Success));
	if (result != MorphResult::Success)
	{
		return 0;
	}
	// No list read from the data holds more elements than there are bytes.
	const auto bounded = [size](size_t n) { Check(n <= size); };
	Check(file.GetExtraData().size() == file.GetSpec().AnimationCount());
	std::vector<const std::vector<MorphAnimation>*> sets { &file.GetBaseAnimationSet() };
	for (const auto& set : file.GetVariantAnimationSets())
	{
		sets.push_back(&set);
	}
	for (const auto* set : sets)
	{
		Check(set->size() <= file.GetSpec().AnimationCount());
		for (const auto& animation : *set)
		{
			bounded(animation.rotatedJointIndices.size());
			bounded(animation.translatedJointIndices.size());
			bounded(animation.keyframes.size());
			for (const auto& keyframe : animation.keyframes)
			{
				bounded(keyframe.eulerAngles.size());
				bounded(keyframe.translations.size());
			}
		}
	}
	bounded(file.GetHairGroups().size());
	for (const auto& group : file.GetHairGroups())
	{
		bounded(group.hairs.size());
	}
	for (const auto& list : file.GetExtraData())
	{
		bounded(list.size());
	}
	return 0;
}
