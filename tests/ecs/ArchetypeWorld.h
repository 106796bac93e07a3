#pragma once
// A world for the factories: the Noop rendering device (meshes build GPU buffers),
// a zeroed object-information image whose fields the test sets, the resource
// service with the meshes the test adds, a registry, the town system and a seeded
// random-number service.

#include "Common/RandomNumberManager.h"
#include "ECS/Registry.h"
#include "ECS/Systems/TownSystem.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"
#include "fixtures/Y3DBuilder.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::testing
{

// A fixed seed, and a mutex so that the factory's locked path is the one taken.
class SeededRandom final : public RandomNumberManagerInterface
{
public:
	explicit SeededRandom(uint32_t seed) : generator(seed) {}
	std::mt19937& GetGenerator() override { return generator; }
	std::optional<std::reference_wrapper<std::mutex>> GetMutex() override { return std::ref(mutex); }

	std::mt19937 generator;
	std::mutex mutex;
};

class ArchetypeWorld : public ::testing::Test
{
protected:
	static constexpr uint32_t k_Seed = 12345;

	void SetUp() override
	{
		EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		ASSERT_TRUE(rhi::init(init));
		auto constants = std::make_shared<v120::InfoConstants>();
		info = constants.get();
		Locator::infoConstants.set(std::shared_ptr<const v120::InfoConstants>(constants));
		Locator::resources.emplace<resources::Resources>();
		registry = &Locator::ecsRegistry.emplace();
		Locator::townSystem.emplace<ecs::systems::TownSystem>();
		Locator::randomNumberManager.emplace<SeededRandom>(k_Seed);
	}
	void TearDown() override
	{
		Locator::randomNumberManager.reset();
		Locator::townSystem.reset();
		Locator::ecsRegistry.reset();
		Locator::resources.reset();
		Locator::infoConstants.reset();
		rhi::shutdown();
	}

	// Writes a field of record `index` of the table of Record.
	template <typename Record, typename T> void Set(std::size_t index, std::size_t field, T value)
	{
		std::memcpy(info->bytes.data() + Record::kOffset + index * Record::kSize + field, &value, sizeof value);
	}

	// Mesh-pack entry `meshIndex`: a triangle spanning the box from `low` to `high`,
	// optionally with a physics hull and extra metrics (their translations given).
	void AddMesh(int32_t meshIndex, glm::vec3 low, glm::vec3 high, bool hull = false,
	             std::vector<glm::vec3> metricPoints = {})
	{
		Y3DPrimitiveSpec triangle;
		triangle.vertices = { { { low.x, low.y, low.z } },
			                  { { high.x, high.y, high.z } },
			                  { { low.x, high.y, high.z } } };
		triangle.indices = { 0, 1, 2 };
		Y3DSpec spec;
		spec.submeshes.push_back(Y3DSubmeshSpec { 0, { triangle }, {} });
		if (hull)
		{
			Y3DPrimitiveSpec box;
			for (int i = 0; i < 8; ++i)
			{
				box.vertices.push_back({ { i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z } });
			}
			box.indices = { 0, 1, 2 };
			spec.submeshes.push_back(Y3DSubmeshSpec { 0x2000, { box }, {} });
		}
		if (!metricPoints.empty())
		{
			std::vector<std::array<float, 12>> metrics;
			for (const auto& p : metricPoints)
			{
				metrics.push_back({ 1, 0, 0, 0, 1, 0, 0, 0, 1, p.x, p.y, p.z });
			}
			spec.extraMetrics = metrics;
		}
		const auto bytes = BuildY3D(spec).bytes;
		auto& meshes = Locator::resources.value().GetMeshes();
		ASSERT_TRUE(meshes.Load(static_cast<std::size_t>(meshIndex), "test mesh", bytes).second);
	}

	v120::InfoConstants* info = nullptr;
	ecs::Registry* registry = nullptr;
};

} // namespace velmorand::testing
