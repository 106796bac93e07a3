#include "ECS/Components/Stream.h"

#include <glm/geometric.hpp>

namespace velmorand::ecs::components
{

StreamNode::StreamNode(const glm::vec3& position, const std::vector<StreamNode>& existing) : position(position)
{
	if (existing.empty())
	{
		return;
	}
	const StreamNode* nearest = &existing.front();
	float nearestDistance = glm::distance(nearest->position, position);
	for (auto it = existing.begin() + 1; it != existing.end(); ++it)
	{
		const float distance = glm::distance(it->position, position);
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

} // namespace velmorand::ecs::components
