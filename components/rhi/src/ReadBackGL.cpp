// The OpenGL back end's read-back: textures read into the caller's memory, and
// screenshots of frame buffers or the back buffer handed to the callback.

#include "RendererGL.h"

#include <algorithm>
#include <vector>

namespace velmorand::rhi::detail::gl
{

void RendererGL::readTexture(TextureHandle handle, const TextureInfo& info, void* data, uint8_t mip)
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

void RendererGL::TakeScreenShots(const Frame& frame, CallbackI& callback)
{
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
}

} // namespace velmorand::rhi::detail::gl
