#pragma once
// The physics library's memory, taken from the program's allocator.

namespace velmorand::physics
{

// From now on every allocation of the physics library is the program's operator new,
// so that memory running out there fails as it does everywhere else (std::bad_alloc,
// said as the file or step it stopped) instead of as a null pointer the library uses
// unchecked. Set before the library's first allocation and never changed: memory it
// took from one allocator must go back to the same.
void UseProgramAllocator();

} // namespace velmorand::physics
