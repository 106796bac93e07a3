#pragma once
// The mesh pack browser: lists the loaded meshes by name and flag bits, shows a
// mesh's flags, bones, submeshes, footprints and a chosen animation, renders it
// into its own frame buffer in the mesh viewer's view, and spawns it into the
// world.

#include "Debug/Window.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Mesh.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <imgui.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::graphics
{
class Y3DMesh;
}
namespace velmorand::resources
{
class MeshCache;
}

namespace velmorand::debug::gui
{

class MeshViewer final : public Window
{
public:
	MeshViewer();

	void Draw() override;
	void Update() override;
	void ProcessEventOpen(const SDL_Event& event) override;
	void ProcessEventAlways(const SDL_Event& event) override;

	[[nodiscard]] uint32_t GetSelectedMesh() const { return _selectedMesh; }
	[[nodiscard]] int GetSelectedSubMesh() const { return _selectedSubMesh; }
	[[nodiscard]] const std::optional<uint32_t>& GetSelectedAnimation() const { return _selectedAnimation; }
	[[nodiscard]] const glm::vec3& GetHoverPosition() const { return _hoverPosition; }
	[[nodiscard]] const glm::vec3& GetSpawnLocation() const { return _spawnLocation; }
	[[nodiscard]] const graphics::FrameBuffer& GetFrameBuffer() const { return _frameBuffer; }

private:
	void DrawMeshList(float lineHeight);
	void RefreshMeshList();
	void DrawAnimationList(float lineHeight, std::optional<size_t> meshBones);
	void Spawn() const;

	uint32_t _selectedMesh;
	int _selectedSubMesh = 0;
	std::optional<uint32_t> _selectedAnimation;
	int _selectedFootprint = 0;
	int _selectedFrame = 0;
	ImGuiTextFilter _filter;
	uint32_t _meshFlagFilter = 0xFFFFFFFF;
	bool _matchBones = true;
	glm::vec3 _viewerCameraPosition { 5.0f, 3.0f, 5.0f };
	glm::vec3 _hoverPosition { 0.0f };
	glm::vec3 _spawnLocation { 0.0f };
	float _spawnRotation = 0.0f;
	float _spawnScale = 1.0f;
	bool _viewBoundingBox = false;
	std::unique_ptr<graphics::Mesh> _boundingBox;
	graphics::FrameBuffer _frameBuffer;
	// The meshes that pass the filters, in cache order, and what they were made
	// from. The cache holds every listed mesh while its generation stays.
	std::vector<std::pair<uint32_t, const graphics::Y3DMesh*>> _listedMeshes;
	const resources::MeshCache* _listedCache = nullptr;
	uint64_t _listedGeneration = 0;
	uint32_t _listedFlags = 0;
	std::string _listedFilter;
};

} // namespace velmorand::debug::gui
