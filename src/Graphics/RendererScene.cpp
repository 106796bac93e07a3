// The scene passes: island footprints top-down, the scene mirrored in the water
// plane, then the main view.

#include "3D/LandBlock.h"
#include "3D/LandIslandInterface.h"
#include "3D/OceanInterface.h"
#include "3D/SkyInterface.h"
#include "3D/UnloadedIsland.h"
#include "3D/Y3DAnim.h"
#include "Camera/Camera.h"
#include "Common/Profiler.h"
#include "ECS/Components/Sprite.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderContext.h"
#include "ECS/Systems/RenderingSystemCommon.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "EngineConfig.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <algorithm>
#include <array>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
using Stage = Profiler::Stage;

// The Greater depth test goes with reversed depth, where ConfigureView clears to 0.0 and nearer
// surfaces have larger values.
constexpr uint64_t kOpaque =
    rhi::kStateWriteRgb | rhi::kStateWriteA | rhi::kStateWriteZ | rhi::kStateDepthTestGreater | rhi::kStateMsaa;
constexpr uint64_t kOpaqueCw = kOpaque | rhi::kStateCullCw;
constexpr uint64_t kOpaqueCcw = kOpaque | rhi::kStateCullCcw;
constexpr uint64_t kTerrainCw = kOpaqueCw | rhi::kStateBlendAlpha;
constexpr uint64_t kTerrainCcw = kOpaqueCcw | rhi::kStateBlendAlpha;
constexpr uint64_t kLines = kOpaqueCw | rhi::kStatePtLines;
// No depth test or write: overlapping footprints blend in the order they are submitted.
constexpr uint64_t kFootprint =
    rhi::kStateWriteRgb | rhi::kStateWriteA | rhi::kStateCullCw | rhi::kStateMsaa | rhi::kStateBlendAlpha;
// Additive blending: a source of 0.8 at alpha 0.5 over 0.3 gives 0.4 + 0.3 = 0.7. Depth is tested
// but not written, so sprites do not hide one another.
constexpr uint64_t kSprite = rhi::kStateWriteRgb | rhi::kStateWriteA | rhi::kStateDepthTestGreater |
                             rhi::stateBlendFunc(rhi::kStateBlendSrcAlpha, rhi::kStateBlendOne);
// Pins the composed state words: a changed flag stops the build here instead of altering the
// drawing unnoticed.
static_assert(kOpaque == 0x010000400000005F && kOpaqueCw == 0x010000500000005F && kOpaqueCcw == 0x010000600000005F);
static_assert(kTerrainCw == 0x010000500656505F && kTerrainCcw == 0x010000600656505F);
static_assert(kLines == 0x010200500000005F && kFootprint == 0x010000100656500F && kSprite == 0x000000000252505F);

// Everything but the texture bindings, which the next block reuses.
constexpr uint8_t kDiscardAllButBindings = rhi::kDiscardIndexBuffer | rhi::kDiscardInstanceData |
                                           rhi::kDiscardState | rhi::kDiscardTransform | rhi::kDiscardVertexStreams;

// Bits of Y3DMesh::GetFlags(): this one selects the mesh's bone matrices, the next admits a mesh
// to the footprint pass.
constexpr uint32_t kMeshHasBones = 1u << 8;
constexpr uint32_t kMeshContainsLandscapeFeature = 1u << 15;
constexpr uint32_t kSmallBumpTextureId = 0xCCFBC788;
// The shaders' model-matrix array.
constexpr std::size_t kMaxModelMatrices = 128;

// A profiler stage opened for a scope; nothing without a profiler.
class StageScope
{
public:
	explicit StageScope(Stage stage) : _stage(stage)
	{
		if (Locator::profiler)
		{
			Locator::profiler.value().Begin(_stage);
		}
	}
	// Runs on early returns too, so each Begin gets its End.
	~StageScope()
	{
		if (Locator::profiler)
		{
			Locator::profiler.value().End(_stage);
		}
	}
	// A copy would end the same stage twice.
	StageScope(const StageScope&) = delete;
	StageScope& operator=(const StageScope&) = delete;

private:
	Stage _stage;
};

struct PassStages
{
	// The constants below fill these by position, so a reordering here must be repeated there.
	Stage sky, water, island, models, sprites, debugCross;
};
constexpr PassStages kReflectionStages { Stage::ReflectionDrawSky,    Stage::ReflectionDrawWater,
	                                     Stage::ReflectionDrawIsland, Stage::ReflectionDrawModels,
	                                     Stage::ReflectionDrawSprites, Stage::ReflectionDrawDebugCross };
constexpr PassStages kMainStages { Stage::MainPassDrawSky,    Stage::MainPassDrawWater,
	                               Stage::MainPassDrawIsland, Stage::MainPassDrawModels,
	                               Stage::MainPassDrawSprites, Stage::MainPassDrawDebugCross };

// The landscape's island; null while none is loaded.
const LandIslandInterface* LoadedIsland()
{
	if (!Locator::landIsland)
	{
		return nullptr;
	}
	const auto& island = Locator::landIsland.value();
	// UnloadedIsland is the placeholder service; recognising it by type lets callers test for a
	// plain null.
	return dynamic_cast<const UnloadedIsland*>(&island) == nullptr ? &island : nullptr;
}

const ecs::systems::RenderContext* CurrentRenderContext()
{
	return Locator::renderingSystem ? &Locator::renderingSystem.value().GetContext() : nullptr;
}

// The shared pointer keeps the mesh alive while the caller draws with it; null without resources
// as well as for an unknown id.
std::shared_ptr<Y3DMesh> FindMesh(uint32_t id)
{
	return Locator::resources ? Locator::resources.value().GetMeshes().Handle(id) : nullptr;
}

std::shared_ptr<Texture2D> FindTexture(uint32_t id)
{
	return Locator::resources ? Locator::resources.value().GetTextures().Handle(id) : nullptr;
}

uint8_t CappedCount(std::size_t count)
{
	// Capped before the narrowing: 300 matrices become 128, where a bare cast would wrap to 44.
	return static_cast<uint8_t>(std::min(count, kMaxModelMatrices));
}
} // namespace

// Order matters: the terrain samples the footprint target and the water samples the reflection
// target, so both are submitted before the main pass.
void Renderer::DrawScene(const DrawSceneDesc& desc) const
{
	DrawFootprintPass(desc);

	{
		const StageScope reflection(Stage::ReflectionPass);
		if (desc.drawWater && Locator::ocean && desc.camera != nullptr)
		{
			// reflected.camera is a raw pointer to this object, which must therefore live until
			// DrawPass returns.
			const auto mirrored = desc.camera->Reflect();
			// A copy, so the switches changed below do not reach the main pass.
			DrawSceneDesc reflected = desc;
			reflected.camera = mirrored.get();
			reflected.frameBuffer = &Locator::ocean.value().GetReflectionFramebuffer();
			reflected.viewId = RenderViewId::Reflection;
			// The water samples this very frame buffer, so it cannot be drawn into it.
			reflected.drawWater = false;
			reflected.drawDebugCross = false;
			reflected.drawBoundingBoxes = false;
			// Swaps the culled side for sky and terrain, since mirroring reverses the winding of
			// triangles.
			reflected.cullBack = true;
			DrawPass(reflected);
		}
	}

	const StageScope main(Stage::MainPass);
	DrawPass(desc);
}

// Draws the footprints of landscape feature meshes from above into the island's own frame buffer,
// which the terrain shader later samples as s3_footprints.
void Renderer::DrawFootprintPass(const DrawSceneDesc& desc) const
{
	const StageScope stage(Stage::FootprintPass);
	const LandIslandInterface* island = LoadedIsland();
	// Leaves before the view is touched, so without an island the pass submits nothing.
	if (!desc.drawIsland || island == nullptr)
	{
		return;
	}
	const auto viewId = static_cast<rhi::ViewId>(RenderViewId::Footprint);
	rhi::setViewFrameBuffer(viewId, island->GetFootprintFramebuffer().GetHandle());
	// Makes the layer process the view even if no footprint is drawn below, so that its clear
	// still happens.
	rhi::touch(viewId);
	const glm::mat4 view = island->GetOrthoView();
	const glm::mat4 projection = island->GetOrthoProj();
	rhi::setViewTransform(viewId, glm::value_ptr(view), glm::value_ptr(projection));

	const auto* context = CurrentRenderContext();
	const ShaderProgram* program = _shaderManager->GetShader("FootprintInstanced");
	if (context == nullptr || program == nullptr)
	{
		return;
	}
	for (const auto& [meshId, draw] : context->instancedDrawDescs)
	{
		const auto mesh = FindMesh(meshId);
		// Needs the landscape feature bit and at least one footprint; a mesh that is not loaded is
		// passed over.
		if (!mesh || (mesh->GetFlags() & kMeshContainsLandscapeFeature) == 0 || mesh->GetFootprints().empty())
		{
			continue;
		}
		// Only the first footprint of a mesh is drawn.
		const auto& [texture, footprintMesh] = mesh->GetFootprints().front();
		if (!texture || !footprintMesh)
		{
			continue;
		}
		program->SetTextureSampler("s_footprint", 0, *texture);
		rhi::setVertexBuffer(0, footprintMesh->GetVertexBuffer().GetHandle());
		// The instances of one mesh lie together in the shared buffer, so offset and count select
		// them.
		rhi::setInstanceDataBuffer(context->instanceUniformBuffer, draw.offset, draw.count);
		rhi::setState(kFootprint);
		rhi::submit(viewId, program->GetRawHandle(), 0, rhi::kDiscardAll);
	}
}

// Shared by the reflection and main views: sky, water, island, models with sprites, then the debug
// cross. A part whose switch is off, or whose service or program is missing, is skipped while its
// profiler stage is still opened and closed.
void Renderer::DrawPass(const DrawSceneDesc& desc) const
{
	const auto viewId = static_cast<rhi::ViewId>(desc.viewId);
	const bool reflection = desc.viewId == RenderViewId::Reflection;
	// A view other than Reflection is timed under the main stages.
	const PassStages& stages = reflection ? kReflectionStages : kMainStages;

	if (desc.frameBuffer != nullptr)
	{
		rhi::setViewFrameBuffer(viewId, desc.frameBuffer->GetHandle());
	}
	// Has the view processed even when every part below is skipped.
	rhi::touch(viewId);
	// Without a camera the view keeps the transform it had.
	if (desc.camera != nullptr)
	{
		_shaderManager->SetCamera(viewId, *desc.camera);
	}

	const auto& shaders = *_shaderManager;
	// A lookup can give null, so each use below checks its program first.
	const ShaderProgram* skyProgram = shaders.GetShader("Sky");
	const ShaderProgram* waterProgram = shaders.GetShader("Water");
	const ShaderProgram* terrainProgram = shaders.GetShader("Terrain");
	const ShaderProgram* debugLineProgram = shaders.GetShader("DebugLine");
	const ShaderProgram* debugLineInstancedProgram = shaders.GetShader("DebugLineInstanced");
	const ShaderProgram* spriteProgram = shaders.GetShader("Sprite");
	const ShaderProgram* objectInstancedProgram = shaders.GetShader("ObjectInstanced");
	const ShaderProgram* objectHeightMapProgram = shaders.GetShader("ObjectHeightMapInstanced");
	const ShaderProgram* objectProgram = shaders.GetShader("Object");
	const float skyType = Locator::sky ? Locator::sky.value().GetCurrentSkyType() : 0.0f;
	const glm::mat4 identity { 1.0f };

	{
		const StageScope stage(stages.sky);
		if (desc.drawSky && Locator::sky && skyProgram != nullptr)
		{
			const auto& sky = Locator::sky.value();
			const float alignment = Locator::engineConfig ? Locator::engineConfig.value().skyAlignment : 0.0f;
			// The configured alignment is shifted by one: 0.0, also used when there is no
			// configuration, reaches the shader as 1.0.
			const glm::vec4 typeAlignment { skyType, alignment + 1.0f, 0.0f, 0.0f };
			// Bound before DrawMesh, which leaves s_diffuse alone for a primitive without a
			// texture.
			skyProgram->SetTextureSampler("s_diffuse", 0, sky.GetTexture());
			skyProgram->SetUniformValue("u_typeAlignment", &typeAlignment);
			MeshDrawDesc draw;
			draw.viewId = viewId;
			draw.program = skyProgram;
			// The opposite cull side from the terrain's for the same cullBack.
			draw.state = desc.cullBack ? kOpaqueCw : kOpaqueCcw;
			draw.modelMatrices = &identity;
			draw.matrixCount = 1;
			// Keeps DrawSubMesh from setting u_skyAlphaThreshold, as the sky type already travels
			// in u_typeAlignment.
			draw.isSky = true;
			DrawMesh(sky.GetMesh(), draw, 0);
		}
	}

	{
		const StageScope stage(stages.water);
		if (desc.drawWater && Locator::ocean && waterProgram != nullptr)
		{
			const auto& ocean = Locator::ocean.value();
			const auto diffuse = FindTexture(ocean.GetDiffuseTextureId());
			const auto alpha = FindTexture(ocean.GetAlphaTextureId());
			const Mesh& mesh = ocean.GetMesh();
			// Both textures are needed; if either is not found, no water is drawn.
			if (diffuse && alpha)
			{
				if (mesh.GetIndexBuffer() != nullptr)
				{
					rhi::setIndexBuffer(mesh.GetIndexBuffer()->GetHandle());
				}
				rhi::setVertexBuffer(0, mesh.GetVertexBuffer().GetHandle());
				rhi::setState(kOpaqueCw);
				waterProgram->SetTextureSampler("s_diffuse", 0, *diffuse);
				waterProgram->SetTextureSampler("s_alpha", 1, *alpha);
				// The colour texture filled by the reflection pass earlier in DrawScene.
				waterProgram->SetTextureSampler("s_reflection", 2,
				                                ocean.GetReflectionFramebuffer().GetColorAttachment());
				const glm::vec4 skyUniform { skyType, 0.0f, 0.0f, 0.0f };
				waterProgram->SetUniformValue("u_sky", &skyUniform);
				rhi::submit(viewId, waterProgram->GetRawHandle(), 0, rhi::kDiscardAll);
			}
		}
	}

	{
		const StageScope stage(stages.island);
		const LandIslandInterface* island = LoadedIsland();
		if (desc.drawIsland && island != nullptr && terrainProgram != nullptr)
		{
			const glm::vec4 extent = island->GetExtent();
			const glm::vec4 skyAndBump { skyType, desc.bumpMapStrength, desc.smallBumpMapStrength, 0.0f };
			terrainProgram->SetUniformValue("u_islandExtent", &extent);
			terrainProgram->SetUniformValue("u_skyAndBump", &skyAndBump);
			terrainProgram->SetTextureSampler("s0_materials", 0, island->GetAlbedoArray());
			terrainProgram->SetTextureSampler("s1_bump", 1, island->GetBump());
			// Optional: the terrain is still drawn when this texture is not found.
			if (const auto smallBump = FindTexture(kSmallBumpTextureId))
			{
				terrainProgram->SetTextureSampler("s2_smallBump", 2, *smallBump);
			}
			terrainProgram->SetTextureSampler("s3_footprints", 3,
			                                  island->GetFootprintFramebuffer().GetColorAttachment());
			// Textures are bound once before the loop and stay for all blocks; position, vertex
			// buffer and state are set again for each.
			for (const auto& block : island->GetBlocks())
			{
				const auto [x, z] = block.GetBlockPosition();
				const glm::vec4 positionAndSize { x, z, 160.0f, 160.0f };
				terrainProgram->SetUniformValue("u_blockPositionAndSize", &positionAndSize);
				rhi::setVertexBuffer(0, block.GetMesh().GetVertexBuffer().GetHandle());
				rhi::setState(desc.cullBack ? kTerrainCcw : kTerrainCw);
				// Discards what belongs to this block but keeps the texture bindings for the next
				// one.
				rhi::submit(viewId, terrainProgram->GetRawHandle(), 0, kDiscardAllButBindings);
			}
			// The loop never dropped the bindings, so they are released here before another draw
			// inherits them.
			rhi::discard(rhi::kDiscardBindings);
		}
	}

	{
		// Sprites and the test model are drawn inside the models stage.
		const StageScope models(stages.models);
		const auto* context = CurrentRenderContext();
		if (desc.drawEntities && context != nullptr)
		{
			MeshDrawDesc draw;
			draw.viewId = viewId;
			// No cull flag: instanced entities show both sides of their triangles in either view.
			draw.state = kOpaque;
			// One buffer serves all meshes; instanceStart and instanceCount below pick each mesh's
			// part.
			draw.instanceBuffer = &context->instanceUniformBuffer;
			for (const auto& [meshId, entry] : context->instancedDrawDescs)
			{
				const auto mesh = FindMesh(meshId);
				if (!mesh)
				{
					continue;
				}
				draw.instanceStart = entry.offset;
				draw.instanceCount = entry.count;
				const auto& bones = mesh->GetBoneMatrices();
				// A mesh with bones supplies its own matrices; another gets the identity, so that
				// one matrix is always set.
				if ((mesh->GetFlags() & kMeshHasBones) != 0)
				{
					draw.modelMatrices = bones.data();
					draw.matrixCount = CappedCount(bones.size());
				}
				else
				{
					draw.modelMatrices = &identity;
					draw.matrixCount = 1;
				}
				draw.morphWithTerrain = entry.morphWithTerrain;
				// The height map variant goes together with morphWithTerrain, which makes
				// DrawSubMesh bind the island's height map and extent.
				draw.program = entry.morphWithTerrain ? objectHeightMapProgram : objectInstancedProgram;
				if (draw.program != nullptr)
				{
					// 0xFF submits the whole mesh, still subject to each submesh's default filter
					// because drawAll stays false.
					DrawMesh(*mesh, draw, 0xFF);
				}
			}

			// Boxes, footpaths and streams are debug lines for the main view and stay out of the
			// reflection.
			if (desc.viewId == RenderViewId::Main)
			{
				if (context->boundingBox && debugLineInstancedProgram != nullptr)
				{
					// The boxes of the last rebuild: one per instance, from the array's middle.
					uint32_t boxes = 0;
					for (const auto& [meshId, entry] : context->instancedDrawDescs)
					{
						boxes += entry.count;
					}
					rhi::setVertexBuffer(0, context->boundingBox->GetVertexBuffer().GetHandle());
					// The second half of the array holds the boxes: with 20 entries they start at
					// 10.
					rhi::setInstanceDataBuffer(context->instanceUniformBuffer,
					                           static_cast<uint32_t>(context->instanceUniforms.size() / 2), boxes);
					rhi::setState(kLines);
					rhi::submit(viewId, debugLineInstancedProgram->GetRawHandle(), 0, rhi::kDiscardAll);
				}
				// Either line mesh may be null and is then passed over.
				for (const auto* lines : { context->footpaths.get(), context->streams.get() })
				{
					if (lines != nullptr && debugLineProgram != nullptr)
					{
						rhi::setVertexBuffer(0, lines->GetVertexBuffer().GetHandle());
						rhi::setState(kLines);
						rhi::submit(viewId, debugLineProgram->GetRawHandle(), 0, rhi::kDiscardAll);
					}
				}
			}
		}

		{
			const StageScope sprites(stages.sprites);
			if (desc.drawSprites && Locator::ecsRegistry && spriteProgram != nullptr)
			{
				const auto& registry = Locator::ecsRegistry.value();
				// Visits entities that have both components; each sprite is a draw of its own.
				registry.View<ecs::components::Sprite, ecs::components::Transform>().Each(
				    [this, viewId, spriteProgram](const ecs::components::Sprite& sprite,
				                                  const ecs::components::Transform& transform)
				    {
					    const rhi::TextureHandle texture { sprite.texture };
					    if (!rhi::isValid(texture))
					    {
						    // Skips this sprite only; the lambda's return continues with the next
						    // one.
						    return;
					    }
					    const glm::mat4 model =
					        ecs::systems::ModelMatrix(transform.position, transform.rotation, transform.scale);
					    rhi::setTransform(glm::value_ptr(model), 1);
					    // Packed as size in xy and offset in zw.
					    const glm::vec4 sampleRect { sprite.uvSize, sprite.uvOffset };
					    spriteProgram->SetUniformValue("u_sampleRect", &sampleRect);
					    spriteProgram->SetUniformValue("u_tint", &sprite.tint);
					    spriteProgram->SetTextureSampler("s_diffuse", 0, texture);
					    // The shared square has no index buffer, so its six vertices are drawn
					    // directly; the model matrix sizes and places it.
					    rhi::setVertexBuffer(0, _plane->GetVertexBuffer().GetHandle());
					    rhi::setState(kSprite);
					    rhi::submit(viewId, spriteProgram->GetRawHandle(), 0, rhi::kDiscardAll);
				    });
			}
		}

		if (desc.drawTestModel && objectProgram != nullptr && Locator::resources)
		{
			auto& resources = Locator::resources.value();
			const auto mesh = resources.GetMeshes().Handle("coffre");
			const auto animation = resources.GetAnimations().Handle("coffre");
			if (mesh && animation)
			{
				// A local array of the pose at this time, changed in place by the chaining below.
				auto bones = animation->GetBoneMatrices(desc.time);
				const auto& parents = mesh->GetBoneParents();
				// Mesh and animation may differ in bone count; bones beyond the shorter list are
				// not chained.
				const std::size_t chained = std::min(parents.size(), bones.size());
				for (std::size_t k = 0; k < chained; ++k)
				{
					// A parent outside the chain leaves the bone unchained.
					if (parents[k] < chained)
					{
						// Runs front to back, so a parent with a lower index is already chained:
						// with parents 0 for bone 1 and 1 for bone 2, bone 2 becomes b0 * b1 * b2.
						// The order of bones therefore matters.
						bones[k] = bones[parents[k]] * bones[k];
					}
				}
				MeshDrawDesc draw;
				draw.viewId = viewId;
				draw.program = objectProgram;
				draw.state = kOpaqueCcw;
				draw.modelMatrices = bones.data();
				// The shader's array takes at most 128 matrices; further bones are left out.
				draw.matrixCount = CappedCount(bones.size());
				DrawMesh(*mesh, draw, 0);
			}
		}
	}

	{
		const StageScope stage(stages.debugCross);
		if (desc.drawDebugCross && debugLineProgram != nullptr)
		{
			// The pose last given to UpdateDebugCrossUniforms; it moves the unit cross to its
			// place.
			rhi::setTransform(glm::value_ptr(_debugCrossPose), 1);
			rhi::setVertexBuffer(0, _debugCross->GetVertexBuffer().GetHandle());
			rhi::setState(kLines);
			rhi::submit(viewId, debugLineProgram->GetRawHandle(), 0, rhi::kDiscardAll);
		}
	}

	// Rebuilt from zero in each pass, so a switch turned off disappears. The setting is global to
	// the layer rather than per view, and the last pass of a frame decides it.
	uint32_t debug = rhi::kDebugNone;
	debug |= _bgfxDebug ? rhi::kDebugStats : 0u;
	debug |= desc.wireframe ? rhi::kDebugWireframe : 0u;
	debug |= _bgfxProfile ? rhi::kDebugProfiler : 0u;
	rhi::setDebug(debug);
}

} // namespace velmorand::graphics
