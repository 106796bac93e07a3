// One game turn (map rebuild and pathfinding) of 10,000 walking villagers among
// 10,000 fixed obstacles spread over the whole grid, on a stand-in island; the
// figures are set against the 100 ms turn interval. Then the map's nine-cell
// neighbour query against a scan of all 10,000 circles that gives the same answer.

#include "ECS/Components/Fixed.h"
#include "ECS/Components/Mobile.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/WallHug.h"
#include "ECS/MapProduction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/PathfindingGeometry.h"
#include "ECS/Systems/PathfindingSystem.h"
#include "Locator.h"
#include "RecordingIsland.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

using namespace velmorand;
using namespace velmorand::ecs::components;
using registry::Entity;
using Clock = std::chrono::steady_clock;

// Builds a crowd of walkers and round obstacles behind the global Locator services, then times two
// kinds of work on it. GameTurn rebuilds the map and updates the pathfinding system turn after
// turn, and gives arrived walkers new goals while the timer is paused. The two query benchmarks
// use a derived world that is rebuilt once and then stands still, and look up the same random
// points by grid and by brute force. Since the services are global, only one world may live at a
// time, and the map must be rebuilt before its cells are read.
constexpr int k_Obstacles = 10'000;
constexpr int k_Walkers = 10'000;
constexpr double k_TurnIntervalMs = 100.0;

struct World
{
	// Copies of the Fixed components in creation order. ByScan returns indices into this list, and
	// reach2 runs parallel to it.
	std::vector<Fixed> circles;
	std::vector<Entity> walkers;
	std::mt19937 random { 4242 };

	World()
	{
		auto& registry = Locator::ecsRegistry.emplace();
		Locator::ecsMap.emplace<ecs::MapProduction>();
		Locator::landIsland.emplace<testing::RecordingIsland>();
		Locator::pathfindingSystem.emplace<ecs::systems::PathfindingSystem>();

		std::uniform_real_distribution<float> coordinate(0.0f, 5120.0f);
		std::uniform_real_distribution<float> radius(2.0f, 12.0f);
		// The obstacles must exist before the walkers, because FreeGoal tests against circles and
		// would accept any goal while that list is empty.
		for (int i = 0; i < k_Obstacles; ++i)
		{
			const Entity e = registry.Create();
			const float x = coordinate(random);
			const float z = coordinate(random);
			registry.Emplace<Transform>(e, glm::vec3(x, 0.0f, z));
			circles.push_back(registry.Emplace<Fixed>(e, x, z, radius(random)));
		}
		std::uniform_real_distribution<float> speed(0.5f, 2.0f);
		for (int i = 0; i < k_Walkers; ++i)
		{
			const Entity e = registry.Create();
			const glm::vec2 start { coordinate(random), coordinate(random) };
			registry.Emplace<Transform>(e, glm::vec3(start.x, 0.0f, start.y));
			registry.Emplace<WallHug>(e, FreeGoal(start), glm::vec2(0.0f), 0.0f, speed(random));
			registry.Emplace<MoveStateLinearTag>(e);
			registry.Emplace<Mobile>(e); // villagers are in the mobile grid too
			walkers.push_back(e);
		}
	}
	~World()
	{
		// Reverse order of creation, so the pathfinding system goes while the registry and the map
		// still stand.
		Locator::pathfindingSystem.reset();
		Locator::landIsland.reset();
		Locator::ecsMap.reset();
		Locator::ecsRegistry.reset();
	}

	// A goal up to 300 units away, outside every circle.
	glm::vec2 FreeGoal(glm::vec2 from)
	{
		// The range holds for each axis, so a diagonal goal can lie about 424 units off before the
		// clamp to the grid.
		std::uniform_real_distribution<float> offset(-300.0f, 300.0f);
		for (;;)
		{
			const glm::vec2 goal = glm::clamp(from + glm::vec2(offset(random), offset(random)), 0.0f, 5119.0f);
			// Draws until a goal is free, with no limit on tries. The circles average about 180
			// square units, so 10,000 of them cover at most some 7% of the 5120 by 5120 area and a
			// retry is rare.
			const bool free = std::none_of(circles.begin(), circles.end(),
			                               [&](const Fixed& c)
			                               {
				                               const float dx = c.x - goal.x;
				                               const float dz = c.z - goal.y;
				                               // The rim counts as blocked, with a little slack:
				                               // for radius 2 a goal must be more than sqrt(4.01),
				                               // about 2.002, from the centre.
				                               return dx * dx + dz * dz <= c.radius * c.radius + 0.01f;
			                               });
			if (free)
			{
				return goal;
			}
		}
	}

	// Walkers that stand on their goal are sent on, so the crowd keeps walking.
	void SendArrivedOn()
	{
		auto& registry = Locator::ecsRegistry.value();
		// Goes through the walkers list and not a view, as the body removes and adds the very tags
		// that a view would select by.
		for (const Entity e : walkers)
		{
			if (registry.AllOf<MoveStateFinalStepTag>(e))
			{
				auto& wallHug = registry.Get<WallHug>(e);
				const auto& p = registry.Get<Transform>(e).position;
				wallHug.goal = FreeGoal({ p.x, p.z });
				registry.Remove<MoveStateFinalStepTag>(e);
				registry.Emplace<MoveStateLinearTag>(e);
			}
		}
	}
};

// Reads the clock around each half of the turn, since the benchmark's own timer gives one figure
// for both. The first turn is kept out of the worst figure but stays in the mean.
void GameTurn(benchmark::State& state)
{
	World world;
	auto& registry = Locator::ecsRegistry.value();
	auto& map = Locator::ecsMap.value();
	auto& system = Locator::pathfindingSystem.value();
	auto& island = static_cast<testing::RecordingIsland&>(Locator::landIsland.value());
	double rebuildMs = 0.0;
	double updateMs = 0.0;
	double worstMs = 0.0;
	double firstMs = 0.0; // every walker aims and looks ahead in its first turn
	std::size_t orbiting = 0;
	std::size_t exiting = 0;
	int turns = 0;
	for (auto _ : state)
	{
		const auto start = Clock::now();
		map.Rebuild();
		const auto rebuilt = Clock::now();
		system.Update();
		const auto end = Clock::now();
		const double rebuild = std::chrono::duration<double, std::milli>(rebuilt - start).count();
		const double update = std::chrono::duration<double, std::milli>(end - rebuilt).count();
		rebuildMs += rebuild;
		updateMs += update;
		if (turns == 0)
		{
			firstMs = rebuild + update;
		}
		else
		{
			worstMs = std::max(worstMs, rebuild + update);
		}
		++turns;

		state.PauseTiming();
		// Emptied each turn so that the recorded queries do not pile up over the run.
		island.queries.clear();
		orbiting += registry.Count<MoveStateOrbitTag>();
		exiting += registry.Count<MoveStateExitCircleTag>();
		world.SendArrivedOn();
		state.ResumeTiming();
	}
	// The fixed 200 iterations keep turns above zero. As an example, 1,000 ms summed over 200
	// turns is a mean of 5 ms, or 5% of the turn interval.
	const double meanMs = (rebuildMs + updateMs) / turns;
	state.counters["mean_ms"] = meanMs;
	state.counters["first_turn_ms"] = firstMs;
	state.counters["worst_later_ms"] = worstMs;
	state.counters["mean_pct_of_turn"] = 100.0 * meanMs / k_TurnIntervalMs;
	state.counters["worst_later_pct_of_turn"] = 100.0 * worstMs / k_TurnIntervalMs;
	state.counters["rebuild_share_pct"] = 100.0 * rebuildMs / (rebuildMs + updateMs);
	state.counters["orbiting_per_turn"] = static_cast<double>(orbiting) / turns;
	state.counters["exiting_per_turn"] = static_cast<double>(exiting) / turns;
}
BENCHMARK(GameTurn)->Iterations(200)->Unit(benchmark::kMillisecond);

// The query: which obstacles the map holds in the nine cells around a point, that
// is, whose grown circle holds one of those cell centres.
struct QueryWorld : World
{
	std::vector<glm::vec2> points;
	std::vector<float> reach2; // grown reach squared, as the map computes it

	QueryWorld()
	{
		// The base constructor only creates the entities; without this rebuild ByMap would have no
		// filled grid to read.
		Locator::ecsMap.value().Rebuild();
		std::uniform_real_distribution<float> coordinate(0.0f, 5120.0f);
		for (int i = 0; i < 1000; ++i)
		{
			points.emplace_back(coordinate(random), coordinate(random));
		}
		for (const Fixed& c : circles)
		{
			// A radius of 5 gives a reach of 6 and a stored 36. This has to follow the map's own
			// rule, or Check aborts.
			const float reach = c.radius + 1.0f;
			reach2.push_back(reach * reach);
		}
	}

	// The cells around p that lie on the grid.
	struct Cells
	{
		// Holds nine cells at most, so neighbourOrder must not grow past that. Only the first
		// count entries are set, and begin and end limit loops to them.
		std::array<ecs::MapCoordinates::Cell, 9> cells;
		std::size_t count = 0;
		[[nodiscard]] const ecs::MapCoordinates::Cell* begin() const { return cells.data(); }
		[[nodiscard]] const ecs::MapCoordinates::Cell* end() const { return cells.data() + count; }
	};
	static Cells Around(glm::vec2 p)
	{
		Cells around;
		const auto centre = ecs::MapCoordinates::WorldToCell(p);
		for (std::size_t i = 0; i < ecs::systems::neighbourOrder.size(); ++i)
		{
			const auto cell = ecs::systems::Neighbour(centre, i);
			// At the far corner, cell (511, 511), the neighbours with a coordinate of 512 are
			// dropped, which leaves four cells of a three by three block.
			if (cell.x < 512 && cell.y < 512)
			{
				around.cells[around.count++] = cell;
			}
		}
		return around;
	}

	void ByMap(glm::vec2 p, std::vector<Entity>& out) const
	{
		out.clear();
		const auto& map = Locator::ecsMap.value();
		for (const auto cell : Around(p))
		{
			for (const Entity e : map.GetFixedGridCell(cell))
			{
				// A wide obstacle is listed in several neighbouring cells, so it is added only
				// when not yet found. The linear search runs over the few obstacles near one
				// point.
				if (std::find(out.begin(), out.end(), e) == out.end())
				{
					out.push_back(e);
				}
			}
		}
	}

	void ByScan(glm::vec2 p, std::vector<std::size_t>& out) const
	{
		out.clear();
		std::array<glm::vec2, 9> centres;
		std::size_t count = 0;
		for (const auto cell : Around(p))
		{
			centres[count++] = ecs::MapCoordinates::CellToWorld(cell);
		}
		for (std::size_t i = 0; i < circles.size(); ++i)
		{
			for (std::size_t j = 0; j < count; ++j)
			{
				const glm::vec2 c = centres[j];
				const float dx = circles[i].x - c.x;
				const float dz = circles[i].z - c.y;
				// Strictly greater, so a cell centre exactly on the grown rim does not count: with
				// reach 6 and distance 6, 36 > 36 fails. The break then keeps a circle that covers
				// several centres from being listed twice.
				if (reach2[i] > dx * dx + dz * dz)
				{
					out.push_back(i);
					break;
				}
			}
		}
	}

	// Both ways find the same obstacles for every point.
	void Check() const
	{
		const auto& registry = Locator::ecsRegistry.value();
		std::vector<Entity> byMap;
		std::vector<std::size_t> byScan;
		for (const glm::vec2 p : points)
		{
			ByMap(p, byMap);
			ByScan(p, byScan);
			std::vector<float> a;
			std::vector<float> b;
			for (const Entity e : byMap)
			{
				// The two results hold different things, entities and indices, so they are
				// compared by the obstacles' x. Exact float equality works because circles holds
				// copies of the same components.
				a.push_back(registry.Get<Fixed>(e).x);
			}
			for (const std::size_t i : byScan)
			{
				b.push_back(circles[i].x);
			}
			// The map yields obstacles in cell order and the scan in creation order, so both lists
			// are sorted before the comparison.
			std::sort(a.begin(), a.end());
			std::sort(b.begin(), b.end());
			if (a != b)
			{
				std::fprintf(stderr, "the map and the scan disagree at (%f, %f)\n", p.x, p.y);
				std::abort();
			}
		}
	}
};

void NeighbourQueryByMap(benchmark::State& state)
{
	const QueryWorld world;
	// Runs before the timed loop and aborts on a mismatch, so no figure is printed for two queries
	// that answer differently.
	world.Check();
	std::vector<Entity> out;
	for (auto _ : state)
	{
		for (const glm::vec2 p : world.points)
		{
			world.ByMap(p, out);
			benchmark::DoNotOptimize(out.data());
		}
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.points.size()));
}
BENCHMARK(NeighbourQueryByMap)->Unit(benchmark::kMicrosecond);

void NeighbourQueryByScan(benchmark::State& state)
{
	// The seed gives this world the same circles and points as NeighbourQueryByMap, whose Check
	// therefore covers this scan too.
	const QueryWorld world;
	std::vector<std::size_t> out;
	for (auto _ : state)
	{
		for (const glm::vec2 p : world.points)
		{
			world.ByScan(p, out);
			benchmark::DoNotOptimize(out.data());
		}
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(world.points.size()));
}
BENCHMARK(NeighbourQueryByScan)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
