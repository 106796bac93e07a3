#pragma once
// How the debug GUI names textures to ImGui, and the image call the windows use.
// An identifier holds a texture handle in bits 0 to 15, bit 16 for alpha
// blending and a mip level to show in bits 24 to 31 (0: normal sampling). The
// identifier 0 is the font atlas, blended.

#include <cstdint>
#include <imgui.h>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/RendererType.h>

namespace velmorand::debug::gui
{

inline constexpr uint64_t kTextureIdBlend = 0x10000;

// ImTextureID is a pointer in this ImGui, so the value travels through uintptr_t.
[[nodiscard]] inline ImTextureID ToImTextureId(uint64_t id)
{
	return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(id));
}
[[nodiscard]] inline uint64_t FromImTextureId(ImTextureID id)
{
	return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id));
}

[[nodiscard]] inline ImTextureID MakeTextureId(rhi::TextureHandle handle, bool blend = true, uint8_t mip = 0)
{
	return ToImTextureId(uint64_t { handle.idx } | (blend ? kTextureIdBlend : 0) | (uint64_t { mip } << 24));
}

// What one draw command of the GUI binds for a texture identifier.
struct TextureIdBinding
{
	rhi::TextureHandle texture;
	uint64_t state = 0;
	uint8_t mip = 0; // non-zero: the image program showing that level
};

[[nodiscard]] TextureIdBinding DecodeTextureId(uint64_t id, rhi::TextureHandle fontTexture);

// The OpenGL renderers keep textures bottom row first: their v runs the other way.
void FlipUvForRenderer(rhi::RendererType type, ImVec2& uv0, ImVec2& uv1);

// ImGui's Image of the texture, blended, with uv flipped where the renderer needs it.
void ImageWithRendererFlip(rhi::TextureHandle handle, ImVec2 size, ImVec2 uv0 = { 0.0f, 0.0f },
                           ImVec2 uv1 = { 1.0f, 1.0f }, ImVec4 tint = { 1.0f, 1.0f, 1.0f, 1.0f },
                           ImVec4 border = { 0.0f, 0.0f, 0.0f, 0.0f });

} // namespace velmorand::debug::gui
