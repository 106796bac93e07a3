#pragma once
// A flame graph widget: one block per item, stacked by nesting level with the
// outermost level at the bottom, spread across the frame by start and end.

#include <cstdint>
#include <imgui.h>

namespace velmorand::debug::gui
{

// Fills whichever outputs are given for item `index` of `data`.
using FlameItemGetter = void (*)(float* start, float* end, uint8_t* level, const char** caption, const void* data,
                                 int index);

// Items `offset` to `count` - 1. A scale bound of FLT_MAX is taken from the items
// (the smallest start, the largest end); a graph size of 0 on an axis is computed.
void PlotFlame(const char* label, FlameItemGetter getter, const void* data, int count, int offset, const char* overlay,
               float scaleMin, float scaleMax, ImVec2 graphSize);

} // namespace velmorand::debug::gui
