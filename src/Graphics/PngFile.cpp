#include "Graphics/PngFile.h"

#include <cerrno>
#include <stb_image_write.h>
#include <string_view>
#include <vector>
#include <velmorand/FileKind.h>
#include <velmorand/output/WholeFile.h>

namespace velmorand::graphics
{
namespace
{
void Append(void* context, void* data, int size)
{
	auto& bytes = *static_cast<std::vector<uint8_t>*>(context);
	const auto* begin = static_cast<const uint8_t*>(data);
	bytes.insert(bytes.end(), begin, begin + size);
}

} // namespace

std::string WritePngFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba)
{
	// A FIFO would block the game in its open until someone reads it.
	if (IsFifo(path))
	{
		return "it is a FIFO, not a regular file";
	}
	// Made before the encode, which takes seconds for a large image: a folder that
	// takes no file fails at once (or the file is to be written in place), and until
	// the commit the earlier file stays.
	output::WholeFile file(path);
	if (!file.Failure().empty())
	{
		return file.Failure();
	}
	std::vector<uint8_t> png;
	if (stbi_write_png_to_func(Append, &png, static_cast<int>(width), static_cast<int>(height), 4, rgba,
	                           static_cast<int>(width * 4)) == 0)
	{
		return "the image could not be encoded";
	}
	return file.Write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

} // namespace velmorand::graphics
