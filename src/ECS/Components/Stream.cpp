#include "ECS/Components/Stream.h"

#include <array>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <utility>

namespace velmorand::ecs::components
{

StreamNode::StreamNode(const glm::vec3& position, const std::vector<std::shared_ptr<const StreamNode>>& existing)
    : position(position)
{
	if (existing.empty())
	{
		return;
	}
	const std::shared_ptr<const StreamNode>* nearest = &existing.front();
	float nearestDistance = glm::distance((*nearest)->position, position);
	for (auto it = existing.begin() + 1; it != existing.end(); ++it)
	{
		const float distance = glm::distance((*it)->position, position);
		if (distance < nearestDistance)
		{
			nearest = &*it;
			nearestDistance = distance;
		}
	}
	if (nearestDistance < k_LinkDistance)
	{
		edges.push_back(*nearest);
	}
}

Stream& Stream::operator=(Stream&& other) noexcept
{
	if (this != &other)
	{
		ReleaseNodes();
		id = other.id;
		nodes = std::move(other.nodes);
		_cells = std::move(other._cells);
		_before = std::move(other._before);
	}
	return *this;
}

Stream& Stream::operator=(const Stream& other)
{
	if (this != &other)
	{
		auto copy = other.nodes;
		auto cells = other._cells;
		auto before = other._before;
		ReleaseNodes();
		id = other.id;
		nodes = std::move(copy);
		_cells = std::move(cells);
		_before = std::move(before);
	}
	return *this;
}

Stream::~Stream()
{
	ReleaseNodes();
}

namespace
{

// A coordinate's cell. Below 2^40 the cell is floor(x / 128), exact in double; above
// it floats lie 2^17 apart, so only the same value can be near, and its bits stand
// for its cell. Asked of finite coordinates only: no point links to or from others.
int64_t CellOf(float x)
{
	constexpr float k_Far = 1099511627776.0f; // 2^40
	if (std::fabs(x) < k_Far)
	{
		return static_cast<int64_t>(std::floor(static_cast<double>(x) / 128.0));
	}
	return std::bit_cast<int32_t>(x);
}

bool Finite(const glm::vec3& p)
{
	return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

uint64_t Stream::CellKey(int64_t x, int64_t y, int64_t z)
{
	// 21 bits an axis: cells 2^28 units apart share a key, which only adds nodes too
	// far to link to the few looked at.
	constexpr uint64_t k_Mask = (uint64_t { 1 } << 21) - 1;
	return (static_cast<uint64_t>(x) & k_Mask) | (static_cast<uint64_t>(y) & k_Mask) << 21 |
	       (static_cast<uint64_t>(z) & k_Mask) << 42;
}

void Stream::Index(uint32_t node)
{
	const auto& p = nodes[node]->position;
	auto& cell = _cells[CellKey(CellOf(p.x), CellOf(p.y), CellOf(p.z))];
	_before[node] = cell.count == 0 ? Link::k_None : cell.last;
	cell.last = node;
	++cell.count;
}

void Stream::Reindex()
{
	_cells.clear();
	_before.assign(nodes.size(), Link::k_None);
	for (uint32_t i = 0; i < nodes.size(); ++i)
	{
		if (Finite(nodes[i]->position))
		{
			Index(i);
		}
	}
}

Stream::Link Stream::FindLink(const glm::vec3& position)
{
	if (_before.size() != nodes.size())
	{
		Reindex();
	}
	Link link;
	// As the walk of them all: the nearest (the earliest of equally near ones) when it
	// lies closer than k_LinkDistance. A node at a distance that is not a number is
	// passed over, but the walk starts from the first node, so one that is not a number
	// from the first ends the search with no link. A node whose coordinate differs by
	// 100 or more lies at 100 or more, so every node the walk could link to is in the
	// cells around the point; a point or node that is not finite links to none.
	link.indexed = Finite(position);
	if (!link.indexed || nodes.empty() || std::isnan(glm::distance(nodes.front()->position, position)))
	{
		return link;
	}
	float nearest = 0.0f;
	const int64_t x = CellOf(position.x);
	const int64_t y = CellOf(position.y);
	const int64_t z = CellOf(position.z);
	// The cells' counts first: a point with more nodes near it is refused unlooked.
	std::array<uint32_t, 27> lasts {};
	std::size_t cells = 0;
	for (int64_t dx = -1; dx <= 1; ++dx)
	{
		for (int64_t dy = -1; dy <= 1; ++dy)
		{
			for (int64_t dz = -1; dz <= 1; ++dz)
			{
				const auto cell = _cells.find(CellKey(x + dx, y + dy, z + dz));
				if (cell != _cells.end())
				{
					lasts[cells++] = cell->second.last;
					link.searched += cell->second.count;
				}
			}
		}
	}
	if (link.searched > k_MostSearched)
	{
		link.crowded = true;
		return link;
	}
	for (std::size_t c = 0; c < cells; ++c)
	{
		for (uint32_t i = lasts[c]; i != Link::k_None; i = _before[i])
		{
			const auto& at = nodes[i]->position;
			// A node at the same place stands for this one: it is as near to any later
			// point, and earlier.
			link.indexed = link.indexed && at != position;
			const float distance = glm::distance(at, position);
			if (distance < StreamNode::k_LinkDistance &&
			    (link.node == Link::k_None || distance < nearest || (distance == nearest && i < link.node)))
			{
				nearest = distance;
				link.node = i;
			}
		}
	}
	return link;
}

void Stream::AddPoint(const glm::vec3& position, const Link& link)
{
	if (link.crowded)
	{
		return;
	}
	auto node = std::make_shared<StreamNode>(position);
	if (link.node != Link::k_None)
	{
		node->edges.push_back(nodes[link.node]);
	}
	nodes.push_back(std::move(node));
	_before.push_back(Link::k_None);
	if (link.indexed)
	{
		Index(static_cast<uint32_t>(nodes.size() - 1));
	}
}

bool Stream::AddPoint(const glm::vec3& position)
{
	const auto link = FindLink(position);
	AddPoint(position, link);
	return !link.crowded;
}

void Stream::ReleaseNodes() noexcept
{
	while (!nodes.empty())
	{
		nodes.pop_back();
	}
	_cells.clear();
	_before.clear();
}

} // namespace velmorand::ecs::components
