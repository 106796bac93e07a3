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

	// Creates the eight marker entities of the level.
	virtual void Initialize() = 0;
	// Pulses the markers of the set bookmarks.
	virtual void Update(const std::chrono::microseconds& dt) = 0;
	[[nodiscard]] virtual const std::array<registry::Entity, NumberOfBookmarks>& GetBookmarks() const = 0;
	// Marks the point (the marker floats 1 unit above it) with the camera origin to
	// return to. Indices 8 and above are ignored.
	virtual void SetBookmark(uint8_t index, const glm::vec3& position, const glm::vec3& savedOrigin) = 0;
	// Hides the marker; the saved origin stays. Indices 8 and above are ignored.
	virtual void ClearBookmark(uint8_t index) = 0;
};

} // namespace velmorand::ecs::systems
