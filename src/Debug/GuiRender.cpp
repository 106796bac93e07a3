// The GUI's draw data through the rendering layer: one view in submission order,
// transient buffers per command list, one submit per command.

#include "Debug/Gui.h"
#include "Debug/GuiImage.h"
#include "Graphics/Shaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::debug::gui
{
namespace
{

// Both names are looked up in the embedded shaders for the renderer now running, so this must be
// called once the renderer type is known.
rhi::ProgramHandle CreateProgram(const char* vertex, const char* fragment)
{
	const auto type = rhi::getRendererType();
	const auto shaders = graphics::GetEmbeddedShaders();
	return rhi::createProgram(rhi::createEmbeddedShader(shaders, type, vertex),
	                          rhi::createEmbeddedShader(shaders, type, fragment), true);
}

} // namespace

// Has to run before RenderDrawData, which uses the programs, uniforms, vertex layout and font
// texture made here. The ImGui context must already exist, with its fonts added.
bool Gui::CreateRenderResources()
{
	_program = CreateProgram("vs_palimar_imgui", "fs_palimar_imgui");
	_imageProgram = CreateProgram("vs_imgui_image", "fs_imgui_image");
	_uImageLodEnabled = rhi::createUniform("u_imageLodEnabled", rhi::UniformType::Vec4, 1);
	_sTex = rhi::createUniform("s_tex", rhi::UniformType::Sampler);

	// Mirrors ImDrawVert byte for byte, because the vertices are copied in unchanged: 8 bytes of
	// position, 8 of uv and 4 of colour make 20. The colour bytes are normalised, so 255 reaches
	// the shader as 1.0.
	_vertexLayout.begin()
	    .add(rhi::Attrib::Position, 2, rhi::AttribType::Float)
	    .add(rhi::Attrib::TexCoord0, 2, rhi::AttribType::Float)
	    .add(rhi::Attrib::Color0, 4, rhi::AttribType::Uint8, true)
	    .end();

	unsigned char* pixels = nullptr;
	int width = 0;
	int height = 0;
	ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
	// The atlas is white with coverage in alpha, so the channel order does not show.
	_fontTexture = rhi::createTexture2D(static_cast<uint16_t>(width), static_cast<uint16_t>(height), false, 1,
	                                    rhi::TextureFormat::BGRA8, rhi::kTextureNone | rhi::kSamplerNone,
	                                    rhi::copy(pixels, static_cast<uint32_t>(width * height * 4)));
	return true;
}

void Gui::RenderDrawData(ImDrawData* drawData)
{
	const float width = drawData->DisplaySize.x * drawData->FramebufferScale.x;
	const float height = drawData->DisplaySize.y * drawData->FramebufferScale.y;
	// A minimised window has no area to draw. The negated form also rejects NaN, which `<= 0`
	// would let through.
	if (!(width > 0.0f) || !(height > 0.0f))
	{
		return;
	}

	// The GUI is painted back to front, so the draws must keep the order of submission; sorting
	// them by state would break the overlaps.
	rhi::setViewMode(_viewId, rhi::ViewMode::Sequential);
	const rhi::Caps* caps = rhi::getCaps();
	const float left = drawData->DisplayPos.x;
	const float right = left + drawData->DisplaySize.x;
	const float top = drawData->DisplayPos.y;
	const float bottom = top + drawData->DisplaySize.y;
	// Bottom is passed before top, so y grows downwards as in ImGui. The variant follows the
	// renderer's clip depth: -1 to 1 for NO, 0 to 1 for ZO.
	const glm::mat4 ortho = caps->homogeneousDepth ? glm::orthoLH_NO(left, right, bottom, top, 0.0f, 1000.0f)
	                                               : glm::orthoLH_ZO(left, right, bottom, top, 0.0f, 1000.0f);
	rhi::setViewTransform(_viewId, nullptr, glm::value_ptr(ortho));
	rhi::setViewRect(_viewId, 0, 0, static_cast<uint16_t>(std::min(drawData->DisplaySize.x, 65535.0f)),
	                 static_cast<uint16_t>(std::min(drawData->DisplaySize.y, 65535.0f)));

	const ImVec2 clipOffset = drawData->DisplayPos;
	const ImVec2 clipScale = drawData->FramebufferScale;
	for (int listIndex = 0; listIndex < drawData->CmdListsCount; ++listIndex)
	{
		const ImDrawList* list = drawData->CmdLists[listIndex];
		const auto numVertices = static_cast<uint32_t>(list->VtxBuffer.size());
		const auto numIndices = static_cast<uint32_t>(list->IdxBuffer.size());
		// The space is checked before anything is allocated. When a list does not fit, it and the
		// lists after it are dropped for this call, while those already submitted stay.
		if (rhi::getAvailTransientVertexBuffer(numVertices, _vertexLayout) < numVertices ||
		    rhi::getAvailTransientIndexBuffer(numIndices) < numIndices)
		{
			break;
		}

		rhi::TransientVertexBuffer vertices;
		rhi::TransientIndexBuffer indices;
		rhi::allocTransientVertexBuffer(&vertices, numVertices, _vertexLayout);
		rhi::allocTransientIndexBuffer(&indices, numIndices);
		// The copies below rely on these sizes. A build with 32-bit indices or a larger vertex
		// stops here instead of drawing garbage.
		static_assert(sizeof(ImDrawVert) == 20 && sizeof(ImDrawIdx) == 2);
		std::memcpy(vertices.data, list->VtxBuffer.Data, numVertices * sizeof(ImDrawVert));
		std::memcpy(indices.data, list->IdxBuffer.Data, numIndices * sizeof(ImDrawIdx));

		// One encoder serves the whole list and is ended after its last command, so the loop may
		// skip commands with continue but must not return early.
		rhi::Encoder* encoder = rhi::begin();
		for (const ImDrawCmd& command : list->CmdBuffer)
		{
			if (command.UserCallback != nullptr)
			{
				// The reset marker is no function; every draw here sets its whole state.
				if (command.UserCallback != ImDrawCallback_ResetRenderState)
				{
					command.UserCallback(list, &command);
				}
				continue;
			}
			if (command.ElemCount == 0)
			{
				continue;
			}

			const TextureIdBinding binding = DecodeTextureId(FromImTextureId(command.TextureId), _fontTexture);
			// ClipRect holds two corners in display coordinates. With an offset of (100, 50) and
			// scale 1, (110, 70, 210, 120) becomes (10, 20, 110, 70), which gives a 100 by 50
			// scissor at (10, 20).
			const ImVec4 clip(
			    (command.ClipRect.x - clipOffset.x) * clipScale.x, (command.ClipRect.y - clipOffset.y) * clipScale.y,
			    (command.ClipRect.z - clipOffset.x) * clipScale.x, (command.ClipRect.w - clipOffset.y) * clipScale.y);
			if (!(clip.x < width && clip.y < height && clip.z >= 0.0f && clip.w >= 0.0f))
			{
				continue;
			}
			// Bounded to the 16-bit range, so no float narrows out of it.
			const float x = std::clamp(clip.x, 0.0f, 65535.0f);
			const float y = std::clamp(clip.y, 0.0f, 65535.0f);
			// Measured from the clamped corner: a rectangle from -10 to 50 starts at 0 and is 50
			// wide, not 60. The lower bound keeps a reversed rectangle from turning negative.
			const float scissorWidth = std::max(std::min(clip.z, 65535.0f) - x, 0.0f);
			const float scissorHeight = std::max(std::min(clip.w, 65535.0f) - y, 0.0f);
			encoder->setScissor(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(scissorWidth),
			                    static_cast<uint16_t>(scissorHeight));

			rhi::ProgramHandle program = _program;
			// Only a non-zero mip needs the image program and its uniform; level 0 means normal
			// sampling with the GUI program.
			if (binding.mip != 0)
			{
				const std::array<float, 4> lod { static_cast<float>(binding.mip), 1.0f, 0.0f, 0.0f };
				encoder->setUniform(_uImageLodEnabled, lod.data());
				program = _imageProgram;
			}
			encoder->setState(binding.state);
			encoder->setTexture(0, _sTex, binding.texture);
			// Indices count from the command's own vertex offset, so a list can hold more vertices
			// than 16 bits can number. The vertex count is what remains after that offset.
			encoder->setVertexBuffer(0, &vertices, command.VtxOffset, numVertices - command.VtxOffset);
			encoder->setIndexBuffer(&indices, command.IdxOffset, command.ElemCount);
			encoder->submit(_viewId, program, 0);
		}
		rhi::end(encoder);
	}
}

} // namespace velmorand::debug::gui
