#pragma once
// Memory that holds a pack's bytes for as long as the pack lives: a buffer the
// bytes are read into, or a read-only mapping of the pack's file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmorand::pack::detail
{

class PackMemory
{
public:
	// An uninitialised buffer of the size. Large ones are mapped on huge pages:
	// faulting a fresh buffer in 4 KiB at a time costs many times more than filling it.
	static PackMemory Allocate(size_t size);
	// A buffer of the size that reads as zeros. A large one is fresh mapped memory,
	// so the pages never written stay the system's shared zero page.
	static PackMemory AllocateZeroed(size_t size);
	// The whole of a regular file mapped read-only; nothing when the file does not
	// open or cannot be mapped. A truncation of the file while it is mapped makes
	// the bytes beyond its new end unreadable, as with any mapped file. `whole` fills
	// the mapping at once, for a reader that reads every byte.
	static std::optional<PackMemory> MapFile(const std::filesystem::path& path, bool whole);

	PackMemory(PackMemory&& other) noexcept;
	PackMemory& operator=(PackMemory&& other) noexcept;
	PackMemory(const PackMemory&) = delete;
	PackMemory& operator=(const PackMemory&) = delete;
	~PackMemory();

	[[nodiscard]] uint8_t* Data() const { return _data; }
	[[nodiscard]] size_t Size() const { return _size; }

private:
	PackMemory(uint8_t* data, size_t size, void* mapping, size_t mappingLength);
	void Release();

	uint8_t* _data { nullptr };
	size_t _size { 0 };
	void* _mapping { nullptr }; // what to unmap; a buffer from the heap has none
	size_t _mappingLength { 0 };
};

} // namespace velmorand::pack::detail
