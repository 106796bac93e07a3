// The game program's mmap and mmap64, for every mapping a library asks for. An
// anonymous mapping refused for memory to the GL driver's code generator, which aborts
// when it cannot map its code, ends the process as a failed allocation does
// (MappingMustBeHad); every other is answered as the system answered it. The C
// library's allocator and the loader map their own way, and a failed allocation of
// theirs is seen as such. Linked into the game program alone.

#include "Process/Mappings.h"

#include "Common/NotEnoughMemory.h"
#include "Process/Next.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using Mmap = void*(void*, std::size_t, int, int, int, off_t);

constinit velmorand::process::Next<Mmap> g_mmap { "mmap" };

// A mapping made while dlsym finds the next mmap (the first may come before any
// allocation), or where there is none.
void* SystemMmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
	const long result = ::syscall(SYS_mmap, address, length, protection, flags, file, offset);
	return result == -1 ? MAP_FAILED : reinterpret_cast<void*>(result);
}

// A mapping refused for memory ends the process only where its caller cannot go on: the
// GL driver's code generator (LLVM) aborts when a section of its code cannot be mapped,
// while the driver itself goes on without the heap of generated code it maps at its
// start. Anonymous, of memory to be had (a reservation of address space alone,
// inaccessible or unreserved, may be tried again smaller), at no address merely hinted
// at (the code generator asks near its last section first, then anywhere).
bool MappingMustBeHad(void* address, int protection, int flags, const void* caller)
{
	const bool anonymous = (flags & MAP_ANONYMOUS) != 0;
	const bool reservation = protection == PROT_NONE || (flags & MAP_NORESERVE) != 0;
	const bool hinted = address != nullptr && (flags & (MAP_FIXED | MAP_FIXED_NOREPLACE)) == 0;
	if (!anonymous || reservation || hinted)
	{
		return false;
	}
	Dl_info library {};
	if (::dladdr(caller, &library) == 0 || library.dli_fname == nullptr)
	{
		return false;
	}
	const char* slash = std::strrchr(library.dli_fname, '/');
	return std::strncmp(slash == nullptr ? library.dli_fname : slash + 1, "libLLVM", 7) == 0;
}

void* Mapped(void* address, std::size_t length, int protection, int flags, int file, off_t offset, const void* caller)
{
	void* mapped = velmorand::process::MapNext(address, length, protection, flags, file, offset);
	if (__builtin_expect(mapped == MAP_FAILED, 0) && errno == ENOMEM)
	{
		// Its caller is told what the system said, whatever finding the caller said.
		const int refused = errno;
		if (MappingMustBeHad(address, protection, flags, caller))
		{
			velmorand::EndForMemory();
		}
		errno = refused;
	}
	return mapped;
}
} // namespace

void* velmorand::process::MapNext(void* address, std::size_t length, int protection, int flags, int file,
                                  off_t offset) noexcept
{
	Mmap* next = g_mmap();
	return (next != nullptr ? next : SystemMmap)(address, length, protection, flags, file, offset);
}

extern "C"
{

	void* mmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
	{
		return Mapped(address, length, protection, flags, file, offset, __builtin_return_address(0));
	}

	// The same function under its other name, where off_t is 64 bits wide.
	static_assert(sizeof(off_t) == sizeof(off64_t));
	void* mmap64(void* address, std::size_t length, int protection, int flags, int file, off64_t offset)
	{
		return Mapped(address, length, protection, flags, file, offset, __builtin_return_address(0));
	}

} // extern "C"
