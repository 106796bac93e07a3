/*
 * Defines integer constants that callers combine with bitwise or and pass to the calls of Rhi.h.
 * Some groups are independent bits; others are small codes packed into a field, and two codes of
 * one field must not be or'ed together. The draw state word mixes both: colour and depth writes
 * and antialiasing are single bits, while depth test, blending, culling, alpha reference and
 * primitive type are fields with a mask and a shift. stateBlendFunc does the one computation,
 * spreading two blend factors over the four factor fields.
 */
#pragma once
// Bit words of the layer: the draw state, clears, samplers and textures, buffers,
// reset, debug, discard and device capabilities.

#include <cstdint>

namespace velmorand::rhi
{

// State word
inline constexpr uint64_t kStateWriteR = UINT64_C(0x0000000000000001);
inline constexpr uint64_t kStateWriteG = UINT64_C(0x0000000000000002);
inline constexpr uint64_t kStateWriteB = UINT64_C(0x0000000000000004);
inline constexpr uint64_t kStateWriteA = UINT64_C(0x0000000000000008);
// Depth write is bit 38, apart from the colour writes in bits 0 to 3, so code that clears or tests
// the low four bits does not affect it.
inline constexpr uint64_t kStateWriteZ = UINT64_C(0x0000004000000000);
inline constexpr uint64_t kStateWriteRgb = kStateWriteR | kStateWriteG | kStateWriteB;
inline constexpr uint64_t kStateWriteMask = kStateWriteRgb | kStateWriteA | kStateWriteZ;

// The depth test is a code in bits 4 to 7, not a set of bits: or'ing Less (0x10) with Lequal
// (0x20) gives 0x30, which is Equal. Clear kStateDepthTestMask before putting another test into an
// existing word. A field of 0 names none of the tests.
inline constexpr int kStateDepthTestShift = 4;
inline constexpr uint64_t kStateDepthTestMask = UINT64_C(0x00000000000000f0);
inline constexpr uint64_t kStateDepthTestLess = UINT64_C(0x0000000000000010);
inline constexpr uint64_t kStateDepthTestLequal = UINT64_C(0x0000000000000020);
inline constexpr uint64_t kStateDepthTestEqual = UINT64_C(0x0000000000000030);
inline constexpr uint64_t kStateDepthTestGequal = UINT64_C(0x0000000000000040);
inline constexpr uint64_t kStateDepthTestGreater = UINT64_C(0x0000000000000050);
inline constexpr uint64_t kStateDepthTestNotequal = UINT64_C(0x0000000000000060);
inline constexpr uint64_t kStateDepthTestNever = UINT64_C(0x0000000000000070);
inline constexpr uint64_t kStateDepthTestAlways = UINT64_C(0x0000000000000080);

// Blend factors, 4 bits each: source rgb, destination rgb, source alpha, destination alpha.
inline constexpr int kStateBlendShift = 12;
// The mask spans all four factor fields, bits 12 to 27, while each factor below is written for the
// lowest one, source rgb. A factor or'ed in by itself therefore leaves the other three fields at
// 0; stateBlendFunc fills them.
inline constexpr uint64_t kStateBlendMask = UINT64_C(0x000000000ffff000);
inline constexpr uint64_t kStateBlendZero = UINT64_C(0x0000000000001000);
inline constexpr uint64_t kStateBlendOne = UINT64_C(0x0000000000002000);
inline constexpr uint64_t kStateBlendSrcColor = UINT64_C(0x0000000000003000);
inline constexpr uint64_t kStateBlendInvSrcColor = UINT64_C(0x0000000000004000);
inline constexpr uint64_t kStateBlendSrcAlpha = UINT64_C(0x0000000000005000);
inline constexpr uint64_t kStateBlendInvSrcAlpha = UINT64_C(0x0000000000006000);
inline constexpr uint64_t kStateBlendDstAlpha = UINT64_C(0x0000000000007000);
inline constexpr uint64_t kStateBlendInvDstAlpha = UINT64_C(0x0000000000008000);
inline constexpr uint64_t kStateBlendDstColor = UINT64_C(0x0000000000009000);
inline constexpr uint64_t kStateBlendInvDstColor = UINT64_C(0x000000000000a000);
inline constexpr uint64_t kStateBlendSrcAlphaSat = UINT64_C(0x000000000000b000);
inline constexpr uint64_t kStateBlendFactor = UINT64_C(0x000000000000c000);
inline constexpr uint64_t kStateBlendInvFactor = UINT64_C(0x000000000000d000);

// The mask is six bits wide, but the equations below use only its lower three. Add is 0, so a word
// that names no equation adds, and or'ing Add in cannot undo another equation already there.
inline constexpr int kStateBlendEquationShift = 28;
inline constexpr uint64_t kStateBlendEquationMask = UINT64_C(0x00000003f0000000);
inline constexpr uint64_t kStateBlendEquationAdd = UINT64_C(0x0000000000000000);
inline constexpr uint64_t kStateBlendEquationSub = UINT64_C(0x0000000010000000);
inline constexpr uint64_t kStateBlendEquationRevsub = UINT64_C(0x0000000020000000);
inline constexpr uint64_t kStateBlendEquationMin = UINT64_C(0x0000000030000000);
inline constexpr uint64_t kStateBlendEquationMax = UINT64_C(0x0000000040000000);

// A two-bit code: 1 culls clockwise, 2 counterclockwise, and 0 asks for no culling.
inline constexpr int kStateCullShift = 36;
inline constexpr uint64_t kStateCullMask = UINT64_C(0x0000003000000000);
inline constexpr uint64_t kStateCullCw = UINT64_C(0x0000001000000000);
inline constexpr uint64_t kStateCullCcw = UINT64_C(0x0000002000000000);

// An 8-bit reference value from 0 to 255, shifted up by the caller: 128 becomes
// 0x0000800000000000. A larger value must be masked, or it spills into the primitive type at bit
// 48.
inline constexpr int kStateAlphaRefShift = 40;
inline constexpr uint64_t kStateAlphaRefMask = UINT64_C(0x0000ff0000000000);

// Shifted down, the code follows the order of Topology in Rhi.h: 1 is TriStrip, 2 LineList, 3
// LineStrip and 4 PointList. That leaves 0, a word with no type set, for triangle lists.
inline constexpr int kStatePtShift = 48;
inline constexpr uint64_t kStatePtMask = UINT64_C(0x0007000000000000);
inline constexpr uint64_t kStatePtTristrip = UINT64_C(0x0001000000000000);
inline constexpr uint64_t kStatePtLines = UINT64_C(0x0002000000000000);
inline constexpr uint64_t kStatePtLinestrip = UINT64_C(0x0003000000000000);
inline constexpr uint64_t kStatePtPoints = UINT64_C(0x0004000000000000);

inline constexpr uint64_t kStateMsaa = UINT64_C(0x0100000000000000);
inline constexpr uint64_t kStateLineAa = UINT64_C(0x0200000000000000);

inline constexpr uint64_t kStateNone = 0;
// Works out to 0x010000500000001f. The blend field stays 0, so a blended draw adds its factors to
// this word.
inline constexpr uint64_t kStateDefault =
    kStateWriteRgb | kStateWriteA | kStateWriteZ | kStateDepthTestLess | kStateCullCw | kStateMsaa;

// Both arguments must be single kStateBlend factors, still in their place at bit 12. Shifting dst
// by 4 puts it in the destination field, and shifting the pair by 8 repeats it for alpha. For
// kStateBlendAlpha, 0x5000 and 0x6000 give 0x65000, and with its copy 0x6565000. Separate alpha
// factors need the word built by hand.
[[nodiscard]] constexpr uint64_t stateBlendFunc(uint64_t src, uint64_t dst)
{
	return src | (dst << 4) | ((src | (dst << 4)) << 8);
}
inline constexpr uint64_t kStateBlendAlpha = stateBlendFunc(kStateBlendSrcAlpha, kStateBlendInvSrcAlpha);
inline constexpr uint64_t kStateBlendAdd = stateBlendFunc(kStateBlendOne, kStateBlendOne);

// Clear flags
inline constexpr uint16_t kClearNone = 0x0;
inline constexpr uint16_t kClearColor = 0x1;
inline constexpr uint16_t kClearDepth = 0x2;
inline constexpr uint16_t kClearStencil = 0x4;

// Sampler flags (low 32 bits of a texture's flags); addressing repeats and filters
// linearly unless asked otherwise.
inline constexpr uint64_t kSamplerNone = 0;
// Each axis has a two-bit code, with 0 for repeat: U in bits 0 and 1, V in 2 and 3, W in 4 and 5.
// Mirror or'ed with clamp reads as border, so clear the axis mask before changing its mode.
inline constexpr uint64_t kSamplerUMirror = UINT64_C(0x00000001);
inline constexpr uint64_t kSamplerUClamp = UINT64_C(0x00000002);
inline constexpr uint64_t kSamplerUBorder = UINT64_C(0x00000003);
inline constexpr uint64_t kSamplerUMask = UINT64_C(0x00000003);
inline constexpr uint64_t kSamplerVMirror = UINT64_C(0x00000004);
inline constexpr uint64_t kSamplerVClamp = UINT64_C(0x00000008);
inline constexpr uint64_t kSamplerVBorder = UINT64_C(0x0000000c);
inline constexpr uint64_t kSamplerVMask = UINT64_C(0x0000000c);
inline constexpr uint64_t kSamplerWMirror = UINT64_C(0x00000010);
inline constexpr uint64_t kSamplerWClamp = UINT64_C(0x00000020);
inline constexpr uint64_t kSamplerWBorder = UINT64_C(0x00000030);
inline constexpr uint64_t kSamplerWMask = UINT64_C(0x00000030);
inline constexpr uint64_t kSamplerMinPoint = UINT64_C(0x00000040);
inline constexpr uint64_t kSamplerMagPoint = UINT64_C(0x00000100);
inline constexpr uint64_t kSamplerMipPoint = UINT64_C(0x00000400);
inline constexpr uint64_t kSamplerPoint = kSamplerMinPoint | kSamplerMagPoint | kSamplerMipPoint;
inline constexpr uint64_t kSamplerUvwClamp = kSamplerUClamp | kSamplerVClamp | kSamplerWClamp;
// Cuts the sampler half out of a 64-bit flags word; the texture flags below start above bit 31 and
// so survive being combined with it.
inline constexpr uint64_t kSamplerBitsMask = UINT64_C(0xffffffff);
// Passed to setTexture: use the texture's own sampler flags.
inline constexpr uint32_t kSamplerFromTexture = UINT32_MAX;

// Texture flags (high 32 bits)
inline constexpr uint64_t kTextureNone = 0;
inline constexpr uint64_t kTextureRt = UINT64_C(0x0000001000000000);
inline constexpr uint64_t kTextureRtWriteOnly = UINT64_C(0x0000008000000000);
inline constexpr uint64_t kTextureReadBack = UINT64_C(0x0000800000000000);

// Buffer flags
inline constexpr uint16_t kBufferNone = 0x0000;
// The index width is not written in the bytes themselves, so a buffer filled with 32-bit indices
// has to carry this flag.
inline constexpr uint16_t kBufferIndex32 = 0x1000;
inline constexpr uint16_t kBufferAllowResize = 0x0800;

// Reset flags
inline constexpr uint32_t kResetNone = 0x00000000;
inline constexpr uint32_t kResetVsync = 0x00000080;

// Debug flags
inline constexpr uint32_t kDebugNone = 0x0;
inline constexpr uint32_t kDebugWireframe = 0x1;
inline constexpr uint32_t kDebugIfh = 0x2;
inline constexpr uint32_t kDebugStats = 0x4;
inline constexpr uint32_t kDebugText = 0x8;
inline constexpr uint32_t kDebugProfiler = 0x10;

// Discard flags: what a submit or discard forgets of the draw being built.
inline constexpr uint8_t kDiscardNone = 0x00;
inline constexpr uint8_t kDiscardBindings = 0x01; // texture samplers
inline constexpr uint8_t kDiscardIndexBuffer = 0x02;
inline constexpr uint8_t kDiscardInstanceData = 0x04;
inline constexpr uint8_t kDiscardState = 0x08;
inline constexpr uint8_t kDiscardTransform = 0x10;
inline constexpr uint8_t kDiscardVertexStreams = 0x20;
// Sets the two unnamed high bits as well as the six named ones. To keep one part for the next
// draw, mask it out: kDiscardAll & ~kDiscardTransform is 0xef.
inline constexpr uint8_t kDiscardAll = 0xff;

// Capabilities
inline constexpr uint64_t kCapsTexture2DArray = UINT64_C(0x0000000000000001);
inline constexpr uint64_t kCapsInstancing = UINT64_C(0x0000000000000002);
// Check this bit in Caps::supported before creating buffers with kBufferIndex32 or asking for
// 32-bit transient indices.
inline constexpr uint64_t kCapsIndex32 = UINT64_C(0x0000000000000004);
inline constexpr uint64_t kCapsTextureReadBack = UINT64_C(0x0000000000000008);
inline constexpr uint64_t kCapsVertexAttribUint10 = UINT64_C(0x0000000000000010);
inline constexpr uint64_t kCapsTextureCompareLequal = UINT64_C(0x0000000000000020);

} // namespace velmorand::rhi
