#include "Graphics/FrameBuffer.h"

#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

FrameBuffer::FrameBuffer(std::string name, uint16_t width, uint16_t height, TextureFormat colorFormat,
                         std::optional<TextureFormat> depthStencilFormat)
    : _name(std::move(name)), _width(width), _height(height), _colorFormat(colorFormat),
      _depthStencilFormat(depthStencilFormat), _colorAttachment(_name + "_color"),
      _depthStencilAttachment(_name + "_depthStencil")
{
	const rhi::TextureFormat color = GetBgfxTextureFormat(colorFormat);
	if (depthStencilFormat)
	{
		const rhi::TextureFormat depth = GetBgfxTextureFormat(*depthStencilFormat);
		const rhi::TextureHandle textures[] = {
			rhi::createTexture2D(width, height, false, 1, color, rhi::kTextureRt),
			rhi::createTexture2D(width, height, false, 1, depth, rhi::kTextureRt),
		};
		_handle = rhi::createFrameBuffer(2, textures, false);
		// The attachments own the two textures.
		_colorAttachment.AttachFrameBufferTexture(textures[0], width, height, color, true);
		_depthStencilAttachment.AttachFrameBufferTexture(textures[1], width, height, depth, true);
	}
	else
	{
		// The frame buffer owns the colour texture it made: the attachment only
		// refers to it, so it is released once, with the frame buffer.
		_handle = rhi::createFrameBuffer(width, height, color, rhi::kSamplerUClamp | rhi::kSamplerVClamp);
		_colorAttachment.AttachFrameBufferTexture(rhi::getTexture(_handle, 0), width, height, color, false);
		_depthStencilAttachment.AttachFrameBufferTexture({}, width, height, rhi::TextureFormat::Unknown, true);
	}
	if (rhi::isValid(_handle))
	{
		rhi::setName(_handle, _name.c_str(), static_cast<int32_t>(_name.size()));
	}
}

FrameBuffer::~FrameBuffer()
{
	if (rhi::isValid(_handle))
	{
		rhi::destroy(_handle);
	}
	// The attachments follow as members, depth-stencil first, then colour.
}

void FrameBuffer::Bind(uint8_t viewId) const
{
	rhi::setViewFrameBuffer(viewId, _handle);
}

} // namespace velmorand::graphics
