#include "Graphics/PngFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stb_image_write.h>

namespace velmorand::graphics
{
namespace
{
struct Sink
{
	std::FILE* file;
	int error = 0; // the first errno of a short write
};

void Write(void* context, void* data, int size)
{
	auto& sink = *static_cast<Sink*>(context);
	if (sink.error == 0 && std::fwrite(data, 1, static_cast<size_t>(size), sink.file) != static_cast<size_t>(size))
	{
		sink.error = errno != 0 ? errno : EIO;
	}
}
} // namespace

std::string WritePngFile(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba)
{
	errno = 0;
	Sink sink { std::fopen(path.c_str(), "wb") };
	if (sink.file == nullptr)
	{
		return std::strerror(errno);
	}
	const int encoded = stbi_write_png_to_func(Write, &sink, static_cast<int>(width), static_cast<int>(height), 4,
	                                           rgba, static_cast<int>(width * 4));
	// Buffered bytes reach the disk only at the flush, where a full disk shows.
	if (sink.error == 0 && std::fflush(sink.file) != 0)
	{
		sink.error = errno != 0 ? errno : EIO;
	}
	if (std::fclose(sink.file) != 0 && sink.error == 0)
	{
		sink.error = errno != 0 ? errno : EIO;
	}
	if (encoded == 0)
	{
		return "the image could not be encoded";
	}
	return sink.error != 0 ? std::strerror(sink.error) : std::string();
}

} // namespace velmorand::graphics
