// Arbitrary bytes through the GLW reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "velmorand/glw/GLWFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::glw;
	GLWFile file;
	const auto result = file.OpenFromBuffer(std::span(data, size));
	if (ResultToStr(result).empty())
	{
		__builtin_trap();
	}
	// Records are whole: never more than the bytes could hold.
	if (file.GetGlows().size() * sizeof(GLWGlow) > size)
	{
		__builtin_trap();
	}
	return 0;
}
