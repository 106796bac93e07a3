// Y3D mesh drawing: submesh selection, one state setup per run of primitives that
// share a texture, and the texture lookup from skins and the texture cache.

#include "3D/LandIslandInterface.h"
#include "3D/SkyInterface.h"
#include "3D/UnloadedIsland.h"
#include "Graphics/MeshDrawDesc.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Graphics/Y3DSubMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <glm/vec4.hpp>
#include <spdlog/spdlog.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
// 0.0 also stands in when there is no sky service.
float CurrentSkyType()
{
	return Locator::sky ? Locator::sky.value().GetCurrentSkyType() : 0.0f;
}
} // namespace

// Chooses which submeshes reach DrawSubMesh; an empty mesh or an index past the end is logged as a
// warning and draws nothing.
void Renderer::DrawMesh(const Y3DMesh& mesh, const MeshDrawDesc& desc, uint8_t subMeshIndex) const
{
	const auto& submeshes = mesh.GetSubMeshes();
	if (submeshes.empty())
	{
		if (auto logger = spdlog::get("graphics"))
		{
			SPDLOG_LOGGER_WARN(logger, "Mesh {} has no submeshes to draw", mesh.GetDebugName());
		}
		return;
	}
	// Tested before the range check, which would otherwise turn 0xFF away.
	if (subMeshIndex == 0xFF)
	{
		for (const auto& submesh : submeshes)
		{
			DrawSubMesh(mesh, *submesh, desc);
		}
		return;
	}
	if (subMeshIndex >= submeshes.size())
	{
		if (auto logger = spdlog::get("graphics"))
		{
			SPDLOG_LOGGER_WARN(logger, "tried to draw submesh out of range ({}/{})", subMeshIndex, submeshes.size());
		}
		return;
	}
	DrawSubMesh(mesh, *submeshes[subMeshIndex], desc);
}

void Renderer::DrawSubMesh(const Y3DMesh& mesh, const Y3DSubMesh& submesh, const MeshDrawDesc& desc) const
{
	// The submesh's own default filter applies unless the caller asks for everything.
	if (!desc.drawAll && !submesh.IsDrawnByDefault())
	{
		return;
	}
	const Mesh* gpuMesh = submesh.GetMesh();
	if (gpuMesh == nullptr || desc.program == nullptr)
	{
		return;
	}

	// The island is asked only by meshes that follow it, so meshes drawn before any
	// landscape (the sky, the mesh viewer) draw.
	const Texture2D* heightMap = nullptr;
	glm::vec4 islandExtent { 0.0f };
	// The placeholder island counts as none: heightMap then stays null and the terrain bindings
	// below are skipped.
	if (desc.morphWithTerrain && Locator::landIsland &&
	    dynamic_cast<const UnloadedIsland*>(&Locator::landIsland.value()) == nullptr)
	{
		const auto& island = Locator::landIsland.value();
		heightMap = &island.GetHeightMap();
		islandExtent = island.GetExtent();
	}
	const float skyType = desc.isSky ? 0.0f : CurrentSkyType();

	const auto& primitives = submesh.GetPrimitives();
	const auto& skins = mesh.GetSkins();
	const auto program = desc.program->GetRawHandle();
	bool kept = false;
	// Neighbouring primitives with the same texture share one setup. With textures A, A, B the
	// first sets up and keeps its state, the second reuses it and then discards, and the third
	// sets up afresh.
	for (size_t i = 0; i < primitives.size(); ++i)
	{
		const auto& primitive = primitives[i];
		const Texture2D* texture = GetTexture(primitive.skinId, skins);
		// Looks one primitive ahead, since whether to keep the state is decided at this
		// primitive's submit; the last one has no successor and so discards.
		const Texture2D* next = i + 1 < primitives.size() ? GetTexture(primitives[i + 1].skinId, skins) : nullptr;
		// A missing texture never starts a run, even if the next one is missing too.
		const bool keep = texture != nullptr && texture == next;

		if (!kept)
		{
			if (desc.modelMatrices != nullptr && desc.matrixCount != 0)
			{
				rhi::setTransform(desc.modelMatrices, desc.matrixCount);
			}
			// Without a texture the sampler is left as the caller set it; DrawPass binds the sky's
			// texture that way.
			if (texture != nullptr)
			{
				desc.program->SetTextureSampler("s_diffuse", 0, *texture);
			}
			if (desc.morphWithTerrain && heightMap != nullptr)
			{
				desc.program->SetTextureSampler("s_heightmap", 1, *heightMap);
				desc.program->SetUniformValue("u_islandExtent", &islandExtent);
			}
			if (!desc.isSky)
			{
				// x carries the sky type, y the cutout threshold; 0 is used for a primitive
				// without alpha cutout.
				const glm::vec4 skyAlphaThreshold { skyType,
					                                primitive.UsesAlphaCutout() ? primitive.alphaCutoutThreshold : 0.0f,
					                                0.0f, 0.0f };
				desc.program->SetUniformValue("u_skyAlphaThreshold", &skyAlphaThreshold);
			}
		}
		if (desc.instanceBuffer != nullptr)
		{
			rhi::setInstanceDataBuffer(*desc.instanceBuffer, desc.instanceStart, desc.instanceCount);
		}
		if (gpuMesh->IsIndexed())
		{
			// Set for each primitive even within a run, because every primitive has its own index
			// range.
			rhi::setIndexBuffer(gpuMesh->GetIndexBuffer()->GetHandle(), primitive.firstIndex, primitive.indexCount);
		}
		if (!kept)
		{
			rhi::setVertexBuffer(0, gpuMesh->GetVertexBuffer().GetHandle());
			rhi::setState(desc.state, desc.rgba);
		}
		// kDiscardNone leaves transform, bindings, vertex buffer and state for the next primitive;
		// kDiscardAll ends the run so nothing leaks into a later draw.
		rhi::submit(desc.viewId, program, 0, keep ? rhi::kDiscardNone : rhi::kDiscardAll);
		kept = keep;
	}
}

// Returns a borrowed pointer; ownership stays with the mesh or the cache.
const Texture2D* Renderer::GetTexture(uint32_t skinId,
                                      const std::unordered_map<uint32_t, std::unique_ptr<Texture2D>>& skins) const
{
	// Having no skin is normal, so it returns before the error log below.
	if (skinId == Y3DSubMesh::kNoSkin)
	{
		return nullptr;
	}
	// The mesh's own skins win over a cached texture with the same id.
	if (const auto it = skins.find(skinId); it != skins.end())
	{
		return it->second.get();
	}
	if (Locator::resources)
	{
		const auto& textures = Locator::resources.value().GetTextures();
		if (const auto cached = textures.Handle(skinId))
		{
			return cached.get();
		}
	}
	if (auto logger = spdlog::get("graphics"))
	{
		SPDLOG_LOGGER_ERROR(logger, "Could not find the texture");
	}
	return nullptr;
}

} // namespace velmorand::graphics
