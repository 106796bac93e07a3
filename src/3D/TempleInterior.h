#pragma once
// The inside of the player's temple: seven rooms of meshes and glows, entered in
// place of the island.

#include "3D/Lights.h"
#include "3D/TempleInteriorInterface.h"
#include "ECS/Components/TempleRoom.h"

#include <array>
#include <string_view>
#include <utility>
#include <velmorand/registry/Entity.h>

namespace velmorand
{

class TempleInterior final : public TempleInteriorInterface
{
public:
	static const std::array<std::pair<TempleRoom, std::string_view>, 7> RoomNames;
	static const std::array<std::pair<TempleRoom, std::string_view>, 20> RoomMeshes;

	[[nodiscard]] bool Active() const override { return _active; }
	[[nodiscard]] glm::vec3 GetPosition() const override { return _position; }
	void Activate() override;
	void Deactivate() override;

	// The glows of one room; a room without its light set or without the glow
	// texture gets none (logged).
	static void CreateTempleRoomGlows(TempleRoom room);
	// The two sprites of one glow, in creation order.
	static std::array<registry::Entity, 2> CreateTempleInteriorGlow(const Light& light, TempleRoom room);

private:
	bool _active = false;
	glm::vec3 _position { 0.0f };
	glm::vec3 _rotation { 0.0f };
	glm::vec3 _savedCameraOrigin { 0.0f };
	glm::vec3 _savedCameraRotation { 0.0f };
};

} // namespace velmorand
