#pragma once
// What a file the game loads may make it hold, each with its bound. A file costs
// memory in proportion to the bytes it really holds: a count is bounded by what a real
// file of its kind holds, an entry that names a record another entry names already
// is shared or refused, a declared size is believed only as far as the bytes behind
// it, and nothing is built that the format cannot use. Where the format lets a few
// bytes stand for more (an inflated mesh, a texture's declared size, a landscape's
// blocks) the bound is the most a real file of that kind can use, stated below. The
// size of a file itself is never bounded: installed packs and music run to hundreds of
// MB.
//
// A load charges its work (LoadWork.h), so a quit is obeyed inside any file's load; a
// line one file causes again and again is logged once and then counted, and the count
// is said with the file's name at the end of its load; memory that runs out names the
// file ("<file>: not enough memory to load it").
//
//  file and what grows      | bound                       | past it (the line logged)          | memory at most
//  -------------------------+-----------------------------+------------------------------------+--------------------
//  (rows of each file kind)

#include <cstddef>
#include <cstdint>

namespace velmorand::load
{

// Different lines of one file remembered for counting; past it a new line is only
// counted among the rest.
inline constexpr std::size_t MaxCountedLines = 64;

} // namespace velmorand::load
