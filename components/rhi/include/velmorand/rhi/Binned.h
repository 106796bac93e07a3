#pragma once
// What a frame's draws may make the GL driver hold. A software driver bins every
// primitive it is given (its setup, and a command in each tile of the target it
// touches) and gives that memory back only once it has rasterised it, which it does
// at the frame's end unless told sooner: a frame of many instances, or of primitives
// that cover the view, would make it hold what the level holds times the window's
// size. The back end submits a frame's draws in pieces instead and has the driver
// rasterise each piece while it bins the next, so that it never holds more than two
// pieces, whatever the level holds and the window's size.

#include <cstdint>

namespace velmorand::rhi
{

// A primitive is charged its setup and a command in every tile of the target, as if
// it covered the whole view (measured on Mesa's llvmpipe: about 300 B a small
// triangle of the game's shaders, 24 B a tile it covers).
inline constexpr uint64_t kBinnedPrimitive = 512;
inline constexpr uint64_t kBinnedTile = 32;
inline constexpr uint32_t kBinnedTileSize = 64;

// One piece: what may be binned before the driver is told to rasterise it; and what
// the driver holds at most, the piece it rasterises and the piece being binned.
inline constexpr uint64_t kBinnedPiece = uint64_t { 32 } << 20;
inline constexpr uint64_t kBinnedBound = 2 * kBinnedPiece;

} // namespace velmorand::rhi
