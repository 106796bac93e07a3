#pragma once
// Marker of a movable object (kept in the spatial map's mobile grid).

namespace velmorand::ecs::components
{

struct Mobile
{
};

} // namespace velmorand::ecs::components
