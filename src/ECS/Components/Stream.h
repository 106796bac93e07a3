#pragma once
// Streams: a script id and a list of nodes. A node's edges are value copies of the
// nodes it links to, taken when the node was made, so later changes to those
// nodes do not reach them.

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace velmorand::ecs::components
{

struct StreamNode
{
	// Nodes closer than this to a new node may be linked from it.
	static constexpr float k_LinkDistance = 100.0f;

	StreamNode() = default;
	explicit StreamNode(const glm::vec3& position) noexcept : position(position) {}
	// A node at `position` linked to the nearest of `existing` (the earliest of equally
	// near ones) when that one lies closer than k_LinkDistance.
	StreamNode(const glm::vec3& position, const std::vector<StreamNode>& existing);

	glm::vec3 position { 0.0f };
	std::vector<StreamNode> edges;
};

struct Stream
{
	int32_t id = 0; // the script's stream id
	std::vector<StreamNode> nodes;
};

} // namespace velmorand::ecs::components
