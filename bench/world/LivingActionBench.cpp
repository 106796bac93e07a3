// One living-action turn over 10,000 villagers made by the villager factory in
// 100 towns of 10 abodes each, in three cases: every villager still in CREATED
// (counting down), every villager in the unimplemented DECIDE_WHAT_TO_DO with "ai"
// at error (nothing written), and the same with "ai" at warning into a file (two
// records a villager). The baseline of the last case makes the same 20,000 calls on
// the same logger and sink in a bare loop. A turn is due every 100 ms.

#include "Common/RandomNumberManager.h"
#include "ECS/Archetypes/SettlementArchetypes.h"
#include "ECS/Archetypes/VillagerArchetype.h"
#include "ECS/Components/LivingAction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/LivingActionSystem.h"
#include "ECS/Systems/TownSystem.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "Resources/Resources.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace
{

using namespace velmorand;
using ecs::components::LivingAction;

constexpr int k_Towns = 100;
constexpr int k_AbodesPerTown = 10;
constexpr int k_VillagersPerTown = 100;
constexpr const char* k_LogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] [%s:%#] %v";

std::shared_ptr<spdlog::logger> ReplaceLogger(const std::string& name, spdlog::sink_ptr sink,
                                              spdlog::level::level_enum level)
{
	spdlog::drop(name);
	auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
	logger->set_pattern(k_LogPattern);
	logger->set_level(level);
	logger->flush_on(spdlog::level::warn);
	spdlog::register_logger(logger);
	return logger;
}

// A world of 10,000 villagers, all in `state` with a long count-down.
void BuildWorld(VillagerStates state)
{
	for (const char* name : { "game", "scripting" })
	{
		ReplaceLogger(name, std::make_shared<spdlog::sinks::null_sink_mt>(), spdlog::level::off);
	}
	// Abode record 0 houses 1,000, so every villager finds the same abode with room.
	auto info = std::make_shared<v120::InfoConstants>();
	const uint32_t houses = 1000;
	std::memcpy(info->bytes.data() + v120::AbodeInfo::kOffset + 356, &houses, sizeof houses);
	Locator::infoConstants.set(std::shared_ptr<const v120::InfoConstants>(info));
	Locator::resources.emplace<resources::Resources>();
	Locator::randomNumberManager.emplace<RandomNumberManagerProduction>();
	auto& registry = Locator::ecsRegistry.emplace();
	Locator::townSystem.emplace<ecs::systems::TownSystem>();
	Locator::livingActionSystem.emplace<ecs::systems::LivingActionSystem>();

	for (int t = 0; t < k_Towns; ++t)
	{
		const glm::vec3 centre(100.0f * static_cast<float>(t % 10), 0.0f, 100.0f * static_cast<float>(t / 10));
		ecs::archetypes::TownArchetype::Create(t, centre, 0, Tribe::CELTIC);
		for (int a = 0; a < k_AbodesPerTown; ++a)
		{
			ecs::archetypes::AbodeArchetype::Create(t, centre + glm::vec3(5.0f * a, 0, 0), 0, 0.0f, 1.0f, 0, 0);
		}
		for (int v = 0; v < k_VillagersPerTown; ++v)
		{
			ecs::archetypes::VillagerArchetype::Create(centre, centre, 0, 20);
		}
	}
	registry.View<LivingAction>().Each(
	    [state](LivingAction& action)
	    {
		    action.states[LivingAction::Top] = state;
		    action.turnsUntilNextStateChange = 65535;
	    });
}

void TearDownWorld()
{
	Locator::livingActionSystem.reset();
	Locator::townSystem.reset();
	Locator::ecsRegistry.reset();
	Locator::randomNumberManager.reset();
	Locator::resources.reset();
	Locator::infoConstants.reset();
}

void CreatedTurn(benchmark::State& state)
{
	BuildWorld(VillagerStates::CREATED);
	ReplaceLogger("ai", std::make_shared<spdlog::sinks::null_sink_mt>(), spdlog::level::warn);
	auto& system = Locator::livingActionSystem.value();
	for (auto _ : state)
	{
		system.Update();
	}
	TearDownWorld();
}
BENCHMARK(CreatedTurn)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void DecideTurnAiAtError(benchmark::State& state)
{
	BuildWorld(VillagerStates::DECIDE_WHAT_TO_DO);
	ReplaceLogger("ai", std::make_shared<spdlog::sinks::null_sink_mt>(), spdlog::level::err);
	auto& system = Locator::livingActionSystem.value();
	for (auto _ : state)
	{
		system.Update();
	}
	TearDownWorld();
}
BENCHMARK(DecideTurnAiAtError)->Unit(benchmark::kMicrosecond);

std::filesystem::path LogPath()
{
	return std::filesystem::temp_directory_path() / "velmorand_living_action_bench.log";
}

void DecideTurnAiToFile(benchmark::State& state)
{
	BuildWorld(VillagerStates::DECIDE_WHAT_TO_DO);
	ReplaceLogger("ai", std::make_shared<spdlog::sinks::basic_file_sink_mt>(LogPath().string(), true),
	              spdlog::level::warn);
	auto& system = Locator::livingActionSystem.value();
	for (auto _ : state)
	{
		system.Update();
	}
	TearDownWorld();
	spdlog::drop("ai");
	std::filesystem::remove(LogPath());
}
BENCHMARK(DecideTurnAiToFile)->Unit(benchmark::kMillisecond);

// The same 20,000 records, written by a bare loop.
void BareLoggingLoop(benchmark::State& state)
{
	auto logger = ReplaceLogger("ai", std::make_shared<spdlog::sinks::basic_file_sink_mt>(LogPath().string(), true),
	                            spdlog::level::warn);
	std::string_view name = "DECIDE_WHAT_TO_DO";
	for (auto _ : state)
	{
		for (int32_t i = 0; i < k_Towns * k_VillagersPerTown; ++i)
		{
			SPDLOG_LOGGER_WARN(logger, "Villager #{}: TODO: Unimplemented validate function: {}", i, name);
		}
		for (int32_t i = 0; i < k_Towns * k_VillagersPerTown; ++i)
		{
			SPDLOG_LOGGER_WARN(logger, "Villager #{}: TODO: Unimplemented state function: {}", i, name);
		}
	}
	spdlog::drop("ai");
	std::filesystem::remove(LogPath());
}
BENCHMARK(BareLoggingLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
