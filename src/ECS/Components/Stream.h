#pragma once
// Streams: a script id and a list of nodes. A node links back to the nearest
// earlier node of its stream; nodes never change once made, so a link shares the
// earlier node instead of copying it (and its own links along).
//
// The nearest is found through an index of the nodes by cell rather than by a walk of
// them all, so that a level of half a million points loads in seconds; it finds what
// the walk finds, to the bit. A point is looked for among at most k_MostSearched nodes
// near it: no real stream comes near that, and past it the point is not made.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>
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

	// Nodes of the stream near a point (in its cell of the index and the 26 around it)
	// that its link may look at; more than this and the point is refused.
	static constexpr uint32_t k_MostSearched = 1024;
	// What a point's refusal says, after the command's name.
	static constexpr const char* k_CrowdedText = "more points of its stream lie near it than a point's link may search";

	// The link a point at `position` would take: the node it links to, if any, and how
	// many nodes lie near it to be looked at. `crowded` when more than k_MostSearched do.
	struct Link
	{
		static constexpr uint32_t k_None = UINT32_MAX;
		uint32_t node = k_None; // index into nodes
		uint32_t searched = 0;
		bool crowded = false;
		bool indexed = false; // whether the new node goes into the index
	};
	[[nodiscard]] Link FindLink(const glm::vec3& position);
	// Appends a node at the position with the link FindLink gave for it just before;
	// the link of a crowded point is not appended.
	void AddPoint(const glm::vec3& position, const Link& link);
	// Both: false, and nothing appended, when the point is crowded.
	bool AddPoint(const glm::vec3& position);

	int32_t id = 0; // the script's stream id
	// Made through AddPoint, which keeps the index; a list set whole is indexed again
	// before the next point is linked.
	std::vector<std::shared_ptr<const StreamNode>> nodes;

private:
	// The index's cells are 128 units a side: the nodes a point may link to lie in its
	// own cell and the 26 around it, and a power of two finds a cell exactly from any
	// coordinate.
	[[nodiscard]] static uint64_t CellKey(int64_t x, int64_t y, int64_t z);
	void Reindex();
	void Index(uint32_t node);

	// Cell to the last node indexed in it and their count, and for each node the one
	// indexed before it in its cell (k_None for the first, and for a node not indexed:
	// one whose place an earlier node holds already, or one that no point can link to).
	struct Cell
	{
		uint32_t last = 0;
		uint32_t count = 0;
	};
	std::unordered_map<uint64_t, Cell> _cells;
	std::vector<uint32_t> _before;

	// Last node first: each release then drops one reference of an earlier node that
	// the list still holds, and no release runs down a chain of links.
	void ReleaseNodes() noexcept;
};

} // namespace velmorand::ecs::components
