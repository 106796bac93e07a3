#pragma once
// A registry and resource service in the locator, with a rendering system that
// counts how often the draw lists were marked dirty.

#include "ECS/Registry.h"
#include "ECS/Systems/RenderContext.h"
#include "ECS/Systems/RenderingSystemInterface.h"
#include "Locator.h"
#include "Resources/Resources.h"

#include <gtest/gtest.h>

namespace velmorand::testing
{

struct CountingRenderingSystem final : ecs::systems::RenderingSystemInterface
{
	int dirty = 0;
	void SetDirty() override { ++dirty; }
	void PrepareDraw(bool, bool, bool) override {}
	[[nodiscard]] const ecs::systems::RenderContext& GetContext() const override { return context; }
	void PrepareDrawDescs(bool) override {}
	void PrepareDrawUploadUniforms(bool) override {}
	ecs::systems::RenderContext context;
};

class WorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		_registry = &Locator::ecsRegistry.emplace();
		_rendering = &Locator::renderingSystem.emplace<CountingRenderingSystem>();
		_resources = &Locator::resources.emplace<resources::Resources>();
	}
	void TearDown() override
	{
		Locator::ecsRegistry.reset();
		Locator::renderingSystem.reset();
		Locator::resources.reset();
	}

	ecs::Registry* _registry = nullptr;
	CountingRenderingSystem* _rendering = nullptr;
	resources::Resources* _resources = nullptr;
};

} // namespace velmorand::testing
