// One RunTick of the script machine per benchmark iteration: the sample game's
// challenge (the baseline: a tick of a real script) beside the hostile images whose
// ticks the tick's budget of instructions bounds. The natives are the game's table with
// every callable left out, so the machine pops and pushes for them and only its own
// work is timed. "instructions" is the mean executed in one tick.
//
// The loops on natives run on the real table against a real registry, with a
// "scripting" logger that writes to nothing, so what the natives do is timed too; each
// iteration is the first tick of a fresh machine and world, the heaviest one.
//
// The natives whose work grows with an argument, each on long ones: ticks of 50,000
// STOP_SCRIPT calls on a 64 KB name and on the empty one, ticks whose budget goes on
// such calls ("time/work", beside a plain instruction's), and the natives called
// directly on many tasks, long lists, many locals and many parameters ("time/unit":
// what the weight of one unit of that work in CVVM.h stands for).
//
// Beside them, one frame of the game on OpenGL (the offscreen video driver, 160x120)
// after the turn in which the scripts made their objects: the sample's challenge, and
// eight tasks looping CREATE_WITH_ANGLE_AND_SCALE with scale 1000 ("objects" counts the
// mobile statics the frame draws).
//
// Run: cvvm_tick_bench (from build/bench/bin); the sample game is generated under the
// system's temporary folder at the first run.
#include "CHLApi/CHLApi.h"
#include "CHLApi/NativeSupport.h"
#include "Camera/Camera.h"
#include "Debug/DebugGuiInterface.h"
#include "ECS/Components/Feature.h"
#include "ECS/Registry.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "fixtures/ArgumentWork.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <spdlog/sinks/null_sink.h>
#include <string>
#include <utility>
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

// The time of one unit of a tick's work (instructions and what the natives charge).
benchmark::Counter TimePerWork(uint64_t work)
{
	return benchmark::Counter(static_cast<double>(work), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
	uint64_t work = 0;
	for (auto _ : state)
	{
		vm->RunTick(AllScriptTypes);
		work += vm->GetTickWork();
	}
	state.counters["time/work"] = TimePerWork(work);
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

// Six tasks count to just under the run's limit and yield, beside one that counts once
// a tick: every tick spends its budget, and the light task still takes its turns.
void Tick_HeavyYield(benchmark::State& state)
{
	static const auto image = testing::HeavyYieldImage(6, 1).Build();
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

// What the natives reach: a "scripting" logger that writes to nothing, the table, the
// camera and the object information.
void NativeServices()
{
	if (!spdlog::get("scripting"))
	{
		spdlog::register_logger(
		    std::make_shared<spdlog::logger>("scripting", std::make_shared<spdlog::sinks::null_sink_mt>()));
	}
	if (!Locator::chlApi)
	{
		Locator::chlApi.emplace();
	}
	Locator::camera.emplace(glm::vec3(0.0f));
	Locator::infoConstants.set(std::make_shared<const v120::InfoConstants>());
}

// The game's error callback: it hears every error and looks further only at refusals,
// each kept once per script and kind.
CVVM::ErrorCallback GameErrorCallback(CVVM& vm)
{
	return [&vm, logged = std::set<std::pair<uint32_t, CVVM::RefusalKind>>()](ErrorCode, const std::string&,
	                                                                          uint32_t) mutable
	{
		if (const auto* refusal = vm.GetRefusal())
		{
			logged.insert({ refusal->scriptId, refusal->kind });
		}
	};
}

// A new machine on the real natives with the image loaded and "LandControlAll" started,
// the script state of an earlier one forgotten; null, with the benchmark skipped, for
// an image it refuses.
CVVM* StartOnNatives(benchmark::State& state, const std::vector<uint8_t>& image)
{
	chlapi::ForgetScriptState();
	auto& vm = Locator::cvvm.emplace();
	vm.Initialise(Locator::chlApi.value().GetFunctions(), nullptr, nullptr, nullptr, GameErrorCallback(vm), nullptr,
	              nullptr);
	if (vm.LoadFromBuffer(image) != 0 || vm.StartScript("LandControlAll", AllScriptTypes) == 0)
	{
		state.SkipWithError("image refused");
		return nullptr;
	}
	return &vm;
}

// The first tick of each iteration's own machine, on the real natives in a new world.
void RunFirstTicks(benchmark::State& state, const std::vector<uint8_t>& image)
{
	NativeServices();
	uint64_t instructions = 0;
	size_t objects = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		auto& world = Locator::ecsRegistry.emplace();
		auto* vmStarted = StartOnNatives(state, image);
		if (vmStarted == nullptr)
		{
			return;
		}
		auto& vm = *vmStarted;
		state.ResumeTiming();
		vm.RunTick(AllScriptTypes);
		state.PauseTiming();
		instructions += vm.GetExecutedInstructions();
		objects += world.Raw().Alive();
		Locator::cvvm.reset();
		Locator::ecsRegistry.reset();
		state.ResumeTiming();
	}
	state.counters["instructions"] =
	    benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kAvgIterations);
	state.counters["objects"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
}

// Ticks one after another on the real natives in one world, from the image's first, or
// from its second when `setUpTicks` is 1: the first, in which "LandControlAll" starts
// every task of the image (tens of thousands in one row, each a new record of fresh
// memory, whose first touch costs more than what the row measures), is then left out.
void RunNativeTicks(benchmark::State& state, const std::vector<uint8_t>& image, uint32_t setUpTicks = 0)
{
	NativeServices();
	Locator::ecsRegistry.emplace();
	auto* vmStarted = StartOnNatives(state, image);
	if (vmStarted == nullptr)
	{
		return;
	}
	auto& vm = *vmStarted;
	for (uint32_t tick = 0; tick < setUpTicks; ++tick)
	{
		vm.RunTick(AllScriptTypes);
	}
	uint64_t work = 0;
	for (auto _ : state)
	{
		vm.RunTick(AllScriptTypes);
		work += vm.GetTickWork();
	}
	state.counters["work"] = benchmark::Counter(static_cast<double>(work), benchmark::Counter::kAvgIterations);
	state.counters["time/work"] = TimePerWork(work);
	Locator::cvvm.reset();
	Locator::ecsRegistry.reset();
}

// 50,000 STOP_SCRIPT calls a run and a yield, on the empty name and on one of 64 KB:
// no task has either name, and only so much of the long one is read as could name one.
void Tick_StopScriptEmptyName(benchmark::State& state)
{
	static const auto image = testing::StopScriptImage(50000, 0).Build();
	RunNativeTicks(state, image);
}

void Tick_StopScriptLongName(benchmark::State& state)
{
	static const auto image = testing::StopScriptImage(50000, 64 * 1024).Build();
	RunNativeTicks(state, image);
}

// Each native whose work grows with an argument, in twelve tasks that loop on it without
// a yield, its texts 64 KB long: each run stops at its limit of work, four a tick, so
// the two ticks timed after the first have loops to run, and "time/work" beside
// Tick_HeavyYield's shows a unit of that work taking no longer than a plain instruction.
const bool k_ArgumentWorkRegistered = []
{
	for (auto& row : testing::ArgumentWorkImages(0, 64 * 1024, 12))
	{
		const auto image = std::make_shared<std::vector<uint8_t>>(row.image.Build());
		benchmark::RegisterBenchmark(("Tick_ArgumentWork/" + row.name).c_str(),
		                             [image](benchmark::State& state) { RunNativeTicks(state, *image, 1); })
		    ->Unit(benchmark::kMillisecond)
		    ->Iterations(2);
	}
	return true;
}();

// What one unit of a native's argument costs, the native called directly (as SYS calls
// it, outside a run): "time/unit" beside Tick_HeavyYield's "time/work" of a plain
// instruction is the weight that unit's work should have.
struct DirectCalls
{
	explicit DirectCalls(const testing::CVVMImageBuilder& image)
	{
		Locator::chlApi.emplace();
		Locator::ecsRegistry.emplace();
		vm.Initialise(Locator::chlApi.value().GetFunctions(), nullptr, nullptr, nullptr, GameErrorCallback(vm), nullptr,
		              nullptr);
		loaded = vm.LoadFromBuffer(image.Build()) == 0;
	}
	~DirectCalls()
	{
		vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		Locator::ecsRegistry.reset();
	}
	void Call(uint32_t row, const std::vector<uint32_t>& offsets)
	{
		for (const uint32_t offset : offsets)
		{
			vm.PushInt(static_cast<int32_t>(offset));
		}
		Locator::chlApi.value().GetFunctions()[row].impl();
	}
	CVVM& vm = Locator::cvvm.emplace();
	bool loaded = false;
};

constexpr uint32_t k_StopAllScriptsExcluding = 153;
constexpr uint32_t k_StopScript = 155;

// The time of one iteration over that many units of its work.
void TimePerUnit(benchmark::State& state, double units)
{
	state.counters["time/unit"] =
	    benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// `row` called again and again on the text, beside that many idle tasks; "time/unit"
// is the time of a call over `units`.
void CallOnText(benchmark::State& state, uint32_t row, const std::string& text, uint32_t tasks, double units)
{
	testing::CVVMImageBuilder b;
	const uint32_t offset = b.AddString(text);
	b.AddScript("Idle", b.Emit(testing::Op(Opcode::JMP, 0, DataType::NONE, 0u)));
	DirectCalls calls(b);
	for (uint32_t i = 0; calls.loaded && i < tasks; ++i)
	{
		calls.vm.StartScript("Idle", AllScriptTypes);
	}
	for (auto _ : state)
	{
		calls.Call(row, { offset });
	}
	TimePerUnit(state, units);
}

// A stop that looks at every task and stops none: a unit is a task.
void Work_TasksLookedAt(benchmark::State& state)
{
	const auto tasks = static_cast<uint32_t>(state.range(0));
	CallOnText(state, k_StopScript, "Nobody", tasks, tasks);
}

// A short list, "Idle", beside many tasks: a unit is a task, looked at for its name and
// then for the stop.
void Work_ListTasks(benchmark::State& state)
{
	const auto tasks = static_cast<uint32_t>(state.range(0));
	CallOnText(state, k_StopAllScriptsExcluding, "Idle", tasks, tasks);
}

// A list of distinct short names read whole, beside one task: a unit is a name, of
// about six bytes.
void Work_ListNames(benchmark::State& state)
{
	const auto list = testing::NameList(1024 * 1024, "Idle");
	CallOnText(state, k_StopAllScriptsExcluding, list, 1,
	           static_cast<double>(std::count(list.begin(), list.end(), ' ') + 1));
}

// The same length of list in names longer than any task's, which are passed over: a
// unit is a byte.
void Work_ListBytes(benchmark::State& state)
{
	std::string list;
	while (list.size() < 1024 * 1024)
	{
		list.append(300, 'x').append(1, ' ');
	}
	list.append("Idle");
	CallOnText(state, k_StopAllScriptsExcluding, list, 1, static_cast<double>(list.size()));
}

// A task started and stopped, with as many locals as the range: a unit is the pair
// (with no locals) or a local.
void Work_StartAndStop(benchmark::State& state)
{
	const auto locals = static_cast<uint32_t>(state.range(0));
	testing::CVVMImageBuilder b;
	b.AddScript("Big", b.Emit(testing::Op(Opcode::END)), std::vector<std::string>(locals, "x"));
	DirectCalls calls(b);
	for (auto _ : state)
	{
		calls.vm.StopTask(calls.vm.StartScript("Big", AllScriptTypes));
	}
	TimePerUnit(state, std::max(locals, 1u));
}

// A task started from the empty global stack and stopped, its script with as many
// parameters as the range: a unit is a parameter, each pop a stack error through the
// game's error callback.
void Work_StartParameters(benchmark::State& state)
{
	const auto parameters = static_cast<uint32_t>(state.range(0));
	testing::CVVMImageBuilder b;
	b.AddScript("Params", b.Emit(testing::Op(Opcode::END)), std::vector<std::string>(parameters, "p"), parameters);
	DirectCalls calls(b);
	for (auto _ : state)
	{
		calls.vm.StopTask(calls.vm.StartScript("Params", AllScriptTypes));
	}
	TimePerUnit(state, parameters);
}

// Four tasks loop on CREATE without a yield.
void Tick_CreateLoop(benchmark::State& state)
{
	static const auto image = testing::CreateLoopImage(4, 0).Build();
	RunFirstTicks(state, image);
}

// Eight tasks loop on CREATE and yield every 8192 objects.
void Tick_CreateLoopYielding(benchmark::State& state)
{
	static const auto image = testing::CreateLoopImage(8, 8192).Build();
	RunFirstTicks(state, image);
}

// Eight tasks loop on an unimplemented native (SPIRIT_EJECT) without a yield.
void Tick_UnimplementedLoop(benchmark::State& state)
{
	static const auto image = testing::NativeLoopImage(8, testing::SpiritEjectNative, 1, 0, 0).Build();
	RunFirstTicks(state, image);
}

// The game's frames (update, scene, GUI, the layer's frame) with the challenge in a copy of
// the sample game, from the frame after the first turn.
void RunFrames(benchmark::State& state, const std::vector<uint8_t>& challenge)
{
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("ALSOFT_DRIVERS", "null", 0);
	unsetenv("DISPLAY");
	// The whole sample game, with the object information its level needs.
	const auto folder = fs::temp_directory_path() / "velmorand-cvvm-frame-bench";
	fs::remove_all(folder);
	const auto bin = fs::read_symlink("/proc/self/exe").parent_path();
	const auto info = folder.string() + ".info";
	const std::string command = "'" + (bin / "infodatgen").string() + "' -o '" + info + "' >/dev/null && '" +
	                            (bin / "samplegame").string() + "' '" + folder.string() + "' '" + info + "' >/dev/null";
	if (std::system(command.c_str()) != 0)
	{
		state.SkipWithError("could not generate the sample game");
		return;
	}
	{
		std::ofstream out(folder / "Scripts/Quests/challenge.chl", std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(challenge.data()), static_cast<std::streamsize>(challenge.size()));
	}
	Arguments args;
	args.gamePath = folder.string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::OpenGL;
	args.windowWidth = 160;
	args.windowHeight = 120;
	args.numFramesToSimulate = 1;
	args.logFile = (folder / "velmorand.log").string();
	args.logLevels.fill(spdlog::level::err);
	auto game = std::make_unique<Game>(std::move(args));
	if (!game->Initialize() || !game->Run())
	{
		state.SkipWithError("the game did not start");
		return;
	}
	Locator::engineConfig.value().numFramesToSimulate = 0;
	game->SetPaused(false);
	const auto start = std::chrono::steady_clock::now();
	const auto frame = [&]
	{
		const bool going = game->Update();
		game->DrawScene(
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
		Locator::debugGui.value().Draw();
		Locator::renderer.value().Frame();
		return going;
	};
	game->SetGameSpeed(0.0f); // the first update runs the turn
	frame();
	game->SetPaused(true);
	for (auto _ : state)
	{
		if (!frame())
		{
			state.SkipWithError("the frame loop ended");
			break;
		}
	}
	state.counters["objects"] =
	    static_cast<double>(Locator::ecsRegistry.value().Count<ecs::components::MobileStatic>());
	state.counters["turns"] = static_cast<double>(game->GetTurnCount());
}

void Frame_SampleChallenge(benchmark::State& state)
{
	static const auto image = SampleChallenge();
	RunFrames(state, image);
}

// Eight tasks loop on CREATE_WITH_ANGLE_AND_SCALE with scale 1000 and yield every 8192.
void Frame_CreateScale1000Loop(benchmark::State& state)
{
	static const auto image =
	    testing::CreateLoopImage(8, 8192, { .native = testing::CreateWithAngleAndScaleNative, .scale = 1000.0f })
	        .Build();
	RunFrames(state, image);
}

} // namespace

BENCHMARK(Tick_SampleChallenge);
// Each of these ticks runs the whole budget; ten ticks are plenty to time one.
BENCHMARK(Tick_HeavyYield)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Tick_ForkSpin)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Tick_SixtyThousandSpinners)->Unit(benchmark::kMillisecond)->Iterations(10);
// The first ticks grow the tasks to the cap of locals, the later ones refuse their starts.
BENCHMARK(Tick_ForkHoldingLocals)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Tick_CreateLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tick_CreateLoopYielding)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tick_UnimplementedLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Tick_StopScriptEmptyName)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Tick_StopScriptLongName)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Work_TasksLookedAt)->Arg(1000)->Arg(60000);
BENCHMARK(Work_ListTasks)->Arg(1000)->Arg(60000);
BENCHMARK(Work_ListNames);
BENCHMARK(Work_ListBytes);
BENCHMARK(Work_StartAndStop)->Arg(0)->Arg(1 << 20);
BENCHMARK(Work_StartParameters)->Arg(1 << 16);
BENCHMARK(Frame_SampleChallenge)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Frame_CreateScale1000Loop)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
