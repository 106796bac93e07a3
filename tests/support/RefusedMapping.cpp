// Preloaded into a program by a test (LD_PRELOAD): every anonymous mapping asked for
// writable and executable at once (the GL driver's heap of generated code) is refused
// for memory, as under an address-space limit; every other mapping is the system's own.

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>

namespace
{
using Mmap = void* (*)(void*, std::size_t, int, int, int, off_t);

void* Mapped(const char* name, void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
	constexpr int k_WritableCode = PROT_WRITE | PROT_EXEC;
	if ((flags & MAP_ANONYMOUS) != 0 && (protection & k_WritableCode) == k_WritableCode)
	{
		errno = ENOMEM;
		return MAP_FAILED;
	}
	return reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, name))(address, length, protection, flags, file, offset);
}
} // namespace

extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
	return Mapped("mmap", address, length, protection, flags, file, offset);
}

extern "C" void* mmap64(void* address, std::size_t length, int protection, int flags, int file, off64_t offset)
{
	return Mapped("mmap64", address, length, protection, flags, file, offset);
}
