#pragma once
// The level's camera bookmarks. Slots hold null until Initialize (0 is a live id),
// and operations on a slot whose entity is gone do nothing.

#include "ECS/Systems/CameraBookmarkSystemInterface.h"

namespace velmorand::ecs::systems
{

class CameraBookmarkSystem final : public CameraBookmarkSystemInterface
{
public:
	CameraBookmarkSystem();

	void Initialize() override;
	void Update(const std::chrono::microseconds& dt) override;
	[[nodiscard]] const std::array<registry::Entity, NumberOfBookmarks>& GetBookmarks() const override
	{
		return _bookmarks;
	}
	void SetBookmark(uint8_t index, const glm::vec3& position, const glm::vec3& savedOrigin) override;
	void ClearBookmark(uint8_t index) override;

private:
	std::array<registry::Entity, NumberOfBookmarks> _bookmarks;
};

} // namespace velmorand::ecs::systems
