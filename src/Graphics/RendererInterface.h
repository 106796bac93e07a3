#pragma once
// The renderer service: the engine's one owner of the rendering layer.

#include "Graphics/DrawSceneDesc.h"
#include "Graphics/RenderViewId.h"
#include "Graphics/ScreenshotOutcome.h"

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>
#include <velmorand/rhi/RendererType.h>

namespace velmorand::graphics
{
class ShaderManager;
class Y3DMesh;
struct MeshDrawDesc;

class RendererInterface
{
public:
	// Starts the layer for the renderer type (with the window of Locator::windowing
	// unless Noop) and checks the device; null after logging the failure.
	[[nodiscard]] static std::unique_ptr<RendererInterface> Create(rhi::RendererType rendererType, bool vsync);

	virtual ~RendererInterface() = default;

	// Clears colour and depth (to 0.0, reversed depth) and covers (0, 0, size).
	virtual void ConfigureView(RenderViewId viewId, glm::u16vec2 size, uint32_t clearRgba) const = 0;
	// Resizes the back buffer with the renderer's reset flags.
	virtual void Reset(glm::u16vec2 size) const = 0;
	virtual void DrawScene(const DrawSceneDesc& desc) const = 0;
	virtual void Frame() const = 0;
	// The file is written by the callback when the layer answers, at the next frame.
	virtual void RequestScreenshot(const std::filesystem::path& filepath) const = 0;
	// What became of the screenshots the layer answered since the last call.
	[[nodiscard]] virtual std::vector<ScreenshotOutcome> TakeScreenshotOutcomes() = 0;
	[[nodiscard]] virtual bool GetBgfxDebug() const = 0;
	virtual void SetBgfxDebug(bool enable) = 0;
	[[nodiscard]] virtual bool GetBgfxProfile() const = 0;
	virtual void SetBgfxProfile(bool enable) = 0;
	virtual void UpdateDebugCrossUniforms(const glm::mat4& pose) = 0;
	virtual void DrawMesh(const Y3DMesh& mesh, const MeshDrawDesc& desc, uint8_t subMeshIndex) const = 0;
	[[nodiscard]] virtual ShaderManager& GetShaderManager() const = 0;
};

} // namespace velmorand::graphics
