// Arbitrary bytes through the footpath reader, read as a level's footpath file is:
// the saved links, then the footpaths. Damage may only end the read with a
// runtime error (a type mismatch or reading past the end).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "FileSystem/Stream.h"
#include "Serializer/GameThingSerializer.h"

namespace
{

// Serves the fuzzer's bytes to the game's serializer as a read-only stream, so no file is needed.
// The entry point reads link saves and then footpaths from one stream, each continuing where the
// last stopped, and walks the results. The bytes are borrowed, so the input must outlive the
// stream.
class MemoryStream final: public velmorand::filesystem::Stream
{
public:
	MemoryStream(const uint8_t* data, size_t size)
	    : _data(data)
	    , _size(size)
	{
	}

	[[nodiscard]] int64_t Position() const override { return static_cast<int64_t>(_position); }
	[[nodiscard]] int64_t Size() const override { return static_cast<int64_t>(_size); }
	void Seek(int64_t offset, SeekOrigin origin) override
	{
		const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? Position() : Size();
		// Clamping keeps the position within the data: with 10 bytes, seeking to 50 lands on 10
		// and to -3 from the end on 7.
		_position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, Size()));
	}
	void Read(void* buffer, std::size_t length) override
	{
		// Subtracting cannot wrap, because the position never exceeds the size; adding a huge
		// length to the position could.
		if (length > _size - _position)
		{
			_position = _size;
			// Set only by a failed read, not by reaching the last byte, and a later seek does not
			// clear it.
			_end = true;
			throw std::runtime_error("Error while reading file");
		}
		std::memcpy(buffer, _data + _position, length);
		_position += length;
	}
	void Write(const void*, std::size_t) override { throw std::runtime_error("Error while writing file"); }
	std::string ReadLine() override { return {}; }
	[[nodiscard]] bool IsEndOfFile() const override { return _end; }

private:
	const uint8_t* _data;
	size_t _size;
	size_t _position = 0;
	bool _end = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using velmorand::serializer::GameThingSerializer;
	MemoryStream stream(data, size);
	GameThingSerializer serializer(stream);
	try
	{
		const auto saves = serializer.ReadFootpathLinkSaves();
		const auto footpaths = serializer.ReadFootpaths();
		size_t nodes = 0;
		for (const auto& save : saves)
		{
			for (const auto& footpath : save.link.footpaths)
			{
				nodes += footpath.nodes.size();
			}
		}
		for (const auto& footpath : footpaths)
		{
			// Comparing a footpath with itself runs the equality operator on parsed data.
			nodes += footpath.nodes.size() + (footpath == footpath ? 1 : 0);
		}
		return nodes == 1 ? 1 : 0;
	}
	catch (const std::runtime_error&)
	{
		return 0;
	}
}
