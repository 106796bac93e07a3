#pragma once
// The OpenGL back end's private parts: the GL objects behind the front end's
// handles, the texture format table, and the back end itself, whose context,
// resources, draw state, frame and read-back each have a file of their own.

#include "GpuTimerGL.h"
#include "Internal.h"
#include "TextOverlayGL.h"

#include <SDL.h>
#include <array>
#include <epoxy/gl.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <velmorand/rhi/Binned.h>

namespace velmorand::rhi::detail::gl
{

struct GlFormat
{
	GLenum internalFormat;
	GLenum format;
	GLenum type;
};

// Indexed by TextureFormat. The 16-bit formats keep the bit orders their names
// give (BGR5A1: blue in the low bits, alpha in bit 15; BGRA4: blue in the low nibble).
inline constexpr GlFormat kGlFormats[] = {
	{ GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_ZERO, GL_ZERO }, // BC1
	{ GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_ZERO, GL_ZERO }, // BC2
	{ GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_ZERO, GL_ZERO }, // BC3
	{ GL_ZERO, GL_ZERO, GL_ZERO },                          // Unknown
	{ GL_R8, GL_RED, GL_UNSIGNED_BYTE },
	{ GL_R8I, GL_RED_INTEGER, GL_BYTE },
	{ GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE },
	{ GL_R8_SNORM, GL_RED, GL_BYTE },
	{ GL_R16I, GL_RED_INTEGER, GL_SHORT },
	{ GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT },
	{ GL_R16F, GL_RED, GL_HALF_FLOAT },
	{ GL_R16_SNORM, GL_RED, GL_SHORT },
	{ GL_R32I, GL_RED_INTEGER, GL_INT },
	{ GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT },
	{ GL_R32F, GL_RED, GL_FLOAT },
	{ GL_RG8, GL_RG, GL_UNSIGNED_BYTE },
	{ GL_RG8I, GL_RG_INTEGER, GL_BYTE },
	{ GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE },
	{ GL_RG8_SNORM, GL_RG, GL_BYTE },
	{ GL_RG16, GL_RG, GL_UNSIGNED_SHORT },
	{ GL_RG16F, GL_RG, GL_HALF_FLOAT },
	{ GL_RG16_SNORM, GL_RG, GL_SHORT },
	{ GL_RG32I, GL_RG_INTEGER, GL_INT },
	{ GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT },
	{ GL_RG32F, GL_RG, GL_FLOAT },
	{ GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE },
	{ GL_RGB8I, GL_RGB_INTEGER, GL_BYTE },
	{ GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE },
	{ GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV },
	{ GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE }, // BGRA8
	{ GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE },
	{ GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE },
	{ GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE },
	{ GL_RGBA8_SNORM, GL_RGBA, GL_BYTE },
	{ GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT },
	{ GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT },
	{ GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT },
	{ GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT },
	{ GL_RGBA16_SNORM, GL_RGBA, GL_SHORT },
	{ GL_RGBA32I, GL_RGBA_INTEGER, GL_INT },
	{ GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT },
	{ GL_RGBA32F, GL_RGBA, GL_FLOAT },
	{ GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },         // B5G6R5
	{ GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV },     // R5G6B5
	{ GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV },   // BGRA4
	{ GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV },   // RGBA4
	{ GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV }, // BGR5A1
	{ GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV }, // RGB5A1
	{ GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },
	{ GL_ZERO, GL_ZERO, GL_ZERO }, // UnknownDepth
	{ GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT },
	{ GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT },
	{ GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8 },
};
static_assert(std::size(kGlFormats) == static_cast<size_t>(TextureFormat::Count));

enum Predefined : uint8_t
{
	ViewRect,
	ViewTexel,
	View,
	InvView,
	Proj,
	InvProj,
	ViewProj,
	InvViewProj,
	Model,
	ModelView,
	ModelViewProj,
	AlphaRef4,
	PredefinedCount
};
inline constexpr const char* kPredefinedNames[PredefinedCount] = {
	"u_viewRect", "u_viewTexel",   "u_view",  "u_invView",   "u_proj",          "u_invProj",
	"u_viewProj", "u_invViewProj", "u_model", "u_modelView", "u_modelViewProj", "u_alphaRef4",
};

// How long one wait for the driver's rasterising lasts before it is asked again.
inline constexpr GLuint64 kBinnedWaitNs = 100'000'000;

struct BufferGL
{
	GLuint id = 0;
	uint32_t size = 0;
	uint16_t layout = kInvalidHandle;
};

struct ShaderGL
{
	GLuint id = 0;
};

struct ProgramUniformGL
{
	GLint location;
	uint16_t uniform;
	UniformType type;
	uint16_t num;
};

struct ProgramGL
{
	GLuint id = 0;
	std::array<GLint, static_cast<size_t>(Attrib::Count)> attribs {};
	std::array<GLint, kMaxInstanceDataVectors> instance {};
	std::vector<ProgramUniformGL> uniforms;
	std::vector<ProgramUniformGL> samplers;
	std::vector<GLint> samplerUnits; // the unit each sampler uniform points at now
	std::array<GLint, PredefinedCount> predefined {};
};

struct TextureGL
{
	GLuint id = 0;
	GLenum target = GL_TEXTURE_2D;
	TextureInfo info;
	uint64_t flags = 0;
};

struct FrameBufferGL
{
	GLuint id = 0;
	uint16_t width = 0;
	uint16_t height = 0;
};

struct UniformStore
{
	UniformType type = UniformType::Vec4;
	uint16_t num = 0;
	std::vector<uint8_t> data;
};

template <typename T> T& Slot(std::vector<T>& items, uint16_t idx)
{
	if (idx >= items.size())
	{
		items.resize(size_t { idx } + 1);
	}
	return items[idx];
}

class RendererGL final : public RendererContextI
{
public:
	RendererGL(SDL_Window* window, SDL_GLContext context, bool ownsContext, const Limits& limits);
	~RendererGL() override;

	[[nodiscard]] RendererType getRendererType() const override { return RendererType::OpenGL; }
	void fillCaps(Caps& caps) override;
	void reset(const Resolution& resolution) override;

	void createVertexLayout(VertexLayoutHandle handle, const VertexLayout& layout) override;
	void destroyVertexLayout(VertexLayoutHandle) override {}

	void createVertexBuffer(VertexBufferHandle handle, const Memory* mem, VertexLayoutHandle layout) override;
	void destroyVertexBuffer(VertexBufferHandle handle) override { DeleteBuffer(_vertexBuffers[handle.idx]); }

	void createIndexBuffer(IndexBufferHandle handle, const Memory* mem, uint16_t) override;
	void destroyIndexBuffer(IndexBufferHandle handle) override { DeleteBuffer(_indexBuffers[handle.idx]); }

	void createDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t size, VertexLayoutHandle layout) override;
	void updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t offset, uint32_t size,
	                               const Memory* mem) override;
	void destroyDynamicVertexBuffer(DynamicVertexBufferHandle handle) override;

	bool createShader(ShaderHandle handle, ShaderStage stage, const std::string& source, std::string& error) override;
	void destroyShader(ShaderHandle handle) override;

	bool createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh,
	                   const std::vector<ProgramUniform>& uniforms, std::string& error) override;
	void destroyProgram(ProgramHandle handle) override;

	bool createTexture(TextureHandle handle, const TextureInfo& info, uint64_t flags, const Memory* mem) override;
	void readTexture(TextureHandle handle, const TextureInfo& info, void* data, uint8_t mip) override;
	void destroyTexture(TextureHandle handle) override;

	bool createFrameBuffer(FrameBufferHandle handle, uint8_t num, const TextureHandle* textures) override;
	void destroyFrameBuffer(FrameBufferHandle handle) override;

	void createUniform(UniformHandle handle, UniformType type, uint16_t num) override;
	void destroyUniform(UniformHandle handle) override { _uniforms[handle.idx] = {}; }

	void submit(const Frame& frame, CallbackI& callback, Stats& stats, std::vector<ViewStats>& views) override;

private:
	struct AttribKey
	{
		GLuint program = 0;
		std::array<StreamRef, kMaxVertexStreams> streams {};
		InstanceRef instance;
		bool operator==(const AttribKey& other) const
		{
			if (program != other.program || instance.kind != other.instance.kind ||
			    instance.handle != other.instance.handle || instance.byteOffset != other.instance.byteOffset ||
			    instance.stride != other.instance.stride)
			{
				return false;
			}
			for (size_t i = 0; i < streams.size(); ++i)
			{
				const StreamRef& a = streams[i];
				const StreamRef& b = other.streams[i];
				if (a.kind != b.kind || a.handle != b.handle || a.layout != b.layout || a.startVertex != b.startVertex)
				{
					return false;
				}
			}
			return true;
		}
	};

	// Resources.
	static std::string InfoLog(GLuint id, bool program);
	void CreateBuffer(BufferGL& buffer, GLenum target, uint32_t size, const void* data, GLenum usage);
	void DeleteBuffer(BufferGL& buffer);
	GLuint Sampler(uint32_t flags);

	// What a draw of the frame sets before it draws.
	void ApplyState(uint64_t state, uint32_t rgba, bool force);
	void BindTarget(FrameBufferHandle handle, uint16_t& width, uint16_t& height);
	GLuint StreamBuffer(BufferKind kind, uint16_t handle) const;
	void SetAttribEnabled(GLint location, bool enabled);
	void BindArrayBuffer(GLuint id);
	// The draw's instances are read from its instance data's firstInstance on.
	void BindAttributes(const ProgramGL& program, const RenderDraw& draw, uint32_t firstInstance);
	void ApplyUniformWrites(const Frame& frame, uint32_t begin, uint32_t end);
	void UploadUniforms(const ProgramGL& program);
	void BindTextures(ProgramGL& program, const Frame& frame, const RenderDraw& draw);

	// Draws count elements of the draw in mode over a target of `tiles` of the
	// driver's tiles, in pieces of at most kBinnedPiece (velmorand/rhi/Binned.h).
	void DrawInPieces(const ProgramGL& program, const RenderDraw& draw, GLenum mode, uint32_t count, uint32_t tiles);
	// Has the driver rasterise what it binned since the last call, once it has done so
	// with what it binned before that. A piece not rasterised within kDriverWaitLimit
	// is taken as lost, and no piece is waited for again.
	void GiveBackBinned();

	// Reads each requested target back and hands its pixels to the callback.
	void TakeScreenShots(const Frame& frame, CallbackI& callback);

	SDL_Window* _window;
	SDL_GLContext _context;
	bool _ownsContext;
	bool _hasS3tc = false;
	Resolution _resolution;
	std::vector<VertexLayout> _layouts;
	std::vector<BufferGL> _vertexBuffers;
	std::vector<BufferGL> _indexBuffers;
	std::vector<BufferGL> _dynamicVertexBuffers;
	std::vector<ShaderGL> _shaders;
	std::vector<ProgramGL> _programs;
	std::vector<TextureGL> _textures;
	std::vector<FrameBufferGL> _frameBuffers;
	std::vector<UniformStore> _uniforms;
	std::unordered_map<uint32_t, GLuint> _samplers;
	GLuint _vao = 0;
	GLuint _transientVb = 0;
	GLuint _transientIb = 0;
	uint32_t _transientVbSize = 0;
	uint32_t _transientIbSize = 0;
	uint64_t _state = 0;
	uint32_t _rgba = 0;
	GLuint _currentProgram = 0;
	GLuint _boundArrayBuffer = 0;
	uint64_t _enabledAttribs = 0;
	AttribKey _attribKey;
	std::array<GLuint, kMaxTextureSamplers> _boundTextures {};
	bool _backBufferUsed = false;
	// What the draws since the last piece ended make the driver bin, as
	// kBinnedPrimitive and kBinnedTile count it; the pieces ended and not yet known to
	// be rasterised, oldest first, and what they hold together.
	struct BinnedPiece
	{
		GLsync fence = nullptr;
		uint64_t bytes = 0;
	};
	uint64_t _binned = 0;
	std::array<BinnedPiece, 8> _binnedPieces {};
	size_t _binnedFirst = 0;
	size_t _binnedCount = 0;
	uint64_t _binnedHeld = 0;
	bool _binnedLost = false;
	// Each holds GL objects: the destructor releases them while the context lives, the
	// queries and fences the others retired last.
	std::unique_ptr<RetiredGL> _retiredGL = std::make_unique<RetiredGL>();
	std::unique_ptr<GpuTimerGL> _gpuTimer = std::make_unique<GpuTimerGL>(*_retiredGL);
	std::unique_ptr<TextOverlayGL> _overlay = std::make_unique<TextOverlayGL>();
};

} // namespace velmorand::rhi::detail::gl
