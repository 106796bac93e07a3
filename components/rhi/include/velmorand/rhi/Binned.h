#pragma once
// What a frame's draws may make the GL driver hold. A software driver bins every
// primitive it is given (its setup, and a command in each tile of the target it
// touches) and gives that memory back only once it has rasterised it, which it does
// at the frame's end unless told sooner: a frame of many instances, or of primitives
// that cover the view, would make it hold what the level holds times the window's
// size. The back end submits a frame's draws in pieces instead and has the driver
// rasterise each piece while it bins the next, waiting for the oldest only where
// those it still holds would pass a bound, whatever the level holds and the window's
// size.

#include <cstdint>

namespace velmorand::rhi
{

// A primitive is charged its setup and a command in every tile of the target, as if
// it covered the whole view (measured on Mesa's llvmpipe with the game's shaders:
// about 300 B a small triangle, 24 B a tile a primitive touches); a long one the
// view's planes clip is set up as several, so the setup is charged 1 KiB.
inline constexpr uint64_t kBinnedPrimitive = 1024;
inline constexpr uint64_t kBinnedTile = 24;
inline constexpr uint32_t kBinnedTileSize = 64;

// One piece: what may be binned before the driver is told to rasterise it (a new
// target and the frame's end, where the driver ends its bins anyway, end one too);
// and what the driver holds at most, the pieces it has not rasterised yet and the
// piece being binned.
inline constexpr uint64_t kBinnedPiece = uint64_t { 64 } << 20;
inline constexpr uint64_t kBinnedBound = 2 * kBinnedPiece;

} // namespace velmorand::rhi
