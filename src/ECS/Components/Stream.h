#pragma once
// Streams: a script id and a list of nodes. A node links back to the nearest
// earlier node of its stream; nodes never change once made, so a link shares the
// earlier node instead of copying it (and its own links along).

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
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
	StreamNode(const glm::vec3& position, const std::vector<std::shared_ptr<const StreamNode>>& existing);

	glm::vec3 position { 0.0f };
	std::vector<std::shared_ptr<const StreamNode>> edges;
};

struct Stream
{
	Stream() = default;
	Stream(int32_t id, std::vector<std::shared_ptr<const StreamNode>> nodes) : id(id), nodes(std::move(nodes)) {}
	Stream(Stream&&) noexcept = default;
	Stream& operator=(Stream&& other) noexcept;
	Stream(const Stream&) = default;
	Stream& operator=(const Stream& other);
	~Stream();

	// Appends a node at the position, linked as StreamNode describes.
	void AddPoint(const glm::vec3& position);

	int32_t id = 0; // the script's stream id
	std::vector<std::shared_ptr<const StreamNode>> nodes;

private:
	// Last node first: each release then drops one reference of an earlier node that
	// the list still holds, and no release runs down a chain of links.
	void ReleaseNodes() noexcept;
};

} // namespace velmorand::ecs::components
