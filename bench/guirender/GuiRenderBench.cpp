// Run by hand: scripts/build.sh bench && build/bench/bin/gui_render_bench
// Ratio to read: RenderDrawData against CopyDrawData, both per vertex, over the
// draw data of a frame of text-heavy windows.

#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Locator.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <spdlog/spdlog.h>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace
{
using namespace velmorand;

// A frame of a few windows full of text, drawn in a context of its own.
class Scene
{
public:
	// The first context created becomes current by itself, but a later one does not while another
	// is still set, so the constructor sets its own.
	Scene() : _context(ImGui::CreateContext())
	{
		ImGui::SetCurrentContext(_context);
		ImGuiIO& io = ImGui::GetIO();
		// With no settings file, window positions saved by an earlier run cannot change what is
		// drawn, and nothing is written to disk.
		io.IniFilename = nullptr;
		io.DisplaySize = ImVec2(1920.0f, 1080.0f);
		io.DeltaTime = 1.0f / 60.0f;
		unsigned char* pixels = nullptr;
		int width = 0;
		int height = 0;
		// Asking for the pixels builds the font atlas, which NewFrame requires. The pixels
		// themselves are not used, as no texture is uploaded here.
		io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
		// Data() returns the second frame, where the windows already exist from the first.
		for (int i = 0; i < 2; ++i)
		{
			Build();
		}
	}
	~Scene() { ImGui::DestroyContext(_context); }
	Scene(const Scene&) = delete;
	Scene& operator=(const Scene&) = delete;

	// GetDrawData reads the current context, and creating the Gui may have changed that, so it is
	// set again. The result belongs to the context and holds only while the Scene lives.
	[[nodiscard]] ImDrawData* Data() const
	{
		ImGui::SetCurrentContext(_context);
		return ImGui::GetDrawData();
	}

private:
	void Build()
	{
		ImGui::NewFrame();
		for (int window = 0; window < 6; ++window)
		{
			// Windows are 300 apart and 290 wide, so they do not overlap: the last starts at 1500
			// and ends at 1790, inside the 1920 display.
			ImGui::SetNextWindowPos(ImVec2(window * 300.0f, 20.0f));
			ImGui::SetNextWindowSize(ImVec2(290.0f, 1000.0f));
			ImGui::Begin(("Window " + std::to_string(window)).c_str());
			for (int line = 0; line < 50; ++line)
			{
				ImGui::Text("[info] line %d of window %d: some text", line, window);
				if (line % 10 == 0)
				{
					ImGui::Button("Button");
					ImGui::SameLine();
					ImGui::Checkbox("Check", &_check);
				}
			}
			ImGui::End();
		}
		ImGui::Render();
	}

	ImGuiContext* _context;
	bool _check = true;
};

struct Device
{
	// The rendering layer must be up before the Gui is created, and it is shut down only after the
	// Gui is gone.
	Device()
	{
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		rhi::init(init);
		Locator::engineConfig.emplace();
		gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
	}
	~Device()
	{
		gui.reset();
		Locator::engineConfig.reset();
		rhi::shutdown();
	}
	std::unique_ptr<debug::gui::DebugGuiInterface> gui;
};

int64_t CountVertices(const ImDrawData* data)
{
	int64_t vertices = 0;
	for (int i = 0; i < data->CmdListsCount; ++i)
	{
		vertices += data->CmdLists[i]->VtxBuffer.Size;
	}
	return vertices;
}

void CopyDrawData(benchmark::State& state)
{
	const Scene scene;
	const ImDrawData* data = scene.Data();
	// Both vectors get their full size before the loop, so the timing holds the copies alone and
	// no allocation.
	std::vector<ImDrawVert> vertices(static_cast<std::size_t>(CountVertices(data)));
	std::vector<ImDrawIdx> indices(static_cast<std::size_t>(data->TotalIdxCount));
	for (auto _ : state)
	{
		ImDrawVert* vertexOut = vertices.data();
		ImDrawIdx* indexOut = indices.data();
		for (int i = 0; i < data->CmdListsCount; ++i)
		{
			const ImDrawList* list = data->CmdLists[i];
			std::memcpy(vertexOut, list->VtxBuffer.Data, list->VtxBuffer.size_in_bytes());
			std::memcpy(indexOut, list->IdxBuffer.Data, list->IdxBuffer.size_in_bytes());
			// The pointers are typed, so they advance by element count, while memcpy above takes
			// the size in bytes.
			vertexOut += list->VtxBuffer.Size;
			indexOut += list->IdxBuffer.Size;
		}
		benchmark::DoNotOptimize(vertices.data());
		benchmark::DoNotOptimize(indices.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * CountVertices(data));
	state.counters["vertices"] = static_cast<double>(CountVertices(data));
}

void RenderDrawData(benchmark::State& state)
{
	spdlog::set_level(spdlog::level::off);
	const Device device;
	// Declared after the device, the scene is destroyed before it.
	const Scene scene;
	ImDrawData* data = scene.Data();
	// The cast is unchecked and relies on Create having returned a Gui.
	auto& gui = static_cast<debug::gui::Gui&>(*device.gui);
	for (auto _ : state)
	{
		gui.RenderDrawData(data);
		// The frame frees the transient buffers; its own cost is not the GUI's.
		state.PauseTiming();
		rhi::frame();
		state.ResumeTiming();
	}
	// Items are vertices, as in CopyDrawData, which is what makes the two rates comparable.
	state.SetItemsProcessed(state.iterations() * CountVertices(data));
	state.counters["vertices"] = static_cast<double>(CountVertices(data));
}

BENCHMARK(CopyDrawData);
BENCHMARK(RenderDrawData);

} // namespace

BENCHMARK_MAIN();
