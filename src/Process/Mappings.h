#pragma once
// The process's mmap (Mappings.cpp), as seen by the files beside it.

#include <cstddef>
#include <sys/types.h>

namespace velmorand::process
{

// The mapping as the system makes it (the next mmap), without the process's own check.
void* MapNext(void* address, std::size_t length, int protection, int flags, int file, off_t offset) noexcept;

} // namespace velmorand::process
