/*
 * Lets the user pick a mesh and an animation, shows their data and renders the mesh into an
 * off-screen target that the window displays. Draw handles the widgets and stores the choices in
 * members; Update reads those members and submits the mesh, its pose and its bounding box. The
 * mesh list is cached between frames, while the animation list is walked each time. Right clicks
 * outside the GUI copy the position under the player's hand, found by Update, into the place where
 * Spawn creates an entity.
 */
#include "Debug/MeshViewer.h"

#include "3D/LandIslandInterface.h"
#include "3D/UnloadedIsland.h"
#include "3D/Y3DAnim.h"
#include "Common/Log.h"
#include "Debug/FlagFilter.h"
#include "Debug/GuiImage.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "Graphics/DebugLines.h"
#include "Graphics/MeshDrawDesc.h"
#include "Graphics/RenderViewId.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourceId.h"
#include "Resources/ResourcesInterface.h"

#include <SDL_events.h>
#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>
#include <velmorand/rhi/Flags.h>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/y3d/Y3DFile.h>

namespace velmorand::debug::gui
{
namespace
{
constexpr auto kView = static_cast<uint8_t>(graphics::RenderViewId::MeshViewer);
constexpr uint16_t kFrameBufferSize = 512;
constexpr uint32_t kClearColor = 0x274659ff;
constexpr std::size_t kMaxModelMatrices = 128;
// The submesh index 255 asks the renderer for every submesh.
constexpr int kDrawAllSubMeshes = 0xFF;

constexpr uint64_t kMeshState = rhi::kStateMsaa | rhi::kStateWriteZ | rhi::kStateCullCcw | rhi::kStateDepthTestLess |
                                rhi::kStateWriteRgb | rhi::kStateWriteA;
constexpr uint64_t kBoxState = rhi::kStatePtLines | rhi::kStateMsaa | rhi::kStateWriteZ | rhi::kStateCullCw |
                               rhi::kStateDepthTestLess | rhi::kStateWriteRgb | rhi::kStateWriteA;

constexpr uint32_t Flag(y3d::Y3DMeshFlags flag)
{
	return static_cast<uint32_t>(flag);
}

// The names of the set bits joined by '|', broken onto a new line each time the
// text passes another hundred characters.
std::string FlagText(uint32_t flags)
{
	std::string text;
	std::size_t nextBreak = 100;
	for (uint32_t bit = 0; bit < 32; ++bit)
	{
		if ((flags & (1u << bit)) == 0)
		{
			continue;
		}
		if (!text.empty())
		{
			text += '|';
		}
		// The break comes before the next name, so no name is split. At 104 characters the newline
		// makes 105 and the next break is due past 200.
		if (text.size() > nextBreak)
		{
			text += '\n';
			nextBreak = (text.size() / 100 + 1) * 100;
		}
		text += y3d::kMeshFlagNames[bit];
	}
	return text;
}

// The first keyframe speaks for the whole animation. One without frames counts as 0 bones, so
// while matching is on it is listed only for a mesh without bones.
std::size_t AnimationBones(const Y3DAnim& animation)
{
	const auto& frames = animation.GetKeyframes();
	return frames.empty() ? 0 : frames.front().bones.size();
}

// The cap must come before the cast: 300 bones give 128, where the cast alone would leave 44.
uint8_t CappedCount(std::size_t count)
{
	return static_cast<uint8_t>(std::min(count, kMaxModelMatrices));
}

void Image(const graphics::Texture2D& texture, ImVec2 size)
{
	ImageWithRendererFlip(texture.GetNativeHandle(), size);
}

// UnloadedIsland also fills the locator, so a set pointer alone does not mean there are heights to
// read.
bool LandscapeLoaded()
{
	return Locator::landIsland && dynamic_cast<const UnloadedIsland*>(&Locator::landIsland.value()) == nullptr;
}
} // namespace

MeshViewer::MeshViewer()
    : Window("MeshPack Viewer", ImVec2(950.0f, 780.0f)), _selectedMesh(resources::MakeResourceId(0)),
      _boundingBox(graphics::DebugLines::CreateBox({ 1.0f, 0.0f, 0.0f, 0.5f })),
      _frameBuffer("MeshViewer", kFrameBufferSize, kFrameBufferSize, graphics::TextureFormat::RGBA8,
                   graphics::TextureFormat::Depth24Stencil8)
{
}

void MeshViewer::Draw()
{
	const float lineHeight = ImGui::GetTextLineHeight();

	_filter.Draw("Filter (inc,-exc)");
	ImGui::InputScalar("Mesh flag filter", ImGuiDataType_U32, &_meshFlagFilter, nullptr, nullptr, "%08X",
	                   ImGuiInputTextFlags_CharsHexadecimal);
	// 32 is one past the highest bit and means that none is hovered. The test below keeps it from
	// indexing the names.
	uint32_t hoveredBit = 32;
	FlagFilter("Mesh flag bit-field filter", &_meshFlagFilter, &hoveredBit);
	if (ImGui::IsItemHovered() && hoveredBit < 32)
	{
		ImGui::SetTooltip("%s", y3d::kMeshFlagNames[hoveredBit]);
	}

	// The list comes before the lookup, so a mesh clicked here is shown in the same frame. The
	// animation list comes last, so its click reaches the details one frame later.
	DrawMeshList(lineHeight);
	ImGui::SameLine();

	std::shared_ptr<graphics::Y3DMesh> mesh;
	if (Locator::resources)
	{
		mesh = Locator::resources.value().GetMeshes().Handle(_selectedMesh);
	}
	std::shared_ptr<Y3DAnim> animation;
	if (_selectedAnimation && Locator::resources)
	{
		animation = Locator::resources.value().GetAnimations().Handle(*_selectedAnimation);
	}

	// A negative width leaves that much free on the right, here the 15 line heights that
	// DrawAnimationList takes.
	ImGui::BeginChild("viewer", ImVec2(-15.0f * lineHeight, 0.0f));
	// An absent mesh (before the pack is loaded, or gone with its level) shows nothing.
	if (mesh)
	{
		ImGui::Columns(2, nullptr, false);
		const uint32_t flags = mesh->GetFlags();
		const std::string flagText = FlagText(flags);
		if (ImGui::TreeNode("meshFlags", "Mesh flag=0x%X", flags))
		{
			ImGui::TextUnformatted(flagText.c_str());
			ImGui::TreePop();
		}
		ImGui::Text("Bones %zu", mesh->GetBoneMatrices().size());

		const auto& metrics = mesh->GetExtraMetrics();
		// TreeNode stands last, so the node is submitted only when there is something to list, and
		// TreePop below runs only for an open node.
		if ((flags & Flag(y3d::Y3DMeshFlags::ContainsExtraMetrics)) != 0 && !metrics.empty() &&
		    ImGui::TreeNode("ExtraMetrics", "Extra Metrics %zu", metrics.size()))
		{
			for (std::size_t i = 0; i < metrics.size(); ++i)
			{
				if (i > 0)
				{
					ImGui::Separator();
				}
				for (int row = 0; row < 4; ++row)
				{
					// InputFloat4 wants writable floats, so it gets a copy and the mesh's own
					// matrices stay out of its reach.
					std::array<float, 4> values {};
					std::copy_n(glm::value_ptr(metrics[i][row]), 4, values.begin());
					// Dear ImGui derives a widget's identity from its label, so both indices are
					// in it to keep the fields apart.
					const std::string label = "m[" + std::to_string(i) + "][" + std::to_string(row) + "]";
					ImGui::InputFloat4(label.c_str(), values.data(), "%.3f", ImGuiInputTextFlags_ReadOnly);
				}
			}
			ImGui::TreePop();
		}

		const auto& submeshes = mesh->GetSubMeshes();
		const int submeshCount = static_cast<int>(std::min<std::size_t>(submeshes.size(), INT32_MAX));
		ImGui::Text("%zu submeshes", submeshes.size());
		// A mesh without submeshes has no index to choose, clamp or warn about.
		if (submeshCount > 0)
		{
			ImGui::SliderInt("submesh", &_selectedSubMesh, 0, submeshCount - 1, "%d");
		}
		ImGui::DragFloat3("position", glm::value_ptr(_viewerCameraPosition), 0.5f, 0.0f, 0.0f, "%.3f");
		ImGui::Checkbox("View bounding box", &_viewBoundingBox);
		ImGui::Checkbox("Show matching armature", &_matchBones);

		if (submeshCount > 0)
		{
			if (_selectedSubMesh >= submeshCount)
			{
				_selectedSubMesh = submeshCount - 1;
				SPDLOG_LOGGER_WARN(Log("game"), "Selected submesh ({}) is out of bounds for the given mesh ({})",
				                   _selectedSubMesh, mesh->GetDebugName());
			}
			// Typed into the slider below its range.
			_selectedSubMesh = std::max(_selectedSubMesh, 0);

			// The index must lie between 0 and submeshCount - 1 by now. It outlives a change of
			// mesh: a 7 left from a larger mesh becomes 2 for one with three submeshes.
			const auto& submesh = *submeshes[static_cast<std::size_t>(_selectedSubMesh)];
			const uint32_t f = submesh.GetFlags();
			if (ImGui::TreeNode("subMeshFlags", "SubMesh flag=0x%X", f))
			{
				// Each number is shifted down and masked out of the flags. The status takes bits 4
				// to 9, so flags of 0x130 show 19.
				ImGui::Text("%s%s%s\nLOD Mask=0%s%s%s\nStatus=%u\nunknown1=0x%x\nunknown2=0x%x\nunknown2=0x%x",
				            (f & 1u) != 0 ? "[Bones] " : "", (f & (1u << 13)) != 0 ? "[Physics] " : "",
				            (f & (1u << 12)) != 0 ? "[Window] " : "", (f & (1u << 29)) != 0 ? "|1" : "",
				            (f & (1u << 30)) != 0 ? "|2" : "", (f & (1u << 31)) != 0 ? "|4" : "", (f >> 4) & 0x3Fu,
				            (f >> 1) & 7u, (f >> 10) & 3u, (f >> 14) & 0x7FFFu);
				ImGui::TreePop();
			}
			ImGui::Text("Vertices %u, Indices %u", submesh.GetVertexCount(), submesh.GetIndexCount());
		}

		if (ImGui::TreeNode("Spawn"))
		{
			ImGui::TextUnformatted("Right click on map to set location");
			ImGui::DragFloat3("Location", glm::value_ptr(_spawnLocation), 1.0f, 0.0f, 0.0f, "%.3f");
			ImGui::SliderFloat("Rotation", &_spawnRotation, -180.0f, 180.0f, "%.2f degrees");
			ImGui::DragFloat("Scale", &_spawnScale, 1.0f, 0.0f, 0.0f, "%.3f");
			if (ImGui::Button("Spawn"))
			{
				Spawn();
			}
			ImGui::TreePop();
		}

		ImGui::NextColumn();
		const auto& footprints = mesh->GetFootprints();
		if ((flags & Flag(y3d::Y3DMeshFlags::ContainsLandscapeFeature)) != 0 && !footprints.empty() &&
		    ImGui::TreeNodeEx("Footprint", ImGuiTreeNodeFlags_DefaultOpen))
		{
			const int footprintCount = static_cast<int>(std::min<std::size_t>(footprints.size(), INT32_MAX));
			ImGui::SliderInt("index", &_selectedFootprint, 0, footprintCount - 1);
			// The slider's range does not bind a typed value, and the index may come from a mesh
			// with more footprints. The clamp must precede the lookup.
			_selectedFootprint = std::clamp(_selectedFootprint, 0, footprintCount - 1);
			const auto& texture = footprints[static_cast<std::size_t>(_selectedFootprint)].first;
			if (texture)
			{
				Image(*texture, { 128.0f, 128.0f });
			}
			ImGui::TreePop();
		}

		if (animation)
		{
			const auto& frames = animation->GetKeyframes();
			ImGui::Text("%zu frames", frames.size());
			ImGui::Text("Duration %u frames", animation->GetDuration());
			// An animation without frames has none to choose from.
			if (!frames.empty())
			{
				const int frameCount = static_cast<int>(std::min<std::size_t>(frames.size(), INT32_MAX));
				ImGui::SliderInt("frame", &_selectedFrame, 0, frameCount - 1);
				// The frame number is kept when another animation is chosen, so it may lie past
				// the end of a shorter one.
				_selectedFrame = std::clamp(_selectedFrame, 0, frameCount - 1);
				const auto& frame = frames[static_cast<std::size_t>(_selectedFrame)];
				ImGui::Text("Time %u, Bones %zu", frame.time, frame.bones.size());
			}
			ImGui::Text("unknown at 0x20 = 0x%08X", animation->GetUnknown0x20());
			const auto& floats = animation->GetHeaderFloats();
			ImGui::Text("unknowns 0x24-0x34 =\n%.4f %.4f %.4f %.4f %.4f", static_cast<double>(floats[0]),
			            static_cast<double>(floats[1]), static_cast<double>(floats[2]), static_cast<double>(floats[3]),
			            static_cast<double>(floats[4]));
		}

		// Back to one column, so that the image below is not confined to half the width.
		ImGui::Columns(1);
		Image(_frameBuffer.GetColorAttachment(), { 512.0f, 512.0f });
	}
	ImGui::EndChild();

	ImGui::SameLine();
	// Without a mesh there is no bone count to compare, and the list then ignores the armature
	// checkbox.
	DrawAnimationList(lineHeight, mesh ? std::optional(mesh->GetBoneMatrices().size()) : std::nullopt);
}

void MeshViewer::DrawMeshList(float lineHeight)
{
	ImGui::BeginChild("meshes", ImVec2(15.0f * lineHeight, 0.0f));
	const ImVec2 available = ImGui::GetContentRegionAvail();
	// The inner child scrolls by itself and leaves one line of the outer child free for the count.
	ImGui::BeginChild("meshesSelect", ImVec2(available.x - 5.0f, available.y - lineHeight - 5.0f), true);
	RefreshMeshList();
	// Only the rows in view are drawn: a mesh pack holds thousands.
	ImGuiListClipper clipper;
	clipper.Begin(static_cast<int>(_listedMeshes.size()));
	while (clipper.Step())
	{
		for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
		{
			// The rows hold plain pointers into the mesh cache. RefreshMeshList has to run before
			// they are used, so that a changed cache replaces them first.
			const auto& [id, mesh] = _listedMeshes[static_cast<std::size_t>(row)];
			const std::string& name = mesh->GetDebugName();
			// A mesh without submeshes stays in the list but cannot be clicked.
			const ImGuiSelectableFlags selectableFlags =
			    mesh->GetSubMeshes().empty() ? ImGuiSelectableFlags_Disabled : ImGuiSelectableFlags_None;
			if (ImGui::Selectable(name.c_str(), id == _selectedMesh, selectableFlags))
			{
				_selectedMesh = id;
			}
			if (ImGui::IsItemHovered())
			{
				ImGui::SetTooltip("%s", name.c_str());
			}
		}
	}
	const auto count = static_cast<uint32_t>(_listedMeshes.size());
	ImGui::EndChild();
	ImGui::Text("%u meshes", count);
	ImGui::EndChild();
}

void MeshViewer::RefreshMeshList()
{
	const resources::MeshCache* meshes = Locator::resources ? &Locator::resources.value().GetMeshes() : nullptr;
	// Walking thousands of meshes every frame costs more than the rest of the
	// window: the list is made again only when the cache or a filter changed.
	const uint64_t generation = meshes != nullptr ? meshes->Generation() : 0;
	if (meshes == _listedCache && generation == _listedGeneration && _meshFlagFilter == _listedFlags &&
	    _listedFilter == _filter.InputBuf)
	{
		return;
	}
	// The keys are stored before the early return, so that a missing cache is remembered too and
	// its empty list is not rebuilt each frame.
	_listedCache = meshes;
	_listedGeneration = generation;
	_listedFlags = _meshFlagFilter;
	_listedFilter = _filter.InputBuf;
	_listedMeshes.clear();
	if (meshes == nullptr)
	{
		return;
	}
	for (const auto& [id, mesh] : *meshes)
	{
		// One shared bit is enough: a filter of 6 lists a mesh with flags 2. A filter of 0 lists
		// none.
		if (!mesh || (mesh->GetFlags() & _meshFlagFilter) == 0)
		{
			continue;
		}
		const std::string& name = mesh->GetDebugName();
		if (_filter.PassFilter(name.c_str(), name.c_str() + name.size()))
		{
			_listedMeshes.emplace_back(id, mesh.get());
		}
	}
}

void MeshViewer::DrawAnimationList(float lineHeight, std::optional<std::size_t> meshBones)
{
	ImGui::BeginChild("animations", ImVec2(15.0f * lineHeight, 0.0f));
	const ImVec2 available = ImGui::GetContentRegionAvail();
	ImGui::BeginChild("animationSelect", ImVec2(available.x - 5.0f, available.y - lineHeight - 5.0f), true);
	uint32_t count = 0;
	if (Locator::resources)
	{
		auto& animations = Locator::resources.value().GetAnimations();
		const bool match = _matchBones && meshBones.has_value();
		// A selection that no longer matches would vanish from the list yet still pose the mesh,
		// so it is dropped before the rows are drawn. One that the cache does not return is kept.
		if (match && _selectedAnimation)
		{
			const auto selected = animations.Handle(*_selectedAnimation);
			if (selected && AnimationBones(*selected) != *meshBones)
			{
				_selectedAnimation.reset();
			}
		}
		for (const auto& [id, animation] : animations)
		{
			if (!animation || (match && AnimationBones(*animation) != *meshBones))
			{
				continue;
			}
			// The name field keeps the zero bytes after the text.
			const std::string& name = animation->GetName();
			const char* text = name.c_str();
			if (!_filter.PassFilter(text))
			{
				continue;
			}
			++count;
			if (ImGui::Selectable(text, _selectedAnimation == id))
			{
				_selectedAnimation = id;
			}
			if (ImGui::IsItemHovered())
			{
				ImGui::SetTooltip("%s", text);
			}
		}
	}
	ImGui::EndChild();
	ImGui::Text("%u animations", count);
	ImGui::EndChild();
}

// Sets up the view, then the hover position, then submits the mesh and its box. The hover position
// comes before the returns for absent resources, so it follows the hand even when no mesh can be
// drawn.
void MeshViewer::Update()
{
	if (!Locator::renderer)
	{
		return;
	}
	const auto& shaderManager = Locator::renderer.value().GetShaderManager();
	const auto* objectShader = shaderManager.GetShader("Object");
	const auto* debugShader = shaderManager.GetShader("DebugLine");

	const glm::mat4 view = glm::lookAt(_viewerCameraPosition, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
	// The aspect ratio of 1 goes with the square frame buffer; a change of its shape needs a
	// change here.
	const glm::mat4 projection = glm::perspectiveRH_NO(glm::radians(70.0f), 1.0f, 1.0f, 1024.0f);
	rhi::setViewTransform(kView, glm::value_ptr(view), glm::value_ptr(projection));
	_frameBuffer.Bind(kView);
	rhi::setViewClear(kView, rhi::kClearColor | rhi::kClearDepth, kClearColor, 1.0f, 0);
	rhi::setViewRect(kView, 0, 0, _frameBuffer.GetWidth(), _frameBuffer.GetHeight());

	if (LandscapeLoaded() && Locator::handSystem)
	{
		const auto hands = Locator::handSystem.value().GetPlayerHandTransforms();
		// The first hand is preferred and the second used only in its absence. With neither, the
		// last position stays. The height is taken from the landscape, not from the hand.
		const auto& hand = hands[0] ? hands[0] : hands[1];
		if (hand)
		{
			_hoverPosition = { hand->x, Locator::landIsland.value().GetHeightAt({ hand->x, hand->z }), hand->z };
		}
	}

	if (!Locator::resources)
	{
		return;
	}
	auto& resources = Locator::resources.value();
	const auto mesh = resources.GetMeshes().Handle(_selectedMesh);
	if (!mesh)
	{
		return;
	}

	const auto& submeshes = mesh->GetSubMeshes();
	// The renderer takes an 8-bit index and reads 255 as every submesh.
	if (objectShader != nullptr && _selectedSubMesh >= 0 &&
	    static_cast<std::size_t>(_selectedSubMesh) < submeshes.size() && _selectedSubMesh < kDrawAllSubMeshes)
	{
		const glm::mat4 identity(1.0f);
		graphics::MeshDrawDesc desc;
		desc.viewId = kView;
		desc.program = objectShader;
		desc.state = kMeshState;
		desc.modelMatrices = &identity;
		desc.matrixCount = 1;
		desc.drawAll = true;

		// The description keeps only a pointer to its matrices, so this vector and the identity
		// above are declared where they live until DrawMesh.
		std::vector<glm::mat4> bones;
		const auto& meshBones = mesh->GetBoneMatrices();
		if ((mesh->GetFlags() & Flag(y3d::Y3DMeshFlags::HasBones)) != 0 && !meshBones.empty())
		{
			bones = meshBones;
			const auto animation =
			    _matchBones && _selectedAnimation ? resources.GetAnimations().Handle(*_selectedAnimation) : nullptr;
			// An animation without frames leaves the mesh in its own pose.
			if (animation && !animation->GetKeyframes().empty())
			{
				const auto& frames = animation->GetKeyframes();
				// Clamped here again, because the animation looked up now may have fewer frames
				// than the one the slider last saw.
				const auto frame = static_cast<std::size_t>(std::clamp(
				    _selectedFrame, 0, static_cast<int>(std::min<std::size_t>(frames.size(), INT32_MAX)) - 1));
				// The frame's matrices replace the mesh's own pose completely, and their number
				// may differ from the mesh's bones.
				bones.assign(frames[frame].bones.begin(), frames[frame].bones.end());
				const auto& parents = mesh->GetBoneParents();
				const std::size_t chained = std::min(parents.size(), bones.size());
				for (std::size_t i = 0; i < chained; ++i)
				{
					// Only a parent inside the chain is read.
					if (parents[i] < chained)
					{
						// The product is stored in place, so a parent listed before its child
						// already carries its own ancestors. In a chain 0, 1, 2, bone 2 becomes b0
						// * b1 * b2. A bone whose parent is outside the range keeps its matrix.
						bones[i] = bones[parents[i]] * bones[i];
					}
				}
			}
			// A frame may hold no bones; the description then keeps the single identity matrix set
			// above.
			if (!bones.empty())
			{
				desc.modelMatrices = bones.data();
				desc.matrixCount = CappedCount(bones.size());
			}
		}
		// The index was checked to be below 255, so the cast loses nothing and cannot turn into
		// the value for every submesh.
		Locator::renderer.value().DrawMesh(*mesh, desc, static_cast<uint8_t>(_selectedSubMesh));
	}

	if (_viewBoundingBox && debugShader != nullptr)
	{
		const glm::vec3& min = mesh->GetBoundingBoxMin();
		const glm::vec3& max = mesh->GetBoundingBoxMax();
		// The scale applies first, then the move to the middle. Corners (-1, 0, -1) and (3, 2, 1)
		// give a scale of (4, 2, 2) and a centre of (1, 1, 0).
		const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), (min + max) * 0.5f), max - min);
		rhi::setTransform(glm::value_ptr(model), 1);
		rhi::setVertexBuffer(0, _boundingBox->GetVertexBuffer().GetHandle());
		rhi::setState(kBoxState);
		rhi::submit(kView, debugShader->GetRawHandle(), 0, rhi::kDiscardAll);
	}
}

void MeshViewer::ProcessEventOpen(const SDL_Event& event)
{
	// A click that Dear ImGui wants for its own windows must not move the spawn location.
	if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT &&
	    !ImGui::GetIO().WantCaptureMouse)
	{
		_spawnLocation = _hoverPosition;
	}
}

void MeshViewer::ProcessEventAlways(const SDL_Event&) {}

// Called from Draw only while the selected mesh is present. The entity gets the mesh's identifier,
// not the mesh, and is turned about the vertical axis alone, with the slider's degrees converted
// to radians.
void MeshViewer::Spawn() const
{
	if (!Locator::ecsRegistry)
	{
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	const glm::mat3 rotation =
	    glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(_spawnRotation), glm::vec3(0.0f, 1.0f, 0.0f)));
	// Each emplacement marks the draw lists stale first.
	registry.Emplace<ecs::components::Transform>(entity, _spawnLocation, rotation, glm::vec3(_spawnScale));
	registry.Emplace<ecs::components::Mesh>(entity, _selectedMesh, int8_t { 0 }, uint8_t { 0 });
}

} // namespace velmorand::debug::gui
