// One RunTick of the script machine per benchmark iteration: the sample game's
// challenge (the baseline: a tick of a real script) beside the hostile images whose
// ticks the tick's budget of instructions bounds. The natives are the game's table with
// every callable left out, so the machine pops and pushes for them and only its own
// work is timed. "instructions" is the mean executed in one tick.
//
// Run: cvvm_tick_bench (from build/bench/bin); the sample game is generated under the
// system's temporary folder at the first run.
#include "CHLApi/CHLApi.h"
#include "Locator.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/cvvm/CVVM.h>

namespace
{

using namespace velmorand;
using namespace velmorand::cvvm;
namespace fs = std::filesystem;

const std::vector<NativeFunction>& NoOpTable()
{
	static const std::vector<NativeFunction> table = []
	{
		Locator::chlApi.emplace();
		auto copy = Locator::chlApi.value().GetFunctions();
		for (auto& row : copy)
		{
			row.impl = nullptr;
		}
		return copy;
	}();
	return table;
}

std::vector<uint8_t> SampleChallenge()
{
	const auto folder = fs::temp_directory_path() / "velmorand-cvvm-tick-bench";
	const auto image = folder / "Scripts/Quests/challenge.chl";
	if (!fs::exists(image))
	{
		const auto samplegame = fs::read_symlink("/proc/self/exe").parent_path() / "samplegame";
		std::string command = "'";
		command.append(samplegame.string()).append("' '").append(folder.string()).append("' >/dev/null");
		if (std::system(command.c_str()) != 0)
		{
			std::fprintf(stderr, "could not generate %s\n", folder.string().c_str());
			std::exit(1);
		}
	}
	std::ifstream in(image, std::ios::binary);
	return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Loads the image, starts the script and times one tick per iteration.
void RunTicks(benchmark::State& state, const std::vector<uint8_t>& image, const char* script)
{
	auto vm = std::make_unique<CVVM>();
	vm->Initialise(NoOpTable(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	if (vm->LoadFromBuffer(image) != 0 || vm->StartScript(script, AllScriptTypes) == 0)
	{
		state.SkipWithError("image refused");
		return;
	}
	const uint32_t before = vm->GetExecutedInstructions();
	for (auto _ : state)
	{
		vm->RunTick(AllScriptTypes);
	}
	state.counters["instructions"] = benchmark::Counter(static_cast<double>(vm->GetExecutedInstructions() - before),
	                                                    benchmark::Counter::kAvgIterations);
	state.counters["tasks"] = static_cast<double>(vm->GetTasks().size());
}

std::vector<uint8_t> Hostile(const std::string& name)
{
	for (const auto& image : testing::HostileImages())
	{
		if (image.name == name)
		{
			return image.image.Build();
		}
	}
	std::fprintf(stderr, "no hostile image %s\n", name.c_str());
	std::exit(1);
}

void Tick_SampleChallenge(benchmark::State& state)
{
	static const auto image = SampleChallenge();
	RunTicks(state, image, "LandControlAll");
}

void Tick_ForkSpin(benchmark::State& state)
{
	static const auto image = Hostile("fork_spin");
	RunTicks(state, image, "S");
}

void Tick_SixtyThousandSpinners(benchmark::State& state)
{
	static const auto image = testing::SpinnerImage(60000, "LandControlAll").Build();
	RunTicks(state, image, "LandControlAll");
}

void Tick_ForkHoldingLocals(benchmark::State& state)
{
	static const auto image = Hostile("fork_holding_locals");
	RunTicks(state, image, "S");
}

} // namespace

BENCHMARK(Tick_SampleChallenge);
// Each of these ticks runs the whole budget; ten ticks are plenty to time one.
BENCHMARK(Tick_ForkSpin)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Tick_SixtyThousandSpinners)->Unit(benchmark::kMillisecond)->Iterations(10);
// The first ticks grow the tasks to the cap of locals, the later ones refuse their starts.
BENCHMARK(Tick_ForkHoldingLocals)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
