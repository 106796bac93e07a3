// The ANM writer, used only by the animation tool: the header and nothing else.

#include "velmorand/anm/ANMFile.h"

#include <bit>
#include <fstream>

namespace velmorand::anm
{

static_assert(std::endian::native == std::endian::little, "the header is written as it lies in memory");

bool ANMFile::Write(const std::filesystem::path& path) const
{
	std::ofstream stream(path, std::ios::binary | std::ios::trunc);
	if (!stream.is_open())
	{
		return true;
	}
	stream.write(reinterpret_cast<const char*>(&_header), sizeof(_header));
	stream.close();
	return stream.fail();
}

} // namespace velmorand::anm
