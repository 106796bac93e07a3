#pragma once
// The eight camera bookmarks of the level: marker entities whose transform is the
// point looked at and whose bookmark component holds the saved camera position.

#include <array>
#include <chrono>
#include <cstdint>
#include <glm/vec3.hpp>
#include <velmorand/registry/Entity.h>

namespace velmorand::ecs::systems
{

class CameraBookmarkSystemInterface
{
public:
	static constexpr std::size_t NumberOfBookmarks = 8;

	virtual ~CameraBookmarkSystemInterface() = default;

	[[nodiscard]] virtual const std::array<registry::Entity, NumberOfBookmarks>& GetBookmarks() const = 0;
	virtual void SetBookmark(uint8_t index, const glm::vec3& position, const glm::vec3& savedOrigin) = 0;
	virtual void Update(const std::chrono::microseconds& dt) = 0;
};

} // namespace velmorand::ecs::systems
