#include "velmorand/glw/GLWFile.h"

#include "velmorand/FileInput.h"
#include "velmorand/LoadWork.h"
#include "velmorand/MemoryStream.h"

#include <fstream>

namespace velmorand::glw
{

std::string_view ResultToStr(GLWResult result)
{
	switch (result)
	{
	case GLWResult::Success:
		return "Success";
	case GLWResult::OpenFailed:
		return "Could not open file.";
	case GLWResult::Interrupted:
		return "a quit was asked for";
	default:
		return "Less glow items than expected.";
	}
}

GLWFile::GLWFile() = default;
GLWFile::~GLWFile() = default;

GLWResult GLWFile::Open(const std::filesystem::path& path)
{
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return GLWResult::OpenFailed;
	}
	return ReadFile(stream);
}

GLWResult GLWFile::OpenFromBuffer(std::span<const uint8_t> buffer)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream);
}

GLWResult GLWFile::ReadFile(std::istream& stream)
{
	uint64_t size = 0;
	stream.seekg(0, std::ios_base::end);
	if (!stream.fail())
	{
		const auto measured = static_cast<int64_t>(stream.tellg());
		size = measured > 0 ? static_cast<uint64_t>(measured) : 0;
		stream.seekg(0, std::ios_base::beg);
	}

	// Records while more than one record's worth remains; the count follows the last.
	// A read that fails ends the records: a stream whose size is not its content (a
	// directory measures 2^63 - 1 bytes) must not make empty records without end.
	uint64_t position = 0;
	while (size - position > sizeof(GLWGlow))
	{
		if (load::Charge())
		{
			return GLWResult::Interrupted;
		}
		GLWGlow glow {};
		if (!stream.read(reinterpret_cast<char*>(&glow), sizeof(glow)))
		{
			return GLWResult::ItemCountMismatch;
		}
		_glows.push_back(glow);
		position += sizeof(glow);
	}
	// A file too short to hold its count cannot match any number of records.
	if (size - position < sizeof(uint32_t))
	{
		return GLWResult::ItemCountMismatch;
	}
	uint32_t count = 0;
	stream.read(reinterpret_cast<char*>(&count), sizeof(count));
	if (stream.fail() || count != _glows.size())
	{
		return GLWResult::ItemCountMismatch;
	}
	_isLoaded = true;
	return GLWResult::Success;
}

} // namespace velmorand::glw
