#include "3D/TempleInterior.h"

#include "Camera/Camera.h"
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
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <tuple>

namespace velmorand
{
namespace
{
using ecs::components::TempleInteriorPart;

// Keeps plain pointers to the registry and the resources, which the Locator owns; they are valid
// only until TearDown resets it.
class TempleInteriorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		testing::EnsureLoggers();
		Locator::camera.emplace(glm::vec3(0.0f));
		Locator::engineConfig.emplace();
		_registry = &Locator::ecsRegistry.emplace();
		Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
		_resources = &Locator::resources.emplace<resources::Resources>();
		auto atmos = std::make_shared<graphics::Texture2D>("raw/ATMOS");
		// Attaches handle 9 without loading an image. The glow test expects this same number in
		// the sprites.
		atmos->AttachFrameBufferTexture(rhi::TextureHandle { 9 }, 256, 256, rhi::TextureFormat::BGR5A1, false);
		_resources->GetTextures().Insert(resources::MakeResourceId("raw/ATMOS"), atmos);
		// Room i gets i lights; the main room has none in the cache at all.
		for (const auto& [room, name] : TempleInterior::RoomNames)
		{
			if (room == TempleRoom::Main)
			{
				continue;
			}
			auto lights = std::make_shared<Lights>(
			    static_cast<std::size_t>(room), Light { { 1, 0, 0, 1 }, { 0, 1, 0, 0.5f }, 2.0f, 3.0f, { 4, 5, 6 } });
			// The sum over the rooms gives the tests their expected number of sprites, two for
			// each light.
			_lightCount += lights->size();
			_resources->GetLights().Insert(resources::MakeResourceId(fmt::format("temple/interior/glow/{}", name)),
			                               lights);
		}
	}
	void TearDown() override
	{
		// The services are global, so they are cleared here to keep one test's state out of the
		// next.
		Locator::camera.reset();
		Locator::engineConfig.reset();
		Locator::ecsRegistry.reset();
		Locator::renderingSystem.reset();
		Locator::resources.reset();
	}

	ecs::Registry* _registry = nullptr;
	resources::Resources* _resources = nullptr;
	std::size_t _lightCount = 0;
};

TEST_F(TempleInteriorTest, EnterAndLeaveTwice)
{
	TempleInterior temple;
	auto& camera = Locator::camera.value();
	auto& config = Locator::engineConfig.value();
	EXPECT_EQ(temple.GetPosition(), glm::vec3(0.0f));

	// Leaving before entering changes nothing.
	config.drawWater = false;
	temple.Deactivate();
	EXPECT_FALSE(config.drawWater);
	EXPECT_EQ(camera.GetOrigin(), glm::vec3(0.0f, 0.0f, 120.0f));
	config.drawWater = true;

	const glm::vec3 origin(30.0f, 40.0f, 50.0f);
	// The second round shows that a visit leaves nothing behind: entity counts, switches and
	// camera must come out the same again.
	for (int round = 0; round < 2; ++round)
	{
		SCOPED_TRACE(round);
		camera.SetOrigin(origin).SetFocus({ 10.0f, 0.0f, 0.0f });
		// Read before Activate, which turns the camera to look along z from the origin.
		const glm::vec3 rotation = camera.GetRotation();
		const testing::LogCapture log("game");
		temple.Activate();
		temple.Activate(); // once only
		EXPECT_TRUE(temple.Active());
		EXPECT_FALSE(config.drawWater);
		EXPECT_FALSE(config.drawIsland);
		// The pointer cast gives null when another rendering system is installed, so this checks
		// the actual type.
		EXPECT_NE(dynamic_cast<ecs::systems::RenderingSystemTemple*>(&Locator::renderingSystem.value()), nullptr);
		EXPECT_EQ(camera.GetOrigin(), glm::vec3(0.0f));
		EXPECT_EQ(camera.GetFocus(), glm::vec3(0.0f, 0.0f, 1.0f));
		// A second Activate that built the rooms again would double these counts. Both meshes and
		// sprites carry the part component, so the total is their sum.
		EXPECT_EQ(_registry->Count<TempleInteriorPart>(), 20u + 2u * _lightCount);
		EXPECT_EQ(_registry->Count<ecs::components::Mesh>(), 20u);
		EXPECT_EQ(_registry->Count<ecs::components::Sprite>(), 2u * _lightCount);
		// The whole log is compared, so the warning must appear once per visit although Activate
		// was called twice.
		EXPECT_EQ(log.Text(), "[warning] Temple interior: no glows for room main: missing temple/interior/glow/main\n");

		temple.Deactivate();
		EXPECT_FALSE(temple.Active());
		EXPECT_TRUE(config.drawWater);
		EXPECT_TRUE(config.drawIsland);
		EXPECT_EQ(_registry->Count<TempleInteriorPart>(), 0u);
		EXPECT_NE(dynamic_cast<ecs::systems::RenderingSystem*>(&Locator::renderingSystem.value()), nullptr);
		EXPECT_EQ(camera.GetOrigin(), origin); // exactly
		// One unit ahead along the saved rotation, not the old focus.
		const glm::vec3 expectedFocus = origin + glm::quat(rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
		// The focus is recomputed through a quaternion, so it gets a small tolerance, while the
		// origin is compared exactly.
		EXPECT_NEAR(glm::distance(camera.GetFocus(), expectedFocus), 0.0f, 1e-5f);
	}
}

// Looks at the placed meshes, then at the two sprites of a single light, and last at a visit
// without the glow texture.
TEST_F(TempleInteriorTest, RoomMeshesAndGlows)
{
	TempleInterior temple;
	temple.Activate();
	std::size_t mainMeshes = 0;
	bool sawFloor = false;
	// Room meshes need no transform of their own: each sits at the origin, unrotated and at scale
	// 1. The main room has its three meshes even though its lights are missing.
	_registry->View<TempleInteriorPart, ecs::components::Mesh, ecs::components::Transform>().Each(
	    [&](const TempleInteriorPart& part, const ecs::components::Mesh& mesh, const ecs::components::Transform& t)
	    {
		    mainMeshes += part.room == TempleRoom::Main ? 1 : 0;
		    sawFloor = sawFloor || mesh.id == resources::MakeResourceId("temple/interior/mainfloor_y3d");
		    EXPECT_EQ(t.position, glm::vec3(0.0f));
		    EXPECT_EQ(t.rotation, glm::mat3(1.0f));
		    EXPECT_EQ(t.scale, glm::vec3(1.0f));
	    });
	EXPECT_EQ(mainMeshes, 3u);
	EXPECT_TRUE(sawFloor);

	// The two colours and sizes differ, so mixing up the first and the second sprite would be
	// noticed.
	const Light light { { 1, 0.5f, 0, 1 }, { 0, 0, 1, 0.25f }, 2.0f, 7.0f, { 4, 5, 6 } };
	const auto [first, second] = TempleInterior::CreateTempleInteriorGlow(light, TempleRoom::Options);
	for (const auto& [entity, colour, size] :
	     { std::tuple { first, light.colour1, light.size1 }, std::tuple { second, light.colour2, light.size2 } })
	{
		const auto& sprite = _registry->Get<ecs::components::Sprite>(entity);
		EXPECT_EQ(sprite.texture, 9);
		// In the 256-pixel texture this is the 32 by 32 square that starts at pixel 192, 64.
		EXPECT_EQ(sprite.uvOffset, glm::vec2(0.75f, 0.25f));
		EXPECT_EQ(sprite.uvSize, glm::vec2(0.125f));
		EXPECT_EQ(sprite.tint, colour);
		const auto& transform = _registry->Get<ecs::components::Transform>(entity);
		EXPECT_EQ(transform.position, light.position);
		EXPECT_EQ(transform.scale, glm::vec3(size));
		EXPECT_EQ(_registry->Get<TempleInteriorPart>(entity).room, TempleRoom::Options);
	}

	// Without the glow texture no room gets glows.
	temple.Deactivate();
	_resources->GetTextures().Clear();
	const testing::LogCapture log("game");
	temple.Activate();
	EXPECT_EQ(_registry->Count<ecs::components::Sprite>(), 0u);
	// Searches for one room's line only, as the other rooms log their own.
	EXPECT_NE(log.Text().find("Temple interior: no glows for room challenge: missing raw/ATMOS"), std::string::npos);
}

} // namespace
} // namespace velmorand
