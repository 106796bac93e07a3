/*
 * Turns a packed texture identifier back into the texture, blend state and mip level of a draw,
 * and mirrors v before an image goes to ImGui.
 */
#include "Debug/GuiImage.h"

#include <velmorand/rhi/Flags.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::debug::gui
{

// Identifier 0x02010005 decodes to texture 5, blended, mip 2. Texture 0 with blending is 0x10000,
// so it stays distinct from the font's 0.
TextureIdBinding DecodeTextureId(uint64_t id, rhi::TextureHandle fontTexture)
{
	constexpr uint64_t kWrite = rhi::kStateWriteRgb | rhi::kStateWriteA | rhi::kStateMsaa;
	if (id == 0)
	{
		return { fontTexture, kWrite | rhi::kStateBlendAlpha, 0 };
	}
	TextureIdBinding binding;
	binding.texture.idx = static_cast<uint16_t>(id & 0xFFFF);
	binding.state = kWrite | ((id & kTextureIdBlend) != 0 ? rhi::kStateBlendAlpha : 0);
	binding.mip = static_cast<uint8_t>((id >> 24) & 0xFF);
	return binding;
}

void FlipUvForRenderer(rhi::RendererType type, ImVec2& uv0, ImVec2& uv1)
{
	if (type == rhi::RendererType::OpenGL || type == rhi::RendererType::OpenGLES)
	{
		uv0.y = 1.0f - uv0.y;
		uv1.y = 1.0f - uv1.y;
	}
}

void ImageWithRendererFlip(rhi::TextureHandle handle, ImVec2 size, ImVec2 uv0, ImVec2 uv1, ImVec4 tint, ImVec4 border)
{
	FlipUvForRenderer(rhi::getRendererType(), uv0, uv1);
	ImGui::Image(MakeTextureId(handle), size, uv0, uv1, tint, border);
}

} // namespace velmorand::debug::gui
