// The engine on the sample game scaled up by its generator (1,000 and 10,000
// villagers, with trees and abodes in proportion), on OpenGL with the offscreen
// video driver and the null sound device, next to its baselines in the same run:
// - start-up (Game::Initialize) against reading every byte of the game directory;
// - one game turn (map rebuild, pathfinding, living actions, one script tick)
//   against the 100 ms turn interval, the villagers standing (a walk is started
//   only by the debug interface, and walks through the crowded scaled-up towns
//   meet the pathfinding's unhandled orbit case);
// - one frame (update, scene draw, GUI, renderer frame) against the rendering
//   layer's empty frame, with each step's share of the frame's CPU and the draws
//   and triangles the layer sent (on llvmpipe the calling thread shades every
//   vertex, so the frame's CPU follows the triangles).
// Run: bench/e2e_bench (from build/bench/bin); the game folders are generated
// under the system's temporary folder at the first run of each scale.

#include "Debug/DebugGuiInterface.h"
#include "ECS/MapInterface.h"
#include "ECS/Systems/LivingActionSystemInterface.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Graphics/Renderer.h"
#include "Locator.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>
#include <vector>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
namespace fs = std::filesystem;

namespace
{
constexpr uint32_t k_AllScriptTypes = 0xFFFFFFFF;

fs::path BinDir()
{
	return fs::read_symlink("/proc/self/exe").parent_path();
}

// The calling thread's CPU time, the clock the benchmark reports by default.
double ThreadCpuSeconds()
{
	timespec now {};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int Shell(const std::string& command)
{
	return std::system(command.c_str());
}

// The scaled sample game, generated once per scale.
const fs::path& GameFolder(int villagers)
{
	static std::map<int, fs::path> folders;
	auto& folder = folders[villagers];
	if (folder.empty())
	{
		folder = fs::temp_directory_path() / ("velmorand-e2e-bench-" + std::to_string(villagers));
		if (!fs::exists(folder / "samplegame.json"))
		{
			fs::remove_all(folder);
			const auto bin = BinDir();
			const auto info = folder.string() + ".info";
			if (Shell("'" + (bin / "infodatgen").string() + "' -o '" + info + "' >/dev/null") != 0 ||
			    Shell("'" + (bin / "samplegame").string() + "' '" + folder.string() + "' '" + info + "' --villagers " +
			          std::to_string(villagers)) != 0)
			{
				std::fprintf(stderr, "could not generate %s\n", folder.string().c_str());
				std::exit(1);
			}
		}
	}
	return folder;
}

Arguments ArgumentsFor(int villagers)
{
	Arguments args;
	args.gamePath = GameFolder(villagers).string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::OpenGL;
	args.windowWidth = 1280;
	args.windowHeight = 720;
	args.logFile = (fs::temp_directory_path() / "velmorand-e2e-bench.log").string();
	args.logLevels.fill(spdlog::level::err);
	return args;
}

// A game past its start level's load and first frame, as Game::Run leaves it.
std::unique_ptr<Game> Started(int villagers)
{
	auto args = ArgumentsFor(villagers);
	args.numFramesToSimulate = 1;
	auto game = std::make_unique<Game>(std::move(args));
	if (!game->Initialize() || !game->Run())
	{
		std::fprintf(stderr, "the sample game did not start\n");
		std::exit(1);
	}
	return game;
}

void ReadDirectory(benchmark::State& state)
{
	const auto& folder = GameFolder(static_cast<int>(state.range(0)));
	std::vector<char> buffer;
	for (auto _ : state)
	{
		std::size_t bytes = 0;
		for (const auto& entry : fs::recursive_directory_iterator(folder))
		{
			if (!entry.is_regular_file())
			{
				continue;
			}
			std::ifstream in(entry.path(), std::ios::binary);
			buffer.resize(static_cast<std::size_t>(entry.file_size()));
			in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
			bytes += buffer.size();
		}
		benchmark::DoNotOptimize(bytes);
		state.counters["bytes"] = static_cast<double>(bytes);
	}
}

void StartUp(benchmark::State& state)
{
	const auto villagers = static_cast<int>(state.range(0));
	{
		// The driver's and the page cache's first-time costs are not start-up's.
		Game warmUp(ArgumentsFor(villagers));
		warmUp.Initialize();
	}
	for (auto _ : state)
	{
		auto game = std::make_unique<Game>(ArgumentsFor(villagers));
		if (!game->Initialize())
		{
			state.SkipWithError("start-up failed");
			break;
		}
		state.PauseTiming();
		game.reset();
		state.ResumeTiming();
	}
}

// The 100 ms a turn may take at most.
void TurnInterval(benchmark::State& state)
{
	for (auto _ : state)
	{
		state.SetIterationTime(0.1);
	}
}

void GameTurn(benchmark::State& state)
{
	auto game = Started(static_cast<int>(state.range(0)));
	for (auto _ : state)
	{
		// The steps of a due turn in Game::Update. The pathfinding's unhandled cases
		// end the game there; here they end the measurement.
		try
		{
			Locator::ecsMap.value().Rebuild();
			Locator::pathfindingSystem.value().Update();
			Locator::livingActionSystem.value().Update();
			Locator::cvvm.value().RunTick(k_AllScriptTypes);
		}
		catch (const std::runtime_error& error)
		{
			state.SkipWithError(error.what());
			break;
		}
	}
	state.counters["villagers"] = static_cast<double>(state.range(0));
}

// One iteration of Game::Run's loop, paused (the turn is measured apart).
void Frame(benchmark::State& state)
{
	auto game = Started(static_cast<int>(state.range(0)));
	auto& config = Locator::engineConfig.value();
	config.numFramesToSimulate = 0;
	auto& renderer = Locator::renderer.value();
	const auto start = std::chrono::steady_clock::now();
	// Where the frame's CPU goes: the game's update, the scene's encoding, the
	// GUI, and the layer's frame (the back end's GL calls and the driver's work).
	double update = 0.0;
	double scene = 0.0;
	double gui = 0.0;
	double layer = 0.0;
	for (auto _ : state)
	{
		const double t0 = ThreadCpuSeconds();
		if (!game->Update())
		{
			state.SkipWithError("the frame loop ended");
			break;
		}
		const auto sceneTime =
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
		const double t1 = ThreadCpuSeconds();
		game->DrawScene(sceneTime);
		const double t2 = ThreadCpuSeconds();
		Locator::debugGui.value().Draw();
		const double t3 = ThreadCpuSeconds();
		renderer.Frame();
		const double t4 = ThreadCpuSeconds();
		update += t1 - t0;
		scene += t2 - t1;
		gui += t3 - t2;
		layer += t4 - t3;
	}
	const double total = update + scene + gui + layer;
	if (total > 0.0)
	{
		state.counters["update%"] = 100.0 * update / total;
		state.counters["scene%"] = 100.0 * scene / total;
		state.counters["gui%"] = 100.0 * gui / total;
		state.counters["layer%"] = 100.0 * layer / total;
	}
	// What the layer drew in the last frame: the driver's vertex work follows it.
	const auto& stats = *rhi::getStats();
	state.counters["draws"] = stats.numDraw;
	state.counters["triangles"] = stats.numPrims[static_cast<std::size_t>(rhi::Topology::TriList)] +
	                              stats.numPrims[static_cast<std::size_t>(rhi::Topology::TriStrip)];
}

// The rendering layer's frame with nothing submitted but the main view's clear.
void EmptyFrame(benchmark::State& state)
{
	auto game = Started(static_cast<int>(state.range(0)));
	for (auto _ : state)
	{
		rhi::touch(2);
		rhi::frame();
	}
}
} // namespace

BENCHMARK(ReadDirectory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TurnInterval)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GameTurn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyFrame)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("ALSOFT_DRIVERS", "null", 0);
	unsetenv("DISPLAY");
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
