#pragma once
// The landscape service: heights, normals, cells, blocks and the terrain's GPU
// resources. Until a landscape is loaded the slot holds an UnloadedIsland.

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <utility>
#include <vector>

namespace velmorand
{
namespace lnd
{
struct LNDCell;
struct LNDCountry;
} // namespace lnd
namespace graphics
{
class Texture2D;
class FrameBuffer;
} // namespace graphics

class LandBlock;

class LandIslandInterface
{
public:
	virtual ~LandIslandInterface() = default;

	[[nodiscard]] virtual float GetHeightAt(glm::vec2 position) const = 0;
	[[nodiscard]] virtual glm::vec3 GetNormalAt(glm::vec2 position) const = 0;
	[[nodiscard]] virtual const lnd::LNDCell& GetCell(const std::pair<uint16_t, uint16_t>& coordinates) const = 0;
	virtual void DumpTextures() const = 0;
	virtual void DumpMaps() const = 0;
	[[nodiscard]] virtual std::vector<LandBlock>& GetBlocks() = 0;
	[[nodiscard]] virtual const std::vector<LandBlock>& GetBlocks() const = 0;
	[[nodiscard]] virtual const std::vector<lnd::LNDCountry>& GetCountries() const = 0;
	[[nodiscard]] virtual const graphics::Texture2D& GetAlbedoArray() const = 0;
	[[nodiscard]] virtual const graphics::Texture2D& GetBump() const = 0;
	[[nodiscard]] virtual const graphics::Texture2D& GetHeightMap() const = 0;
	[[nodiscard]] virtual graphics::FrameBuffer& GetFootprintFramebuffer() const = 0;
	// Minimum block x, minimum block z, maximum block x, maximum block z.
	[[nodiscard]] virtual std::array<uint16_t, 4> GetIndexExtent() const = 0;
	[[nodiscard]] virtual glm::mat4 GetOrthoView() const = 0;
	[[nodiscard]] virtual glm::mat4 GetOrthoProj() const = 0;
	// Minimum x, minimum z, maximum x, maximum z in world units.
	[[nodiscard]] virtual glm::vec4 GetExtent() const = 0;
	[[nodiscard]] virtual uint8_t GetNoise(uint8_t x, uint8_t z) const = 0;
};

} // namespace velmorand
