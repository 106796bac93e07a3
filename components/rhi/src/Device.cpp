// The device and its frame: start-up with the back end chosen, reset, the frame
// that executes the recorded draws, capabilities, statistics and screenshots.

#include "Context.h"

#include <chrono>
#include <memory>
#include <spdlog/spdlog.h>
#include <string>
#include <utility>

namespace velmorand::rhi
{
using namespace detail;

// Brings the resource counts up to date; timings and views are the last frame's.
static Stats& RefreshStats(Context& ctx)
{
	// The context's own record is updated and returned by reference, so each caller reads the same
	// object and a later refresh changes what an earlier caller sees.
	Stats& stats = ctx.stats;
	stats.numDynamicVertexBuffers = ctx.dynamicVertexBuffers.count();
	stats.numFrameBuffers = ctx.frameBuffers.count();
	stats.numIndexBuffers = ctx.indexBuffers.count();
	stats.numPrograms = ctx.programs.count();
	stats.numShaders = ctx.shaders.count();
	stats.numTextures = ctx.textures.count();
	stats.numUniforms = ctx.uniforms.count();
	stats.numVertexBuffers = ctx.vertexBuffers.count();
	stats.numVertexLayouts = ctx.layouts.count();
	stats.textureMemoryUsed = ctx.textureBytes;
	stats.rtMemoryUsed = ctx.renderTargetBytes;
	stats.width = static_cast<uint16_t>(ctx.resolution.width);
	stats.height = static_cast<uint16_t>(ctx.resolution.height);
	stats.numViews = static_cast<uint16_t>(ctx.viewStats.size());
	// This points straight into the context's vector, so it is taken again at every refresh and is
	// null while no view has been measured.
	stats.viewStats = ctx.viewStats.empty() ? nullptr : ctx.viewStats.data();
	return stats;
}

// Builds the whole context in a local pointer and hands it to s_ctx only at the end. A back end
// that fails to start therefore leaves s_ctx empty, and init can be called again with another
// type.
bool init(const Init& initDesc)
{
	RHI_RECORD("init", "type={} width={} height={} reset={:#x}", static_cast<int>(initDesc.type),
	           initDesc.resolution.width, initDesc.resolution.height, initDesc.resolution.reset);
	if (s_ctx)
	{
		RHI_LOG(spdlog::level::err, "rhi: already initialised");
		return false;
	}
	auto ctx = std::make_unique<Context>();
	ctx->init = initDesc;
	ctx->callback = initDesc.callback != nullptr ? initDesc.callback : &ctx->defaultCallback;

	RendererType type = SupportedRendererType(initDesc.type);
	// Count means the caller left the choice open, so a different result is reported only when a
	// specific back end was asked for.
	if (initDesc.type != type && initDesc.type != RendererType::Count)
	{
		RHI_LOG(spdlog::level::info, "rhi: renderer {} is not supported, falling back to {}",
		        GetRendererName(initDesc.type), GetRendererName(type));
	}

	if (type == RendererType::Noop)
	{
		ctx->renderer = createRendererNoop();
	}
	else
	{
		std::string error;
		ctx->renderer = createRendererGL(initDesc, error);
		if (!ctx->renderer)
		{
			RHI_LOG(spdlog::level::err, "rhi: cannot start {}: {}", GetRendererName(type), error);
			return false;
		}
	}

	// The type is read back from the renderer itself, so the caps describe what was really
	// created.
	ctx->caps.rendererType = ctx->renderer->getRendererType();
	ctx->renderer->fillCaps(ctx->caps);
	// s_noopCaps replaces the supported bits and the texture layer limit, and only for the Noop
	// back end. It comes after fillCaps, which would otherwise overwrite it.
	if (type == RendererType::Noop && s_noopCaps)
	{
		ctx->caps.supported = s_noopCaps->first;
		ctx->caps.limits.maxTextureLayers = s_noopCaps->second;
	}
	// These limits belong to this layer, not the back end: they come from its constants and from
	// the sizes of its resource pools. They are set after fillCaps so that they win.
	ctx->caps.limits.maxViews = kMaxViews;
	ctx->caps.limits.maxTextureSamplers = kMaxTextureSamplers;
	ctx->caps.limits.maxVertexStreams = kMaxVertexStreams;
	ctx->caps.limits.maxVertexLayouts = ctx->layouts.max();
	ctx->caps.limits.maxVertexBuffers = ctx->vertexBuffers.max();
	ctx->caps.limits.maxIndexBuffers = ctx->indexBuffers.max();
	ctx->caps.limits.maxDynamicVertexBuffers = ctx->dynamicVertexBuffers.max();
	ctx->caps.limits.maxShaders = ctx->shaders.max();
	ctx->caps.limits.maxPrograms = ctx->programs.max();
	ctx->caps.limits.maxTextures = ctx->textures.max();
	ctx->caps.limits.maxFrameBuffers = ctx->frameBuffers.max();
	ctx->caps.limits.maxUniforms = ctx->uniforms.max();
	ctx->caps.limits.maxDrawCalls = 65535;
	ctx->caps.limits.transientVbSize = initDesc.limits.transientVbSize;
	ctx->caps.limits.transientIbSize = initDesc.limits.transientIbSize;

	// Both transient buffers get their full size once. Later frames only move the used counts back
	// to zero and keep the storage.
	ctx->frame.transientVb.resize(initDesc.limits.transientVbSize);
	ctx->frame.transientIb.resize(initDesc.limits.transientIbSize);
	ctx->resolution = initDesc.resolution;
	ctx->renderer->reset(ctx->resolution);
	// One tick is a nanosecond, the unit in which frame() stores its CPU times.
	ctx->stats.cpuTimerFreq = 1000000000;
	ctx->stats.gpuTimerFreq = 1000000000;
	s_ctx = std::move(ctx);
	return true;
}

void shutdown()
{
	RHI_RECORD("shutdown", "");
	if (!s_ctx)
	{
		return;
	}
	// Pending destroys run while the renderer still exists. The renderer then goes before the
	// context whose data it is handed.
	FlushDestroys();
	s_ctx->renderer.reset();
	s_ctx.reset();
}

// Stores the new size and flags and passes them on to the renderer. TextureFormat::Count keeps the
// present format.
void reset(uint32_t width, uint32_t height, uint32_t flags, TextureFormat format)
{
	RHI_RECORD("reset", "width={} height={} flags={:#x}", width, height, flags);
	if (!Ready("reset"))
	{
		return;
	}
	s_ctx->resolution.width = width;
	s_ctx->resolution.height = height;
	s_ctx->resolution.reset = flags;
	if (format != TextureFormat::Count)
	{
		s_ctx->resolution.format = format;
	}
	s_ctx->renderer->reset(s_ctx->resolution);
}

// Hands the recorded frame to the renderer, then empties the lists for the next one. The draws run
// under the current number and the next one is returned: a frame executed as 7 returns 8.
uint32_t frame(bool capture)
{
	RHI_RECORD("frame", "capture={}", capture);
	if (!Ready("frame"))
	{
		return 0;
	}
	Context& ctx = *s_ctx;
	const auto start = std::chrono::steady_clock::now();
	ctx.frame.frameNumber = ctx.frameNumber;
	ctx.frame.debug = ctx.debug;
	ctx.frame.statsText.clear();
	if ((ctx.debug & kDebugStats) != 0)
	{
		// Written before submit, so the text shows the timings of the frame before.
		ctx.frame.statsText = StatsText(RefreshStats(ctx), ctx.caps.rendererType);
	}
	// The used counts are saved here because they go back to zero further down.
	ctx.stats.transientVbUsed = static_cast<int32_t>(ctx.frame.transientVbUsed);
	ctx.stats.transientIbUsed = static_cast<int32_t>(ctx.frame.transientIbUsed);
	ctx.renderer->submit(ctx.frame, *ctx.callback, ctx.stats, ctx.viewStats);
	// This waits until after submit because the draws just executed may still name resources
	// queued for destruction.
	FlushDestroys();

	// Scissor and transform indices handed out during the frame lose their meaning once these
	// lists are empty.
	ctx.frame.draws.clear();
	ctx.frame.matrices.clear();
	ctx.frame.scissors.clear();
	ctx.frame.uniforms.clear();
	ctx.frame.bindings.clear();
	ctx.frame.transientVbUsed = 0;
	ctx.frame.transientIbUsed = 0;
	ctx.frame.screenShots.clear();
	// Must return to zero together with the uniform stream, or the next draw's range would start
	// beyond the new data.
	ctx.uniformBegin = 0;
	// The draw being built may hold indices into the lists just cleared, so none of its state
	// crosses into the next frame.
	ResetDraw(kDiscardAll);

	// The frame time runs from one frame call to the next, as the caller sees it.
	const auto end = std::chrono::steady_clock::now();
	const auto ns = [](auto duration)
	{ return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count(); };
	ctx.stats.cpuTimeFrame = ns(start - ctx.lastFrameStart);
	ctx.lastFrameStart = start;
	// Begin and end bracket this call alone, while cpuTimeFrame also covers the caller's work
	// between two calls.
	ctx.stats.cpuTimeBegin = ns(start.time_since_epoch());
	ctx.stats.cpuTimeEnd = ns(end.time_since_epoch());
	return ++ctx.frameNumber;
}

RendererType getRendererType()
{
	return s_ctx ? s_ctx->caps.rendererType : RendererType::Noop;
}

// The pointer refers to the context itself and dies with shutdown().
const Caps* getCaps()
{
	return s_ctx ? &s_ctx->caps : nullptr;
}

const Stats* getStats()
{
	return s_ctx ? &RefreshStats(*s_ctx) : nullptr;
}

void setDebug(uint32_t debug)
{
	RHI_RECORD("setDebug", "debug={:#x}", debug);
	if (Ready("setDebug"))
	{
		// Takes effect at the next frame(), which copies the flags into the frame.
		s_ctx->debug = debug;
	}
}

// There is a single encoder to lend. A second begin returns null until end() gives the first one
// back.
Encoder* begin(bool forThread)
{
	RHI_RECORD("begin", "forThread={}", forThread);
	if (!Ready("begin") || s_ctx->encoderTaken)
	{
		return nullptr;
	}
	s_ctx->encoderTaken = true;
	return &s_ctx->encoder;
}

void end(Encoder* encoder)
{
	RHI_RECORD("end", "");
	// Any pointer other than the lent encoder is ignored, null included.
	if (s_ctx && encoder == &s_ctx->encoder)
	{
		s_ctx->encoderTaken = false;
	}
}

void requestScreenShot(FrameBufferHandle handle, const char* filePath)
{
	RHI_RECORD("requestScreenShot", "frameBuffer={} path={}", HandleText(handle.idx), filePath);
	if (!Ready("requestScreenShot"))
	{
		return;
	}
	// An invalid handle passes through; only a handle that names a dead frame buffer is refused.
	if (isValid(handle) && !s_ctx->frameBuffers.isAlive(handle.idx))
	{
		RHI_LOG(spdlog::level::err, "rhi: screenshot of an invalid frame buffer");
		return;
	}
	// Queued until the next frame(), which passes the list to the renderer and then clears it.
	s_ctx->frame.screenShots.push_back({ handle, filePath });
}

} // namespace velmorand::rhi
