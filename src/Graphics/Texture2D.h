#pragma once
// One 2D texture or 2D texture array of the rendering layer, named first and
// filled later.

#include "Graphics/TextureFormat.h"

#include <cstdint>
#include <string>
#include <velmorand/LoadAccount.h>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/TextureFormat.h>

namespace velmorand::graphics
{

class Texture2D
{
public:
	explicit Texture2D(std::string name);
	~Texture2D();
	Texture2D(const Texture2D&) = delete;
	Texture2D& operator=(const Texture2D&) = delete;

	// The data is referenced, not copied, and may be released once this returns.
	void Create(uint16_t width, uint16_t height, uint16_t layers, TextureFormat format, Wrapping wrapping,
	            bool linearFiltering, const void* data, uint32_t size);

	// Holds a texture that a frame buffer made. When the frame buffer owns it the
	// frame buffer releases it, and this object never does.
	void AttachFrameBufferTexture(rhi::TextureHandle handle, uint16_t width, uint16_t height, rhi::TextureFormat format,
	                              bool owned);

	// Holds what a game file's texture costs in the load account, given back with it.
	void HoldCost(load::BuiltCost cost) { _cost = std::move(cost); }

	// Writes every layer to dump/<name>_<layer>.png.
	void DumpTexture() const;

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] rhi::TextureHandle GetNativeHandle() const { return _handle; }
	[[nodiscard]] const rhi::TextureInfo& GetInfo() const { return _info; }
	[[nodiscard]] uint16_t GetWidth() const { return _info.width; }
	[[nodiscard]] uint16_t GetHeight() const { return _info.height; }
	[[nodiscard]] uint16_t GetLayers() const { return _info.numLayers; }
	[[nodiscard]] rhi::TextureFormat GetFormat() const { return _info.format; }

private:
	void Release();

	std::string _name;
	rhi::TextureHandle _handle;
	rhi::TextureInfo _info;
	bool _owned = true;
	load::BuiltCost _cost;
};

} // namespace velmorand::graphics
