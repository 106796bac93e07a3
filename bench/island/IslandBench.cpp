/*
 * Times the landscape and physics work of the engine, in most cases beside a bare version of the
 * same work: reading the file, building the island, looking up heights, stepping bodies and
 * casting a ray. A generated landscape file is written once on first use, and one island built
 * from it is shared by the height, physics and ray benchmarks. Start() must have run before an
 * island is built, since it sets up the renderer, file system and registry. The physics benchmarks
 * replace the registry contents and the dynamics system for each run. main removes the file and
 * clears the services at the end.
 */
#include "3D/LandBlockBulletMeshInterface.h"
#include "3D/LandIsland.h"
#include "ECS/Components/RigidBody.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/DynamicsSystem.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "fixtures/IslandBuilder.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <LinearMath/btDefaultMotionState.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <random>
#include <spdlog/spdlog.h>
#include <unistd.h>

namespace
{
using namespace velmorand;

// 255 blocks over a 16 x 16 square with rolling ground, 8 materials, 4 countries.
const std::filesystem::path& LandscapeFile()
{
	// The lambda runs on the first call only, and later calls return the same path. The process id
	// in the name keeps two runs from sharing a file.
	static const std::filesystem::path path = []
	{
		testing::IslandSpec spec;
		for (uint32_t i = 0; i < 255; ++i)
		{
			// Blocks fill the square row by row: block 0 gets (4, 4), block 17 gets (5, 5) and
			// block 254 gets (19, 18), which leaves (19, 19) without a block.
			auto block = testing::MakeIslandBlock(4 + i / 16, 4 + i % 16);
			for (uint32_t c = 0; c < block.cells.size(); ++c)
			{
				// The sine keeps the altitude between 28 and 228, so the cast to a byte cannot
				// wrap. The i * 7 term shifts the wave so that neighbouring blocks differ.
				block.cells[c].altitude = static_cast<uint8_t>(128 + 100 * std::sin(0.05 * (c + i * 7)));
				// The low two bits run through 0 to 3 and every third cell also gets the 0x80 bit.
				// For c = 3 and i = 0 the value is 0x83.
				testing::SetCellProperties(block.cells[c],
				                           static_cast<uint8_t>((c + i) % 4 | ((c % 3) == 0 ? 0x80 : 0)));
			}
			spec.blocks.push_back(block);
		}
		spec.countries.assign(4, testing::MakeIslandCountry());
		spec.materials = 8;
		auto file = std::filesystem::temp_directory_path() / ("island_bench_" + std::to_string(getpid()) + ".lnd");
		testing::WriteIsland(file, spec);
		return file;
	}();
	return path;
}

struct Services
{
	Services()
	{
		spdlog::set_level(spdlog::level::off);
		renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		Locator::ecsRegistry.emplace();
	}
	std::unique_ptr<graphics::RendererInterface> renderer;
};
Services& Start()
{
	static Services services;
	return services;
}

LandIsland& SharedIsland()
{
	// Start() comes before the static island, so the renderer is constructed first and, statics
	// being destroyed in reverse, outlives the island.
	Start();
	static LandIsland island(LandscapeFile());
	return island;
}

void ReadFile(benchmark::State& state)
{
	Start();
	for (auto _ : state)
	{
		auto file = std::make_unique<lnd::LNDFile>();
		std::ifstream stream(LandscapeFile(), std::ios::binary);
		// A failed or short read would look like a fast one, so it ends the benchmark with an
		// error. SkipWithError does not leave the loop by itself, hence the break.
		if (file->ReadFile(stream) != lnd::LNDResult::Success || file->GetBlocks().size() != 255)
		{
			state.SkipWithError("the landscape did not read");
			break;
		}
	}
}
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);

// Reading, then Bullet alone building the 255 block shapes and bodies from plain
// position arrays.
void ReadFileAndBuildShapes(benchmark::State& state)
{
	Start();
	// The positions of every block's triangles, made once outside the timing.
	std::vector<std::vector<float>> positions(255);
	{
		auto& island = SharedIsland();
		for (size_t b = 0; b < 255; ++b)
		{
			const auto& mesh = island.GetBlocks()[b].GetPhysicsMesh();
			for (const auto& p : mesh.GetVertices())
			{
				positions[b].insert(positions[b].end(), { p.x, p.y, p.z });
			}
		}
	}
	// Each block has 512 triangles with three vertices of their own, 1536 in all. No vertex is
	// shared, so the indices simply count up and one array serves every block.
	std::vector<int> indices(1536);
	for (int i = 0; i < 1536; ++i)
	{
		indices[i] = i;
	}
	for (auto _ : state)
	{
		auto file = std::make_unique<lnd::LNDFile>();
		std::ifstream stream(LandscapeFile(), std::ios::binary);
		if (file->ReadFile(stream) != lnd::LNDResult::Success || file->GetBlocks().size() != 255)
		{
			state.SkipWithError("the landscape did not read");
			break;
		}
		// Shapes point to arrays and bodies point to shapes. Declared in this order, the vectors
		// are destroyed in reverse, so nothing outlives what it points to. That destruction is
		// part of each timed iteration.
		std::vector<std::unique_ptr<btTriangleIndexVertexArray>> arrays;
		std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		for (auto& p : positions)
		{
			// Bullet keeps these pointers and does not copy the data, so positions and indices
			// must outlive the shapes.
			arrays.push_back(std::make_unique<btTriangleIndexVertexArray>(512, indices.data(), 3 * sizeof(int), 1536,
			                                                              p.data(), 3 * sizeof(float)));
			// The flags ask for quantized bounds and for the bounding volume tree to be built at
			// once, in the constructor.
			shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(arrays.back().get(), true, true));
			// A mass of zero makes the body static.
			bodies.push_back(std::make_unique<btRigidBody>(
			    btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, shapes.back().get(), btVector3(0, 0, 0))));
		}
		benchmark::DoNotOptimize(bodies.data());
	}
}
BENCHMARK(ReadFileAndBuildShapes)->Unit(benchmark::kMillisecond);

void BuildIsland(benchmark::State& state)
{
	Start();
	for (auto _ : state)
	{
		// The constructor reads the file as well, so the figure compares with
		// ReadFileAndBuildShapes, not with the shape building alone. Destroying the island is
		// timed too.
		LandIsland island(LandscapeFile());
		benchmark::DoNotOptimize(island.GetBlocks().data());
	}
}
BENCHMARK(BuildIsland)->Unit(benchmark::kMillisecond);

constexpr size_t k_Queries = 4096;

std::vector<glm::vec2> RandomPositions()
{
	// The fixed seed gives the plain and the island benchmark the same positions. The range of
	// 5120 is the 512 cells of Bilinear's map at 10 units each.
	std::mt19937 random(7);
	std::uniform_real_distribution<float> coordinate(0.0f, 5120.0f);
	std::vector<glm::vec2> positions(k_Queries);
	for (auto& p : positions)
	{
		p = { coordinate(random), coordinate(random) };
	}
	return positions;
}

// A walker crossing the island in small steps.
std::vector<glm::vec2> WalkerPositions()
{
	std::vector<glm::vec2> positions(k_Queries);
	glm::vec2 at(700.0f, 700.0f);
	for (size_t i = 0; i < k_Queries; ++i)
	{
		// The heading turns by 0.001 radians a step, which bends the walk into a circle of radius
		// about 700. A step of 0.7 takes some 14 queries to cross a 10-unit cell, so neighbouring
		// queries mostly read the same samples, unlike the random ones.
		at += glm::vec2(std::cos(i * 0.001f), std::sin(i * 0.001f)) * 0.7f;
		positions[i] = at;
	}
	return positions;
}

float Bilinear(const std::vector<float>& map, glm::vec2 p)
{
	// Clamping below 512 keeps ix and iz at 511 or less, so that the samples one column and one
	// row further exist. At the far corner row[514] is index 263168, the last of 513 * 513. A
	// point at (25, 40) gives x = 2.5 and z = 4, so it blends columns 2 and 3 equally.
	const float x = std::clamp(p.x * 0.1f, 0.0f, 511.999f);
	const float z = std::clamp(p.y * 0.1f, 0.0f, 511.999f);
	const auto ix = static_cast<uint32_t>(x);
	const auto iz = static_cast<uint32_t>(z);
	const float fx = x - static_cast<float>(ix);
	const float fz = z - static_cast<float>(iz);
	const float* row = &map[iz * 513 + ix];
	const float top = row[0] + (row[1] - row[0]) * fx;
	const float bottom = row[513] + (row[514] - row[513]) * fx;
	return top + (bottom - top) * fz;
}

void HeightsPlain(benchmark::State& state, const std::vector<glm::vec2>& positions)
{
	std::vector<float> map(513 * 513);
	for (size_t i = 0; i < map.size(); ++i)
	{
		// 251 does not divide the row length of 513, so adjacent rows hold different values.
		map[i] = static_cast<float>(i % 251);
	}
	for (auto _ : state)
	{
		float sum = 0.0f;
		for (const auto& p : positions)
		{
			sum += Bilinear(map, p);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * positions.size()));
}

void HeightsIsland(benchmark::State& state, const std::vector<glm::vec2>& positions)
{
	const LandIslandInterface& island = SharedIsland();
	for (auto _ : state)
	{
		float sum = 0.0f;
		for (const auto& p : positions)
		{
			sum += island.GetHeightAt(p);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * positions.size()));
}
BENCHMARK_CAPTURE(HeightsPlain, Random, RandomPositions());
BENCHMARK_CAPTURE(HeightsIsland, Random, RandomPositions());
BENCHMARK_CAPTURE(HeightsPlain, Walker, WalkerPositions());
BENCHMARK_CAPTURE(HeightsIsland, Walker, WalkerPositions());

// A world with the island and n hull bodies in a grid above it. Gravity is off so
// that every step does the same work, whichever benchmark runs first.
struct BodyWorld
{
	explicit BodyWorld(size_t n)
	{
		Start();
		auto& registry = Locator::ecsRegistry.value();
		// Registry and dynamics system are emptied first, so no bodies remain from an earlier
		// benchmark.
		registry.Reset();
		Locator::dynamicsSystem.reset();
		dynamics = &Locator::dynamicsSystem.emplace<ecs::systems::DynamicsSystem>();
		dynamics->GetWorld().setGravity(btVector3(0, 0, 0));
		dynamics->RegisterIslandRigidBodies(SharedIsland());
		// Twelve points 30 degrees apart on a unit circle, with heights cycling through -1, 0 and
		// 1. Passing false puts off the bounds, which are computed once after the loop.
		for (int i = 0; i < 12; ++i)
		{
			const float a = static_cast<float>(i) * 0.5236f;
			hull.addPoint(btVector3(std::cos(a), static_cast<float>(i % 3) - 1.0f, std::sin(a)), false);
		}
		hull.recalcLocalAabb();
		for (size_t i = 0; i < n; ++i)
		{
			const auto entity = registry.Create();
			btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &hull, btVector3(1, 1, 1));
			// A layer holds 100 x 100 bodies, 8 units apart, which is wider than a hull, so they
			// start without touching. Body 12345 would stand at (1060, 308, 884).
			const btVector3 at(700.0f + static_cast<float>(i % 100) * 8.0f,
			                   300.0f + static_cast<float>(i / 10000) * 8.0f,
			                   700.0f + static_cast<float>((i / 100) % 100) * 8.0f);
			registry.Emplace<ecs::components::Transform>(entity);
			auto& body = registry.Emplace<ecs::components::RigidBody>(entity, info,
			                                                          btTransform(btQuaternion::getIdentity(), at));
			// Without this Bullet could put slow bodies to sleep, and later steps would do less
			// work.
			body.body->setActivationState(DISABLE_DEACTIVATION);
			body.body->setAngularVelocity(btVector3(0.1f, 0.2f, 0.0f));
			pairs.push_back({ body.body.get(), &registry.Get<ecs::components::Transform>(entity) });
		}
		dynamics->RegisterRigidBodies();
	}
	~BodyWorld()
	{
		// The bodies point to the hull, a member, which is destroyed only after this destructor
		// body has released them.
		Locator::ecsRegistry.value().Reset();
		Locator::dynamicsSystem.reset();
	}
	btConvexHullShape hull;
	ecs::systems::DynamicsSystem* dynamics;
	std::vector<std::pair<btRigidBody*, ecs::components::Transform*>> pairs;
};

void StepBare(benchmark::State& state)
{
	BodyWorld world(static_cast<size_t>(state.range(0)));
	auto& bullet = world.dynamics->GetWorld();
	for (auto _ : state)
	{
		// The elapsed time equals the fixed step and one substep is allowed, so each call
		// simulates one step.
		bullet.stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
		for (auto& [body, transform] : world.pairs)
		{
			btTransform t;
			// The construction info carried no motion state, so this relies on the RigidBody
			// component having set one.
			body->getMotionState()->getWorldTransform(t);
			transform->position = glm::vec3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
			const btQuaternion q = t.getRotation();
			transform->rotation = glm::mat3_cast(glm::quat(q.w(), q.x(), q.y(), q.z()));
		}
		benchmark::ClobberMemory();
	}
}
void StepSystem(benchmark::State& state)
{
	BodyWorld world(static_cast<size_t>(state.range(0)));
	for (auto _ : state)
	{
		// This is 1/60 of a second to the nearest microsecond, matching StepBare.
		world.dynamics->Update(std::chrono::microseconds(16'667));
		world.dynamics->UpdatePhysicsTransforms();
		benchmark::ClobberMemory();
	}
}
BENCHMARK(StepBare)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StepSystem)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The hand's ray: down and across the island from high above.
void RayBare(benchmark::State& state)
{
	BodyWorld world(0);
	const btVector3 from(1000, 2000, 1000);
	// The direction is not of unit length: the ray moves 0.3 in x and 0.2 in z for each unit it
	// falls.
	const btVector3 to = from + btVector3(0.3f, -1.0f, 0.2f) * 1e10f;
	for (auto _ : state)
	{
		// The callback remembers the closest hit so far, so each cast needs a new one.
		btCollisionWorld::ClosestRayResultCallback callback(from, to);
		world.dynamics->GetWorld().rayTest(from, to, callback);
		benchmark::DoNotOptimize(callback.m_hitPointWorld);
	}
}
void RaySystem(benchmark::State& state)
{
	BodyWorld world(0);
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(world.dynamics->RayCastClosestHit({ 1000, 2000, 1000 }, { 0.3f, -1.0f, 0.2f }, 1e10f));
	}
}
BENCHMARK(RayBare);
BENCHMARK(RaySystem);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	// If no benchmark asked for the landscape, this call writes the file before removing it.
	std::filesystem::remove(LandscapeFile());
	Locator::dynamicsSystem.reset();
	Locator::ecsRegistry.reset();
	Locator::fileSystem.reset();
	return 0;
}
