/*
 * Fills the island slot with a real object, so callers can go through LandIslandInterface without
 * testing for null first. It holds no data, and a call made too early surfaces as an exception the
 * caller can catch.
 */
#pragma once
// The placeholder island held until a landscape is loaded: every operation throws
// std::runtime_error "Cannot get landscape before any are loaded".

#include "3D/LandIslandInterface.h"

namespace velmorand
{

// Must override each pure function of the interface, or the class turns abstract and can no longer
// be created; a function added there needs a throwing body here too.
class UnloadedIsland final : public LandIslandInterface
{
public:
	[[nodiscard]] float GetHeightAt(glm::vec2 position) const override;
	[[nodiscard]] glm::vec3 GetNormalAt(glm::vec2 position) const override;
	[[nodiscard]] const lnd::LNDCell& GetCell(const std::pair<uint16_t, uint16_t>& coordinates) const override;
	void DumpTextures() const override;
	void DumpMaps() const override;
	// Both overloads are needed, as the interface declares a const and a non-const form.
	[[nodiscard]] std::vector<LandBlock>& GetBlocks() override;
	[[nodiscard]] const std::vector<LandBlock>& GetBlocks() const override;
	[[nodiscard]] const std::vector<lnd::LNDCountry>& GetCountries() const override;
	[[nodiscard]] const graphics::Texture2D& GetAlbedoArray() const override;
	[[nodiscard]] const graphics::Texture2D& GetBump() const override;
	[[nodiscard]] const graphics::Texture2D& GetHeightMap() const override;
	[[nodiscard]] graphics::FrameBuffer& GetFootprintFramebuffer() const override;
	[[nodiscard]] std::array<uint16_t, 4> GetIndexExtent() const override;
	[[nodiscard]] glm::mat4 GetOrthoView() const override;
	[[nodiscard]] glm::mat4 GetOrthoProj() const override;
	[[nodiscard]] glm::vec4 GetExtent() const override;
	[[nodiscard]] uint8_t GetNoise(uint8_t x, uint8_t z) const override;
};

} // namespace velmorand
