#include "ECS/Components/Stream.h"

#include <glm/geometric.hpp>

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
	}
	return *this;
}

Stream& Stream::operator=(const Stream& other)
{
	if (this != &other)
	{
		auto copy = other.nodes;
		ReleaseNodes();
		id = other.id;
		nodes = std::move(copy);
	}
	return *this;
}

Stream::~Stream()
{
	ReleaseNodes();
}

void Stream::AddPoint(const glm::vec3& position)
{
	nodes.push_back(std::make_shared<const StreamNode>(position, nodes));
}

void Stream::ReleaseNodes() noexcept
{
	while (!nodes.empty())
	{
		nodes.pop_back();
	}
}

} // namespace velmorand::ecs::components
