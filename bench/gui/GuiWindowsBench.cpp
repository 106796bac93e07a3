// Run by hand: scripts/build.sh bench && build/bench/bin/gui_windows_bench
// Ratios to read: ConsoleAndProfilerOpen/100000 against AllClosed (the cost of the
// two windows with a long log), and ConsoleAndProfilerOpen/100000 against
// ConsoleAndProfilerOpen/100 (what the log's length costs once only its visible
// lines are drawn).
//
// Each iteration is one GUI frame as the engine runs it, Loop then Draw, followed
// by the layer's frame so the transient buffers start empty every time.

#include "Debug/Console.h"
#include "gui/GuiOnNoop.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <velmorand/rhi/Rhi.h>

namespace
{
using namespace velmorand;

using bench::GuiOnNoop;

void AllClosed(benchmark::State& state)
{
	const GuiOnNoop gui;
	gui.Run(state);
}
BENCHMARK(AllClosed)->Unit(benchmark::kMicrosecond);

void OpenConsole(const GuiOnNoop& gui, int64_t lines)
{
	auto* console = static_cast<debug::gui::Console*>(gui.Gui().FindWindow("Console"));
	for (int64_t i = 0; i < lines; ++i)
	{
		console->AddLog("line %lld of the log", static_cast<long long>(i));
	}
	console->Open();
}

void ConsoleAndProfilerOpen(benchmark::State& state)
{
	const GuiOnNoop gui;
	OpenConsole(gui, state.range(0));
	gui.Gui().FindWindow("Profiler")->Open();
	gui.Run(state);
}
BENCHMARK(ConsoleAndProfilerOpen)->Arg(100)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The two windows apart, to see which one a frame's time goes to.
void ConsoleOpen(benchmark::State& state)
{
	const GuiOnNoop gui;
	OpenConsole(gui, state.range(0));
	gui.Run(state);
}
BENCHMARK(ConsoleOpen)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void ProfilerOpen(benchmark::State& state)
{
	const GuiOnNoop gui;
	gui.Gui().FindWindow("Profiler")->Open();
	gui.Run(state);
}
BENCHMARK(ProfilerOpen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
