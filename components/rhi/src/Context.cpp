// The front end of the layer: handle bookkeeping, deferred destruction, the draw
// being built and the frame's recorded draws, shared by both back ends.

#include "Internal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <spdlog/spdlog.h>
#include <unordered_map>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{
namespace
{
using namespace detail;

RecordFn s_recorder;
std::optional<std::pair<uint64_t, uint32_t>> s_noopCaps;

// A macro, so that the arguments (handle texts among them) are not even evaluated
// while no recorder is installed.
#define RHI_RECORD(call, ...)                                                                                          \
	do                                                                                                                 \
	{                                                                                                                  \
		if (s_recorder) [[unlikely]]                                                                                   \
		{                                                                                                              \
			s_recorder(call, fmt::format(__VA_ARGS__));                                                                \
		}                                                                                                              \
	} while (false)

// The layer may run without the engine's loggers (tools, tests).
#define RHI_LOG(level, ...)                                                                                            \
	do                                                                                                                 \
	{                                                                                                                  \
		if (auto rhiLogger = spdlog::get("graphics"))                                                                  \
		{                                                                                                              \
			SPDLOG_LOGGER_CALL(rhiLogger, level, __VA_ARGS__);                                                         \
		}                                                                                                              \
	} while (false)

// Used when the caller installs none: a fatal error cannot be ignored.
class DefaultCallback final : public CallbackI
{
public:
	void fatal(const char* filePath, uint16_t line, Fatal code, const char* str) override
	{
		std::fprintf(stderr, "%s:%u: rhi FATAL (%d): %s\n", filePath, line, static_cast<int>(code), str);
		std::abort();
	}
	void traceVargs(const char*, uint16_t, const char*, va_list) override {}
	void profilerBegin(const char*, uint32_t, const char*, uint16_t) override {}
	void profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) override {}
	void profilerEnd() override {}
	uint32_t cacheReadSize(uint64_t) override { return 0; }
	bool cacheRead(uint64_t, void*, uint32_t) override { return false; }
	void cacheWrite(uint64_t, const void*, uint32_t) override {}
	void screenShot(const char*, uint32_t, uint32_t, uint32_t, const void*, uint32_t, bool) override {}
	void captureBegin(uint32_t, uint32_t, uint32_t, TextureFormat, bool) override {}
	void captureEnd() override {}
	void captureFrame(const void*, uint32_t) override {}
};

enum class Slot : uint8_t
{
	Free,
	Alive,
	Dying, // destroyed, released at the end of the frame
};

// Handles of one kind with their records. Freed handles are reused only after the
// frame that destroyed them has executed.
template <typename Rec> class Pool
{
public:
	explicit Pool(uint16_t max) : _max(max) {}

	uint16_t alloc()
	{
		uint16_t idx;
		if (!_free.empty())
		{
			idx = _free.back();
			_free.pop_back();
		}
		else if (_records.size() < _max)
		{
			idx = static_cast<uint16_t>(_records.size());
			_records.emplace_back();
			_slots.push_back(Slot::Free);
		}
		else
		{
			return kInvalidHandle;
		}
		_records[idx] = Rec {};
		_slots[idx] = Slot::Alive;
		++_alive;
		return idx;
	}

	[[nodiscard]] bool isAlive(uint16_t idx) const { return idx < _slots.size() && _slots[idx] == Slot::Alive; }
	// False when the handle was not alive (already destroyed, never created).
	bool markDying(uint16_t idx)
	{
		if (!isAlive(idx))
		{
			return false;
		}
		_slots[idx] = Slot::Dying;
		return true;
	}
	void release(uint16_t idx)
	{
		_records[idx] = Rec {};
		_slots[idx] = Slot::Free;
		_free.push_back(idx);
		--_alive;
	}
	Rec& operator[](uint16_t idx) { return _records[idx]; }
	[[nodiscard]] uint16_t count() const { return _alive; }
	[[nodiscard]] uint16_t max() const { return _max; }
	template <typename Fn> void forEachAlive(Fn&& fn)
	{
		for (uint16_t i = 0; i < _slots.size(); ++i)
		{
			if (_slots[i] != Slot::Free)
			{
				fn(i);
			}
		}
	}

private:
	uint16_t _max;
	uint16_t _alive = 0;
	std::vector<Rec> _records;
	std::vector<Slot> _slots;
	std::vector<uint16_t> _free;
};

struct LayoutRec
{
	VertexLayout layout;
	uint32_t refs = 0;
};
// Vertex buffers keep their size in whole vertices of their own layout, so a
// draw divides only when it reads a buffer through another layout.
struct VertexBufferRec
{
	uint32_t size = 0;
	uint32_t numVertices = 0;
	uint16_t layout = kInvalidHandle;
	uint16_t stride = 0;
	std::string name;
};
struct IndexBufferRec
{
	uint32_t size = 0;
	bool index32 = false;
	std::string name;
};
struct DynamicVertexBufferRec
{
	uint32_t size = 0;
	uint32_t numVertices = 0;
	uint16_t layout = kInvalidHandle;
	uint16_t stride = 0;
};

uint32_t VertexCount(uint32_t size, uint16_t stride)
{
	return stride == 0 ? 0 : size / stride;
}

struct ShaderRec
{
	ShaderStage stage = ShaderStage::Vertex;
	std::vector<UniformHandle> uniforms;
	uint32_t refs = 0;
	bool userDestroyed = false;
	std::string name;
};
struct ProgramRec
{
	ShaderHandle vsh;
	ShaderHandle fsh;
	bool destroyShaders = false;
};
struct TextureRec
{
	TextureInfo info;
	uint64_t flags = 0;
	std::string name;
};
struct FrameBufferRec
{
	std::vector<TextureHandle> textures;
	bool destroyTextures = false;
	uint16_t width = 0;
	uint16_t height = 0;
	std::string name;
};
struct UniformRec
{
	std::string name;
	UniformType type = UniformType::Vec4;
	uint16_t num = 0;
	uint32_t refs = 0;
};

enum class Kind : uint8_t
{
	VertexBuffer,
	IndexBuffer,
	DynamicVertexBuffer,
	Shader,
	Program,
	Texture,
	FrameBuffer,
	Uniform,
	VertexLayout,
};

struct DeclaredUniform
{
	std::string name;
	UniformType type;
	uint16_t num;
};

// Reads `uniform <type> <name>[N];` declarations (comma lists too) from GLSL.
std::vector<DeclaredUniform> ParseUniforms(const std::string& source)
{
	std::string text;
	text.reserve(source.size());
	for (size_t i = 0; i < source.size(); ++i)
	{
		if (source.compare(i, 2, "//") == 0)
		{
			while (i < source.size() && source[i] != '\n')
			{
				++i;
			}
			text += '\n';
		}
		else if (source.compare(i, 2, "/*") == 0)
		{
			const size_t end = source.find("*/", i + 2);
			i = end == std::string::npos ? source.size() : end + 1;
			text += ' ';
		}
		else if (source[i] == '#')
		{
			// Preprocessor lines declare nothing.
			while (i < source.size() && source[i] != '\n')
			{
				++i;
			}
			text += '\n';
		}
		else
		{
			text += source[i];
		}
	}

	std::vector<std::string> tokens;
	std::string current;
	for (char c : text)
	{
		const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
		if (word)
		{
			current += c;
			continue;
		}
		if (!current.empty())
		{
			tokens.push_back(current);
			current.clear();
		}
		if (c == '[' || c == ']' || c == ';' || c == ',' || c == '{' || c == '}' || c == '(' || c == ')' || c == '=')
		{
			tokens.emplace_back(1, c);
		}
	}
	if (!current.empty())
	{
		tokens.push_back(current);
	}

	auto typeOf = [](const std::string& word) -> std::optional<UniformType>
	{
		if (word == "vec4")
		{
			return UniformType::Vec4;
		}
		if (word == "mat3")
		{
			return UniformType::Mat3;
		}
		if (word == "mat4")
		{
			return UniformType::Mat4;
		}
		if (word.rfind("sampler", 0) == 0 || word.rfind("isampler", 0) == 0 || word.rfind("usampler", 0) == 0)
		{
			return UniformType::Sampler;
		}
		return std::nullopt;
	};

	std::vector<DeclaredUniform> result;
	for (size_t i = 0; i < tokens.size(); ++i)
	{
		if (tokens[i] != "uniform")
		{
			continue;
		}
		size_t j = i + 1;
		while (j < tokens.size() && (tokens[j] == "lowp" || tokens[j] == "mediump" || tokens[j] == "highp"))
		{
			++j;
		}
		if (j >= tokens.size())
		{
			break;
		}
		const auto type = typeOf(tokens[j]);
		++j;
		while (j < tokens.size() && tokens[j] != ";")
		{
			const std::string& name = tokens[j];
			uint16_t num = 1;
			++j;
			if (j + 2 < tokens.size() && tokens[j] == "[" && tokens[j + 2] == "]")
			{
				num = static_cast<uint16_t>(std::clamp(std::atoi(tokens[j + 1].c_str()), 1, 65535));
				j += 3;
			}
			if (type && !isPredefinedUniform(name))
			{
				result.push_back({ name, *type, num });
			}
			while (j < tokens.size() && tokens[j] != "," && tokens[j] != ";")
			{
				++j;
			}
			if (j < tokens.size() && tokens[j] == ",")
			{
				++j;
			}
		}
		i = j;
	}
	return result;
}

struct Context
{
	Init init;
	CallbackI* callback = nullptr;
	DefaultCallback defaultCallback;
	std::unique_ptr<RendererContextI> renderer;
	Caps caps;
	Stats stats;
	std::vector<ViewStats> viewStats;
	Frame frame;
	// The draw being set up; submit copies it into the frame.
	RenderDraw draw;
	std::array<Binding, kMaxTextureSamplers> bindings {};
	uint8_t numBindings = 0; // stages past it are unbound
	// The parts of the draw set since their last reset, as discard flags: only
	// these differ from the defaults.
	uint8_t drawSet = kDiscardNone;
	uint32_t uniformBegin = 0;
	uint32_t frameNumber = 0;
	uint32_t debug = kDebugNone;
	Resolution resolution;
	Encoder encoder;
	bool encoderTaken = false;
	std::chrono::steady_clock::time_point lastFrameStart = std::chrono::steady_clock::now();

	Pool<LayoutRec> layouts { 64 };
	Pool<VertexBufferRec> vertexBuffers { 4096 };
	Pool<IndexBufferRec> indexBuffers { 4096 };
	Pool<DynamicVertexBufferRec> dynamicVertexBuffers { 4096 };
	Pool<ShaderRec> shaders { 512 };
	Pool<ProgramRec> programs { 512 };
	Pool<TextureRec> textures { 4096 };
	Pool<FrameBufferRec> frameBuffers { 128 };
	Pool<UniformRec> uniforms { 512 };
	std::unordered_map<uint32_t, uint16_t> layoutByHash;
	std::unordered_map<std::string, uint16_t> uniformByName;
	std::vector<std::pair<Kind, uint16_t>> pendingDestroy;
};

std::unique_ptr<Context> s_ctx;

bool Ready(const char* call)
{
	if (!s_ctx)
	{
		RHI_LOG(spdlog::level::err, "rhi: {} called before init", call);
		return false;
	}
	return true;
}

std::string HandleText(uint16_t idx)
{
	return idx == kInvalidHandle ? std::string("invalid") : std::to_string(idx);
}

uint16_t AcquireLayout(const VertexLayout& layout)
{
	Context& ctx = *s_ctx;
	if (auto it = ctx.layoutByHash.find(layout.getHash()); it != ctx.layoutByHash.end())
	{
		++ctx.layouts[it->second].refs;
		return it->second;
	}
	const uint16_t idx = ctx.layouts.alloc();
	if (idx == kInvalidHandle)
	{
		return idx;
	}
	ctx.layouts[idx].layout = layout;
	ctx.layouts[idx].refs = 1;
	ctx.layoutByHash[layout.getHash()] = idx;
	ctx.renderer->createVertexLayout({ idx }, layout);
	return idx;
}

void ReleaseLayout(uint16_t idx)
{
	Context& ctx = *s_ctx;
	if (!ctx.layouts.isAlive(idx))
	{
		return;
	}
	if (--ctx.layouts[idx].refs == 0)
	{
		ctx.layoutByHash.erase(ctx.layouts[idx].layout.getHash());
		ctx.layouts.markDying(idx);
		ctx.pendingDestroy.emplace_back(Kind::VertexLayout, idx);
	}
}

void ReleaseUniform(UniformHandle handle)
{
	Context& ctx = *s_ctx;
	if (!ctx.uniforms.isAlive(handle.idx))
	{
		return;
	}
	if (--ctx.uniforms[handle.idx].refs == 0)
	{
		ctx.uniformByName.erase(ctx.uniforms[handle.idx].name);
		ctx.uniforms.markDying(handle.idx);
		ctx.pendingDestroy.emplace_back(Kind::Uniform, handle.idx);
	}
}

void ReleaseShader(ShaderHandle handle)
{
	Context& ctx = *s_ctx;
	if (!ctx.shaders.isAlive(handle.idx))
	{
		return;
	}
	if (--ctx.shaders[handle.idx].refs == 0)
	{
		ctx.shaders.markDying(handle.idx);
		ctx.pendingDestroy.emplace_back(Kind::Shader, handle.idx);
	}
}

// Runs the destructions queued during the frame, now that its draws executed.
void FlushDestroys()
{
	Context& ctx = *s_ctx;
	// Destroying one object can queue others (a program its shaders, a shader its
	// uniforms), so the queue is walked by index.
	for (size_t i = 0; i < ctx.pendingDestroy.size(); ++i)
	{
		const auto [kind, idx] = ctx.pendingDestroy[i];
		switch (kind)
		{
		case Kind::VertexBuffer:
			ctx.renderer->destroyVertexBuffer({ idx });
			ReleaseLayout(ctx.vertexBuffers[idx].layout);
			ctx.vertexBuffers.release(idx);
			break;
		case Kind::IndexBuffer:
			ctx.renderer->destroyIndexBuffer({ idx });
			ctx.indexBuffers.release(idx);
			break;
		case Kind::DynamicVertexBuffer:
			ctx.renderer->destroyDynamicVertexBuffer({ idx });
			ReleaseLayout(ctx.dynamicVertexBuffers[idx].layout);
			ctx.dynamicVertexBuffers.release(idx);
			break;
		case Kind::Shader:
			ctx.renderer->destroyShader({ idx });
			for (UniformHandle uniform : ctx.shaders[idx].uniforms)
			{
				ReleaseUniform(uniform);
			}
			ctx.shaders.release(idx);
			break;
		case Kind::Program:
		{
			ctx.renderer->destroyProgram({ idx });
			const ProgramRec rec = ctx.programs[idx];
			ctx.programs.release(idx);
			ReleaseShader(rec.vsh);
			ReleaseShader(rec.fsh);
			break;
		}
		case Kind::Texture:
			ctx.renderer->destroyTexture({ idx });
			ctx.textures.release(idx);
			break;
		case Kind::FrameBuffer:
			ctx.renderer->destroyFrameBuffer({ idx });
			ctx.frameBuffers.release(idx);
			break;
		case Kind::Uniform:
			ctx.renderer->destroyUniform({ idx });
			ctx.uniforms.release(idx);
			break;
		case Kind::VertexLayout:
			ctx.renderer->destroyVertexLayout({ idx });
			ctx.layouts.release(idx);
			break;
		}
	}
	ctx.pendingDestroy.clear();
}

void ResetDraw(uint8_t flags)
{
	Context& ctx = *s_ctx;
	flags &= ctx.drawSet;
	if (flags == kDiscardNone)
	{
		return;
	}
	ctx.drawSet &= static_cast<uint8_t>(~flags);
	RenderDraw& draw = ctx.draw;
	if (flags & kDiscardBindings)
	{
		std::fill_n(ctx.bindings.begin(), ctx.numBindings, Binding {});
		ctx.numBindings = 0;
	}
	if (flags & kDiscardIndexBuffer)
	{
		draw.index = {};
	}
	if (flags & kDiscardInstanceData)
	{
		draw.instance = {};
	}
	if (flags & kDiscardState)
	{
		draw.state = kStateDefault;
		draw.rgba = 0;
		draw.scissor = UINT16_MAX;
	}
	if (flags & kDiscardTransform)
	{
		draw.matrixStart = 0;
		draw.matrixNum = 0;
	}
	if (flags & kDiscardVertexStreams)
	{
		draw.streams = {};
	}
}

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
	if (alignment == 0)
	{
		return value;
	}
	const uint32_t rem = value % alignment;
	return rem == 0 ? value : value + (alignment - rem);
}

uint32_t Clamp32(uint64_t value)
{
	return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

} // namespace

void setRecorder(RecordFn recorder)
{
	s_recorder = std::move(recorder);
}

void overrideNoopCaps(uint64_t supported, uint32_t maxTextureLayers)
{
	s_noopCaps = std::make_pair(supported, maxTextureLayers);
}

void clearNoopCapsOverride()
{
	s_noopCaps.reset();
}

// Memory -----------------------------------------------------------------------

const Memory* alloc(uint32_t size)
{
	auto* mem = new MemoryBlock;
	mem->storage = std::make_unique<uint8_t[]>(size);
	mem->data = mem->storage.get();
	mem->size = size;
	return mem;
}

const Memory* copy(const void* data, uint32_t size)
{
	const Memory* mem = alloc(size);
	if (size != 0)
	{
		std::memcpy(mem->data, data, size);
	}
	return mem;
}

const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData)
{
	auto* mem = new MemoryBlock;
	mem->data = static_cast<uint8_t*>(const_cast<void*>(data));
	mem->size = size;
	mem->releaseFn = releaseFn;
	mem->userData = userData;
	return mem;
}

void detail::release(const Memory* mem)
{
	if (mem == nullptr)
	{
		return;
	}
	const auto* block = static_cast<const MemoryBlock*>(mem);
	if (block->releaseFn != nullptr)
	{
		block->releaseFn(block->data, block->userData);
	}
	delete block;
}

// Device -----------------------------------------------------------------------

// Brings the resource counts up to date; timings and views are the last frame's.
static Stats& RefreshStats(Context& ctx)
{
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
	int64_t textureMemory = 0;
	int64_t rtMemory = 0;
	ctx.textures.forEachAlive(
	    [&](uint16_t idx)
	    { (ctx.textures[idx].flags & kTextureRt ? rtMemory : textureMemory) += ctx.textures[idx].info.storageSize; });
	stats.textureMemoryUsed = textureMemory;
	stats.rtMemoryUsed = rtMemory;
	stats.width = static_cast<uint16_t>(ctx.resolution.width);
	stats.height = static_cast<uint16_t>(ctx.resolution.height);
	stats.numViews = static_cast<uint16_t>(ctx.viewStats.size());
	stats.viewStats = ctx.viewStats.empty() ? nullptr : ctx.viewStats.data();
	return stats;
}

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

	ctx->caps.rendererType = ctx->renderer->getRendererType();
	ctx->renderer->fillCaps(ctx->caps);
	if (type == RendererType::Noop && s_noopCaps)
	{
		ctx->caps.supported = s_noopCaps->first;
		ctx->caps.limits.maxTextureLayers = s_noopCaps->second;
	}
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

	ctx->frame.transientVb.resize(initDesc.limits.transientVbSize);
	ctx->frame.transientIb.resize(initDesc.limits.transientIbSize);
	ctx->resolution = initDesc.resolution;
	ctx->renderer->reset(ctx->resolution);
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
	FlushDestroys();
	s_ctx->renderer.reset();
	s_ctx.reset();
}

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
		ctx.frame.statsText = StatsText(RefreshStats(ctx), ctx.caps.rendererType);
	}
	ctx.stats.transientVbUsed = static_cast<int32_t>(ctx.frame.transientVbUsed);
	ctx.stats.transientIbUsed = static_cast<int32_t>(ctx.frame.transientIbUsed);
	ctx.renderer->submit(ctx.frame, *ctx.callback, ctx.stats, ctx.viewStats);
	FlushDestroys();

	ctx.frame.draws.clear();
	ctx.frame.matrices.clear();
	ctx.frame.scissors.clear();
	ctx.frame.uniforms.clear();
	ctx.frame.bindings.clear();
	ctx.frame.transientVbUsed = 0;
	ctx.frame.transientIbUsed = 0;
	ctx.frame.screenShots.clear();
	ctx.uniformBegin = 0;
	ResetDraw(kDiscardAll);

	// The frame time runs from one frame call to the next, as the caller sees it.
	const auto end = std::chrono::steady_clock::now();
	const auto ns = [](auto duration)
	{ return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count(); };
	ctx.stats.cpuTimeFrame = ns(start - ctx.lastFrameStart);
	ctx.lastFrameStart = start;
	ctx.stats.cpuTimeBegin = ns(start.time_since_epoch());
	ctx.stats.cpuTimeEnd = ns(end.time_since_epoch());
	return ++ctx.frameNumber;
}

RendererType getRendererType()
{
	return s_ctx ? s_ctx->caps.rendererType : RendererType::Noop;
}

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
		s_ctx->debug = debug;
	}
}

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
	if (isValid(handle) && !s_ctx->frameBuffers.isAlive(handle.idx))
	{
		RHI_LOG(spdlog::level::err, "rhi: screenshot of an invalid frame buffer");
		return;
	}
	s_ctx->frame.screenShots.push_back({ handle, filePath });
}

// Vertex layouts and buffers ---------------------------------------------------

VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
{
	if (!Ready("createVertexLayout"))
	{
		return {};
	}
	const VertexLayoutHandle handle { AcquireLayout(layout) };
	RHI_RECORD("createVertexLayout", "stride={} handle={}", layout.getStride(), HandleText(handle.idx));
	return handle;
}

void destroy(VertexLayoutHandle handle)
{
	RHI_RECORD("destroyVertexLayout", "handle={}", HandleText(handle.idx));
	if (Ready("destroy"))
	{
		ReleaseLayout(handle.idx);
	}
}

VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createVertexBuffer") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.vertexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		const uint16_t layoutIdx = AcquireLayout(layout);
		VertexBufferRec& rec = ctx.vertexBuffers[idx];
		rec.size = mem->size;
		rec.layout = layoutIdx;
		rec.stride = layout.getStride();
		rec.numVertices = VertexCount(rec.size, rec.stride);
		ctx.renderer->createVertexBuffer({ idx }, mem, { layoutIdx });
	}
	RHI_RECORD("createVertexBuffer", "size={} stride={} flags={:#x} handle={}", mem->size, layout.getStride(), flags,
	           HandleText(idx));
	release(mem);
	return { idx };
}

IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags)
{
	if (!Ready("createIndexBuffer") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.indexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		ctx.indexBuffers[idx].size = mem->size;
		ctx.indexBuffers[idx].index32 = (flags & kBufferIndex32) != 0;
		ctx.renderer->createIndexBuffer({ idx }, mem, flags);
	}
	RHI_RECORD("createIndexBuffer", "size={} flags={:#x} handle={}", mem->size, flags, HandleText(idx));
	release(mem);
	return { idx };
}

DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createDynamicVertexBuffer"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.dynamicVertexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		const uint16_t layoutIdx = AcquireLayout(layout);
		DynamicVertexBufferRec& rec = ctx.dynamicVertexBuffers[idx];
		rec.size = Clamp32(uint64_t { num } * layout.getStride());
		rec.layout = layoutIdx;
		rec.stride = layout.getStride();
		rec.numVertices = VertexCount(rec.size, rec.stride);
		ctx.renderer->createDynamicVertexBuffer({ idx }, rec.size, { layoutIdx });
	}
	RHI_RECORD("createDynamicVertexBuffer", "num={} stride={} flags={:#x} handle={}", num, layout.getStride(), flags,
	           HandleText(idx));
	return { idx };
}

DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createDynamicVertexBuffer") || mem == nullptr || layout.getStride() == 0)
	{
		release(mem);
		return {};
	}
	const uint32_t num = mem->size / layout.getStride();
	const DynamicVertexBufferHandle handle = createDynamicVertexBuffer(num, layout, flags);
	update(handle, 0, mem);
	return handle;
}

void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem)
{
	RHI_RECORD("update", "dynamicVertexBuffer={} startVertex={} size={}", HandleText(handle.idx), startVertex,
	           mem != nullptr ? mem->size : 0);
	if (!Ready("update") || mem == nullptr || !s_ctx->dynamicVertexBuffers.isAlive(handle.idx))
	{
		release(mem);
		return;
	}
	Context& ctx = *s_ctx;
	DynamicVertexBufferRec& rec = ctx.dynamicVertexBuffers[handle.idx];
	const uint64_t offset = uint64_t { startVertex } * rec.stride;
	if (offset + mem->size > rec.size)
	{
		// Growing keeps the buffer's earlier contents out of it; instance data is
		// rewritten whole each time, as this engine uses it.
		rec.size = Clamp32(offset + mem->size);
		rec.numVertices = VertexCount(rec.size, rec.stride);
		ctx.renderer->createDynamicVertexBuffer(handle, rec.size, { rec.layout });
	}
	ctx.renderer->updateDynamicVertexBuffer(handle, static_cast<uint32_t>(offset), mem->size, mem);
	release(mem);
}

void setName(VertexBufferHandle handle, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setName", "vertexBuffer={} name={}", HandleText(handle.idx), text);
	if (s_ctx && s_ctx->vertexBuffers.isAlive(handle.idx))
	{
		s_ctx->vertexBuffers[handle.idx].name = text;
	}
}

void setName(IndexBufferHandle handle, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setName", "indexBuffer={} name={}", HandleText(handle.idx), text);
	if (s_ctx && s_ctx->indexBuffers.isAlive(handle.idx))
	{
		s_ctx->indexBuffers[handle.idx].name = text;
	}
}

void destroy(VertexBufferHandle handle)
{
	RHI_RECORD("destroyVertexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->vertexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::VertexBuffer, handle.idx);
	}
}

void destroy(IndexBufferHandle handle)
{
	RHI_RECORD("destroyIndexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->indexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::IndexBuffer, handle.idx);
	}
}

void destroy(DynamicVertexBufferHandle handle)
{
	RHI_RECORD("destroyDynamicVertexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->dynamicVertexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::DynamicVertexBuffer, handle.idx);
	}
}

uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout)
{
	if (!s_ctx || layout.getStride() == 0)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	const uint32_t offset = AlignUp(frame.transientVbUsed, layout.getStride());
	const uint32_t capacity = static_cast<uint32_t>(frame.transientVb.size());
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / layout.getStride();
	return std::min(avail, num);
}

uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32)
{
	if (!s_ctx)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	const uint32_t indexSize = index32 ? 4 : 2;
	const uint32_t offset = AlignUp(frame.transientIbUsed, indexSize);
	const uint32_t capacity = static_cast<uint32_t>(frame.transientIb.size());
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / indexSize;
	return std::min(avail, num);
}

uint32_t getAvailInstanceDataBuffer(uint32_t num, uint16_t stride)
{
	if (!s_ctx || stride == 0)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	const uint32_t offset = AlignUp(frame.transientVbUsed, stride);
	const uint32_t capacity = static_cast<uint32_t>(frame.transientVb.size());
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / stride;
	return std::min(avail, num);
}

void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout)
{
	RHI_RECORD("allocTransientVertexBuffer", "num={} stride={}", num, layout.getStride());
	*tvb = TransientVertexBuffer {};
	if (!Ready("allocTransientVertexBuffer") || layout.getStride() == 0)
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	const uint32_t granted = getAvailTransientVertexBuffer(num, layout);
	const uint32_t offset = AlignUp(frame.transientVbUsed, layout.getStride());
	tvb->data = frame.transientVb.data() + std::min<size_t>(offset, frame.transientVb.size());
	tvb->size = granted * layout.getStride();
	tvb->startVertex = offset / layout.getStride();
	tvb->stride = layout.getStride();
	tvb->layoutHandle = { AcquireLayout(layout) };
	// Transient layouts stay registered for the layer's lifetime: there are few.
	if (s_ctx->layouts.isAlive(tvb->layoutHandle.idx) && s_ctx->layouts[tvb->layoutHandle.idx].refs > 1)
	{
		--s_ctx->layouts[tvb->layoutHandle.idx].refs;
	}
	frame.transientVbUsed = granted == 0 ? frame.transientVbUsed : offset + tvb->size;
}

void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32)
{
	RHI_RECORD("allocTransientIndexBuffer", "num={} index32={}", num, index32);
	*tib = TransientIndexBuffer {};
	if (!Ready("allocTransientIndexBuffer"))
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	const uint32_t indexSize = index32 ? 4 : 2;
	const uint32_t granted = getAvailTransientIndexBuffer(num, index32);
	const uint32_t offset = AlignUp(frame.transientIbUsed, indexSize);
	tib->data = frame.transientIb.data() + std::min<size_t>(offset, frame.transientIb.size());
	tib->size = granted * indexSize;
	tib->startIndex = offset / indexSize;
	tib->isIndex16 = !index32;
	frame.transientIbUsed = granted == 0 ? frame.transientIbUsed : offset + tib->size;
}

void allocInstanceDataBuffer(InstanceDataBuffer* idb, uint32_t num, uint16_t stride)
{
	RHI_RECORD("allocInstanceDataBuffer", "num={} stride={}", num, stride);
	*idb = InstanceDataBuffer {};
	if (!Ready("allocInstanceDataBuffer") || stride == 0)
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	const uint32_t granted = getAvailInstanceDataBuffer(num, stride);
	const uint32_t offset = AlignUp(frame.transientVbUsed, stride);
	idb->data = frame.transientVb.data() + std::min<size_t>(offset, frame.transientVb.size());
	idb->size = granted * stride;
	idb->offset = offset;
	idb->num = granted;
	idb->stride = stride;
	frame.transientVbUsed = granted == 0 ? frame.transientVbUsed : offset + idb->size;
}

// Uniforms ---------------------------------------------------------------------

UniformHandle createUniform(const char* name, UniformType type, uint16_t num)
{
	if (!Ready("createUniform"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	num = std::max<uint16_t>(num, 1);
	uint16_t idx;
	if (auto it = ctx.uniformByName.find(name); it != ctx.uniformByName.end())
	{
		idx = it->second;
		UniformRec& rec = ctx.uniforms[idx];
		++rec.refs;
		if (num > rec.num && rec.type == type)
		{
			rec.num = num;
			ctx.renderer->createUniform({ idx }, type, num);
		}
	}
	else
	{
		idx = ctx.uniforms.alloc();
		if (idx != kInvalidHandle)
		{
			UniformRec& rec = ctx.uniforms[idx];
			rec.name = name;
			rec.type = type;
			rec.num = num;
			rec.refs = 1;
			ctx.uniformByName[name] = idx;
			ctx.renderer->createUniform({ idx }, type, num);
		}
	}
	RHI_RECORD("createUniform", "name={} type={} num={} handle={}", name, static_cast<int>(type), num, HandleText(idx));
	return { idx };
}

void getUniformInfo(UniformHandle handle, UniformInfo& info)
{
	info = UniformInfo {};
	if (!s_ctx || !s_ctx->uniforms.isAlive(handle.idx))
	{
		return;
	}
	const UniformRec& rec = s_ctx->uniforms[handle.idx];
	std::snprintf(info.name, sizeof(info.name), "%s", rec.name.c_str());
	info.type = rec.type;
	info.num = rec.num;
}

void destroy(UniformHandle handle)
{
	RHI_RECORD("destroyUniform", "handle={}", HandleText(handle.idx));
	if (s_ctx)
	{
		ReleaseUniform(handle);
	}
}

// Shaders and programs ---------------------------------------------------------

ShaderHandle createShader(const Memory* mem)
{
	if (!Ready("createShader") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	std::string blob(reinterpret_cast<const char*>(mem->data), mem->size);
	release(mem);
	if (blob.size() < 4 || (blob.compare(0, 4, "VSH ") != 0 && blob.compare(0, 4, "FSH ") != 0))
	{
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		RHI_LOG(spdlog::level::err, "rhi: shader blob without a stage tag");
		return {};
	}
	const ShaderStage stage = blob[0] == 'V' ? ShaderStage::Vertex : ShaderStage::Fragment;
	const std::string source = blob.substr(4);
	const uint16_t idx = ctx.shaders.alloc();
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		return {};
	}

	std::string error;
	if (!ctx.renderer->createShader({ idx }, stage, source, error))
	{
		ctx.shaders.markDying(idx);
		ctx.shaders.release(idx);
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		const std::string message =
		    fmt::format("Failed to compile {} shader: {}", stage == ShaderStage::Vertex ? "vertex" : "fragment", error);
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::InvalidShader, message.c_str());
		return {};
	}

	ShaderRec& rec = ctx.shaders[idx];
	rec.stage = stage;
	rec.refs = 1;
	for (const DeclaredUniform& declared : ParseUniforms(source))
	{
		const UniformHandle uniform = createUniform(declared.name.c_str(), declared.type, declared.num);
		if (isValid(uniform))
		{
			ctx.shaders[idx].uniforms.push_back(uniform);
		}
	}
	RHI_RECORD("createShader", "size={} stage={} uniforms={} handle={}", blob.size(),
	           stage == ShaderStage::Vertex ? "vertex" : "fragment", ctx.shaders[idx].uniforms.size(), idx);
	return { idx };
}

uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms, uint16_t max)
{
	if (!s_ctx || !s_ctx->shaders.isAlive(handle.idx))
	{
		return 0;
	}
	const std::vector<UniformHandle>& declared = s_ctx->shaders[handle.idx].uniforms;
	if (uniforms == nullptr)
	{
		return static_cast<uint16_t>(declared.size());
	}
	const auto count = static_cast<uint16_t>(std::min<size_t>(declared.size(), max));
	std::copy_n(declared.begin(), count, uniforms);
	return count;
}

void setName(ShaderHandle handle, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setName", "shader={} name={}", HandleText(handle.idx), text);
	if (s_ctx && s_ctx->shaders.isAlive(handle.idx))
	{
		s_ctx->shaders[handle.idx].name = text;
	}
}

void destroy(ShaderHandle handle)
{
	RHI_RECORD("destroyShader", "handle={}", HandleText(handle.idx));
	if (!s_ctx || !s_ctx->shaders.isAlive(handle.idx) || s_ctx->shaders[handle.idx].userDestroyed)
	{
		return;
	}
	s_ctx->shaders[handle.idx].userDestroyed = true;
	ReleaseShader(handle);
}

ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
{
	if (!Ready("createProgram"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	if (!ctx.shaders.isAlive(vsh.idx) || !ctx.shaders.isAlive(fsh.idx))
	{
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", HandleText(vsh.idx), HandleText(fsh.idx));
		RHI_LOG(spdlog::level::err, "rhi: program from an invalid shader");
		return {};
	}
	std::vector<ProgramUniform> uniforms;
	for (ShaderHandle shader : { vsh, fsh })
	{
		for (UniformHandle uniform : ctx.shaders[shader.idx].uniforms)
		{
			const UniformRec& rec = ctx.uniforms[uniform.idx];
			const bool present = std::any_of(uniforms.begin(), uniforms.end(),
			                                 [&](const ProgramUniform& u) { return u.handle == uniform; });
			if (!present)
			{
				uniforms.push_back({ uniform, rec.name, rec.type, rec.num });
			}
		}
	}
	const uint16_t idx = ctx.programs.alloc();
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", vsh.idx, fsh.idx);
		return {};
	}
	std::string error;
	if (!ctx.renderer->createProgram({ idx }, vsh, fsh, uniforms, error))
	{
		ctx.programs.markDying(idx);
		ctx.programs.release(idx);
		if (destroyShaders)
		{
			destroy(vsh);
			destroy(fsh);
		}
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", vsh.idx, fsh.idx);
		const std::string message = fmt::format("Failed to link program: {}", error);
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::InvalidShader, message.c_str());
		return {};
	}
	ProgramRec& rec = ctx.programs[idx];
	rec.vsh = vsh;
	rec.fsh = fsh;
	rec.destroyShaders = destroyShaders;
	++ctx.shaders[vsh.idx].refs;
	++ctx.shaders[fsh.idx].refs;
	RHI_RECORD("createProgram", "vsh={} fsh={} destroyShaders={} handle={}", vsh.idx, fsh.idx, destroyShaders, idx);
	return { idx };
}

void destroy(ProgramHandle handle)
{
	RHI_RECORD("destroyProgram", "handle={}", HandleText(handle.idx));
	if (!s_ctx || !s_ctx->programs.markDying(handle.idx))
	{
		return;
	}
	const ProgramRec rec = s_ctx->programs[handle.idx];
	s_ctx->pendingDestroy.emplace_back(Kind::Program, handle.idx);
	if (rec.destroyShaders)
	{
		destroy(rec.vsh);
		destroy(rec.fsh);
	}
}

// Textures ---------------------------------------------------------------------

TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, TextureFormat format,
                              uint64_t flags, const Memory* mem)
{
	if (!Ready("createTexture2D"))
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	numLayers = std::max<uint16_t>(numLayers, 1);
	auto refuse = [&](const char* why)
	{
		RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle=invalid",
		           width, height, hasMips, numLayers, getName(format), flags);
		RHI_LOG(spdlog::level::err, "rhi: cannot create texture {}x{}x{} {}: {}", width, height, numLayers,
		        getName(format), why);
		release(mem);
		return TextureHandle {};
	};
	if (format >= TextureFormat::Count || format == TextureFormat::Unknown || format == TextureFormat::UnknownDepth)
	{
		return refuse("unknown format");
	}
	if (width == 0 || height == 0)
	{
		return refuse("empty size");
	}
	if (numLayers > 1 &&
	    ((ctx.caps.supported & kCapsTexture2DArray) == 0 || numLayers > ctx.caps.limits.maxTextureLayers))
	{
		return refuse("too many layers");
	}
	TextureInfo info;
	calcTextureSize(info, width, height, 1, false, hasMips, numLayers, format);
	if (mem != nullptr && mem->size < info.storageSize)
	{
		return refuse("fewer bytes than the texture holds");
	}
	const uint16_t idx = ctx.textures.alloc();
	if (idx == kInvalidHandle)
	{
		return refuse("too many textures");
	}
	if (!ctx.renderer->createTexture({ idx }, info, flags, mem))
	{
		ctx.textures.markDying(idx);
		ctx.textures.release(idx);
		release(mem);
		RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle=invalid",
		           width, height, hasMips, numLayers, getName(format), flags);
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::UnableToCreateTexture,
		                    "Failed to create texture.");
		return {};
	}
	ctx.textures[idx].info = info;
	ctx.textures[idx].flags = flags;
	RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle={}", width, height,
	           hasMips, numLayers, getName(format), flags, idx);
	release(mem);
	return { idx };
}

void setName(TextureHandle handle, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setName", "texture={} name={}", HandleText(handle.idx), text);
	if (s_ctx && s_ctx->textures.isAlive(handle.idx))
	{
		s_ctx->textures[handle.idx].name = text;
	}
}

uint32_t readTexture(TextureHandle handle, void* data, uint8_t mip)
{
	RHI_RECORD("readTexture", "handle={} mip={}", HandleText(handle.idx), mip);
	if (!Ready("readTexture") || !s_ctx->textures.isAlive(handle.idx) || data == nullptr)
	{
		return 0;
	}
	s_ctx->renderer->readTexture(handle, s_ctx->textures[handle.idx].info, data, mip);
	return s_ctx->frameNumber;
}

bool getTextureInfo(TextureHandle handle, TextureInfo& info)
{
	if (!s_ctx || !s_ctx->textures.isAlive(handle.idx))
	{
		return false;
	}
	info = s_ctx->textures[handle.idx].info;
	return true;
}

void destroy(TextureHandle handle)
{
	RHI_RECORD("destroyTexture", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->textures.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::Texture, handle.idx);
	}
}

// Frame buffers ----------------------------------------------------------------

FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat format, uint64_t textureFlags)
{
	RHI_RECORD("createFrameBuffer", "width={} height={} format={} flags={:#x}", width, height, getName(format),
	           textureFlags);
	if (!Ready("createFrameBuffer"))
	{
		return {};
	}
	const TextureHandle texture = createTexture2D(width, height, false, 1, format, textureFlags | kTextureRt);
	if (!isValid(texture))
	{
		return {};
	}
	return createFrameBuffer(1, &texture, true);
}

FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures)
{
	if (!Ready("createFrameBuffer"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	std::string list;
	for (uint8_t i = 0; i < num; ++i)
	{
		if (i > 0)
		{
			list += ',';
		}
		list += HandleText(handles[i].idx);
	}
	const bool texturesValid =
	    num > 0 &&
	    std::all_of(handles, handles + num, [&](TextureHandle texture) { return ctx.textures.isAlive(texture.idx); });
	const uint16_t idx = texturesValid ? ctx.frameBuffers.alloc() : kInvalidHandle;
	if (idx != kInvalidHandle && !ctx.renderer->createFrameBuffer({ idx }, num, handles))
	{
		ctx.frameBuffers.markDying(idx);
		ctx.frameBuffers.release(idx);
		RHI_LOG(spdlog::level::err, "rhi: frame buffer of textures {} is incomplete", list);
		RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle=invalid", list, destroyTextures);
		return {};
	}
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle=invalid", list, destroyTextures);
		return {};
	}
	FrameBufferRec& rec = ctx.frameBuffers[idx];
	rec.textures.assign(handles, handles + num);
	rec.destroyTextures = destroyTextures;
	rec.width = ctx.textures[handles[0].idx].info.width;
	rec.height = ctx.textures[handles[0].idx].info.height;
	RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle={}", list, destroyTextures, idx);
	return { idx };
}

TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
{
	if (!s_ctx || !s_ctx->frameBuffers.isAlive(handle.idx))
	{
		return {};
	}
	const FrameBufferRec& rec = s_ctx->frameBuffers[handle.idx];
	return attachment < rec.textures.size() ? rec.textures[attachment] : TextureHandle {};
}

void setName(FrameBufferHandle handle, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setName", "frameBuffer={} name={}", HandleText(handle.idx), text);
	if (s_ctx && s_ctx->frameBuffers.isAlive(handle.idx))
	{
		s_ctx->frameBuffers[handle.idx].name = text;
	}
}

void destroy(FrameBufferHandle handle)
{
	RHI_RECORD("destroyFrameBuffer", "handle={}", HandleText(handle.idx));
	if (!s_ctx || !s_ctx->frameBuffers.markDying(handle.idx))
	{
		return;
	}
	s_ctx->pendingDestroy.emplace_back(Kind::FrameBuffer, handle.idx);
	const FrameBufferRec& rec = s_ctx->frameBuffers[handle.idx];
	if (rec.destroyTextures)
	{
		for (TextureHandle texture : std::vector<TextureHandle>(rec.textures))
		{
			destroy(texture);
		}
	}
}

// Views ------------------------------------------------------------------------

namespace
{
ViewState* View(ViewId id)
{
	if (!s_ctx || id >= kMaxViews)
	{
		return nullptr;
	}
	return &s_ctx->frame.views[id];
}
} // namespace

void setViewName(ViewId id, const char* name, int32_t len)
{
	const std::string text(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
	RHI_RECORD("setViewName", "view={} name={}", id, text);
	if (ViewState* view = View(id))
	{
		view->name = text;
	}
}

void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setViewRect", "view={} x={} y={} width={} height={}", id, x, y, width, height);
	if (ViewState* view = View(id))
	{
		view->rect = { x, y, width, height };
	}
}

void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setViewScissor", "view={} x={} y={} width={} height={}", id, x, y, width, height);
	if (ViewState* view = View(id))
	{
		view->scissor = { x, y, width, height };
	}
}

void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil)
{
	RHI_RECORD("setViewClear", "view={} flags={:#x} rgba={:#010x} depth={} stencil={}", id, flags, rgba, depth,
	           stencil);
	if (ViewState* view = View(id))
	{
		view->clearFlags = flags;
		view->clearRgba = rgba;
		view->clearDepth = depth;
		view->clearStencil = stencil;
	}
}

void setViewMode(ViewId id, ViewMode mode)
{
	RHI_RECORD("setViewMode", "view={} mode={}", id, static_cast<int>(mode));
	if (ViewState* view = View(id))
	{
		view->mode = mode;
	}
}

void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
{
	RHI_RECORD("setViewFrameBuffer", "view={} frameBuffer={}", id, HandleText(handle.idx));
	if (ViewState* view = View(id))
	{
		view->frameBuffer = handle;
	}
}

void setViewTransform(ViewId id, const void* viewMtx, const void* projMtx)
{
	RHI_RECORD("setViewTransform", "view={} viewMatrix={} projMatrix={}", id, viewMtx != nullptr, projMtx != nullptr);
	if (ViewState* view = View(id))
	{
		view->view = viewMtx != nullptr ? glm::make_mat4(static_cast<const float*>(viewMtx)) : glm::mat4(1.0f);
		view->proj = projMtx != nullptr ? glm::make_mat4(static_cast<const float*>(projMtx)) : glm::mat4(1.0f);
	}
}

// Draws ------------------------------------------------------------------------

void Encoder::setState(uint64_t state, uint32_t rgba)
{
	RHI_RECORD("setState", "state={:#018x} rgba={:#010x}", state, rgba);
	if (s_ctx)
	{
		s_ctx->draw.state = state;
		s_ctx->draw.rgba = rgba;
		s_ctx->drawSet |= kDiscardState;
	}
}

uint16_t Encoder::setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setScissor", "x={} y={} width={} height={}", x, y, width, height);
	if (!s_ctx)
	{
		return UINT16_MAX;
	}
	auto& scissors = s_ctx->frame.scissors;
	if (scissors.size() >= UINT16_MAX)
	{
		return UINT16_MAX;
	}
	scissors.push_back({ x, y, width, height });
	s_ctx->draw.scissor = static_cast<uint16_t>(scissors.size() - 1);
	s_ctx->drawSet |= kDiscardState;
	return s_ctx->draw.scissor;
}

void Encoder::setScissor(uint16_t cache)
{
	RHI_RECORD("setScissor", "cache={}", cache);
	if (s_ctx)
	{
		s_ctx->draw.scissor = cache < s_ctx->frame.scissors.size() ? cache : UINT16_MAX;
		s_ctx->drawSet |= kDiscardState;
	}
}

uint32_t Encoder::setTransform(const void* mtx, uint16_t num)
{
	num = std::min(num, kMaxTransformMatrices);
	RHI_RECORD("setTransform", "num={}", num);
	if (!s_ctx || mtx == nullptr || num == 0)
	{
		return 0;
	}
	auto& matrices = s_ctx->frame.matrices;
	const auto start = static_cast<uint32_t>(matrices.size());
	const auto* floats = static_cast<const float*>(mtx);
	for (uint16_t i = 0; i < num; ++i)
	{
		matrices.push_back(glm::make_mat4(floats + 16 * i));
	}
	s_ctx->draw.matrixStart = start;
	s_ctx->draw.matrixNum = num;
	s_ctx->drawSet |= kDiscardTransform;
	return start;
}

void Encoder::setTransform(uint32_t cache, uint16_t num)
{
	RHI_RECORD("setTransform", "cache={} num={}", cache, num);
	if (!s_ctx)
	{
		return;
	}
	const auto size = static_cast<uint32_t>(s_ctx->frame.matrices.size());
	if (cache >= size)
	{
		return;
	}
	s_ctx->draw.matrixStart = cache;
	s_ctx->draw.matrixNum = static_cast<uint16_t>(std::min<uint32_t>({ num, size - cache, kMaxTransformMatrices }));
	s_ctx->drawSet |= kDiscardTransform;
}

void Encoder::setUniform(UniformHandle handle, const void* value, uint16_t num)
{
	RHI_RECORD("setUniform", "handle={} num={}", HandleText(handle.idx), num);
	if (!s_ctx || !s_ctx->uniforms.isAlive(handle.idx) || value == nullptr)
	{
		return;
	}
	const UniformRec& rec = s_ctx->uniforms[handle.idx];
	if (rec.type == UniformType::Sampler)
	{
		return; // samplers take their stage from setTexture
	}
	// Never more elements than the uniform was declared with.
	num = std::min(num == UINT16_MAX ? rec.num : num, rec.num);
	const uint32_t bytes = uniformElementSize(rec.type) * num;
	auto& stream = s_ctx->frame.uniforms;
	const UniformWrite header { handle.idx, num, bytes };
	const size_t at = stream.size();
	stream.resize(at + sizeof(header) + bytes);
	std::memcpy(stream.data() + at, &header, sizeof(header));
	std::memcpy(stream.data() + at + sizeof(header), value, bytes);
}

namespace
{
IndexRef StaticIndex(IndexBufferHandle handle, uint32_t first, uint32_t num)
{
	IndexRef ref;
	if (!s_ctx->indexBuffers.isAlive(handle.idx))
	{
		return ref;
	}
	const IndexBufferRec& rec = s_ctx->indexBuffers[handle.idx];
	const uint32_t count = rec.size / (rec.index32 ? 4 : 2);
	ref.kind = BufferKind::Static;
	ref.handle = handle.idx;
	ref.index32 = rec.index32;
	ref.firstIndex = std::min(first, count);
	ref.numIndices = std::min(num, count - ref.firstIndex);
	return ref;
}

IndexRef TransientIndex(const TransientIndexBuffer* tib, uint32_t first, uint32_t num)
{
	IndexRef ref;
	if (tib == nullptr || tib->data == nullptr)
	{
		return ref;
	}
	const uint32_t indexSize = tib->isIndex16 ? 2 : 4;
	const uint32_t count = tib->size / indexSize;
	ref.kind = BufferKind::Transient;
	ref.index32 = !tib->isIndex16;
	ref.firstIndex = tib->startIndex + std::min(first, count);
	ref.numIndices = std::min(num, count - std::min(first, count));
	return ref;
}

StreamRef MakeStream(BufferKind kind, uint16_t handle, uint32_t count, uint16_t layout, uint32_t startVertex,
                     uint32_t numVertices, uint32_t baseVertex)
{
	StreamRef ref;
	ref.kind = kind;
	ref.handle = handle;
	ref.layout = layout;
	ref.startVertex = baseVertex + std::min(startVertex, count);
	ref.numVertices = std::min(numVertices, count - std::min(startVertex, count));
	return ref;
}

uint16_t LayoutOverride(VertexLayoutHandle override, uint16_t own)
{
	return isValid(override) && s_ctx->layouts.isAlive(override.idx) ? override.idx : own;
}

// A stream over a whole vertex buffer, read through its own layout or another.
template <typename Rec>
StreamRef BufferStream(BufferKind kind, uint16_t handle, const Rec& rec, VertexLayoutHandle layoutHandle,
                       uint32_t startVertex, uint32_t numVertices)
{
	const uint16_t layout = LayoutOverride(layoutHandle, rec.layout);
	const uint16_t stride = layout == rec.layout ? rec.stride : s_ctx->layouts[layout].layout.getStride();
	if (stride == 0)
	{
		return {};
	}
	const uint32_t count = layout == rec.layout ? rec.numVertices : rec.size / stride;
	return MakeStream(kind, handle, count, layout, startVertex, numVertices, 0);
}
} // namespace

void Encoder::setIndexBuffer(IndexBufferHandle handle)
{
	setIndexBuffer(handle, 0, UINT32_MAX);
}

void Encoder::setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
{
	RHI_RECORD("setIndexBuffer", "handle={} first={} num={}", HandleText(handle.idx), firstIndex, numIndices);
	if (s_ctx)
	{
		s_ctx->draw.index = StaticIndex(handle, firstIndex, numIndices);
		s_ctx->drawSet |= kDiscardIndexBuffer;
	}
}

void Encoder::setIndexBuffer(const TransientIndexBuffer* tib)
{
	setIndexBuffer(tib, 0, UINT32_MAX);
}

void Encoder::setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
{
	RHI_RECORD("setIndexBuffer", "transient first={} num={}", firstIndex, numIndices);
	if (s_ctx)
	{
		s_ctx->draw.index = TransientIndex(tib, firstIndex, numIndices);
		s_ctx->drawSet |= kDiscardIndexBuffer;
	}
}

void Encoder::setVertexBuffer(uint8_t stream, VertexBufferHandle handle)
{
	setVertexBuffer(stream, handle, 0, UINT32_MAX);
}

void Encoder::setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                              VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} handle={} start={} num={}", stream, HandleText(handle.idx), startVertex,
	           numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	if (!s_ctx->vertexBuffers.isAlive(handle.idx))
	{
		s_ctx->draw.streams[stream] = {};
		return;
	}
	s_ctx->draw.streams[stream] = BufferStream(BufferKind::Static, handle.idx, s_ctx->vertexBuffers[handle.idx],
	                                           layoutHandle, startVertex, numVertices);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex,
                              uint32_t numVertices, VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} dynamic={} start={} num={}", stream, HandleText(handle.idx), startVertex,
	           numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	if (!s_ctx->dynamicVertexBuffers.isAlive(handle.idx))
	{
		s_ctx->draw.streams[stream] = {};
		return;
	}
	s_ctx->draw.streams[stream] = BufferStream(BufferKind::Dynamic, handle.idx, s_ctx->dynamicVertexBuffers[handle.idx],
	                                           layoutHandle, startVertex, numVertices);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb)
{
	setVertexBuffer(stream, tvb, 0, UINT32_MAX);
}

void Encoder::setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex,
                              uint32_t numVertices, VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} transient start={} num={}", stream, startVertex, numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	if (tvb == nullptr || tvb->data == nullptr || !s_ctx->layouts.isAlive(tvb->layoutHandle.idx))
	{
		s_ctx->draw.streams[stream] = {};
		return;
	}
	const uint16_t layout = LayoutOverride(layoutHandle, tvb->layoutHandle.idx);
	s_ctx->draw.streams[stream] = tvb->stride == 0
	                                  ? StreamRef {}
	                                  : MakeStream(BufferKind::Transient, kInvalidHandle, tvb->size / tvb->stride,
	                                               layout, startVertex, numVertices, tvb->startVertex);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setInstanceDataBuffer(const InstanceDataBuffer* idb)
{
	setInstanceDataBuffer(idb, 0, UINT32_MAX);
}

void Encoder::setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "transient start={} num={}", start, num);
	if (!s_ctx)
	{
		return;
	}
	InstanceRef ref;
	if (idb != nullptr && idb->data != nullptr && idb->stride != 0)
	{
		start = std::min(start, idb->num);
		ref.kind = BufferKind::Transient;
		ref.stride = idb->stride;
		ref.byteOffset = idb->offset + start * idb->stride;
		ref.num = std::min(num, idb->num - start);
	}
	s_ctx->draw.instance = ref;
	s_ctx->drawSet |= kDiscardInstanceData;
}

void Encoder::setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "vertexBuffer={} start={} num={}", HandleText(handle.idx), startVertex, num);
	if (!s_ctx)
	{
		return;
	}
	InstanceRef ref;
	if (s_ctx->vertexBuffers.isAlive(handle.idx) && s_ctx->vertexBuffers[handle.idx].stride != 0)
	{
		const VertexBufferRec& rec = s_ctx->vertexBuffers[handle.idx];
		const uint32_t count = rec.numVertices;
		startVertex = std::min(startVertex, count);
		ref.kind = BufferKind::Static;
		ref.handle = handle.idx;
		ref.stride = rec.stride;
		ref.byteOffset = startVertex * rec.stride;
		ref.num = std::min(num, count - startVertex);
	}
	s_ctx->draw.instance = ref;
	s_ctx->drawSet |= kDiscardInstanceData;
}

void Encoder::setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "dynamic={} start={} num={}", HandleText(handle.idx), startVertex, num);
	if (!s_ctx)
	{
		return;
	}
	InstanceRef ref;
	if (s_ctx->dynamicVertexBuffers.isAlive(handle.idx) && s_ctx->dynamicVertexBuffers[handle.idx].stride != 0)
	{
		const DynamicVertexBufferRec& rec = s_ctx->dynamicVertexBuffers[handle.idx];
		const uint32_t count = rec.numVertices;
		startVertex = std::min(startVertex, count);
		ref.kind = BufferKind::Dynamic;
		ref.handle = handle.idx;
		ref.stride = rec.stride;
		ref.byteOffset = startVertex * rec.stride;
		ref.num = std::min(num, count - startVertex);
	}
	s_ctx->draw.instance = ref;
	s_ctx->drawSet |= kDiscardInstanceData;
}

void Encoder::setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
{
	RHI_RECORD("setTexture", "stage={} sampler={} texture={} flags={:#x}", stage, HandleText(sampler.idx),
	           HandleText(handle.idx), flags);
	if (!s_ctx || stage >= kMaxTextureSamplers)
	{
		return;
	}
	Context& ctx = *s_ctx;
	Binding& binding = ctx.bindings[stage];
	binding.texture = ctx.textures.isAlive(handle.idx) ? handle : TextureHandle {};
	binding.sampler = ctx.uniforms.isAlive(sampler.idx) ? sampler : UniformHandle {};
	binding.flags = flags;
	ctx.numBindings = std::max(ctx.numBindings, static_cast<uint8_t>(stage + 1));
	ctx.drawSet |= kDiscardBindings;
}

void Encoder::touch(ViewId id)
{
	RHI_RECORD("touch", "view={}", id);
	if (!s_ctx || id >= kMaxViews)
	{
		return;
	}
	RenderDraw marker;
	marker.view = id;
	marker.touchOnly = true;
	marker.sequence = static_cast<uint32_t>(s_ctx->frame.draws.size());
	marker.uniformBegin = marker.uniformEnd = s_ctx->uniformBegin;
	s_ctx->frame.draws.push_back(marker);
}

void Encoder::submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
{
	RHI_RECORD("submit", "view={} program={} depth={} flags={:#04x}", id, HandleText(program.idx), depth, flags);
	if (!s_ctx || id >= kMaxViews)
	{
		return;
	}
	Context& ctx = *s_ctx;
	if (!ctx.programs.isAlive(program.idx))
	{
		// Nothing to draw with: the view still counts as used this frame.
		touch(id);
	}
	else
	{
		// Built in place in the draw list: the record is large.
		const auto sequence = static_cast<uint32_t>(ctx.frame.draws.size());
		RenderDraw& draw = ctx.frame.draws.emplace_back(ctx.draw);
		draw.view = id;
		draw.program = program;
		draw.depth = depth;
		draw.sequence = sequence;
		draw.uniformBegin = ctx.uniformBegin;
		draw.uniformEnd = static_cast<uint32_t>(ctx.frame.uniforms.size());
		ctx.uniformBegin = draw.uniformEnd;
		if (ctx.numBindings != 0)
		{
			draw.bindingBegin = static_cast<uint32_t>(ctx.frame.bindings.size());
			draw.numBindings = ctx.numBindings;
			ctx.frame.bindings.insert(ctx.frame.bindings.end(), ctx.bindings.begin(),
			                          ctx.bindings.begin() + ctx.numBindings);
		}
	}
	ResetDraw(flags);
}

void Encoder::discard(uint8_t flags)
{
	RHI_RECORD("discard", "flags={:#04x}", flags);
	if (s_ctx)
	{
		ResetDraw(flags);
	}
}

// The default encoder ----------------------------------------------------------

namespace
{
Encoder s_defaultEncoder;
}

void setState(uint64_t state, uint32_t rgba)
{
	s_defaultEncoder.setState(state, rgba);
}
uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	return s_defaultEncoder.setScissor(x, y, width, height);
}
void setScissor(uint16_t cache)
{
	s_defaultEncoder.setScissor(cache);
}
uint32_t setTransform(const void* mtx, uint16_t num)
{
	return s_defaultEncoder.setTransform(mtx, num);
}
void setTransform(uint32_t cache, uint16_t num)
{
	s_defaultEncoder.setTransform(cache, num);
}
void setUniform(UniformHandle handle, const void* value, uint16_t num)
{
	s_defaultEncoder.setUniform(handle, value, num);
}
void setIndexBuffer(IndexBufferHandle handle)
{
	s_defaultEncoder.setIndexBuffer(handle);
}
void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
{
	s_defaultEncoder.setIndexBuffer(handle, firstIndex, numIndices);
}
void setIndexBuffer(const TransientIndexBuffer* tib)
{
	s_defaultEncoder.setIndexBuffer(tib);
}
void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
{
	s_defaultEncoder.setIndexBuffer(tib, firstIndex, numIndices);
}
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle);
}
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle, startVertex, numVertices, layoutHandle);
}
void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle, startVertex, numVertices, layoutHandle);
}
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb)
{
	s_defaultEncoder.setVertexBuffer(stream, tvb);
}
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, tvb, startVertex, numVertices, layoutHandle);
}
void setInstanceDataBuffer(const InstanceDataBuffer* idb)
{
	s_defaultEncoder.setInstanceDataBuffer(idb);
}
void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(idb, start, num);
}
void setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(handle, startVertex, num);
}
void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(handle, startVertex, num);
}
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
{
	s_defaultEncoder.setTexture(stage, sampler, handle, flags);
}
void touch(ViewId id)
{
	s_defaultEncoder.touch(id);
}
void submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
{
	s_defaultEncoder.submit(id, program, depth, flags);
}
void discard(uint8_t flags)
{
	s_defaultEncoder.discard(flags);
}

} // namespace velmorand::rhi
