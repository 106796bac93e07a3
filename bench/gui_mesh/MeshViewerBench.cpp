// Run by hand: scripts/build.sh bench && build/bench/bin/gui_mesh_bench
// Ratios to read: MeshViewerOpen/10000 against MeshViewerClosed/10000 (the cost of
// the open window over a long mesh list; the goal is 2x), and MeshViewerOpen/10000
// against MeshViewerOpen/100 (what the list's length costs).
//
// Each iteration is one GUI frame as the engine runs it, Loop then Draw, followed
// by the layer's frame so the transient buffers start empty every time.

#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/Y3DBuilder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>
#include <memory>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace
{
using namespace velmorand;

class GuiOnNoop
{
public:
	explicit GuiOnNoop(int64_t meshes)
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
		Locator::renderer.set(graphics::RendererInterface::Create(rhi::RendererType::Noop, false));
		auto& resources = Locator::resources.emplace<resources::Resources>();

		testing::Y3DPrimitiveSpec triangle;
		triangle.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
		triangle.indices = { 0, 1, 2 };
		testing::Y3DSpec spec;
		spec.extraFlags = 0x1000;
		spec.submeshes = { { 0x20000000, { triangle }, {} } };
		const auto bytes = testing::BuildY3D(spec).bytes;
		for (int64_t i = 0; i < meshes; ++i)
		{
			resources.GetMeshes().Load(static_cast<size_t>(i), fmt::format("mesh{:05}", i), bytes);
		}

		_gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ImGui::SetCurrentContext(Gui().GetContext());
		ImGui::GetIO().IniFilename = nullptr;
	}
	~GuiOnNoop()
	{
		_gui.reset();
		Locator::resources.reset();
		Locator::renderer.reset();
		Locator::engineConfig.reset();
	}
	GuiOnNoop(const GuiOnNoop&) = delete;
	GuiOnNoop& operator=(const GuiOnNoop&) = delete;

	[[nodiscard]] debug::gui::Gui& Gui() const { return static_cast<debug::gui::Gui&>(*_gui); }

	void Frame() const
	{
		benchmark::DoNotOptimize(_gui->Loop());
		_gui->Draw();
		Locator::renderer.value().Frame();
	}

private:
	std::unique_ptr<debug::gui::DebugGuiInterface> _gui;
};

void Run(benchmark::State& state, const GuiOnNoop& gui)
{
	for (int i = 0; i < 5; ++i)
	{
		gui.Frame();
	}
	for (auto _ : state)
	{
		gui.Frame();
	}
}

void MeshViewerClosed(benchmark::State& state)
{
	const GuiOnNoop gui(state.range(0));
	Run(state, gui);
}
BENCHMARK(MeshViewerClosed)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void MeshViewerOpen(benchmark::State& state)
{
	const GuiOnNoop gui(state.range(0));
	gui.Gui().FindWindow("MeshPack Viewer")->Open();
	Run(state, gui);
}
BENCHMARK(MeshViewerOpen)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
