/*
 * Lets a test set public fields, run code that reaches these objects through their interfaces, and
 * then inspect what was recorded. Input, ground height, slope and the mutex offer are plain values
 * that stay as set until the test changes them. Ray casts, sounds and mutex requests accumulate in
 * their object and are not cleared here, so a test that counts them needs a fresh object or its
 * own reset.
 */
#pragma once
// Stand-ins for the services the camera and its model reach: input with settable
// actions, a physics world whose ray casts hit a horizontal plane (and are
// recorded), a sloped island, audio that records the sounds played and a random
// service that can offer a mutex.

#include "Audio/AudioManagerNoOp.h"
#include "Common/RandomNumberManager.h"
#include "ECS/Components/Transform.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "Input/GameActionInterface.h"
#include "fixtures/HeightOnlyIsland.h"

#include <glm/geometric.hpp>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmorand::testing
{

struct RecordingInput final : input::GameActionInterface
{
	uint64_t bits = 0;
	uint8_t gestures = 0;
	glm::ivec2 mouse { 0, 0 };
	glm::ivec2 delta { 0, 0 };
	input::HandPositions hands {};

	[[nodiscard]] bool Get(input::ActionBits actions) const override
	{
		// One shared bit is enough: with bits at 6, asking for 2 or 3 gives true, while asking for
		// 1 or 0 gives false.
		return (bits & static_cast<uint64_t>(actions)) != 0;
	}
	[[nodiscard]] bool GetGesture(input::MouseGesture g) const override
	{
		return (gestures & static_cast<uint8_t>(g)) != 0;
	}
	[[nodiscard]] bool GetChanged(input::ActionBits) const override { return false; }
	[[nodiscard]] bool GetGestureChanged(input::MouseGesture) const override { return false; }
	[[nodiscard]] bool GetHeld(input::ActionBits) const override { return false; }
	[[nodiscard]] bool GetGestureHeld(input::MouseGesture) const override { return false; }
	[[nodiscard]] glm::ivec2 GetMousePosition() const override { return mouse; }
	[[nodiscard]] glm::ivec2 GetMouseDelta() const override { return delta; }
	[[nodiscard]] input::HandPositions GetHandPositions() const override { return hands; }
	void Frame() override {}
	void ProcessEvent(const SDL_Event&) override {}
};

// Hits the plane y = groundY from above (or nothing when unset).
struct PlaneDynamics final : ecs::systems::DynamicsSystemInterface
{
	struct Cast
	{
		glm::vec3 origin;
		glm::vec3 direction;
		float length;
	};
	std::optional<float> groundY;
	// Mutable because the ray cast that appends to it is const.
	mutable std::vector<Cast> casts;

	void Reset() override {}
	void Update(std::chrono::microseconds) override {}
	void AddRigidBody(btRigidBody*) override {}
	void RegisterRigidBodies() override {}
	void RegisterIslandRigidBodies(LandIslandInterface&) override {}
	void UpdatePhysicsTransforms() override {}
	void RemoveRigidBody(btRigidBody&) override {}
	[[nodiscard]] std::optional<std::pair<ecs::components::Transform, ecs::systems::RigidBodyTag>>
	RayCastClosestHit(const glm::vec3& origin, const glm::vec3& direction, float length) const override
	{
		// Recorded before the miss checks, so casts that hit nothing are counted too.
		casts.push_back({ origin, direction, length });
		// Rejecting level and rising rays also keeps the division below away from zero. An origin
		// exactly on the plane counts as a miss.
		if (!groundY || direction.y >= 0.0f || origin.y <= *groundY)
		{
			return std::nullopt;
		}
		ecs::components::Transform transform;
		// Scales the direction by the ratio of height drops, so it need not be unit length: from
		// (0, 100, 100) along (0, -1, -1) with the ground at 20 the factor is 80 and the hit is
		// (0, 20, 20).
		transform.position = origin + direction * ((*groundY - origin.y) / direction.y);
		return std::make_pair(transform, ecs::systems::RigidBodyTag { 0, 0, nullptr });
	}
};

// Height slope.x * x + slope.y * z + base; the normal follows the slope.
struct SlopedIsland final : HeightOnlyIsland
{
	glm::vec2 slope { 0.0f };
	float base = 0.0f;

	[[nodiscard]] float GetHeightAt(glm::vec2 p) const override { return slope.x * p.x + slope.y * p.y + base; }
	[[nodiscard]] glm::vec3 GetNormalAt(glm::vec2) const override
	{
		// The gradient of y - height(x, z), the same at every point because the slope is constant;
		// slope (1, 0) gives about (-0.707, 0.707, 0).
		return glm::normalize(glm::vec3(-slope.x, 1.0f, -slope.y));
	}
};

struct RecordingAudio final : audio::AudioManagerNoOp
{
	std::vector<std::pair<audio::SoundId, audio::PlayType>> sounds;
	void PlaySound(audio::SoundId id, audio::PlayType type) override { sounds.emplace_back(id, type); }
};

struct SeededRandom final : RandomNumberManagerInterface
{
	// The fixed seed makes every run draw the same sequence.
	std::mt19937 generator { 1234 };
	std::mutex mutex;
	bool offerMutex = false;
	int mutexRequests = 0;
	[[nodiscard]] std::mt19937& GetGenerator() override { return generator; }
	[[nodiscard]] std::optional<std::reference_wrapper<std::mutex>> GetMutex() override
	{
		// Counted first, so requests answered with nothing show up as well.
		++mutexRequests;
		if (!offerMutex)
		{
			return std::nullopt;
		}
		return std::ref(mutex);
	}
};

} // namespace velmorand::testing
