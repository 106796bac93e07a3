#pragma once
// The bytes the program has asked of operator new so far, all threads together. Linked
// only into the tests that weigh what a call holds: the source replaces the global
// allocation functions.

#include <cstddef>

namespace velmorand::testing
{

[[nodiscard]] std::size_t AllocatedBytes();

} // namespace velmorand::testing
