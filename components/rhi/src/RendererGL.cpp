// The OpenGL 3.3 core back end, on the GL context of an SDL window; libepoxy
// resolves the entry points. Here: the context, its capabilities and its reset.

#include "RendererGL.h"

#include <algorithm>
#include <memory>
#include <string>

namespace velmorand::rhi::detail::gl
{

// The context must already be current, since GL objects are made here. The core profile draws only
// with a vertex array bound, so this one is bound from the start.
RendererGL::RendererGL(SDL_Window* window, SDL_GLContext context, bool ownsContext, const Limits& limits)
    : _window(window), _context(context), _ownsContext(ownsContext)
{
	glGenVertexArrays(1, &_vao);
	glBindVertexArray(_vao);
	glGenBuffers(1, &_transientVb);
	glGenBuffers(1, &_transientIb);
	_transientVbSize = limits.transientVbSize;
	_transientIbSize = limits.transientIbSize;
	// Rows are tightly packed in both directions. GL's default alignment of 4 would expect a
	// 15-byte row, five RGB8 texels, to take 16 bytes.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glEnable(GL_FRAMEBUFFER_SRGB);
	glDisable(GL_FRAMEBUFFER_SRGB);
	glFrontFace(GL_CCW);
}

// Needs the context current until the last GL object is gone. The timer refers to _retiredGL and
// the remaining fences are handed to it, so it is reset only after both.
RendererGL::~RendererGL()
{
	_gpuTimer.reset();
	_overlay.reset();
	for (const BinnedPiece& piece : _binnedPieces)
	{
		if (piece.fence != nullptr)
		{
			_retiredGL->Retire(piece.fence);
		}
	}
	_retiredGL.reset();
	// Slots that were never filled hold id 0, which the GL delete calls ignore.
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
	// A context supplied by the caller is left current and intact.
	if (_ownsContext)
	{
		SDL_GL_MakeCurrent(_window, nullptr);
		SDL_GL_DeleteContext(_context);
	}
}

void RendererGL::fillCaps(Caps& caps)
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
	// GL's limit counts color attachments only; one is added for depth. A device reporting 4 gives
	// 5, and one reporting 32 gives 9.
	caps.limits.maxFrameBufferAttachments = static_cast<uint32_t>(std::min(maxColor, 8) + 1);
	_hasS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
}

void RendererGL::reset(const Resolution& resolution)
{
	_resolution = resolution;
	SDL_GL_SetSwapInterval((resolution.reset & kResetVsync) != 0 ? 1 : 0);
}

} // namespace velmorand::rhi::detail::gl

namespace velmorand::rhi::detail
{

// The renderer uses the caller's context if there is one, else creates its own. ownsContext
// decides on failure, and later in the destructor, whether the context is deleted.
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
		// SDL reads these attributes when it creates the context, so they must be set first.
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
	// epoxy encodes the version as ten times major plus minor, so 3.3 is 33 and 4.1 is 41. It asks
	// the current context, hence the check after SDL_GL_MakeCurrent.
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
	return std::make_unique<gl::RendererGL>(window, context, ownsContext, init.limits);
}

} // namespace velmorand::rhi::detail
