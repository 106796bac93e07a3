// Creates 1,000,000 entities with two components and walks a two-type view that
// updates one of them, next to the same work on two plain std::vectors. Compare
// the registry figures with the vector figures of the same run.

#include "velmorand/registry/Registry.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{

using namespace velmorand::registry;

// Times building and walking two components per element, once in plain vectors and once in the
// registry. The walking benchmarks share one update function and differ only in how they reach the
// data. Each benchmark reports k_Count items per iteration, so their items per second compare
// directly. The two view benchmarks work on one registry that is filled on first use and kept
// until the program ends.
constexpr std::size_t k_Count = 1'000'000;

struct Position
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
};

// Nonzero defaults, so that default-made elements still change a position on every pass: after two
// passes from zero it is (2, 4, 6).
struct Velocity
{
	float dx = 1.0f;
	float dy = 2.0f;
	float dz = 3.0f;
};

void Update(Position& position, const Velocity& velocity)
{
	position.x += velocity.dx;
	position.y += velocity.dy;
	position.z += velocity.dz;
}

void CreateVectors(benchmark::State& state)
{
	for (auto _ : state)
	{
		// Nothing is reserved, so the reallocations of growth are part of the figure. The vectors
		// live inside the loop body, so freeing them is timed too, as is the registry's
		// destruction in CreateRegistry.
		std::vector<Position> positions;
		std::vector<Velocity> velocities;
		for (std::size_t i = 0; i < k_Count; ++i)
		{
			positions.push_back({});
			velocities.push_back({});
		}
		benchmark::DoNotOptimize(positions.data());
		benchmark::DoNotOptimize(velocities.data());
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(CreateVectors)->Unit(benchmark::kMillisecond);

void CreateRegistry(benchmark::State& state)
{
	for (auto _ : state)
	{
		Registry registry;
		for (std::size_t i = 0; i < k_Count; ++i)
		{
			const Entity entity = registry.Create();
			registry.Emplace<Position>(entity);
			registry.Emplace<Velocity>(entity);
		}
		benchmark::DoNotOptimize(&registry);
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(CreateRegistry)->Unit(benchmark::kMillisecond);

void IterateVectors(benchmark::State& state)
{
	// Filled before the loop, so only the walk is timed.
	std::vector<Position> positions(k_Count);
	const std::vector<Velocity> velocities(k_Count);
	for (auto _ : state)
	{
		for (std::size_t i = 0; i < k_Count; ++i)
		{
			Update(positions[i], velocities[i]);
		}
		benchmark::DoNotOptimize(positions.data());
		// Together with DoNotOptimize on the pointer, this makes the compiler treat the stored
		// positions as read, so it cannot drop the writes.
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(IterateVectors)->Unit(benchmark::kMillisecond);

// The same loop in the order a view visits: from the last element to the first.
void IterateVectorsReversed(benchmark::State& state)
{
	std::vector<Position> positions(k_Count);
	const std::vector<Velocity> velocities(k_Count);
	for (auto _ : state)
	{
		// The test comes before the decrement, so i runs from 999,999 down to 0. A test of i >= 0
		// would never end, as the index is unsigned.
		for (std::size_t i = k_Count; i-- > 0;)
		{
			Update(positions[i], velocities[i]);
		}
		benchmark::DoNotOptimize(positions.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(IterateVectorsReversed)->Unit(benchmark::kMillisecond);

Registry& Populated()
{
	static Registry registry;
	// The library may call a benchmark function several times to settle its iteration count; this
	// test keeps later calls from adding another million entities. Positions carry on from one
	// call to the next.
	if (registry.Alive() == 0)
	{
		for (std::size_t i = 0; i < k_Count; ++i)
		{
			const Entity entity = registry.Create();
			registry.Emplace<Position>(entity);
			registry.Emplace<Velocity>(entity);
		}
	}
	return registry;
}

void IterateViewEach(benchmark::State& state)
{
	// The view is made once, outside the timed loop, so the figure holds the walk alone.
	auto view = Populated().View<Position, const Velocity>();
	for (auto _ : state)
	{
		view.Each([](Position& position, const Velocity& velocity) { Update(position, velocity); });
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(IterateViewEach)->Unit(benchmark::kMillisecond);

void IterateViewRange(benchmark::State& state)
{
	auto view = Populated().View<Position, const Velocity>();
	for (auto _ : state)
	{
		for (const Entity entity : view)
		{
			// Fetches both components by entity, where Each passes them to its callback. The gap
			// between the two view benchmarks is the price of this form of access.
			auto [position, velocity] = view.Get<Position, const Velocity>(entity);
			Update(position, velocity);
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * k_Count));
}
BENCHMARK(IterateViewRange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
