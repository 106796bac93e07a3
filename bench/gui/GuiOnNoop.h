#pragma once
// The whole debug GUI on the Noop renderer for the GUI benchmarks: null loggers,
// the engine settings, the profiler and the renderer it needs, no ini file. A
// benchmark adds the services its window reads after construction and removes
// them before this goes (they may hold the renderer's resources).

#include "Common/Profiler.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <memory>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace velmorand::bench
{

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

	// One GUI frame as the engine runs it, Loop then Draw, then the layer's frame so
	// the transient buffers start empty every time.
	void Frame() const
	{
		Locator::profiler.value().Frame();
		benchmark::DoNotOptimize(_gui->Loop());
		_gui->Draw();
		Locator::renderer.value().Frame();
	}

	// A few frames for windows to settle (auto-fit, scrolling), then the timed ones.
	void Run(benchmark::State& state) const
	{
		for (int i = 0; i < 5; ++i)
		{
			Frame();
		}
		for (auto _ : state)
		{
			Frame();
		}
	}

private:
	std::unique_ptr<debug::gui::DebugGuiInterface> _gui;
};

} // namespace velmorand::bench
