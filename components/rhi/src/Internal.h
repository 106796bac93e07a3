#pragma once
// What the front end (bookkeeping, draw recording) and the back ends share.

#include <array>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi::detail
{

struct MemoryBlock : Memory
{
	std::unique_ptr<uint8_t[]> storage;
	ReleaseFn releaseFn = nullptr;
	void* userData = nullptr;
};

// Frees what alloc/copy made, or runs a reference's release function.
void release(const Memory* mem);

struct Rect
{
	uint16_t x = 0;
	uint16_t y = 0;
	uint16_t width = 0;
	uint16_t height = 0;
	[[nodiscard]] bool isZero() const { return width == 0 || height == 0; }
};

enum class BufferKind : uint8_t
{
	None,
	Static,
	Dynamic,
	Transient,
};

struct StreamRef
{
	BufferKind kind = BufferKind::None;
	uint16_t handle = kInvalidHandle;
	uint16_t layout = kInvalidHandle;
	uint32_t startVertex = 0; // transient: counted from the start of the frame's vertex memory
	uint32_t numVertices = UINT32_MAX;
};

struct IndexRef
{
	BufferKind kind = BufferKind::None;
	uint16_t handle = kInvalidHandle;
	bool index32 = false;
	uint32_t firstIndex = 0;
	uint32_t numIndices = UINT32_MAX;
};

struct InstanceRef
{
	BufferKind kind = BufferKind::None;
	uint16_t handle = kInvalidHandle;
	uint32_t byteOffset = 0;
	uint32_t num = 0;
	uint16_t stride = 0;
};

struct Binding
{
	TextureHandle texture;
	UniformHandle sampler;
	uint32_t flags = kSamplerFromTexture;
};

// One draw of a frame. Submit copies it whole into the frame's draw list, so it
// stays small: texture bindings live in the frame's binding list.
struct RenderDraw
{
	uint64_t state = kStateDefault;
	uint32_t rgba = 0;
	uint32_t matrixStart = 0;
	std::array<StreamRef, kMaxVertexStreams> streams {};
	IndexRef index;
	InstanceRef instance;
	uint32_t uniformBegin = 0;
	uint32_t uniformEnd = 0;
	uint32_t depth = 0;
	uint32_t sequence = 0;
	// Stages [0, numBindings) are Frame::bindings from bindingBegin; later stages are unbound.
	uint32_t bindingBegin = 0;
	uint16_t matrixNum = 0;
	uint16_t scissor = UINT16_MAX;
	ProgramHandle program;
	ViewId view = 0;
	uint8_t numBindings = 0;
	bool touchOnly = false;
};
// Every submit copies the record: it stays within a few cache lines.
static_assert(sizeof(RenderDraw) <= 160);

struct ViewState
{
	std::string name;
	uint16_t clearFlags = kClearNone;
	uint32_t clearRgba = 0x000000ff;
	float clearDepth = 1.0f;
	uint8_t clearStencil = 0;
	Rect rect;
	Rect scissor;
	FrameBufferHandle frameBuffer;
	glm::mat4 view { 1.0f };
	glm::mat4 proj { 1.0f };
	ViewMode mode = ViewMode::Default;
};

struct ScreenShotRequest
{
	FrameBufferHandle frameBuffer;
	std::string filePath;
};

// A uniform write in the frame's uniform stream: header then the values.
struct UniformWrite
{
	uint16_t handle;
	uint16_t num;
	uint32_t bytes;
};

struct Frame
{
	std::vector<RenderDraw> draws;
	std::vector<Binding> bindings;
	std::vector<glm::mat4> matrices;
	std::vector<Rect> scissors;
	std::vector<uint8_t> uniforms;
	std::vector<uint8_t> transientVb;
	std::vector<uint8_t> transientIb;
	uint32_t transientVbUsed = 0;
	uint32_t transientIbUsed = 0;
	std::array<ViewState, kMaxViews> views {};
	std::vector<ScreenShotRequest> screenShots;
	uint32_t debug = kDebugNone;
	uint32_t frameNumber = 0;
	// Drawn over the back buffer when debug has kDebugStats.
	std::vector<std::string> statsText;
};

struct ProgramUniform
{
	UniformHandle handle;
	std::string name;
	UniformType type;
	uint16_t num;
};

// One back end: owns the device objects behind the front end's handles.
class RendererContextI
{
public:
	virtual ~RendererContextI() = default;
	[[nodiscard]] virtual RendererType getRendererType() const = 0;
	virtual void fillCaps(Caps& caps) = 0;
	virtual void reset(const Resolution& resolution) = 0;

	virtual void createVertexLayout(VertexLayoutHandle handle, const VertexLayout& layout) = 0;
	virtual void destroyVertexLayout(VertexLayoutHandle handle) = 0;
	virtual void createVertexBuffer(VertexBufferHandle handle, const Memory* mem, VertexLayoutHandle layout) = 0;
	virtual void destroyVertexBuffer(VertexBufferHandle handle) = 0;
	virtual void createIndexBuffer(IndexBufferHandle handle, const Memory* mem, uint16_t flags) = 0;
	virtual void destroyIndexBuffer(IndexBufferHandle handle) = 0;
	virtual void createDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t size,
	                                       VertexLayoutHandle layout) = 0;
	virtual void updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t offset, uint32_t size,
	                                       const Memory* mem) = 0;
	virtual void destroyDynamicVertexBuffer(DynamicVertexBufferHandle handle) = 0;
	// False with the compiler's or linker's log in error.
	virtual bool createShader(ShaderHandle handle, ShaderStage stage, const std::string& source,
	                          std::string& error) = 0;
	virtual void destroyShader(ShaderHandle handle) = 0;
	virtual bool createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh,
	                           const std::vector<ProgramUniform>& uniforms, std::string& error) = 0;
	virtual void destroyProgram(ProgramHandle handle) = 0;
	virtual bool createTexture(TextureHandle handle, const TextureInfo& info, uint64_t flags, const Memory* mem) = 0;
	virtual void readTexture(TextureHandle handle, const TextureInfo& info, void* data, uint8_t mip) = 0;
	virtual void destroyTexture(TextureHandle handle) = 0;
	virtual bool createFrameBuffer(FrameBufferHandle handle, uint8_t num, const TextureHandle* textures) = 0;
	virtual void destroyFrameBuffer(FrameBufferHandle handle) = 0;
	virtual void createUniform(UniformHandle handle, UniformType type, uint16_t num) = 0;
	virtual void destroyUniform(UniformHandle handle) = 0;

	// Executes the frame; fills the timing and draw counts of stats. With
	// kDebugProfiler the back end times each view it renders and replaces views
	// whenever timings of a frame are ready; without it views is emptied.
	virtual void submit(const Frame& frame, CallbackI& callback, Stats& stats, std::vector<ViewStats>& views) = 0;
};

std::unique_ptr<RendererContextI> createRendererNoop();
// Null when the device cannot start; error says why.
std::unique_ptr<RendererContextI> createRendererGL(const Init& init, std::string& error);

// The views the frame renders (every view with a draw or a touch), in the order
// the back end renders them.
[[nodiscard]] std::vector<ViewId> RenderedViews(const Frame& frame);

// A view's entry for the statistics, named as the frame names it.
[[nodiscard]] ViewStats MakeViewStats(const Frame& frame, ViewId view);

// The lines of the statistics overlay for the last frame's statistics.
[[nodiscard]] std::vector<std::string> StatsText(const Stats& stats, RendererType type);

// Per-uniform element sizes in bytes.
[[nodiscard]] uint32_t uniformElementSize(UniformType type);

// The uniforms the layer fills itself; shaders declare them but do not own them.
[[nodiscard]] bool isPredefinedUniform(const std::string& name);

} // namespace velmorand::rhi::detail
