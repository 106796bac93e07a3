// Run by hand: scripts/build.sh bench && build/bench/bin/gui_windows_bench
// Ratios to read: ConsoleAndProfilerOpen/100000 against AllClosed (the cost of the
// two windows with a long log), and ConsoleAndProfilerOpen/100000 against
// ConsoleAndProfilerOpen/100 (what the log's length costs once only its visible
// lines are drawn).
//
// Each iteration is one GUI frame as the engine runs it, Loop then Draw, followed
// by the layer's frame so the transient buffers start empty every time.

#include "Common/Profiler.h"
#include "Debug/Console.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <memory>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <velmorand/rhi/Rhi.h>

namespace
{
using namespace velmorand;

class GuiOnNoop
{
public:
	GuiOnNoop()
	{
		for (const char* name : { "game", "graphics", "scripting", "audio", "input", "pathfinding", "ai" })
		{
			if (!spdlog::get(name))
			{
				spdlog::register_logger(
				    std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::null_sink_mt>()));
			}
		}
		Locator::engineConfig.emplace();
		Locator::engineConfig.value().windowResolution = { 1280, 720 };
		Locator::profiler.emplace();
		Locator::renderer.set(graphics::RendererInterface::Create(rhi::RendererType::Noop, false));
		_gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ImGui::SetCurrentContext(Gui().GetContext());
		ImGui::GetIO().IniFilename = nullptr;
	}
	~GuiOnNoop()
	{
		_gui.reset();
		Locator::renderer.reset();
		Locator::profiler.reset();
		Locator::engineConfig.reset();
	}
	GuiOnNoop(const GuiOnNoop&) = delete;
	GuiOnNoop& operator=(const GuiOnNoop&) = delete;

	[[nodiscard]] debug::gui::Gui& Gui() const { return static_cast<debug::gui::Gui&>(*_gui); }

	void Frame() const
	{
		auto& profiler = Locator::profiler.value();
		profiler.Frame();
		benchmark::DoNotOptimize(_gui->Loop());
		_gui->Draw();
		Locator::renderer.value().Frame();
	}

private:
	std::unique_ptr<debug::gui::DebugGuiInterface> _gui;
};

void Run(benchmark::State& state, const GuiOnNoop& gui)
{
	// Let windows settle: auto-fit, scrolling to the bottom of the log.
	for (int i = 0; i < 5; ++i)
	{
		gui.Frame();
	}
	for (auto _ : state)
	{
		gui.Frame();
	}
}

void AllClosed(benchmark::State& state)
{
	const GuiOnNoop gui;
	Run(state, gui);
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
	Run(state, gui);
}
BENCHMARK(ConsoleAndProfilerOpen)->Arg(100)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The two windows apart, to see which one a frame's time goes to.
void ConsoleOpen(benchmark::State& state)
{
	const GuiOnNoop gui;
	OpenConsole(gui, state.range(0));
	Run(state, gui);
}
BENCHMARK(ConsoleOpen)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void ProfilerOpen(benchmark::State& state)
{
	const GuiOnNoop gui;
	gui.Gui().FindWindow("Profiler")->Open();
	Run(state, gui);
}
BENCHMARK(ProfilerOpen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
