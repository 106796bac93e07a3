#pragma once
// The front end's state: the one context behind the layer's free functions, with
// its handle pools and their records, the draw being built and the frame it is
// recorded into; and the recording and logging every front-end call goes through.

#include "Internal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <spdlog/spdlog.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi::detail
{

extern RecordFn s_recorder;
// Capabilities the Noop back end reports instead of its own (tests set them).
extern std::optional<std::pair<uint64_t, uint32_t>> s_noopCaps;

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

enum class Kind : uint8_t;
// Each object is queued once, as it dies, to be destroyed at the end of the frame.
using DestroyQueue = std::vector<std::pair<Kind, uint16_t>>;

// Grows a list's room by doubling, to at least `size`.
template <typename List> void Reserve(List& list, std::size_t size)
{
	if (list.capacity() < size)
	{
		list.reserve(std::max(size, list.capacity() * 2));
	}
}

// Handles of one kind with their records. Freed handles are reused only after the
// frame that destroyed them has executed.
template <typename Rec> class Pool
{
public:
	// `queue` is the context's queue of destroys, shared by every pool, and `made` the
	// slots all of them made.
	Pool(uint16_t max, DestroyQueue& queue, std::size_t& made) : _max(max), _queue(queue), _made(made) {}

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
			// Room for the slot, in its lists, its free list and the queue of destroys,
			// is made before it is and grows with the slots made: a release, which a
			// destructor reaches, never allocates, and a table costs what it holds.
			const std::size_t next = _records.size() + 1;
			Reserve(_records, next);
			Reserve(_slots, next);
			Reserve(_free, next);
			Reserve(_queue, _made + 1);
			idx = static_cast<uint16_t>(_records.size());
			_records.emplace_back();
			_slots.push_back(Slot::Free);
			++_made;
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
	DestroyQueue& _queue;
	std::size_t& _made;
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

struct Context;
// The total a texture's bytes count in: render targets apart.
int64_t& BytesOfItsKind(Context& ctx, const TextureRec& texture);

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

	// Room for every object made is kept as it is made, so that a destroy never
	// allocates.
	DestroyQueue pendingDestroy;
	std::size_t slotsMade = 0;
	Pool<LayoutRec> layouts { 64, pendingDestroy, slotsMade };
	// The tables a game's files fill hold as many as 16-bit handles name (0xFFFF is
	// invalid), so that what bounds a load is the load account: the records, their
	// free lists and the queue of destroys, here and in the back ends, grow as they are
	// used (a few bytes an entry besides the records).
	Pool<VertexBufferRec> vertexBuffers { 65535, pendingDestroy, slotsMade };
	Pool<IndexBufferRec> indexBuffers { 65535, pendingDestroy, slotsMade };
	Pool<DynamicVertexBufferRec> dynamicVertexBuffers { 4096, pendingDestroy, slotsMade };
	Pool<ShaderRec> shaders { 512, pendingDestroy, slotsMade };
	Pool<ProgramRec> programs { 512, pendingDestroy, slotsMade };
	Pool<TextureRec> textures { 65535, pendingDestroy, slotsMade };
	// What the live textures store, kept as they are made and destroyed: the statistics
	// are asked for as often as a texture is made.
	int64_t textureBytes = 0;
	int64_t renderTargetBytes = 0;
	Pool<FrameBufferRec> frameBuffers { 128, pendingDestroy, slotsMade };
	Pool<UniformRec> uniforms { 512, pendingDestroy, slotsMade };
	std::unordered_map<uint32_t, uint16_t> layoutByHash;
	std::unordered_map<std::string, uint16_t> uniformByName;
};

// From init to shutdown.
extern std::unique_ptr<Context> s_ctx;

inline bool Ready(const char* call)
{
	if (!s_ctx)
	{
		RHI_LOG(spdlog::level::err, "rhi: {} called before init", call);
		return false;
	}
	return true;
}

inline std::string HandleText(uint16_t idx)
{
	return idx == kInvalidHandle ? std::string("invalid") : std::to_string(idx);
}

// The name a setName call gives: at most len bytes of it, and never past its end.
inline std::string NameText(const char* name, int32_t len)
{
	return std::string(name, std::min<size_t>(std::strlen(name), static_cast<size_t>(std::max(len, 0))));
}

// setName of a resource: the record takes the name while its handle is alive.
// kind: the handle's name in the recorded call.
template <typename Rec>
void SetName(Pool<Rec> Context::*pool, const char* kind, uint16_t idx, const char* name, int32_t len)
{
	const std::string text = NameText(name, len);
	RHI_RECORD("setName", "{}={} name={}", kind, HandleText(idx), text);
	if (s_ctx && ((*s_ctx).*pool).isAlive(idx))
	{
		((*s_ctx).*pool)[idx].name = text;
	}
}

// Vertex layouts, uniforms and shaders are shared by reference count; the last
// release queues the destruction for the end of the frame.
uint16_t AcquireLayout(const VertexLayout& layout);
void ReleaseLayout(uint16_t idx);
void ReleaseUniform(UniformHandle handle);
void ReleaseShader(ShaderHandle handle);

// Runs the destructions queued during the frame, now that its draws executed.
void FlushDestroys();

// Returns the parts of the draw being built that the discard flags name to their
// defaults.
void ResetDraw(uint8_t flags);

} // namespace velmorand::rhi::detail
