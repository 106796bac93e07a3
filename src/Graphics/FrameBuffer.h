/*
 * Pairs a frame buffer handle of the rendering layer with Texture2D attachments, so that a pass
 * can draw into it and a later pass can sample the result. The constructor makes the handle and
 * textures, Bind or GetHandle directs a view at them, and the destructor releases them. Who owns
 * the colour texture depends on whether a depth-stencil format was given.
 */
#pragma once
// A render target: a colour texture and, optionally, a depth-stencil texture.

#include "Graphics/Texture2D.h"
#include "Graphics/TextureFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <velmorand/rhi/Handles.h>

namespace velmorand::graphics
{

class FrameBuffer
{
public:
	// With a depth-stencil format the two attachments own their textures; without one the handle
	// owns the colour texture and the colour attachment merely refers to it.
	FrameBuffer(std::string name, uint16_t width, uint16_t height, TextureFormat colorFormat,
	            std::optional<TextureFormat> depthStencilFormat = std::nullopt);
	~FrameBuffer();
	// A copy would destroy the same handle twice.
	FrameBuffer(const FrameBuffer&) = delete;
	FrameBuffer& operator=(const FrameBuffer&) = delete;

	// Makes this frame buffer the target of the view.
	void Bind(uint8_t viewId) const;

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] rhi::FrameBufferHandle GetHandle() const { return _handle; }
	[[nodiscard]] uint16_t GetWidth() const { return _width; }
	[[nodiscard]] uint16_t GetHeight() const { return _height; }
	[[nodiscard]] TextureFormat GetColorFormat() const { return _colorFormat; }
	[[nodiscard]] const std::optional<TextureFormat>& GetDepthStencilFormat() const { return _depthStencilFormat; }
	[[nodiscard]] const Texture2D& GetColorAttachment() const { return _colorAttachment; }
	// Without a depth-stencil format this is still an object, but it holds no valid texture and
	// its format is Unknown.
	[[nodiscard]] const Texture2D& GetDepthStencilAttachment() const { return _depthStencilAttachment; }

private:
	// Declared before the attachments, whose names are built from it during construction.
	std::string _name;
	rhi::FrameBufferHandle _handle;
	uint16_t _width;
	uint16_t _height;
	TextureFormat _colorFormat;
	std::optional<TextureFormat> _depthStencilFormat;
	Texture2D _colorAttachment;
	Texture2D _depthStencilAttachment;
};

} // namespace velmorand::graphics
