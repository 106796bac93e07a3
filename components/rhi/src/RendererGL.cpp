// The OpenGL 3.3 core back end, on the GL context of an SDL window; libepoxy
// resolves the entry points.

#include "GpuTimerGL.h"
#include "Internal.h"
#include "TextOverlayGL.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace velmorand::rhi::detail
{
namespace
{

struct GlFormat
{
	GLenum internalFormat;
	GLenum format;
	GLenum type;
};

// Indexed by TextureFormat. The 16-bit formats keep the bit orders their names
// give (BGR5A1: blue in the low bits, alpha in bit 15; BGRA4: blue in the low nibble).
constexpr GlFormat kGlFormats[] = {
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

constexpr GLenum kBlendFactors[] = {
	GL_ZERO, // unset
	GL_ZERO,
	GL_ONE,
	GL_SRC_COLOR,
	GL_ONE_MINUS_SRC_COLOR,
	GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_ALPHA,
	GL_DST_ALPHA,
	GL_ONE_MINUS_DST_ALPHA,
	GL_DST_COLOR,
	GL_ONE_MINUS_DST_COLOR,
	GL_SRC_ALPHA_SATURATE,
	GL_CONSTANT_COLOR,
	GL_ONE_MINUS_CONSTANT_COLOR,
	GL_ZERO,
	GL_ZERO,
};

constexpr GLenum kBlendEquations[] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
	                                   GL_MIN,      GL_MAX,           GL_FUNC_ADD,
	                                   GL_FUNC_ADD, GL_FUNC_ADD };

constexpr GLenum kDepthFuncs[] = { GL_ALWAYS,  GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
	                               GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS };

constexpr GLenum kAttribTypes[] = { GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_2_10_10_10_REV, GL_SHORT, GL_HALF_FLOAT,
	                                GL_FLOAT };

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
constexpr const char* kPredefinedNames[PredefinedCount] = {
	"u_viewRect", "u_viewTexel",   "u_view",  "u_invView",   "u_proj",          "u_invProj",
	"u_viewProj", "u_invViewProj", "u_model", "u_modelView", "u_modelViewProj", "u_alphaRef4",
};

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
	RendererGL(SDL_Window* window, SDL_GLContext context, bool ownsContext, const Limits& limits)
	    : _window(window), _context(context), _ownsContext(ownsContext)
	{
		glGenVertexArrays(1, &_vao);
		glBindVertexArray(_vao);
		glGenBuffers(1, &_transientVb);
		glGenBuffers(1, &_transientIb);
		_transientVbSize = limits.transientVbSize;
		_transientIbSize = limits.transientIbSize;
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glEnable(GL_FRAMEBUFFER_SRGB);
		glDisable(GL_FRAMEBUFFER_SRGB);
		glFrontFace(GL_CCW);
	}

	~RendererGL() override
	{
		_gpuTimer.reset();
		_overlay.reset();
		for (auto& buffer : _vertexBuffers)
		{
			glDeleteBuffers(1, &buffer.id);
		}
		for (auto& buffer : _indexBuffers)
		{
			glDeleteBuffers(1, &buffer.id);
		}
		for (auto& buffer : _dynamicVertexBuffers)
		{
			glDeleteBuffers(1, &buffer.id);
		}
		for (auto& program : _programs)
		{
			glDeleteProgram(program.id);
		}
		for (auto& shader : _shaders)
		{
			glDeleteShader(shader.id);
		}
		for (auto& texture : _textures)
		{
			glDeleteTextures(1, &texture.id);
		}
		for (auto& frameBuffer : _frameBuffers)
		{
			glDeleteFramebuffers(1, &frameBuffer.id);
		}
		for (auto& [flags, sampler] : _samplers)
		{
			glDeleteSamplers(1, &sampler);
		}
		glDeleteBuffers(1, &_transientVb);
		glDeleteBuffers(1, &_transientIb);
		glDeleteVertexArrays(1, &_vao);
		if (_ownsContext)
		{
			SDL_GL_MakeCurrent(_window, nullptr);
			SDL_GL_DeleteContext(_context);
		}
	}

	[[nodiscard]] RendererType getRendererType() const override { return RendererType::OpenGL; }

	void fillCaps(Caps& caps) override
	{
		GLint maxLayers = 0;
		GLint maxSize = 0;
		GLint maxColor = 0;
		glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
		glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &maxColor);
		caps.supported = kCapsTexture2DArray | kCapsInstancing | kCapsIndex32 | kCapsTextureReadBack |
		                 kCapsVertexAttribUint10 | kCapsTextureCompareLequal;
		caps.homogeneousDepth = true;
		caps.originBottomLeft = true;
		caps.limits.maxTextureLayers = static_cast<uint32_t>(maxLayers);
		caps.limits.maxTextureSize = static_cast<uint32_t>(maxSize);
		caps.limits.maxFrameBufferAttachments = static_cast<uint32_t>(std::min(maxColor, 8) + 1);
		_hasS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
	}

	void reset(const Resolution& resolution) override
	{
		_resolution = resolution;
		SDL_GL_SetSwapInterval((resolution.reset & kResetVsync) != 0 ? 1 : 0);
	}

	void createVertexLayout(VertexLayoutHandle handle, const VertexLayout& layout) override
	{
		Slot(_layouts, handle.idx) = layout;
	}
	void destroyVertexLayout(VertexLayoutHandle) override {}

	void createVertexBuffer(VertexBufferHandle handle, const Memory* mem, VertexLayoutHandle layout) override
	{
		BufferGL& buffer = Slot(_vertexBuffers, handle.idx);
		CreateBuffer(buffer, GL_ARRAY_BUFFER, mem->size, mem->data, GL_STATIC_DRAW);
		buffer.layout = layout.idx;
	}
	void destroyVertexBuffer(VertexBufferHandle handle) override { DeleteBuffer(_vertexBuffers[handle.idx]); }

	void createIndexBuffer(IndexBufferHandle handle, const Memory* mem, uint16_t) override
	{
		// Element buffers are bound through the array target so the vertex array's
		// element binding is left alone.
		CreateBuffer(Slot(_indexBuffers, handle.idx), GL_ARRAY_BUFFER, mem->size, mem->data, GL_STATIC_DRAW);
	}
	void destroyIndexBuffer(IndexBufferHandle handle) override { DeleteBuffer(_indexBuffers[handle.idx]); }

	void createDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t size, VertexLayoutHandle layout) override
	{
		BufferGL& buffer = Slot(_dynamicVertexBuffers, handle.idx);
		if (buffer.id != 0)
		{
			// Growing: keep what the smaller buffer held.
			GLuint grown = 0;
			glGenBuffers(1, &grown);
			glBindBuffer(GL_COPY_WRITE_BUFFER, grown);
			glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
			glBindBuffer(GL_COPY_READ_BUFFER, buffer.id);
			glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, std::min(size, buffer.size));
			glDeleteBuffers(1, &buffer.id);
			buffer.id = grown;
			buffer.size = size;
		}
		else
		{
			CreateBuffer(buffer, GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
		}
		buffer.layout = layout.idx;
	}
	void updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t offset, uint32_t size,
	                               const Memory* mem) override
	{
		BufferGL& buffer = _dynamicVertexBuffers[handle.idx];
		glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
		glBufferSubData(GL_ARRAY_BUFFER, offset, size, mem->data);
		_boundArrayBuffer = buffer.id;
		_attribKey = {};
	}
	void destroyDynamicVertexBuffer(DynamicVertexBufferHandle handle) override
	{
		DeleteBuffer(_dynamicVertexBuffers[handle.idx]);
	}

	bool createShader(ShaderHandle handle, ShaderStage stage, const std::string& source, std::string& error) override
	{
		const GLuint id = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
		const char* text = source.c_str();
		glShaderSource(id, 1, &text, nullptr);
		glCompileShader(id);
		GLint ok = GL_FALSE;
		glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
		if (ok != GL_TRUE)
		{
			error = InfoLog(id, false);
			glDeleteShader(id);
			return false;
		}
		Slot(_shaders, handle.idx).id = id;
		return true;
	}
	void destroyShader(ShaderHandle handle) override
	{
		glDeleteShader(_shaders[handle.idx].id);
		_shaders[handle.idx] = {};
	}

	bool createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh,
	                   const std::vector<ProgramUniform>& uniforms, std::string& error) override
	{
		const GLuint id = glCreateProgram();
		glAttachShader(id, _shaders[vsh.idx].id);
		glAttachShader(id, _shaders[fsh.idx].id);
		glLinkProgram(id);
		GLint ok = GL_FALSE;
		glGetProgramiv(id, GL_LINK_STATUS, &ok);
		if (ok != GL_TRUE)
		{
			error = InfoLog(id, true);
			glDeleteProgram(id);
			return false;
		}
		glDetachShader(id, _shaders[vsh.idx].id);
		glDetachShader(id, _shaders[fsh.idx].id);

		ProgramGL& program = Slot(_programs, handle.idx);
		program = ProgramGL {};
		program.id = id;
		for (size_t i = 0; i < program.attribs.size(); ++i)
		{
			program.attribs[i] = glGetAttribLocation(id, getAttribName(static_cast<Attrib>(i)));
		}
		for (size_t i = 0; i < program.instance.size(); ++i)
		{
			const std::string name = "i_data" + std::to_string(i);
			program.instance[i] = glGetAttribLocation(id, name.c_str());
		}
		for (size_t i = 0; i < PredefinedCount; ++i)
		{
			program.predefined[i] = glGetUniformLocation(id, kPredefinedNames[i]);
		}
		for (const ProgramUniform& uniform : uniforms)
		{
			const GLint location = glGetUniformLocation(id, uniform.name.c_str());
			if (location < 0)
			{
				continue; // declared but optimised away
			}
			const ProgramUniformGL entry { location, uniform.handle.idx, uniform.type, uniform.num };
			(uniform.type == UniformType::Sampler ? program.samplers : program.uniforms).push_back(entry);
		}
		// Every sampler starts on a unit of its own, so samplers of different kinds
		// never share one.
		glUseProgram(id);
		for (size_t i = 0; i < program.samplers.size(); ++i)
		{
			const GLint unit = static_cast<GLint>(kMaxTextureSamplers - 1 - i);
			glUniform1i(program.samplers[i].location, unit);
			program.samplerUnits.push_back(unit);
		}
		_currentProgram = id;
		return true;
	}
	void destroyProgram(ProgramHandle handle) override
	{
		if (_currentProgram == _programs[handle.idx].id)
		{
			glUseProgram(0);
			_currentProgram = 0;
		}
		glDeleteProgram(_programs[handle.idx].id);
		_programs[handle.idx] = {};
		_attribKey = {};
	}

	bool createTexture(TextureHandle handle, const TextureInfo& info, uint64_t flags, const Memory* mem) override
	{
		const GlFormat& format = kGlFormats[static_cast<size_t>(info.format)];
		const bool compressed = isCompressed(info.format);
		if (format.internalFormat == GL_ZERO || (compressed && !_hasS3tc))
		{
			return false;
		}
		TextureGL& texture = Slot(_textures, handle.idx);
		texture.target = info.numLayers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
		texture.info = info;
		texture.flags = flags;
		glGenTextures(1, &texture.id);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(texture.target, texture.id);
		glTexParameteri(texture.target, GL_TEXTURE_BASE_LEVEL, 0);
		glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, std::max(info.numMips, uint8_t { 1 }) - 1);

		// The data holds, for each layer, its mips from the largest down.
		std::vector<uint32_t> mipSizes;
		for (uint8_t mip = 0; mip < std::max(info.numMips, uint8_t { 1 }); ++mip)
		{
			TextureInfo level;
			calcTextureSize(level, static_cast<uint16_t>(std::max(info.width >> mip, 1)),
			                static_cast<uint16_t>(std::max(info.height >> mip, 1)), 1, false, false, 1, info.format);
			mipSizes.push_back(level.storageSize);
		}
		const uint32_t layerSize = std::accumulate(mipSizes.begin(), mipSizes.end(), 0u);
		const uint8_t* data = mem != nullptr ? mem->data : nullptr;
		for (uint8_t mip = 0; mip < mipSizes.size(); ++mip)
		{
			const GLsizei w = std::max(info.width >> mip, 1);
			const GLsizei h = std::max(info.height >> mip, 1);
			const uint32_t mipOffset = std::accumulate(mipSizes.begin(), mipSizes.begin() + mip, 0u);
			if (texture.target == GL_TEXTURE_2D)
			{
				const uint8_t* pixels = data != nullptr ? data + mipOffset : nullptr;
				if (compressed)
				{
					if (pixels != nullptr)
					{
						glCompressedTexImage2D(GL_TEXTURE_2D, mip, format.internalFormat, w, h, 0,
						                       static_cast<GLsizei>(mipSizes[mip]), pixels);
					}
					else
					{
						std::vector<uint8_t> zeros(mipSizes[mip]);
						glCompressedTexImage2D(GL_TEXTURE_2D, mip, format.internalFormat, w, h, 0,
						                       static_cast<GLsizei>(zeros.size()), zeros.data());
					}
				}
				else
				{
					glTexImage2D(GL_TEXTURE_2D, mip, static_cast<GLint>(format.internalFormat), w, h, 0, format.format,
					             format.type, pixels);
				}
				continue;
			}
			const GLsizei layers = info.numLayers;
			if (compressed)
			{
				std::vector<uint8_t> zeros(size_t { mipSizes[mip] } * layers);
				glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, mip, format.internalFormat, w, h, layers, 0,
				                       static_cast<GLsizei>(zeros.size()), zeros.data());
			}
			else
			{
				glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, static_cast<GLint>(format.internalFormat), w, h, layers, 0,
				             format.format, format.type, nullptr);
			}
			if (data == nullptr)
			{
				continue;
			}
			for (GLsizei layer = 0; layer < layers; ++layer)
			{
				const uint8_t* pixels = data + size_t { layerSize } * layer + mipOffset;
				if (compressed)
				{
					glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, w, h, 1, format.internalFormat,
					                          static_cast<GLsizei>(mipSizes[mip]), pixels);
				}
				else
				{
					glTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, w, h, 1, format.format, format.type, pixels);
				}
			}
		}
		_boundTextures[0] = 0;
		return glGetError() == GL_NO_ERROR;
	}

	void readTexture(TextureHandle handle, const TextureInfo& info, void* data, uint8_t mip) override
	{
		const TextureGL& texture = _textures[handle.idx];
		if (isDepth(info.format) || mip >= std::max(info.numMips, uint8_t { 1 }))
		{
			return;
		}
		const GlFormat& format = kGlFormats[static_cast<size_t>(info.format)];
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(texture.target, texture.id);
		if (isCompressed(info.format))
		{
			glGetCompressedTexImage(texture.target, mip, data);
		}
		else
		{
			glGetTexImage(texture.target, mip, format.format, format.type, data);
		}
		_boundTextures[0] = 0;
	}

	void destroyTexture(TextureHandle handle) override
	{
		glDeleteTextures(1, &_textures[handle.idx].id);
		_textures[handle.idx] = {};
		_boundTextures.fill(0);
	}

	bool createFrameBuffer(FrameBufferHandle handle, uint8_t num, const TextureHandle* textures) override
	{
		FrameBufferGL& frameBuffer = Slot(_frameBuffers, handle.idx);
		glGenFramebuffers(1, &frameBuffer.id);
		glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.id);
		std::vector<GLenum> drawBuffers;
		for (uint8_t i = 0; i < num; ++i)
		{
			const TextureGL& texture = _textures[textures[i].idx];
			GLenum attachment;
			if (texture.info.format == TextureFormat::D24S8)
			{
				attachment = GL_DEPTH_STENCIL_ATTACHMENT;
			}
			else if (isDepth(texture.info.format))
			{
				attachment = GL_DEPTH_ATTACHMENT;
			}
			else
			{
				attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(drawBuffers.size());
				drawBuffers.push_back(attachment);
			}
			if (texture.target == GL_TEXTURE_2D_ARRAY)
			{
				glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture.id, 0, 0);
			}
			else
			{
				glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.id, 0);
			}
			if (i == 0)
			{
				frameBuffer.width = texture.info.width;
				frameBuffer.height = texture.info.height;
			}
		}
		if (drawBuffers.empty())
		{
			glDrawBuffer(GL_NONE);
		}
		else
		{
			glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
		}
		const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		if (!complete)
		{
			glDeleteFramebuffers(1, &frameBuffer.id);
			frameBuffer = {};
		}
		return complete;
	}
	void destroyFrameBuffer(FrameBufferHandle handle) override
	{
		glDeleteFramebuffers(1, &_frameBuffers[handle.idx].id);
		_frameBuffers[handle.idx] = {};
	}

	void createUniform(UniformHandle handle, UniformType type, uint16_t num) override
	{
		UniformStore& store = Slot(_uniforms, handle.idx);
		store.type = type;
		store.num = num;
		store.data.resize(size_t { uniformElementSize(type) } * num);
	}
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

	static std::string InfoLog(GLuint id, bool program)
	{
		GLint length = 0;
		program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
		std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
		program ? glGetProgramInfoLog(id, length, nullptr, log.data())
		        : glGetShaderInfoLog(id, length, nullptr, log.data());
		log.resize(std::strlen(log.c_str()));
		return log;
	}

	void CreateBuffer(BufferGL& buffer, GLenum target, uint32_t size, const void* data, GLenum usage)
	{
		glGenBuffers(1, &buffer.id);
		glBindBuffer(target, buffer.id);
		glBufferData(target, size, data, usage);
		buffer.size = size;
		_boundArrayBuffer = 0;
		_attribKey = {};
	}

	void DeleteBuffer(BufferGL& buffer)
	{
		glDeleteBuffers(1, &buffer.id);
		buffer = {};
		_attribKey = {};
	}

	GLuint Sampler(uint32_t flags)
	{
		flags &= static_cast<uint32_t>(kSamplerBitsMask);
		if (auto it = _samplers.find(flags); it != _samplers.end())
		{
			return it->second;
		}
		auto wrap = [](uint32_t mode) -> GLint
		{
			switch (mode)
			{
			case 1:
				return GL_MIRRORED_REPEAT;
			case 2:
				return GL_CLAMP_TO_EDGE;
			case 3:
				return GL_CLAMP_TO_BORDER;
			default:
				return GL_REPEAT;
			}
		};
		GLuint sampler = 0;
		glGenSamplers(1, &sampler);
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(flags & kSamplerUMask));
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap((flags & kSamplerVMask) >> 2));
		glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap((flags & kSamplerWMask) >> 4));
		const bool minPoint = (flags & kSamplerMinPoint) != 0;
		const bool magPoint = (flags & kSamplerMagPoint) != 0;
		const bool mipPoint = (flags & kSamplerMipPoint) != 0;
		const GLint minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
		                                 : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
		glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
		glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magPoint ? GL_NEAREST : GL_LINEAR);
		_samplers.emplace(flags, sampler);
		return sampler;
	}

	void ApplyState(uint64_t state, uint32_t rgba, bool force)
	{
		const uint64_t changed = force ? ~uint64_t { 0 } : state ^ _state;
		if (!force && changed == 0 && rgba == _rgba)
		{
			return;
		}
		if (changed & kStateWriteMask)
		{
			glColorMask((state & kStateWriteR) != 0, (state & kStateWriteG) != 0, (state & kStateWriteB) != 0,
			            (state & kStateWriteA) != 0);
			glDepthMask((state & kStateWriteZ) != 0);
		}
		if (changed & (kStateDepthTestMask | kStateWriteZ))
		{
			const uint64_t func = (state & kStateDepthTestMask) >> kStateDepthTestShift;
			if (func == 0 && (state & kStateWriteZ) == 0)
			{
				glDisable(GL_DEPTH_TEST);
			}
			else
			{
				glEnable(GL_DEPTH_TEST);
				glDepthFunc(kDepthFuncs[std::min<uint64_t>(func, 8)]);
			}
		}
		if ((changed & (kStateBlendMask | kStateBlendEquationMask)) || rgba != _rgba)
		{
			const uint64_t blend = (state & kStateBlendMask) >> kStateBlendShift;
			if (blend == 0)
			{
				glDisable(GL_BLEND);
			}
			else
			{
				const uint64_t srcRgb = blend & 0xf;
				const uint64_t dstRgb = (blend >> 4) & 0xf;
				uint64_t srcA = (blend >> 8) & 0xf;
				uint64_t dstA = (blend >> 12) & 0xf;
				if (srcA == 0 && dstA == 0)
				{
					srcA = srcRgb;
					dstA = dstRgb;
				}
				glEnable(GL_BLEND);
				glBlendFuncSeparate(kBlendFactors[srcRgb], kBlendFactors[dstRgb], kBlendFactors[srcA],
				                    kBlendFactors[dstA]);
				const uint64_t equation = (state & kStateBlendEquationMask) >> kStateBlendEquationShift;
				glBlendEquationSeparate(kBlendEquations[equation & 7], kBlendEquations[(equation >> 3) & 7]);
				glBlendColor(static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 8) & 0xff) / 255.0f, static_cast<float>(rgba & 0xff) / 255.0f);
			}
		}
		if (changed & kStateCullMask)
		{
			const uint64_t cull = (state & kStateCullMask) >> kStateCullShift;
			if (cull == 0)
			{
				glDisable(GL_CULL_FACE);
			}
			else
			{
				// Front faces wind counter-clockwise on screen; CULL_CW drops the others.
				glEnable(GL_CULL_FACE);
				glCullFace(cull == 1 ? GL_BACK : GL_FRONT);
			}
		}
		_state = state;
		_rgba = rgba;
	}

	void BindTarget(FrameBufferHandle handle, uint16_t& width, uint16_t& height)
	{
		if (isValid(handle) && handle.idx < _frameBuffers.size() && _frameBuffers[handle.idx].id != 0)
		{
			glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffers[handle.idx].id);
			width = _frameBuffers[handle.idx].width;
			height = _frameBuffers[handle.idx].height;
		}
		else
		{
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			width = static_cast<uint16_t>(_resolution.width);
			height = static_cast<uint16_t>(_resolution.height);
			_backBufferUsed = true;
		}
	}

	GLuint StreamBuffer(BufferKind kind, uint16_t handle) const
	{
		switch (kind)
		{
		case BufferKind::Static:
			return handle < _vertexBuffers.size() ? _vertexBuffers[handle].id : 0;
		case BufferKind::Dynamic:
			return handle < _dynamicVertexBuffers.size() ? _dynamicVertexBuffers[handle].id : 0;
		case BufferKind::Transient:
			return _transientVb;
		default:
			return 0;
		}
	}

	void SetAttribEnabled(GLint location, bool enabled)
	{
		const uint64_t bit = uint64_t { 1 } << location;
		if (enabled && (_enabledAttribs & bit) == 0)
		{
			glEnableVertexAttribArray(static_cast<GLuint>(location));
			_enabledAttribs |= bit;
		}
		else if (!enabled && (_enabledAttribs & bit) != 0)
		{
			glDisableVertexAttribArray(static_cast<GLuint>(location));
			_enabledAttribs &= ~bit;
		}
	}

	void BindArrayBuffer(GLuint id)
	{
		if (_boundArrayBuffer != id)
		{
			glBindBuffer(GL_ARRAY_BUFFER, id);
			_boundArrayBuffer = id;
		}
	}

	void BindAttributes(const ProgramGL& program, const RenderDraw& draw)
	{
		AttribKey key;
		key.program = program.id;
		key.streams = draw.streams;
		key.instance = draw.instance;
		if (key == _attribKey)
		{
			return;
		}
		_attribKey = key;
		uint64_t used = 0;
		for (size_t a = 0; a < program.attribs.size(); ++a)
		{
			const GLint location = program.attribs[a];
			if (location < 0 || location >= 64)
			{
				continue;
			}
			for (const StreamRef& stream : draw.streams)
			{
				if (stream.kind == BufferKind::None || stream.layout >= _layouts.size())
				{
					continue;
				}
				const VertexLayout& layout = _layouts[stream.layout];
				const auto attrib = static_cast<Attrib>(a);
				if (!layout.has(attrib))
				{
					continue;
				}
				const VertexLayout::Decl& decl = layout.decode(attrib);
				const uintptr_t offset =
				    uintptr_t { stream.startVertex } * layout.getStride() + layout.getOffset(attrib);
				BindArrayBuffer(StreamBuffer(stream.kind, stream.handle));
				SetAttribEnabled(location, true);
				const GLenum type = kAttribTypes[static_cast<size_t>(decl.type)];
				if (decl.asInt && decl.type != AttribType::Half && decl.type != AttribType::Float)
				{
					glVertexAttribIPointer(static_cast<GLuint>(location), decl.num, type, layout.getStride(),
					                       reinterpret_cast<const void*>(offset));
				}
				else
				{
					glVertexAttribPointer(static_cast<GLuint>(location), decl.num, type, decl.normalized,
					                      layout.getStride(), reinterpret_cast<const void*>(offset));
				}
				glVertexAttribDivisor(static_cast<GLuint>(location), 0);
				used |= uint64_t { 1 } << location;
				break;
			}
		}
		for (size_t i = 0; i < program.instance.size(); ++i)
		{
			const GLint location = program.instance[i];
			if (location < 0 || location >= 64 || draw.instance.kind == BufferKind::None ||
			    16 * i >= draw.instance.stride)
			{
				continue;
			}
			GLuint buffer = 0;
			if (draw.instance.kind == BufferKind::Transient)
			{
				buffer = _transientVb;
			}
			else
			{
				buffer = StreamBuffer(draw.instance.kind, draw.instance.handle);
			}
			BindArrayBuffer(buffer);
			SetAttribEnabled(location, true);
			glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE, draw.instance.stride,
			                      reinterpret_cast<const void*>(uintptr_t { draw.instance.byteOffset } + 16 * i));
			glVertexAttribDivisor(static_cast<GLuint>(location), 1);
			used |= uint64_t { 1 } << location;
		}
		for (GLint location = 0; location < 64; ++location)
		{
			if ((_enabledAttribs & (uint64_t { 1 } << location)) != 0 && (used & (uint64_t { 1 } << location)) == 0)
			{
				SetAttribEnabled(location, false);
			}
		}
	}

	void ApplyUniformWrites(const Frame& frame, uint32_t begin, uint32_t end)
	{
		uint32_t at = begin;
		while (at + sizeof(UniformWrite) <= end)
		{
			UniformWrite header;
			std::memcpy(&header, frame.uniforms.data() + at, sizeof(header));
			at += sizeof(header);
			if (header.handle < _uniforms.size())
			{
				UniformStore& store = _uniforms[header.handle];
				std::memcpy(store.data.data(), frame.uniforms.data() + at,
				            std::min<size_t>(header.bytes, store.data.size()));
			}
			at += header.bytes;
		}
	}

	void UploadUniforms(const ProgramGL& program)
	{
		for (const ProgramUniformGL& uniform : program.uniforms)
		{
			if (uniform.uniform >= _uniforms.size())
			{
				continue;
			}
			const UniformStore& store = _uniforms[uniform.uniform];
			const auto* values = reinterpret_cast<const float*>(store.data.data());
			const GLsizei count = std::min(uniform.num, store.num);
			switch (uniform.type)
			{
			case UniformType::Vec4:
				glUniform4fv(uniform.location, count, values);
				break;
			case UniformType::Mat3:
				glUniformMatrix3fv(uniform.location, count, GL_FALSE, values);
				break;
			case UniformType::Mat4:
				glUniformMatrix4fv(uniform.location, count, GL_FALSE, values);
				break;
			default:
				break;
			}
		}
	}

	void BindTextures(ProgramGL& program, const Frame& frame, const RenderDraw& draw)
	{
		for (uint8_t stage = 0; stage < draw.numBindings; ++stage)
		{
			const Binding& binding = frame.bindings[draw.bindingBegin + stage];
			if (!isValid(binding.texture) || binding.texture.idx >= _textures.size())
			{
				continue;
			}
			const TextureGL& texture = _textures[binding.texture.idx];
			glActiveTexture(GL_TEXTURE0 + stage);
			if (_boundTextures[stage] != texture.id)
			{
				glBindTexture(texture.target, texture.id);
				_boundTextures[stage] = texture.id;
			}
			const uint32_t flags =
			    binding.flags == kSamplerFromTexture ? static_cast<uint32_t>(texture.flags) : binding.flags;
			glBindSampler(stage, Sampler(flags));
			if (!isValid(binding.sampler))
			{
				continue;
			}
			for (size_t i = 0; i < program.samplers.size(); ++i)
			{
				if (program.samplers[i].uniform != binding.sampler.idx)
				{
					continue;
				}
				// Another sampler of this program may sit on that unit: move it to
				// the unit this one leaves.
				for (size_t j = 0; j < program.samplers.size(); ++j)
				{
					if (j != i && program.samplerUnits[j] == stage)
					{
						program.samplerUnits[j] = program.samplerUnits[i];
						glUniform1i(program.samplers[j].location, program.samplerUnits[j]);
					}
				}
				if (program.samplerUnits[i] != stage)
				{
					program.samplerUnits[i] = stage;
					glUniform1i(program.samplers[i].location, stage);
				}
			}
		}
	}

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
	// Both hold GL objects: the destructor releases them while the context lives.
	std::unique_ptr<GpuTimerGL> _gpuTimer = std::make_unique<GpuTimerGL>();
	std::unique_ptr<TextOverlayGL> _overlay = std::make_unique<TextOverlayGL>();
};

uint32_t PrimitiveCount(GLenum mode, uint32_t count)
{
	switch (mode)
	{
	case GL_TRIANGLES:
		return count / 3;
	case GL_TRIANGLE_STRIP:
		return count >= 3 ? count - 2 : 0;
	case GL_LINES:
		return count / 2;
	case GL_LINE_STRIP:
		return count >= 2 ? count - 1 : 0;
	default:
		return count;
	}
}

void RendererGL::submit(const Frame& frame, CallbackI& callback, Stats& stats, std::vector<ViewStats>& views)
{
	const bool profile = (frame.debug & kDebugProfiler) != 0;
	_gpuTimer->BeginFrame(profile);
	stats.numDraw = 0;
	std::fill(std::begin(stats.numPrims), std::end(stats.numPrims), 0u);
	_backBufferUsed = false;

	if (frame.transientVbUsed != 0)
	{
		glBindBuffer(GL_ARRAY_BUFFER, _transientVb);
		glBufferData(GL_ARRAY_BUFFER, _transientVbSize, nullptr, GL_STREAM_DRAW);
		glBufferSubData(GL_ARRAY_BUFFER, 0, frame.transientVbUsed, frame.transientVb.data());
		_boundArrayBuffer = _transientVb;
	}
	if (frame.transientIbUsed != 0)
	{
		glBindBuffer(GL_ARRAY_BUFFER, _transientIb);
		glBufferData(GL_ARRAY_BUFFER, _transientIbSize, nullptr, GL_STREAM_DRAW);
		glBufferSubData(GL_ARRAY_BUFFER, 0, frame.transientIbUsed, frame.transientIb.data());
		_boundArrayBuffer = _transientIb;
	}
	_attribKey = {};

	std::vector<uint32_t> order(frame.draws.size());
	std::iota(order.begin(), order.end(), 0u);
	std::stable_sort(order.begin(), order.end(),
	                 [&](uint32_t a, uint32_t b)
	                 {
		                 const RenderDraw& da = frame.draws[a];
		                 const RenderDraw& db = frame.draws[b];
		                 if (da.view != db.view)
		                 {
			                 return da.view < db.view;
		                 }
		                 switch (frame.views[da.view].mode)
		                 {
		                 case ViewMode::Default:
		                 case ViewMode::DepthAscending:
			                 return da.depth < db.depth;
		                 case ViewMode::DepthDescending:
			                 return da.depth > db.depth;
		                 default:
			                 return false;
		                 }
	                 });

	glPolygonMode(GL_FRONT_AND_BACK, (frame.debug & kDebugWireframe) != 0 ? GL_LINE : GL_FILL);
	ApplyState(kStateDefault, 0, true);

	size_t i = 0;
	while (i < order.size())
	{
		const ViewId viewId = frame.draws[order[i]].view;
		const ViewState& view = frame.views[viewId];
		_gpuTimer->BeginView(viewId);
		uint16_t targetWidth = 0;
		uint16_t targetHeight = 0;
		BindTarget(view.frameBuffer, targetWidth, targetHeight);
		const Rect rect = view.rect.isZero() ? Rect { 0, 0, targetWidth, targetHeight } : view.rect;
		const GLint glY = static_cast<GLint>(targetHeight) - rect.y - rect.height;
		glViewport(rect.x, glY, rect.width, rect.height);

		if (view.clearFlags != kClearNone)
		{
			glEnable(GL_SCISSOR_TEST);
			glScissor(rect.x, glY, rect.width, rect.height);
			GLbitfield mask = 0;
			if (view.clearFlags & kClearColor)
			{
				const uint32_t rgba = view.clearRgba;
				glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
				glClearColor(static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 8) & 0xff) / 255.0f, static_cast<float>(rgba & 0xff) / 255.0f);
				mask |= GL_COLOR_BUFFER_BIT;
			}
			if (view.clearFlags & kClearDepth)
			{
				glDepthMask(GL_TRUE);
				glClearDepth(view.clearDepth);
				mask |= GL_DEPTH_BUFFER_BIT;
			}
			if (view.clearFlags & kClearStencil)
			{
				glStencilMask(0xff);
				glClearStencil(view.clearStencil);
				mask |= GL_STENCIL_BUFFER_BIT;
			}
			glClear(mask);
			ApplyState(_state, _rgba, true);
		}

		const glm::mat4 viewProj = view.proj * view.view;
		const glm::mat4 invView = glm::inverse(view.view);
		const glm::mat4 invProj = glm::inverse(view.proj);
		const glm::mat4 invViewProj = glm::inverse(viewProj);
		const glm::vec4 viewRect(rect.x, rect.y, rect.width, rect.height);
		const glm::vec4 viewTexel(1.0f / std::max<float>(rect.width, 1), 1.0f / std::max<float>(rect.height, 1), 0, 0);

		for (; i < order.size() && frame.draws[order[i]].view == viewId; ++i)
		{
			const RenderDraw& draw = frame.draws[order[i]];
			// Uniform values persist from draw to draw whatever the program.
			ApplyUniformWrites(frame, draw.uniformBegin, draw.uniformEnd);
			if (draw.touchOnly || draw.program.idx >= _programs.size() || _programs[draw.program.idx].id == 0)
			{
				continue;
			}
			ProgramGL& program = _programs[draw.program.idx];

			const StreamRef& stream0 = draw.streams[0];
			uint32_t numVertices = stream0.kind != BufferKind::None ? stream0.numVertices : 0;
			for (const StreamRef& stream : draw.streams)
			{
				if (stream.kind != BufferKind::None)
				{
					numVertices = std::min(numVertices, stream.numVertices);
				}
			}
			const bool indexed = draw.index.kind != BufferKind::None;
			const uint32_t count = indexed ? draw.index.numIndices : numVertices;
			const bool instanced = draw.instance.kind != BufferKind::None;
			if (count == 0 || (instanced && draw.instance.num == 0))
			{
				continue;
			}

			ApplyState(draw.state, draw.rgba, false);
			Rect scissor = view.scissor;
			if (draw.scissor < frame.scissors.size())
			{
				scissor = frame.scissors[draw.scissor];
			}
			if (scissor.isZero())
			{
				glDisable(GL_SCISSOR_TEST);
			}
			else
			{
				glEnable(GL_SCISSOR_TEST);
				glScissor(scissor.x, static_cast<GLint>(targetHeight) - scissor.y - scissor.height, scissor.width,
				          scissor.height);
			}

			if (_currentProgram != program.id)
			{
				glUseProgram(program.id);
				_currentProgram = program.id;
			}
			UploadUniforms(program);

			const glm::mat4 identity(1.0f);
			const glm::mat4& model0 = draw.matrixNum != 0 ? frame.matrices[draw.matrixStart] : identity;
			const auto& p = program.predefined;
			if (p[ViewRect] >= 0)
			{
				glUniform4fv(p[ViewRect], 1, glm::value_ptr(viewRect));
			}
			if (p[ViewTexel] >= 0)
			{
				glUniform4fv(p[ViewTexel], 1, glm::value_ptr(viewTexel));
			}
			const std::pair<Predefined, const glm::mat4*> matrices[] = {
				{ View, &view.view },  { InvView, &invView },   { Proj, &view.proj },
				{ InvProj, &invProj }, { ViewProj, &viewProj }, { InvViewProj, &invViewProj },
			};
			for (const auto& [which, matrix] : matrices)
			{
				if (p[which] >= 0)
				{
					glUniformMatrix4fv(p[which], 1, GL_FALSE, glm::value_ptr(*matrix));
				}
			}
			if (p[Model] >= 0)
			{
				if (draw.matrixNum != 0)
				{
					glUniformMatrix4fv(p[Model], draw.matrixNum, GL_FALSE,
					                   glm::value_ptr(frame.matrices[draw.matrixStart]));
				}
				else
				{
					glUniformMatrix4fv(p[Model], 1, GL_FALSE, glm::value_ptr(identity));
				}
			}
			if (p[ModelView] >= 0)
			{
				const glm::mat4 modelView = view.view * model0;
				glUniformMatrix4fv(p[ModelView], 1, GL_FALSE, glm::value_ptr(modelView));
			}
			if (p[ModelViewProj] >= 0)
			{
				const glm::mat4 modelViewProj = viewProj * model0;
				glUniformMatrix4fv(p[ModelViewProj], 1, GL_FALSE, glm::value_ptr(modelViewProj));
			}
			if (p[AlphaRef4] >= 0)
			{
				const float alphaRef =
				    static_cast<float>((draw.state & kStateAlphaRefMask) >> kStateAlphaRefShift) / 255.0f;
				glUniform4f(p[AlphaRef4], alphaRef, 0, 0, 0);
			}

			BindTextures(program, frame, draw);
			BindAttributes(program, draw);

			GLenum mode = GL_TRIANGLES;
			switch ((draw.state & kStatePtMask) >> kStatePtShift)
			{
			case 1:
				mode = GL_TRIANGLE_STRIP;
				break;
			case 2:
				mode = GL_LINES;
				break;
			case 3:
				mode = GL_LINE_STRIP;
				break;
			case 4:
				mode = GL_POINTS;
				break;
			default:
				break;
			}
			const GLsizei instances = instanced ? static_cast<GLsizei>(draw.instance.num) : 1;
			if (indexed)
			{
				GLuint indexBuffer = _transientIb;
				if (draw.index.kind == BufferKind::Static)
				{
					indexBuffer = draw.index.handle < _indexBuffers.size() ? _indexBuffers[draw.index.handle].id : 0;
				}
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
				const uint32_t indexSize = draw.index.index32 ? 4 : 2;
				const auto* offset = reinterpret_cast<const void*>(uintptr_t { draw.index.firstIndex } * indexSize);
				const GLenum type = draw.index.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
				if (instanced)
				{
					glDrawElementsInstanced(mode, static_cast<GLsizei>(count), type, offset, instances);
				}
				else
				{
					glDrawElements(mode, static_cast<GLsizei>(count), type, offset);
				}
			}
			else if (instanced)
			{
				glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(count), instances);
			}
			else
			{
				glDrawArrays(mode, 0, static_cast<GLsizei>(count));
			}
			++stats.numDraw;
			const size_t topology = mode == GL_TRIANGLES        ? 0
			                        : mode == GL_TRIANGLE_STRIP ? 1
			                        : mode == GL_LINES          ? 2
			                        : mode == GL_LINE_STRIP     ? 3
			                                                    : 4;
			stats.numPrims[topology] += PrimitiveCount(mode, count) * static_cast<uint32_t>(instances);
		}
		_gpuTimer->EndView();
	}
	glDisable(GL_SCISSOR_TEST);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

	if ((frame.debug & kDebugStats) != 0 && !frame.statsText.empty())
	{
		uint16_t width = 0;
		uint16_t height = 0;
		BindTarget({}, width, height);
		_overlay->Draw(frame.statsText, width, height);
		// The overlay used its own objects and state; the next frame sets all state anew.
		glBindVertexArray(_vao);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		_boundArrayBuffer = 0;
		_currentProgram = 0;
		_attribKey = {};
	}
	_gpuTimer->EndFrame();

	for (const ScreenShotRequest& request : frame.screenShots)
	{
		uint16_t width = 0;
		uint16_t height = 0;
		const bool wasUsed = _backBufferUsed;
		BindTarget(request.frameBuffer, width, height);
		_backBufferUsed = wasUsed;
		if (width == 0 || height == 0)
		{
			continue;
		}
		const uint32_t pitch = uint32_t { width } * 4;
		std::vector<uint8_t> pixels(size_t { pitch } * height);
		glReadBuffer(isValid(request.frameBuffer) ? GL_COLOR_ATTACHMENT0 : GL_BACK);
		glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
		// GL rows run bottom-up.
		callback.screenShot(request.filePath.c_str(), width, height, pitch, pixels.data(),
		                    static_cast<uint32_t>(pixels.size()), true);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	if (_backBufferUsed)
	{
		SDL_GL_SwapWindow(_window);
	}

	GpuTimerGL::FrameTiming timing;
	if (_gpuTimer->Collect(timing))
	{
		stats.gpuTimeBegin = timing.gpuBegin;
		stats.gpuTimeEnd = timing.gpuEnd;
		views.clear();
		for (const GpuTimerGL::ViewTiming& view : timing.views)
		{
			ViewStats& entry = views.emplace_back(MakeViewStats(frame, view.view));
			entry.cpuTimeBegin = view.cpuBegin;
			entry.cpuTimeEnd = view.cpuEnd;
			entry.gpuTimeBegin = view.gpuBegin;
			entry.gpuTimeEnd = view.gpuEnd;
		}
	}
	if (!profile)
	{
		views.clear();
	}
	stats.maxGpuLatency = _gpuTimer->InFlight();
}

} // namespace

std::unique_ptr<RendererContextI> createRendererGL(const Init& init, std::string& error)
{
	auto* window = static_cast<SDL_Window*>(init.platformData.nwh);
	if (window == nullptr)
	{
		error = "no native window";
		return nullptr;
	}
	SDL_GLContext context = init.platformData.context;
	const bool ownsContext = context == nullptr;
	if (ownsContext)
	{
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		context = SDL_GL_CreateContext(window);
		if (context == nullptr)
		{
			error = SDL_GetError();
			return nullptr;
		}
	}
	if (SDL_GL_MakeCurrent(window, context) != 0)
	{
		error = SDL_GetError();
		if (ownsContext)
		{
			SDL_GL_DeleteContext(context);
		}
		return nullptr;
	}
	if (epoxy_gl_version() < 33)
	{
		error = "OpenGL 3.3 is not available";
		if (ownsContext)
		{
			SDL_GL_MakeCurrent(window, nullptr);
			SDL_GL_DeleteContext(context);
		}
		return nullptr;
	}
	return std::make_unique<RendererGL>(window, context, ownsContext, init.limits);
}

} // namespace velmorand::rhi::detail
