#pragma once
// Stand-ins that record how the game calls its services, for the start-up, frame
// loop and event tests.

#include "Debug/DebugGuiInterface.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <stdexcept>
#include <vector>

namespace velmorand::testing
{

struct RecordingRenderer final : graphics::RendererInterface
{
	struct View
	{
		graphics::RenderViewId id;
		glm::u16vec2 size;
		uint32_t clear;
	};
	// The records are mutable because the interface's drawing calls are const and still have to
	// write to them.
	mutable std::vector<View> views;
	mutable std::vector<glm::u16vec2> resets;
	mutable std::vector<graphics::DrawSceneDesc> scenes;
	mutable int frames = 0;
	mutable std::vector<std::pair<int, std::filesystem::path>> screenshots; // (frames submitted before, path)
	// How many screenshot requests have been answered, kept between calls so that each is answered
	// once. After three requests a call returns three outcomes and leaves 3 here; a fourth request
	// is then the only one the next call returns, and a call with nothing new returns an empty
	// list.
	std::size_t answered = 0;
	std::vector<glm::mat4> debugCrossPoses;
	bool debug = false;

	void ConfigureView(graphics::RenderViewId id, glm::u16vec2 size, uint32_t clear) const override
	{
		views.push_back({ id, size, clear });
	}
	void Reset(glm::u16vec2 size) const override { resets.push_back(size); }
	void DrawScene(const graphics::DrawSceneDesc& desc) const override { scenes.push_back(desc); }
	void Frame() const override { ++frames; }
	// Stores the frame count as it stands, so a request made after two Frame() calls is recorded
	// with 2.
	void RequestScreenshot(const std::filesystem::path& path) const override { screenshots.emplace_back(frames, path); }
	// Every request is answered as saved.
	[[nodiscard]] std::vector<graphics::ScreenshotOutcome> TakeScreenshotOutcomes() override
	{
		std::vector<graphics::ScreenshotOutcome> outcomes;
		for (; answered < screenshots.size(); ++answered)
		{
			outcomes.push_back({ screenshots[answered].second.string(), {} });
		}
		return outcomes;
	}
	[[nodiscard]] bool GetBgfxDebug() const override { return debug; }
	void SetBgfxDebug(bool enable) override { debug = enable; }
	[[nodiscard]] bool GetBgfxProfile() const override { return false; }
	void SetBgfxProfile(bool) override {}
	void UpdateDebugCrossUniforms(const glm::mat4& pose) override { debugCrossPoses.push_back(pose); }
	void DrawMesh(const graphics::Y3DMesh&, const graphics::MeshDrawDesc&, uint8_t) const override {}
	[[nodiscard]] graphics::ShaderManager& GetShaderManager() const override
	{
		// A reference cannot be empty and there is no manager to refer to, so code that reaches
		// for shaders fails at once.
		throw std::logic_error("no shaders in the recording renderer");
	}
};

struct RecordingGui final : debug::gui::DebugGuiInterface
{
	// The answer given for every event; events are counted whichever it is.
	bool takeEvents = false;
	// What Loop() returns, so setting it makes the next pass of the GUI ask for the end.
	bool quit = false;
	bool stealsFocus = false;
	int events = 0;
	int loops = 0;
	int draws = 0;
	std::vector<float> scales;

	[[nodiscard]] bool StealsFocus() const override { return stealsFocus; }
	void SetScale(float scale) override { scales.push_back(scale); }
	bool ProcessEvent(const SDL_Event&) override
	{
		++events;
		return takeEvents;
	}
	bool Loop() override
	{
		++loops;
		return quit;
	}
	void Draw() override { ++draws; }
};

struct RecordingDynamics final : ecs::systems::DynamicsSystemInterface
{
	std::vector<std::chrono::microseconds> steps;
	int transformCopies = 0;
	// Where every ray hits, whatever its origin, direction and length; while empty, every ray
	// misses.
	std::optional<glm::vec3> hitAt;
	int registrations = 0;

	void Reset() override {}
	void Update(std::chrono::microseconds dt) override { steps.push_back(dt); }
	void AddRigidBody(btRigidBody*) override {}
	void RegisterRigidBodies() override { ++registrations; }
	void RegisterIslandRigidBodies(LandIslandInterface&) override {}
	void RemoveRigidBody(btRigidBody&) override {}
	void UpdatePhysicsTransforms() override { ++transformCopies; }
	[[nodiscard]] std::optional<std::pair<ecs::components::Transform, ecs::systems::RigidBodyTag>>
	RayCastClosestHit(const glm::vec3&, const glm::vec3&, float) const override
	{
		if (!hitAt)
		{
			return std::nullopt;
		}
		ecs::components::Transform transform;
		transform.position = *hitAt;
		// Only the position carries anything: the tag's pointer is null, so a caller under test
		// must not follow it.
		return std::make_pair(transform, ecs::systems::RigidBodyTag { 0, 0, nullptr });
	}
};

// Hands are made in the registry of the locator when the stand-in is created.
struct FixedHands final : ecs::systems::HandSystemInterface
{
	std::array<registry::Entity, 2> hands;
	// The call reaches this class's own Initialize(), and initialPosition already has its value
	// although it is declared further down, since member initialisers run before the constructor's
	// body.
	FixedHands() { Initialize(); }
	// A level load empties the registry first, as it does for the real hands.
	void Initialize() override
	{
		auto& registry = Locator::ecsRegistry.value();
		for (auto& hand : hands)
		{
			// Each call makes new entities and overwrites the old handles without destroying what
			// they named, so handles copied from GetPlayerHands() earlier no longer match.
			hand = registry.Create();
			registry.Emplace<ecs::components::Transform>(hand, ecs::components::Transform { initialPosition });
		}
	}
	// Read only by Initialize(): a value set after construction moves the hands at the next
	// Initialize(), not before.
	glm::vec3 initialPosition { 0.0f };
	[[nodiscard]] std::array<registry::Entity, 2> GetPlayerHands() const override { return hands; }
	// Two empty positions, even though the hand entities do have a Transform; code that needs a
	// position has to read it from the entities.
	[[nodiscard]] std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override { return {}; }
};

// Bookmarks as marker entities in the locator's registry.
struct SimpleBookmarks final : ecs::systems::CameraBookmarkSystemInterface
{
	std::array<registry::Entity, NumberOfBookmarks> entities;
	std::vector<std::chrono::microseconds> updates;
	SimpleBookmarks()
	{
		for (auto& entity : entities)
		{
			// Created bare: the Transform and CameraBookmark are added by SetBookmark(), so an
			// entity without them is a bookmark not yet set.
			entity = Locator::ecsRegistry.value().Create();
		}
	}
	[[nodiscard]] const std::array<registry::Entity, NumberOfBookmarks>& GetBookmarks() const override
	{
		return entities;
	}
	void SetBookmark(uint8_t index, const glm::vec3& position, const glm::vec3& savedOrigin) override
	{
		auto& registry = Locator::ecsRegistry.value();
		// Setting a bookmark again replaces its components rather than adding second ones. An
		// index of NumberOfBookmarks or more makes at() throw before the registry is changed.
		registry.EmplaceOrReplace<ecs::components::Transform>(entities.at(index)).position = position;
		registry.EmplaceOrReplace<ecs::components::CameraBookmark>(entities.at(index)).savedOrigin = savedOrigin;
	}
	// Unlike the hands, the entities are not made again here; the handles stay those of the
	// constructor.
	void Initialize() override {}
	void Update(const std::chrono::microseconds& dt) override { updates.push_back(dt); }
	// Leaves the components in place, so a bookmark once set still looks set after it is cleared.
	void ClearBookmark(uint8_t) override {}
};

// A window that exists only as its answers.
struct FakeWindow final : windowing::WindowingInterface
{
	uint32_t id = 7;
	glm::ivec2 size { 100, 100 };
	std::vector<windowing::DisplayMode> modes;

	// No SDL window stands behind this, so callers have to cope with null here and in the native
	// handles.
	[[nodiscard]] SDL_Window* GetWindow() const override { return nullptr; }
	[[nodiscard]] windowing::NativeHandles GetNativeHandles() const override { return { nullptr, nullptr }; }
	[[nodiscard]] uint32_t GetWindowId() const override { return id; }
	[[nodiscard]] glm::ivec2 GetSize() const override { return size; }
	[[nodiscard]] float GetAspectRatio() const override
	{
		// Converted before dividing, so 160 by 120 gives 1.33 and not 1. A test that changes the
		// size must keep the height above 0.
		return static_cast<float>(size.x) / static_cast<float>(size.y);
	}
	// Only recorded: the size stays as the test set it, whatever mode is asked for.
	void SetDisplayMode(windowing::DisplayMode mode) override { modes.push_back(mode); }
};

} // namespace velmorand::testing
