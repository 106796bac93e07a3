/*
 * Declares the whole path from starting a device to finishing a frame. init sets up the device,
 * the create calls turn Memory and descriptions into handles, and the view calls set where and how
 * each view draws. The set calls gather one draw in an encoder, submit files that draw under a
 * view with a program, and frame runs what was filed. The draw being built is state kept between
 * calls, and the discard flags decide how much of it carries over to the next one.
 */
#pragma once
// The rendering layer: one device behind free functions and handles. Resources are
// created at once; draws are recorded into views and executed, view by view in
// ascending order, by frame().

#include <cstddef>
#include <cstdint>
#include <velmorand/rhi/Callback.h>
#include <velmorand/rhi/Flags.h>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/Memory.h>
#include <velmorand/rhi/RendererType.h>
#include <velmorand/rhi/Shader.h>
#include <velmorand/rhi/TextureFormat.h>
#include <velmorand/rhi/VertexLayout.h>

namespace velmorand::rhi
{

// View ids run from 0 to 255. ViewId is 16 bits wide, so the type itself does not stop a larger
// one.
inline constexpr uint16_t kMaxViews = 256;
inline constexpr uint8_t kMaxTextureSamplers = 16;
// Streams are numbered 0 to 3 in setVertexBuffer.
inline constexpr uint8_t kMaxVertexStreams = 4;
inline constexpr uint16_t kMaxTransformMatrices = 128; // per setTransform
inline constexpr uint8_t kMaxInstanceDataVectors = 5;

struct PlatformData
{
	void* ndt = nullptr; // native display
	void* nwh = nullptr; // native window: the SDL_Window itself for OpenGL
	void* context = nullptr;
	void* backBuffer = nullptr;
	void* backBufferDS = nullptr;
};

// Holds the same four choices that reset takes later as separate arguments.
struct Resolution
{
	TextureFormat format = TextureFormat::RGBA8;
	uint32_t width = 1280;
	uint32_t height = 720;
	uint32_t reset = kResetNone;
};

// Sizes are in bytes and bound what one frame may allocate: 2 << 20 is 2097152 bytes, room for
// 1048576 16-bit indices or 524288 32-bit ones. Instance data comes out of the vertex share too.
struct Limits
{
	uint16_t maxEncoders = 8;
	uint32_t transientVbSize = 6 << 20;
	uint32_t transientIbSize = 2 << 20;
};

// Every field has a default, so init() can be called without arguments. SupportedRendererType maps
// Count to OpenGL, so the Noop back end has to be asked for by name.
struct Init
{
	RendererType type = RendererType::Count; // Count: the best supported back end
	PlatformData platformData;
	Resolution resolution;
	Limits limits;
	CallbackI* callback = nullptr;
};

// What the device turned out to offer, as opposed to what Init asked for. The rendererType here
// may differ from the one requested.
struct Caps
{
	RendererType rendererType = RendererType::Noop;
	uint64_t supported = 0;
	// Projection matrices must be built to match: the near plane maps to -1 when this is true and
	// to 0 otherwise.
	bool homogeneousDepth = false; // clip z in -1..1
	bool originBottomLeft = false;
	// A different type from the Limits of Init. Inside Caps the plain name means this one.
	struct Limits
	{
		uint32_t maxDrawCalls = 0;
		uint32_t maxTextureSize = 0;
		uint32_t maxTextureLayers = 0;
		uint32_t maxViews = 0;
		uint32_t maxFrameBufferAttachments = 0;
		uint32_t maxPrograms = 0;
		uint32_t maxShaders = 0;
		uint32_t maxTextures = 0;
		uint32_t maxTextureSamplers = 0;
		uint32_t maxVertexLayouts = 0;
		uint32_t maxVertexStreams = 0;
		uint32_t maxIndexBuffers = 0;
		uint32_t maxVertexBuffers = 0;
		uint32_t maxDynamicVertexBuffers = 0;
		uint32_t maxUniforms = 0;
		uint32_t maxFrameBuffers = 0;
		uint32_t transientVbSize = 0;
		uint32_t transientIbSize = 0;
	} limits;
};

// Times are begin and end stamps in timer ticks; subtract them and divide by the matching
// frequency in Stats to get seconds.
struct ViewStats
{
	char name[256] {};
	ViewId view = 0;
	int64_t cpuTimeBegin = 0;
	int64_t cpuTimeEnd = 0;
	int64_t gpuTimeBegin = 0;
	int64_t gpuTimeEnd = 0;
};

// The values also index Stats::numPrims, so their order has to stay in step with the primitive
// type codes of the state word.
enum class Topology : uint8_t
{
	TriList,
	TriStrip,
	LineList,
	LineStrip,
	PointList,

	Count
};

// CPU and GPU times have separate frequencies and must not be mixed. A span of 16000 ticks at a
// frequency of 1000000 is 16 ms. The frequencies start at 0, so check them before dividing.
struct Stats
{
	int64_t cpuTimeFrame = 0;
	int64_t cpuTimeBegin = 0;
	int64_t cpuTimeEnd = 0;
	int64_t cpuTimerFreq = 0;
	int64_t gpuTimeBegin = 0;
	int64_t gpuTimeEnd = 0;
	int64_t gpuTimerFreq = 0;
	int64_t waitRender = 0;
	int64_t waitSubmit = 0;
	uint32_t numDraw = 0;
	uint32_t numCompute = 0;
	uint32_t numBlit = 0;
	uint32_t maxGpuLatency = 0;
	uint16_t numDynamicIndexBuffers = 0;
	uint16_t numDynamicVertexBuffers = 0;
	uint16_t numFrameBuffers = 0;
	uint16_t numIndexBuffers = 0;
	uint16_t numOcclusionQueries = 0;
	uint16_t numPrograms = 0;
	uint16_t numShaders = 0;
	uint16_t numTextures = 0;
	uint16_t numUniforms = 0;
	uint16_t numVertexBuffers = 0;
	uint16_t numVertexLayouts = 0;
	int64_t textureMemoryUsed = 0;
	int64_t rtMemoryUsed = 0;
	int32_t transientVbUsed = 0;
	int32_t transientIbUsed = 0;
	uint32_t numPrims[static_cast<std::size_t>(Topology::Count)] {};
	int64_t gpuMemoryMax = 0;
	int64_t gpuMemoryUsed = 0;
	uint16_t width = 0;
	uint16_t height = 0;
	uint16_t textWidth = 0;
	uint16_t textHeight = 0;
	uint16_t numViews = 0;
	// Read together with numViews; null until it is filled in.
	const ViewStats* viewStats = nullptr;
};

// Transient buffers live until the end of the frame they were allocated in.
struct TransientVertexBuffer
{
	// The caller writes its vertices here after the allocation. Do not keep the pointer past the
	// frame.
	uint8_t* data = nullptr;
	uint32_t size = 0;
	// Counted in vertices, unlike InstanceDataBuffer::offset, which is in bytes.
	uint32_t startVertex = 0;
	uint16_t stride = 0;
	VertexLayoutHandle layoutHandle;
};

struct TransientIndexBuffer
{
	uint8_t* data = nullptr;
	uint32_t size = 0;
	uint32_t startIndex = 0;
	// Decides how data must be written: 300 indices take 600 bytes as uint16_t and 1200 as
	// uint32_t.
	bool isIndex16 = true;
};

// Lives in the same transient memory as the vertices, so allocating either leaves less for both.
// For example, 100 instances with a stride of 64 need 6400 bytes.
struct InstanceDataBuffer
{
	uint8_t* data = nullptr;
	uint32_t size = 0;
	uint32_t offset = 0; // byte offset in the frame's transient vertex memory
	uint32_t num = 0;
	uint16_t stride = 0;
};

// The type fixes how much memory setUniform reads from its untyped pointer: a Vec4 is 4 floats, a
// Mat3 9 and a Mat4 16, times the number of elements.
enum class UniformType : uint8_t
{
	Sampler,
	End,
	Vec4,
	Mat3,
	Mat4,

	Count
};

struct UniformInfo
{
	char name[256] {};
	UniformType type = UniformType::Vec4;
	uint16_t num = 0;
};

// Orders draws inside one view only; the views themselves still run by ascending id. Blended draws
// that rely on being drawn in the order submitted need Sequential.
enum class ViewMode : uint8_t
{
	Default, // draws of a view ordered by their submit depth
	Sequential,
	DepthAscending,
	DepthDescending,

	Count
};

// Builds draws. The free functions below use the layer's own default encoder.
class Encoder
{
public:
	// Colour writes, depth test and blending travel in one word. Passing kStateBlendAlpha alone
	// carries no write bits, so the write flags have to be or'ed in as well.
	void setState(uint64_t state, uint32_t rgba = 0);
	uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
	// Takes the index returned by the overload above, so that several draws can share one
	// rectangle.
	void setScissor(uint16_t cache = UINT16_MAX);
	// Up to kMaxTransformMatrices matrices (column-major 4x4 floats); returns their
	// index in the frame's matrix cache.
	uint32_t setTransform(const void* mtx, uint16_t num = 1);
	// Reuses matrices already stored, by the index the other overload returned. The cache belongs
	// to the frame, so an index must not be kept for the next one. A literal 0 converts equally
	// well to a pointer and to an index and does not compile; pass a uint32_t.
	void setTransform(uint32_t cache, uint16_t num = 1);
	// num counts elements of the uniform's type, not floats: 3 for a Mat4 array means 48 floats
	// behind value.
	void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
	void setIndexBuffer(IndexBufferHandle handle);
	// The range is in indices, not bytes or triangles. In a triangle list, firstIndex 6 with
	// numIndices 3 draws the third triangle.
	void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices);
	void setIndexBuffer(const TransientIndexBuffer* tib);
	void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices);
	void setVertexBuffer(uint8_t stream, VertexBufferHandle handle);
	void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
	                     VertexLayoutHandle layoutHandle = {});
	// UINT32_MAX stands for no limit on the vertex count, and the default layoutHandle is the
	// invalid handle, which names no other layout.
	void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex = 0,
	                     uint32_t numVertices = UINT32_MAX, VertexLayoutHandle layoutHandle = {});
	void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb);
	void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
	                     VertexLayoutHandle layoutHandle = {});
	void setInstanceDataBuffer(const InstanceDataBuffer* idb);
	void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num);
	// Reads instances from an ordinary vertex buffer, one vertex per instance: startVertex 10 and
	// num 5 use entries 10 to 14.
	void setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num);
	void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num);
	// stage must be below kMaxTextureSamplers. flags has only 32 bits, enough for the sampler half
	// of the texture flags; the default is a marker to be compared whole, not a set of bits.
	void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = kSamplerFromTexture);
	void touch(ViewId id);
	// Closes the draw. With the default flags nothing carries over, so the next draw has to set
	// its buffers, state and textures again. depth matters only where the view's mode sorts by it.
	void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = kDiscardAll);
	void discard(uint8_t flags = kDiscardAll);
};

// Device
bool init(const Init& init = {});
void shutdown();
// TextureFormat::Count is not a real format; as the default it marks that the caller chose none.
void reset(uint32_t width, uint32_t height, uint32_t flags = kResetNone, TextureFormat format = TextureFormat::Count);
// Executes the frame's views, answers screenshot requests, presents when the back
// buffer was drawn to; returns the number of the frame just finished.
uint32_t frame(bool capture = false);
[[nodiscard]] RendererType getRendererType();
[[nodiscard]] const Caps* getCaps();
[[nodiscard]] const Stats* getStats();
void setDebug(uint32_t debug);
// The layer owns the encoder. Give it back with end rather than deleting it.
[[nodiscard]] Encoder* begin(bool forThread = false);
void end(Encoder* encoder);
// Only files the request. The image arrives later, during frame(), through CallbackI::screenShot,
// so the file does not exist when this returns.
void requestScreenShot(FrameBufferHandle handle, const char* filePath);

// Vertex layouts and buffers
[[nodiscard]] VertexLayoutHandle createVertexLayout(const VertexLayout& layout);
// Consumes mem, so one Memory cannot feed two buffers; make another for the second.
[[nodiscard]] VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout,
                                                    uint16_t flags = kBufferNone);
[[nodiscard]] IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags = kBufferNone);
[[nodiscard]] DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout,
                                                                  uint16_t flags = kBufferNone);
[[nodiscard]] DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout,
                                                                  uint16_t flags = kBufferNone);
// startVertex counts vertices: with a 32-byte layout, vertex 10 begins at byte 320.
void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem);
void setName(VertexBufferHandle handle, const char* name, int32_t len = INT32_MAX);
void setName(IndexBufferHandle handle, const char* name, int32_t len = INT32_MAX);
// Handles are passed by value, so the caller's copy still looks valid to isValid afterwards; reset
// it to {} if it lives on.
void destroy(VertexLayoutHandle handle);
void destroy(VertexBufferHandle handle);
void destroy(IndexBufferHandle handle);
void destroy(DynamicVertexBufferHandle handle);

// Tells how many of the num vertices still fit. Ask before allocating and draw fewer, or nothing,
// when the answer is smaller than num: the alloc calls return void and report no shortage.
[[nodiscard]] uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout);
[[nodiscard]] uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32 = false);
// Shares its memory with transient vertices, so ask again after any vertex allocation; an earlier
// answer may be too high.
[[nodiscard]] uint32_t getAvailInstanceDataBuffer(uint32_t num, uint16_t stride);
void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout);
// index32 must be the same as in the availability check, since it doubles the bytes each index
// takes.
void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32 = false);
void allocInstanceDataBuffer(InstanceDataBuffer* idb, uint32_t num, uint16_t stride);

// Shaders and programs
[[nodiscard]] ShaderHandle createShader(const Memory* mem);
// Number of user uniforms the shader declares; fills up to max handles.
uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms = nullptr, uint16_t max = 0);
void setName(ShaderHandle handle, const char* name, int32_t len = INT32_MAX);
void destroy(ShaderHandle handle);
// With destroyShaders the program takes over both shaders, and the caller must not destroy them
// itself. Leave it false when a shader is shared between programs.
[[nodiscard]] ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
void destroy(ProgramHandle handle);

// Textures
[[nodiscard]] TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                                            TextureFormat format, uint64_t flags = kTextureNone | kSamplerNone,
                                            const Memory* mem = nullptr);
void setName(TextureHandle handle, const char* name, int32_t len = INT32_MAX);
// Copies mip `mip` of every layer into data (the texture's own format); returns the
// frame number from which the data is there.
uint32_t readTexture(TextureHandle handle, void* data, uint8_t mip = 0);
// The description the texture was created with; false for an invalid handle.
bool getTextureInfo(TextureHandle handle, TextureInfo& info);
void destroy(TextureHandle handle);

// Frame buffers
[[nodiscard]] FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat format,
                                                  uint64_t textureFlags = kSamplerUClamp | kSamplerVClamp);
// Attachments take the order of handles, so handles[0] is attachment 0. destroyTextures hands the
// textures over; otherwise the caller still has to destroy them.
[[nodiscard]] FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles,
                                                  bool destroyTextures = false);
// Returns a texture the frame buffer already uses, not a new one. It is the way to sample a target
// made from a size and format.
[[nodiscard]] TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment = 0);
void setName(FrameBufferHandle handle, const char* name, int32_t len = INT32_MAX);
void destroy(FrameBufferHandle handle);

// Uniforms: global by name; creating an existing name returns its handle.
[[nodiscard]] UniformHandle createUniform(const char* name, UniformType type, uint16_t num = 1);
void getUniformInfo(UniformHandle handle, UniformInfo& info);
// Code that created the same name holds the same handle, so destroying it may concern more than
// one user.
void destroy(UniformHandle handle);

// Views
void setViewName(ViewId id, const char* name, int32_t len = INT32_MAX);
void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setViewScissor(ViewId id, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0, uint16_t height = 0);
// The colour is packed with red in the highest byte and alpha in the lowest, so 0x000000ff is
// opaque black. Depth 1 is the far end, which lets the first nearer fragment pass a Less test.
void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f, uint8_t stencil = 0);
void setViewMode(ViewId id, ViewMode mode = ViewMode::Default);
void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
// Column-major 4x4 float matrices; null leaves the identity.
void setViewTransform(ViewId id, const void* view, const void* proj);

// Draws through the default encoder
void setState(uint64_t state, uint32_t rgba = 0);
// These calls all change the one draw being built in the default encoder, so a helper that sets
// something and never submits leaves it for the next caller's draw.
uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setScissor(uint16_t cache = UINT16_MAX);
uint32_t setTransform(const void* mtx, uint16_t num = 1);
void setTransform(uint32_t cache, uint16_t num = 1);
void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
void setIndexBuffer(IndexBufferHandle handle);
void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices);
void setIndexBuffer(const TransientIndexBuffer* tib);
void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices);
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle);
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle = {});
void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex = 0,
                     uint32_t numVertices = UINT32_MAX, VertexLayoutHandle layoutHandle = {});
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb);
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle = {});
void setInstanceDataBuffer(const InstanceDataBuffer* idb);
void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num);
void setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num);
void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num);
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = kSamplerFromTexture);
void touch(ViewId id);
// Nothing set through a separate encoder from begin() is part of this draw.
void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = kDiscardAll);
// Use it to drop a half-built draw when deciding not to submit it.
void discard(uint8_t flags = kDiscardAll);

} // namespace velmorand::rhi
