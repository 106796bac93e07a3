/*
 * Shows where a frame's time goes on the CPU and the GPU, together with draw and resource counts
 * and switches for what is rendered. Each Draw takes the render layer's statistics and the engine
 * profiler's previous frame, converts their ticks to milliseconds and adds the newest frame time
 * to a ring for the histogram. The two getter functions translate those records into flame items,
 * which PlotFlame pulls one at a time. Opening the window turns profiling on in the renderer, if
 * there is one, and closing it turns it off again.
 */
#include "Debug/Profiler.h"

#include "Debug/ProfilerFlame.h"
#include "ECS/Components/Transform.h"
#include "ECS/Components/Tree.h"
#include "ECS/Registry.h"
#include "EngineConfig.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"

#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <utility>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::debug::gui
{
namespace
{

using FrameData = velmorand::Profiler::FrameData;

// The engine profiler's ticks are 100 ns.
constexpr double k_TicksPerMillisecond = 1e4;

// Divides as double, so fractions survive: 25,000 ticks give 2.5 ms.
double TicksToMilliseconds(int64_t ticks)
{
	return static_cast<double>(ticks) / k_TicksPerMillisecond;
}

// Milliseconds per tick of a timer; 0 for a timer that reports no frequency.
double MillisecondsPerTick(int64_t frequency)
{
	// A frequency of 10,000,000 ticks a second gives 0.0001. With 0 the times derived from it come
	// out as 0 instead of dividing by zero.
	return frequency != 0 ? 1000.0 / static_cast<double>(frequency) : 0.0;
}

double GpuFrameMilliseconds(const rhi::Stats& stats)
{
	return static_cast<double>(stats.gpuTimeEnd - stats.gpuTimeBegin) * MillisecondsPerTick(stats.gpuTimerFreq);
}

uint16_t ViewCount(const rhi::Stats& stats)
{
	// Without a view array the count is 0 whatever numViews says, which keeps the loops and the
	// flame graph from indexing a null pointer.
	return stats.viewStats != nullptr ? stats.numViews : 0;
}

double ViewMilliseconds(const rhi::Stats& stats, uint16_t view)
{
	const rhi::ViewStats& entry = stats.viewStats[view];
	return static_cast<double>(entry.gpuTimeEnd - entry.gpuTimeBegin) * MillisecondsPerTick(stats.gpuTimerFreq);
}

// Without a profiler the result refers to a static empty record, so callers get a reference that
// stays valid either way.
const FrameData& PreviousFrame()
{
	static const FrameData k_Empty {};
	if (!Locator::profiler)
	{
		return k_Empty;
	}
	const auto& profiler = Locator::profiler.value();
	return profiler.GetFrame(profiler.GetPreviousFrameIndex());
}

} // namespace

// PlotFlame asks for the level alone in one pass and for the times in another, hence the null test
// on each output. The frame start is subtracted before the narrowing to float, which would lose
// precision on large tick values: a stage starting 30,000 ticks into the frame gives 3 ms.
void CpuStageGetter(float* start, float* end, uint8_t* level, const char** caption, const void* data, int index)
{
	const auto& frame = *static_cast<const FrameData*>(data);
	const auto stage = static_cast<std::size_t>(index);
	const auto& entry = frame.entries[stage];
	if (start != nullptr)
	{
		*start = static_cast<float>(TicksToMilliseconds(entry.start - frame.frameStart));
	}
	if (end != nullptr)
	{
		*end = static_cast<float>(TicksToMilliseconds(entry.end - frame.frameStart));
	}
	if (level != nullptr)
	{
		*level = entry.level;
	}
	if (caption != nullptr)
	{
		// The names are literals, so their views end in a NUL.
		*caption = velmorand::Profiler::StageNames[stage].data();
	}
}

void GpuViewGetter(float* start, float* end, uint8_t* level, const char** caption, const void* data, int index)
{
	const auto& stats = *static_cast<const rhi::Stats*>(data);
	// The index has to be below ViewCount, since the array may be null. Both times count from the
	// GPU frame's begin: at 1,000,000 ticks a second, a view from tick 2,000 to tick 5,000 after
	// it gives 2 and 5 ms.
	const rhi::ViewStats& view = stats.viewStats[index];
	const double msPerTick = MillisecondsPerTick(stats.gpuTimerFreq);
	if (start != nullptr)
	{
		*start = static_cast<float>(static_cast<double>(view.gpuTimeBegin - stats.gpuTimeBegin) * msPerTick);
	}
	if (end != nullptr)
	{
		*end = static_cast<float>(static_cast<double>(view.gpuTimeEnd - stats.gpuTimeBegin) * msPerTick);
	}
	if (level != nullptr)
	{
		*level = 0;
	}
	if (caption != nullptr)
	{
		*caption = view.name;
	}
}

Profiler::Profiler() : Window("Profiler", { 650.0f, 800.0f }) {}

void Profiler::Open()
{
	Window::Open();
	if (Locator::renderer)
	{
		Locator::renderer.value().SetBgfxProfile(true);
	}
}

void Profiler::Close()
{
	Window::Close();
	if (Locator::renderer)
	{
		Locator::renderer.value().SetBgfxProfile(false);
	}
}

void Profiler::Draw()
{
	static const rhi::Stats k_NoStats {};
	const rhi::Stats* layerStats = rhi::getStats();
	// An empty record stands in when the layer has no statistics, so everything below can read
	// them unconditionally.
	const rhi::Stats& stats = layerStats != nullptr ? *layerStats : k_NoStats;
	const double cpuMsPerTick = MillisecondsPerTick(stats.cpuTimerFreq);
	const double gpuMsPerTick = MillisecondsPerTick(stats.gpuTimerFreq);

	const double frameMs = static_cast<double>(stats.cpuTimeFrame) * cpuMsPerTick;
	// A frame of 16 ms gives 62.5 FPS; the test covers a timer without a frequency, where the
	// frame time is 0.
	const double fps = frameMs > 0.0 ? 1000.0 / frameMs : 0.0;
	_frameTimes[_frameTimesIndex] = static_cast<float>(frameMs);
	// After the step the index names the oldest sample, the next to be overwritten; 99 wraps to 0.
	// The histogram takes it as its starting offset, so samples run from the oldest at the left to
	// the newest at the right.
	_frameTimesIndex = static_cast<uint8_t>((_frameTimesIndex + 1) % RingSize);
	_fpsValues[_fpsIndex] = static_cast<float>(fps);
	_fpsIndex = static_cast<uint8_t>((_fpsIndex + 1) % RingSize);
	// The overlay reports the frame just measured.
	char overlay[64];
	std::snprintf(overlay, sizeof(overlay), "%.3fms, %.1f FPS", frameMs, fps);

	ImGui::Text("Submit CPU %0.3f, GPU %0.3f (Max GPU Latency: %u)",
	            static_cast<double>(stats.cpuTimeEnd - stats.cpuTimeBegin) * cpuMsPerTick,
	            static_cast<double>(stats.gpuTimeEnd - stats.gpuTimeBegin) * gpuMsPerTick, stats.maxGpuLatency);
	ImGui::Text("Wait Submit %0.3f, Wait Render %0.3f", static_cast<double>(stats.waitSubmit) * cpuMsPerTick,
	            static_cast<double>(stats.waitRender) * cpuMsPerTick);

	if (Locator::engineConfig)
	{
		auto& config = Locator::engineConfig.value();
		const std::pair<const char*, bool*> switches[] = {
			{ "Sky", &config.drawSky },
			{ "Water", &config.drawWater },
			{ "Island", &config.drawIsland },
			{ "Entities", &config.drawEntities },
			{ "Sprites", &config.drawSprites },
			{ "TestModel", &config.drawTestModel },
			{ "Debug Cross", &config.drawDebugCross },
		};
		ImGui::Columns(5, nullptr, false);
		for (const auto& [label, value] : switches)
		{
			ImGui::Checkbox(label, value);
			ImGui::NextColumn();
		}
		ImGui::Columns(1);
	}

	// ImGui draws the label to the right of the plot, so its width is taken off to keep it in the
	// column.
	const float width = ImGui::GetColumnWidth() - ImGui::CalcTextSize("Frame").x;
	ImGui::PlotHistogram("Frame", _frameTimes.data(), static_cast<int>(_frameTimes.size()), _frameTimesIndex, overlay,
	                     0.0f, FLT_MAX, ImVec2(width, 45.0f));

	const auto prims = [&](rhi::Topology topology) { return stats.numPrims[static_cast<std::size_t>(topology)]; };
	ImGui::Text("Primitives Triangles %u, Triangle Strips %u, Lines %u Line Strips %u, Points %u",
	            prims(rhi::Topology::TriList), prims(rhi::Topology::TriStrip), prims(rhi::Topology::LineList),
	            prims(rhi::Topology::LineStrip), prims(rhi::Topology::PointList));

	DrawCounts(stats);

	const FrameData& frame = PreviousFrame();
	const ImVec2 flameSize(ImGui::GetColumnWidth() - ImGui::CalcTextSize("Frame").x, 0.0f);
	// FLT_MAX lets PlotFlame end the scale at the latest stage end, and the zero height lets it
	// fit the nesting depth.
	PlotFlame("CPU", &CpuStageGetter, &frame, static_cast<int>(velmorand::Profiler::StageCount), 0, "Main Thread", 0.0f,
	          FLT_MAX, flameSize);
	// The scale is the full GPU frame, so time outside the views shows as a gap. When the frame
	// time is 0 the range is empty and just the background is drawn.
	PlotFlame("GPU", &GpuViewGetter, &stats, ViewCount(stats), 0, "GPU Frame", 0.0f,
	          static_cast<float>(GpuFrameMilliseconds(stats)), flameSize);

	DrawDetails(frame, stats);
}

void Profiler::DrawCounts(const rhi::Stats& stats) const
{
	std::size_t entities = 0;
	std::size_t trees = 0;
	if (Locator::ecsRegistry)
	{
		const auto& registry = Locator::ecsRegistry.value();
		entities = registry.Count<ecs::components::Transform>();
		trees = registry.Count<ecs::components::Tree>();
	}
	// The statistics differ in integer width, while %u needs an unsigned int in the variable
	// arguments.
	const auto u = [](auto value) { return static_cast<unsigned>(value); };

	ImGui::Columns(2);
	ImGui::Text("Num Entities %u, Trees %u", u(entities), u(trees));
	ImGui::Text("Num Draw %u, Num Compute %u, Num Blit %u", stats.numDraw, stats.numCompute, stats.numBlit);
	ImGui::Text("Num Buffers Index %u, Vertex %u", u(stats.numIndexBuffers), u(stats.numVertexBuffers));
	ImGui::Text("Num Dynamic Buffers Index %u, Vertex %u", u(stats.numDynamicIndexBuffers),
	            u(stats.numDynamicVertexBuffers));
	ImGui::Text("Num Transient Buffers Index %u, Vertex %u", u(stats.transientIbUsed), u(stats.transientVbUsed));
	ImGui::NextColumn();
	ImGui::Text("Num Vertex Layouts %u", u(stats.numVertexLayouts));
	ImGui::Text("Num Textures %u, FrameBuffers %u", u(stats.numTextures), u(stats.numFrameBuffers));
	ImGui::Text("Memory Texture %" PRId64 ", RenderTarget %" PRId64, stats.textureMemoryUsed, stats.rtMemoryUsed);
	ImGui::Text("Num Programs %u, Num Shaders %u, Uniforms %u", u(stats.numPrograms), u(stats.numShaders),
	            u(stats.numUniforms));
	ImGui::Text("Num Occlusion Queries %u", u(stats.numOcclusionQueries));
	ImGui::Columns(1);
}

void Profiler::DrawDetails(const FrameData& frame, const rhi::Stats& stats)
{
	ImGui::Columns(2);
	if (ImGui::CollapsingHeader("Details (CPU)", ImGuiTreeNodeFlags_DefaultOpen))
	{
		const double fullFrame = TicksToMilliseconds(frame.frameEnd - frame.frameStart);
		ImGui::Text("Full Frame: %0.3f", fullFrame);
		const float startX = ImGui::GetCursorPosX();
		const float indent = ImGui::CalcTextSize("    ").x;
		// Nested stages lie inside the outermost ones, so only those are subtracted.
		double accounted = 0.0;
		for (std::size_t stage = 0; stage < frame.entries.size(); ++stage)
		{
			const auto& entry = frame.entries[stage];
			const double duration = TicksToMilliseconds(entry.end - entry.start);
			// In a 16 ms frame with outermost stages of 5 and 9 ms and a nested one of 4 ms, 14 ms
			// are accounted for and 2 remain.
			if (entry.level == 0)
			{
				accounted += duration;
			}
			// Each row is placed from the remembered start, so indents do not add up from row to
			// row; level 2 sits two indents in.
			ImGui::SetCursorPosX(startX + static_cast<float>(entry.level) * indent);
			ImGui::Text("    %s: %0.3f", velmorand::Profiler::StageNames[stage].data(), duration);
		}
		ImGui::SetCursorPosX(startX);
		ImGui::Text("    Unaccounted: %0.3f", fullFrame - accounted);
	}
	ImGui::NextColumn();
	if (ImGui::CollapsingHeader("Details (GPU)", ImGuiTreeNodeFlags_DefaultOpen))
	{
		const double fullFrame = GpuFrameMilliseconds(stats);
		ImGui::Text("Full Frame: %0.3f", fullFrame);
		double accounted = 0.0;
		for (uint16_t view = 0; view < ViewCount(stats); ++view)
		{
			const double duration = ViewMilliseconds(stats, view);
			accounted += duration;
			ImGui::Text("    %s: %0.3f", stats.viewStats[view].name, duration);
		}
		ImGui::Text("    Unaccounted: %0.3f", fullFrame - accounted);
	}
	ImGui::Columns(1);
}

} // namespace velmorand::debug::gui
