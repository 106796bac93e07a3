/*
 * Swaps the island view for the temple's rooms and back again. Activate saves the camera, turns
 * off island and water, creates entities for the room meshes and glows, then installs the temple
 * rendering system and moves the camera. Deactivate reverses this, finding what to destroy by the
 * TempleInteriorPart component, so an entity made for the temple must carry one to be removed. The
 * _active flag makes a repeated call to either do nothing.
 */
#include "3D/TempleInterior.h"

#include "Camera/Camera.h"
#include "Common/Log.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Sprite.h"
#include "ECS/Components/TempleInteriorPart.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderingSystem.h"
#include "ECS/Systems/RenderingSystemTemple.h"
#include "EngineConfig.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <cmath>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

namespace velmorand
{
namespace
{
constexpr std::string_view k_GlowTexture = "raw/ATMOS";

// Turns a position and Euler angles in radians into a point one unit ahead, because the camera is
// aimed at a point and not by angles. Zero angles give the origin plus (0, 0, 1).
glm::vec3 AheadOf(const glm::vec3& origin, const glm::vec3& eulerAngles)
{
	return origin + glm::quat(eulerAngles) * glm::vec3(0.0f, 0.0f, 1.0f);
}
} // namespace

// Activate walks this table to create the glows, and the name completes the light set's resource
// name, so a room left out here gets no glows even if it has meshes.
const std::array<std::pair<TempleRoom, std::string_view>, 7> TempleInterior::RoomNames { {
	{ TempleRoom::Challenge, "challenge" },
	{ TempleRoom::Creature, "creature" },
	{ TempleRoom::Credits, "credits" },
	{ TempleRoom::Main, "main" },
	{ TempleRoom::Multi, "multi" },
	{ TempleRoom::Options, "options" },
	{ TempleRoom::Savegame, "savegame" },
} };

// A room may have several rows; each row becomes one entity, and its name must match a mesh
// resource under temple/interior.
const std::array<std::pair<TempleRoom, std::string_view>, 20> TempleInterior::RoomMeshes { {
	{ TempleRoom::Challenge, "challenge_y3d" },
	{ TempleRoom::Challenge, "challengedome_y3d" },
	{ TempleRoom::Challenge, "challengefloor_y3d" },
	{ TempleRoom::Creature, "creature_y3d" },
	{ TempleRoom::Creature, "creaturewater_y3d" },
	{ TempleRoom::Credits, "credits_y3d" },
	{ TempleRoom::Credits, "creditsdome_y3d" },
	{ TempleRoom::Credits, "creditsfloor_y3d" },
	{ TempleRoom::Main, "main_y3d" },
	{ TempleRoom::Main, "mainfloor_y3d" },
	{ TempleRoom::Main, "mainwater_y3d" },
	{ TempleRoom::Multi, "multi_y3d" },
	{ TempleRoom::Multi, "multidome_y3d" },
	{ TempleRoom::Multi, "multifloor_y3d" },
	{ TempleRoom::Options, "options_y3d" },
	{ TempleRoom::Options, "optionsdome_y3d" },
	{ TempleRoom::Options, "optionsfloor_y3d" },
	{ TempleRoom::Savegame, "savegame_y3d" },
	{ TempleRoom::Savegame, "savegamedome_y3d" },
	{ TempleRoom::Savegame, "savegamefloor_y3d" },
} };

void TempleInterior::Activate()
{
	if (_active)
	{
		return;
	}
	// The view is saved before anything moves the camera, since Deactivate has only these two
	// fields to restore it from.
	auto& camera = Locator::camera.value();
	_savedCameraOrigin = camera.GetOrigin(Camera::Interpolation::Current);
	_savedCameraRotation = camera.GetRotation();

	auto& config = Locator::engineConfig.value();
	config.drawWater = false;
	config.drawIsland = false;

	// A turn about the vertical axis only, written as columns: +z goes to (sin a, 0, cos a), the
	// same way AheadOf turns for that angle, so rooms and camera agree. An angle of 0 gives the
	// identity.
	const float a = _rotation.y;
	const glm::mat3 roomRotation({ std::cos(a), 0.0f, -std::sin(a) }, { 0.0f, 1.0f, 0.0f },
	                             { std::sin(a), 0.0f, std::cos(a) });
	auto& registry = Locator::ecsRegistry.value();
	for (const auto& [room, mesh] : RoomMeshes)
	{
		const auto entity = registry.Create();
		registry.Emplace<ecs::components::TempleInteriorPart>(entity, ecs::components::TempleInteriorPart { room });
		registry.Emplace<ecs::components::Transform>(
		    entity, ecs::components::Transform { _position, roomRotation, glm::vec3(1.0f) });
		registry.Emplace<ecs::components::Mesh>(
		    entity, ecs::components::Mesh { resources::MakeResourceId(fmt::format("temple/interior/{}", mesh)), 0, 0 });
	}
	for (const auto& [room, name] : RoomNames)
	{
		CreateTempleRoomGlows(room);
	}

	Locator::renderingSystem.emplace<ecs::systems::RenderingSystemTemple>();
	camera.SetOrigin(_position);
	camera.SetFocus(AheadOf(_position, _rotation));
	_active = true;
}

void TempleInterior::Deactivate()
{
	if (!_active)
	{
		return;
	}
	auto& config = Locator::engineConfig.value();
	config.drawWater = true;
	config.drawIsland = true;

	auto& registry = Locator::ecsRegistry.value();
	// The storage is looked up afresh on each pass and its last entity destroyed, so no iterator
	// is held across a removal. The loop relies on Destroy taking the component out of the
	// storage, and ends when there is no storage or it is empty. Meshes and glows go alike.
	while (const auto* parts = registry.FindStorage<ecs::components::TempleInteriorPart>())
	{
		if (parts->Size() == 0)
		{
			break;
		}
		registry.Destroy(parts->Back());
	}

	Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
	auto& camera = Locator::camera.value();
	camera.SetOrigin(_savedCameraOrigin);
	// The saved rotation is turned back into a focus point, which needs the saved origin as its
	// base.
	camera.SetFocus(AheadOf(_savedCameraOrigin, _savedCameraRotation));
	_active = false;
}

void TempleInterior::CreateTempleRoomGlows(TempleRoom room)
{
	std::string_view name;
	for (const auto& [key, roomName] : RoomNames)
	{
		if (key == room)
		{
			name = roomName;
		}
	}
	auto& resources = Locator::resources.value();
	const auto lightsName = fmt::format("temple/interior/glow/{}", name);
	const auto lights = resources.GetLights().Handle(lightsName);
	// Points at the name of the first resource found missing, the light set before the texture, so
	// the warning names just one. Both strings are locals that outlive the pointer.
	const auto* missing = !lights ? &lightsName : nullptr;
	const std::string glowTexture(k_GlowTexture);
	if (missing == nullptr && !resources.GetTextures().Contains(k_GlowTexture))
	{
		missing = &glowTexture;
	}
	if (missing != nullptr)
	{
		SPDLOG_LOGGER_WARN(Log("game"), "Temple interior: no glows for room {}: missing {}", name, *missing);
		return;
	}
	for (const auto& light : *lights)
	{
		CreateTempleInteriorGlow(light, room);
	}
}

// One light becomes two sprites at the same position, each with its own colour and size. The size
// is used as a uniform scale, and both are tagged with the room.
std::array<registry::Entity, 2> TempleInterior::CreateTempleInteriorGlow(const Light& light, TempleRoom room)
{
	const auto texture = Locator::resources.value().GetTextures().Handle(k_GlowTexture);
	// This can be called without the check in CreateTempleRoomGlows, so an absent texture yields
	// the invalid handle instead of a null dereference.
	const uint16_t handle = texture ? texture->GetNativeHandle().idx : rhi::kInvalidHandle;
	auto& registry = Locator::ecsRegistry.value();
	const auto create = [&](const glm::vec4& colour, float size)
	{
		const auto entity = registry.Create();
		registry.Emplace<ecs::components::TempleInteriorPart>(entity, ecs::components::TempleInteriorPart { room });
		registry.Emplace<ecs::components::Sprite>(
		    entity, ecs::components::Sprite { handle, { 0.75f, 0.25f }, { 0.125f, 0.125f }, colour });
		registry.Emplace<ecs::components::Transform>(
		    entity, ecs::components::Transform { light.position, glm::mat3(1.0f), glm::vec3(size) });
		return entity;
	};
	// Separate statements fix the creation order, so the first entity returned has colour1 and
	// size1.
	const auto first = create(light.colour1, light.size1);
	const auto second = create(light.colour2, light.size2);
	return { first, second };
}

} // namespace velmorand
