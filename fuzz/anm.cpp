// Arbitrary bytes through the ANM reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "velmorand/anm/ANMFile.h"

// Feeds the input to a fresh reader, then traps on a result code without text or a successful read
// whose keyframe count differs from the header's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::anm;
	ANMFile file;
	const auto result = file.OpenFromBuffer(std::span(data, size));
	if (ResultToStr(result).empty())
	{
		__builtin_trap();
	}
	size_t sum = 0;
	// Runs after failed reads too, so keyframes left by a refused file must stay readable.
	for (const auto& frame : file.GetKeyframes())
	{
		for (const auto& bone : frame.bones)
		{
			sum += bone.columns[3][2] > 0 ? 1 : 0;
		}
	}
	if (result == ANMResult::Success && file.GetKeyframes().size() != file.GetHeader().frameCount)
	{
		__builtin_trap();
	}
	return sum == 1 ? 1 : 0;
}
