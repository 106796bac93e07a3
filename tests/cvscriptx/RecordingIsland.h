#pragma once
// A landscape stand-in for feature-script runs: it answers height queries with a
// value derived from the position and records every query. Nothing else of the
// island is needed by scripts, so the other operations refuse.

#include "3D/LandIslandInterface.h"

#include <glm/vec2.hpp>
#include <stdexcept>
#include <vector>

namespace velmorand::testing
{

class RecordingIsland final : public LandIslandInterface
{
public:
	// Distinct per position, so a test can tell which position a height belongs to.
	static float HeightFor(glm::vec2 position) { return 0.5f * position.x + 0.25f * position.y + 7.0f; }

	[[nodiscard]] float GetHeightAt(glm::vec2 position) const override
	{
		queries.push_back(position);
		return HeightFor(position);
	}

	mutable std::vector<glm::vec2> queries;

	[[nodiscard]] glm::vec3 GetNormalAt(glm::vec2 /*position*/) const override { Refuse(); }
	[[nodiscard]] const lnd::LNDCell& GetCell(const std::pair<uint16_t, uint16_t>& /*coordinates*/) const override
	{
		Refuse();
	}
	void DumpTextures() const override { Refuse(); }
	void DumpMaps() const override { Refuse(); }
	[[nodiscard]] std::vector<LandBlock>& GetBlocks() override { Refuse(); }
	[[nodiscard]] const std::vector<LandBlock>& GetBlocks() const override { Refuse(); }
	[[nodiscard]] const std::vector<lnd::LNDCountry>& GetCountries() const override { Refuse(); }
	[[nodiscard]] const graphics::Texture2D& GetAlbedoArray() const override { Refuse(); }
	[[nodiscard]] const graphics::Texture2D& GetBump() const override { Refuse(); }
	[[nodiscard]] const graphics::Texture2D& GetHeightMap() const override { Refuse(); }
	[[nodiscard]] graphics::FrameBuffer& GetFootprintFramebuffer() const override { Refuse(); }
	[[nodiscard]] std::array<uint16_t, 4> GetIndexExtent() const override { Refuse(); }
	[[nodiscard]] glm::mat4 GetOrthoView() const override { Refuse(); }
	[[nodiscard]] glm::mat4 GetOrthoProj() const override { Refuse(); }
	[[nodiscard]] glm::vec4 GetExtent() const override { Refuse(); }
	[[nodiscard]] uint8_t GetNoise(uint8_t /*x*/, uint8_t /*z*/) const override { Refuse(); }

private:
	[[noreturn]] static void Refuse() { throw std::logic_error("RecordingIsland answers only GetHeightAt"); }
};

} // namespace velmorand::testing
