#include "PackMemory.h"

#include <cstring>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#define VELMORAND_PACK_MMAP 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmorand::pack::detail
{

namespace
{

#ifdef VELMORAND_PACK_MMAP
constexpr size_t kHugePage = size_t { 2 } << 20;

size_t RoundUp(size_t size, size_t alignment)
{
	return (size + alignment - 1) / alignment * alignment;
}

// Anonymous memory of at least the size on a huge-page boundary, so that the kernel
// can back it with huge pages; nullptr when the mapping fails.
void* MapHugePages(size_t size, size_t& length)
{
	length = RoundUp(size, kHugePage);
	const size_t padded = length + kHugePage;
	void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (raw == MAP_FAILED)
	{
		return nullptr;
	}
	const auto start = reinterpret_cast<uintptr_t>(raw);
	const auto aligned = RoundUp(start, kHugePage);
	if (aligned != start)
	{
		munmap(raw, aligned - start);
	}
	if (const size_t tail = padded - (aligned - start) - length; tail != 0)
	{
		munmap(reinterpret_cast<void*>(aligned + length), tail);
	}
	void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
	madvise(memory, length, MADV_HUGEPAGE); // advice only: without it the memory works all the same
#endif
	return memory;
}
#endif

} // namespace

PackMemory::PackMemory(uint8_t* data, size_t size, void* mapping, size_t mappingLength)
    : _data(data), _size(size), _mapping(mapping), _mappingLength(mappingLength)
{
}

PackMemory PackMemory::Allocate(size_t size)
{
#ifdef VELMORAND_PACK_MMAP
	if (size >= kHugePage)
	{
		size_t length = 0;
		if (void* memory = MapHugePages(size, length))
		{
			return { static_cast<uint8_t*>(memory), size, memory, length };
		}
	}
#endif
	return { size == 0 ? nullptr : new uint8_t[size], size, nullptr, 0 };
}

PackMemory PackMemory::AllocateZeroed(size_t size)
{
	auto memory = Allocate(size);
	// A fresh mapping reads as zeros already; a heap buffer is cleared.
	if (memory._mapping == nullptr && size != 0)
	{
		std::memset(memory._data, 0, size);
	}
	return memory;
}

std::optional<PackMemory> PackMemory::MapFile(const std::filesystem::path& path, bool whole)
{
#ifdef VELMORAND_PACK_MMAP
	const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
	{
		return std::nullopt;
	}
	std::optional<PackMemory> memory;
	struct stat status
	{
	};
	if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
	    static_cast<uintmax_t>(status.st_size) <= SIZE_MAX)
	{
		const auto size = static_cast<size_t>(status.st_size);
		if (size == 0)
		{
			memory.emplace(PackMemory(nullptr, 0, nullptr, 0));
		}
		else
		{
			// A pack read whole is mapped all at once rather than faulted in one page
			// at a time; one read in part holds only the pages looked at.
			int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
			if (whole)
			{
				flags |= MAP_POPULATE;
			}
#endif
			void* mapping = mmap(nullptr, size, PROT_READ, flags, descriptor, 0);
			if (mapping != MAP_FAILED)
			{
				memory.emplace(PackMemory(static_cast<uint8_t*>(mapping), size, mapping, size));
			}
		}
	}
	close(descriptor);
	return memory;
#else
	(void)path;
	(void)whole;
	return std::nullopt;
#endif
}

PackMemory::PackMemory(PackMemory&& other) noexcept
    : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)),
      _mapping(std::exchange(other._mapping, nullptr)), _mappingLength(std::exchange(other._mappingLength, 0))
{
}

PackMemory& PackMemory::operator=(PackMemory&& other) noexcept
{
	if (this != &other)
	{
		Release();
		_data = std::exchange(other._data, nullptr);
		_size = std::exchange(other._size, 0);
		_mapping = std::exchange(other._mapping, nullptr);
		_mappingLength = std::exchange(other._mappingLength, 0);
	}
	return *this;
}

PackMemory::~PackMemory()
{
	Release();
}

void PackMemory::Release()
{
	if (_mapping == nullptr)
	{
		delete[] _data;
	}
#ifdef VELMORAND_PACK_MMAP
	else
	{
		munmap(_mapping, _mappingLength);
	}
#endif
	_data = nullptr;
	_mapping = nullptr;
}

} // namespace velmorand::pack::detail
