#pragma once
// The sea around the island: its quad, its reflection target and its textures.

#include <cstdint>

namespace velmorand
{
namespace graphics
{
class FrameBuffer;
class Mesh;
} // namespace graphics

class OceanInterface
{
public:
	virtual ~OceanInterface() = default;
	[[nodiscard]] virtual graphics::FrameBuffer& GetReflectionFramebuffer() const = 0;
	[[nodiscard]] virtual const graphics::Mesh& GetMesh() const = 0;
	// Resource ids in the texture cache.
	[[nodiscard]] virtual uint32_t GetDiffuseTextureId() const = 0;
	[[nodiscard]] virtual uint32_t GetAlphaTextureId() const = 0;
};

} // namespace velmorand
