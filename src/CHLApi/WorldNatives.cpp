// Natives on the camera, objects, the hand, the landscape and the temple interior.
#include "3D/LandIslandInterface.h"
#include "3D/TempleInteriorInterface.h"
#include "3D/UnloadedIsland.h"
#include "CHLApi/NativeSupport.h"
#include "CHLApi/Natives.h"
#include "Camera/Camera.h"
#include "ECS/Archetypes/ObjectArchetypes.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"

#include <algorithm>
#include <cmath>
#include <glm/vec2.hpp>

namespace velmorand::chlapi
{

namespace
{

// The placeholder island answers every query with an error; a script running before
// a landscape is loaded gets level ground instead of ending the program mid-tick.
float LandHeightAt(float x, float z)
{
	const auto& island = Locator::landIsland.value();
	if (dynamic_cast<const UnloadedIsland*>(&island) != nullptr)
	{
		return 0.0f;
	}
	return island.GetHeightAt({ x, z });
}

bool IsMobileStaticType(uint32_t type)
{
	const uint32_t code = type & 0xFF;
	return code == 8 || code == 33;
}

// Subtypes past the last mobile static are refused before anything is created, so
// no entity is left without components.
constexpr uint32_t k_LastMobileStatic = 60;

// Farther from the origin than the far plane nothing of the world can be seen, and
// a place out there only overflows the sums that draw and look for it.
constexpr float k_WorldReach = 65536.0f;

// What a creating native is asked for, checked before anything is made: a NaN or an
// infinity (an INT -1 or the null object read as a float is a NaN) would stay in the
// object's placement for good, and a scale of 0 or below turns its mesh inside out.
bool PlaceableObject(const char* native, const glm::vec3& position, float angle, float scale)
{
	const auto withinReach = [](float v) { return std::abs(v) <= k_WorldReach; }; // false for a NaN
	if (!withinReach(position.x) || !withinReach(position.y) || !withinReach(position.z))
	{
		VELMORAND_SCRIPT_LINE(spdlog::level::warn, native,
		                      "{}: position ({}, {}, {}) is not within {} of the origin; no object is created", native,
		                      position.x, position.y, position.z, k_WorldReach);
		return false;
	}
	if (!std::isfinite(angle))
	{
		VELMORAND_SCRIPT_LINE(spdlog::level::warn, native, "{}: angle {} is not finite; no object is created", native,
		                      angle);
		return false;
	}
	if (!(scale > 0.0f && scale <= cvvm::CVVM::MaxObjectScale))
	{
		VELMORAND_SCRIPT_LINE(spdlog::level::warn, native, "{}: scale {} is not within (0, {}]; no object is created",
		                      native, scale, cvvm::CVVM::MaxObjectScale);
		return false;
	}
	return true;
}

uint32_t CreateMobileStatic(const char* native, const glm::vec3& position, uint32_t type, uint32_t subtype, float angle,
                            float scale)
{
	if (!IsMobileStaticType(type) || subtype > k_LastMobileStatic)
	{
		return 0;
	}
	if (!PlaceableObject(native, position, angle, scale) || !MayCreateObject(scale))
	{
		return 0;
	}
	// With every entity index in use a create would throw out of the tick.
	if (Locator::ecsRegistry.value().Raw().Alive() >= registry::k_EntityIndexMask)
	{
		VELMORAND_SCRIPT_LINE(spdlog::level::err, native,
		                      "{}: the registry has no entity index left; no object is created", native);
		return 0;
	}
	const auto entity = ecs::archetypes::MobileStaticArchetype::Create(position, static_cast<MobileStaticInfo>(subtype),
	                                                                   0.0f, 0.0f, angle, 0.0f, scale);
	const uint32_t object = registry::ToIntegral(entity);
	NoteCreatedObject(object, scale);
	return object;
}

// An INT -1 or the null object read as a float is a NaN. A non-finite position
// would stay for good (the camera starts every later move from it), so it is
// refused and the old value kept.
bool FinitePosition(const char* native, const glm::vec3& position, bool heightUsed = true)
{
	if (std::isfinite(position.x) && (!heightUsed || std::isfinite(position.y)) && std::isfinite(position.z))
	{
		return true;
	}
	VELMORAND_SCRIPT_LINE(spdlog::level::warn, native, "{}: position ({}, {}, {}) is not finite; nothing is moved",
	                      native, position.x, position.y, position.z);
	return false;
}

} // namespace

void None() {}

// Bound so that scripts compiled for the table find its stack layout: the argument
// is taken and the machine's zero for a result is left, without a word in the log.
void DllGettime()
{
	Vm().PushFloat(0.0f);
}

void LoadMap()
{
	Vm().PopWithType();
}

void SetCameraPosition()
{
	const auto position = PopPosition();
	if (FinitePosition("SET_CAMERA_POSITION", position))
	{
		Locator::camera.value().SetOrigin(position);
	}
}

void SetCameraFocus()
{
	const auto position = PopPosition();
	if (FinitePosition("SET_CAMERA_FOCUS", position))
	{
		Locator::camera.value().SetFocus(position);
	}
}

void GetCameraPosition()
{
	PushPosition(Locator::camera.value().GetOrigin(Camera::Interpolation::Current));
}

void GetCameraFocus()
{
	PushPosition(Locator::camera.value().GetFocus(Camera::Interpolation::Current));
}

void GetPosition()
{
	const uint32_t object = Vm().Pop();
	const auto* transform =
	    object != 0 ? Locator::ecsRegistry.value().TryGet<ecs::components::Transform>(registry::Entity { object })
	                : nullptr;
	PushPosition(transform != nullptr ? transform->position : glm::vec3(0.0f));
}

// Objects are always put on the ground: y is discarded. The draw lists are not
// marked for rebuilding.
void SetPosition()
{
	const auto position = PopPosition();
	const uint32_t object = Vm().Pop();
	// y is not used, so only x and z must be numbers.
	if (object == 0 || !FinitePosition("SET_POSITION", position, false))
	{
		return;
	}
	const float height = LandHeightAt(position.x, position.z);
	if (auto* transform = Locator::ecsRegistry.value().TryGet<ecs::components::Transform>(registry::Entity { object }))
	{
		transform->position = { position.x, height, position.z };
	}
}

void GetLandHeight()
{
	const auto position = PopPosition();
	Vm().PushFloat(LandHeightAt(position.x, position.z));
}

void ThingValid()
{
	const uint32_t object = Vm().Pop();
	Vm().PushBool(object != 0 && Locator::ecsRegistry.value().Valid(registry::Entity { object }));
}

void Create()
{
	auto& vm = Vm();
	const auto position = PopPosition();
	const uint32_t subtype = vm.Pop();
	const uint32_t type = vm.Pop();
	vm.PushObject(CreateMobileStatic("CREATE", position, type, subtype, 0.0f, 1.0f));
}

void CreateWithAngleAndScale()
{
	auto& vm = Vm();
	const auto position = PopPosition();
	const uint32_t subtype = vm.Pop();
	const uint32_t type = vm.Pop();
	const float scale = vm.PopFloat();
	const float angle = vm.PopFloat();
	vm.PushObject(CreateMobileStatic("CREATE_WITH_ANGLE_AND_SCALE", position, type, subtype, angle, scale));
}

// The first hand is the one created first. Before the hands exist (or once the
// first is gone) there is no position to give: the origin stands in.
void GetHandPosition()
{
	const auto hand = Locator::handSystem.value().GetPlayerHands()[0];
	const auto* transform = Locator::ecsRegistry.value().TryGet<ecs::components::Transform>(hand);
	PushPosition(transform != nullptr ? transform->position : glm::vec3(0.0f));
}

void EnterExitCitadel()
{
	const bool enter = Vm().Pop() != 0;
	if (!Locator::templeInterior)
	{
		return;
	}
	auto& interior = Locator::templeInterior.value();
	if (interior.Active() == enter)
	{
		return;
	}
	const auto alive = [] { return Locator::ecsRegistry ? Locator::ecsRegistry.value().Raw().Alive() : size_t { 0 }; };
	const size_t before = alive();
	if (enter)
	{
		interior.Activate();
	}
	else
	{
		interior.Deactivate();
	}
	// The rooms' entities made or destroyed weigh as the objects scripts create, and so
	// does the rendering system put in place.
	const size_t after = alive();
	const uint64_t work = (std::max(before, after) - std::min(before, after) + 1) * uint64_t { cvvm::CVVM::ObjectWork };
	Vm().ChargeWork(static_cast<uint32_t>(std::min<uint64_t>(work, UINT32_MAX)));
}

// References are not counted: the object goes back on the stack, typed as one.
void AddReference()
{
	auto& vm = Vm();
	const uint32_t object = vm.Pop();
	VELMORAND_SCRIPT_LINE(spdlog::level::err, "AddReference", "CHLApi Function {}() not implemented.", "AddReference");
	vm.PushObject(object);
}

void RemoveReference()
{
	auto& vm = Vm();
	const uint32_t object = vm.Pop();
	VELMORAND_SCRIPT_LINE(spdlog::level::err, "RemoveReference", "CHLApi Function {}() not implemented.",
	                      "RemoveReference");
	vm.PushObject(object);
}

} // namespace velmorand::chlapi
