// The GLW writer, used only by the glow tool.

#include "velmorand/glw/GLWFile.h"

#include <bit>
#include <fstream>

namespace velmorand::glw
{

static_assert(std::endian::native == std::endian::little, "the records are written as they lie in memory");

GLWResult GLWFile::Write(const std::filesystem::path& path) const
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	if (!stream.is_open())
	{
		return GLWResult::OpenFailed;
	}
	for (const auto& glow : _glows)
	{
		stream.write(reinterpret_cast<const char*>(&glow), sizeof(glow));
	}
	const auto count = static_cast<uint32_t>(_glows.size());
	stream.write(reinterpret_cast<const char*>(&count), sizeof(count));
	// A file that did not reach the disk whole (a full disk) is no success.
	stream.close();
	return stream.fail() ? GLWResult::OpenFailed : GLWResult::Success;
}

} // namespace velmorand::glw
