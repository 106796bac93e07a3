// What both back ends report of a frame: the views it renders and the text of
// the statistics overlay.

#include "Internal.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

namespace velmorand::rhi::detail
{

// Lists each view once in ascending order, touch-only draws included: draws in views 2, 0, 2 give
// 0, 2.
std::vector<ViewId> RenderedViews(const Frame& frame)
{
	std::vector<ViewId> views;
	views.reserve(frame.draws.size());
	for (const RenderDraw& draw : frame.draws)
	{
		views.push_back(draw.view);
	}
	// unique drops only neighbours that are equal, so the sort has to come first.
	std::sort(views.begin(), views.end());
	views.erase(std::unique(views.begin(), views.end()), views.end());
	return views;
}

ViewStats MakeViewStats(const Frame& frame, ViewId view)
{
	ViewStats stats;
	stats.view = view;
	// A name too long for the array is cut and still ends in a null. It is passed as an argument
	// so that a percent sign in it is not read as a format. The view must be a valid index into
	// the frame's views.
	std::snprintf(stats.name, sizeof(stats.name), "%s", frame.views[view].name.c_str());
	return stats;
}

std::vector<std::string> StatsText(const Stats& stats, RendererType type)
{
	// Ticks become milliseconds: 5000 ticks at 1000000 a second are 5 ms. A frequency of zero, as
	// when there is no timer, gives 0 instead of a division by zero.
	const auto ms = [](int64_t ticks, int64_t frequency)
	{ return frequency > 0 ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency) : 0.0; };
	const double frameMs = ms(stats.cpuTimeFrame, stats.cpuTimerFreq);
	const auto prims = [&](Topology topology) { return stats.numPrims[static_cast<size_t>(topology)]; };
	constexpr double kMiB = 1024.0 * 1024.0;

	std::vector<std::string> lines;
	lines.push_back(fmt::format("Renderer {}, back buffer {}x{}", GetRendererName(type), stats.width, stats.height));
	// 16 ms gives 62.5 FPS, and a frame without a measured time shows 0.
	lines.push_back(fmt::format("Frame {:.3f} ms, {:.1f} FPS", frameMs, frameMs > 0.0 ? 1000.0 / frameMs : 0.0));
	lines.push_back(fmt::format("Submit CPU {:.3f} ms, GPU {:.3f} ms (GPU latency {})",
	                            ms(stats.cpuTimeEnd - stats.cpuTimeBegin, stats.cpuTimerFreq),
	                            ms(stats.gpuTimeEnd - stats.gpuTimeBegin, stats.gpuTimerFreq), stats.maxGpuLatency));
	// Lists and strips of the same primitive are added together.
	lines.push_back(fmt::format("Draws {}, triangles {}, lines {}, points {}", stats.numDraw,
	                            prims(Topology::TriList) + prims(Topology::TriStrip),
	                            prims(Topology::LineList) + prims(Topology::LineStrip), prims(Topology::PointList)));
	lines.push_back(fmt::format("Textures {} ({:.2f} MiB), render targets {:.2f} MiB, frame buffers {}",
	                            stats.numTextures, static_cast<double>(stats.textureMemoryUsed) / kMiB,
	                            static_cast<double>(stats.rtMemoryUsed) / kMiB, stats.numFrameBuffers));
	lines.push_back(fmt::format("Vertex buffers {} (dynamic {}), index buffers {}, layouts {}", stats.numVertexBuffers,
	                            stats.numDynamicVertexBuffers, stats.numIndexBuffers, stats.numVertexLayouts));
	lines.push_back(
	    fmt::format("Programs {}, shaders {}, uniforms {}", stats.numPrograms, stats.numShaders, stats.numUniforms));
	lines.push_back(
	    fmt::format("Transient vertices {} bytes, indices {} bytes", stats.transientVbUsed, stats.transientIbUsed));
	// A null list is skipped even when the count is not zero.
	for (uint16_t i = 0; i < stats.numViews && stats.viewStats != nullptr; ++i)
	{
		const ViewStats& view = stats.viewStats[i];
		// CPU and GPU times come from different clocks, so each is divided by its own frequency.
		lines.push_back(fmt::format("View {} {}: CPU {:.3f} ms, GPU {:.3f} ms", view.view, view.name,
		                            ms(view.cpuTimeEnd - view.cpuTimeBegin, stats.cpuTimerFreq),
		                            ms(view.gpuTimeEnd - view.gpuTimeBegin, stats.gpuTimerFreq)));
	}
	return lines;
}

} // namespace velmorand::rhi::detail
