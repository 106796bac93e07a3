#pragma once
// A landscape stand-in for feature-script runs: it answers height queries with a
// value derived from the position and records every query. Nothing else of the
// island is needed by scripts, so the other operations refuse.

#include "fixtures/HeightOnlyIsland.h"

#include <glm/vec2.hpp>
#include <vector>

namespace velmorand::testing
{

class RecordingIsland final : public HeightOnlyIsland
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
};

} // namespace velmorand::testing
