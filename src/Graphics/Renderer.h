/*
 * Turns a scene description into draw calls, one pass after another. DrawScene runs
 * DrawFootprintPass and then DrawPass, once for the mirrored view where there is water and once
 * for the requested view; both look up programs in the shader manager. DrawPass sends Y3D meshes
 * through DrawMesh, which picks submeshes for DrawSubMesh, and that resolves skins with
 * GetTexture. The layer must already be running when a Renderer is constructed, and the Renderer
 * shuts it down.
 */
#pragma once
// The renderer service over the rendering layer: views, frames, screenshots and
// the shader programs.

#include "Graphics/BgfxCallback.h"
#include "Graphics/Mesh.h"
#include "Graphics/MeshDrawDesc.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/ShaderManager.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <unordered_map>

namespace velmorand::graphics
{
class Texture2D;
class Y3DSubMesh;

class Renderer final : public RendererInterface
{
public:
	// Expects an initialised layer and takes over its callback; if loading shaders or meshes
	// throws, the layer is shut down before the exception leaves.
	Renderer(uint32_t resetFlags, std::unique_ptr<BgfxCallback> callback);
	~Renderer() override;
	Renderer(const Renderer&) = delete;
	Renderer& operator=(const Renderer&) = delete;

	void ConfigureView(RenderViewId viewId, glm::u16vec2 size, uint32_t clearRgba) const override;
	void Reset(glm::u16vec2 size) const override;
	void DrawScene(const DrawSceneDesc& desc) const override;
	void Frame() const override;
	void RequestScreenshot(const std::filesystem::path& filepath) const override;
	[[nodiscard]] std::vector<ScreenshotOutcome> TakeScreenshotOutcomes() override
	{
		return _bgfxCallback->TakeScreenshotOutcomes();
	}
	[[nodiscard]] bool GetBgfxDebug() const override { return _bgfxDebug; }
	// Merely stored; DrawPass passes both debug switches to the layer at its end.
	void SetBgfxDebug(bool enable) override { _bgfxDebug = enable; }
	[[nodiscard]] bool GetBgfxProfile() const override { return _bgfxProfile; }
	void SetBgfxProfile(bool enable) override { _bgfxProfile = enable; }
	// Kept until the next pass that draws the cross.
	void UpdateDebugCrossUniforms(const glm::mat4& pose) override { _debugCrossPose = pose; }
	// Index 0xFF stands for the whole mesh, other values for one submesh.
	void DrawMesh(const Y3DMesh& mesh, const MeshDrawDesc& desc, uint8_t subMeshIndex) const override;
	[[nodiscard]] ShaderManager& GetShaderManager() const override { return *_shaderManager; }

	[[nodiscard]] uint32_t GetResetFlags() const { return _resetFlags; }
	[[nodiscard]] const glm::mat4& GetDebugCrossPose() const { return _debugCrossPose; }
	[[nodiscard]] const Mesh& GetDebugCross() const { return *_debugCross; }
	[[nodiscard]] const Mesh& GetPlane() const { return *_plane; }

private:
	void DrawSubMesh(const Y3DMesh& mesh, const Y3DSubMesh& submesh, const MeshDrawDesc& desc) const;
	// The mesh's own skin, else the texture cache's; null for no skin or none found.
	[[nodiscard]] const Texture2D* GetTexture(
	    uint32_t skinId, const std::unordered_map<uint32_t, std::unique_ptr<Texture2D>>& skins) const;
	void DrawFootprintPass(const DrawSceneDesc& desc) const;
	void DrawPass(const DrawSceneDesc& desc) const;

	std::unique_ptr<ShaderManager> _shaderManager;
	// The layer holds a raw pointer to it, so it must outlive rhi::shutdown().
	std::unique_ptr<BgfxCallback> _bgfxCallback;
	uint32_t _resetFlags;
	bool _bgfxDebug = false;
	bool _bgfxProfile = false;
	// Owns a layer buffer, as _plane does, so the destructor resets both before the shutdown.
	std::unique_ptr<Mesh> _debugCross;
	std::unique_ptr<Mesh> _plane;
	glm::mat4 _debugCrossPose { 1.0f };
};

} // namespace velmorand::graphics
