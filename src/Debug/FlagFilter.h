#pragma once
// A bit-field editor: 32 small check boxes in two rows of 16, bit 0 first.

#include <cstdint>

namespace velmorand::debug::gui
{

// Flips the bit of a clicked box; the bit under the mouse goes to `hoveredBit`
// when given. True when a box was clicked this frame.
bool FlagFilter(const char* label, uint32_t* flags, uint32_t* hoveredBit = nullptr);

} // namespace velmorand::debug::gui
