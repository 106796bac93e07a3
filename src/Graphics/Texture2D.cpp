/*
 * Makes, adopts and frees one texture of the rendering layer, and can write its layers out as PNG
 * files. Create and AttachFrameBufferTexture both let go of the texture held before, then set the
 * handle, the ownership flag and the size record that the getters and DumpTexture read. The
 * ownership flag decides whether Release destroys the texture or merely forgets it. DumpTexture
 * reads the texels back and passes them layer by layer through ToRgba8 to the PNG writer.
 */
#include "Graphics/Texture2D.h"

#include "Common/FileLines.h"
#include "Common/Log.h"
#include "Graphics/PngFile.h"
#include "OutputPaths.h"

#include <filesystem>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
// Expands one layer to RGBA8 rows; false for formats with no such conversion
// (block-compressed, depth, wide or signed texels).
bool ToRgba8(rhi::TextureFormat format, const uint8_t* src, uint32_t texels, std::vector<uint8_t>& out)
{
	// Sized before the format is known to be supported, so out holds no useful texels when the
	// result is false. The RGBA8 case relies on this size as its byte count.
	out.resize(size_t { texels } * 4);
	auto put = [&out](uint32_t i, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		out[4 * i + 0] = r;
		out[4 * i + 1] = g;
		out[4 * i + 2] = b;
		out[4 * i + 3] = a;
	};
	auto expand = [](uint32_t value, uint32_t bits)
	{
		// Scales a value of few bits to 0..255, rounding to nearest by adding half the divisor.
		// Five bits of 16 give (4080 + 15) / 31 = 132, and the largest value, 31, gives exactly
		// 255.
		const uint32_t max = (1u << bits) - 1;
		return static_cast<uint8_t>((value * 255 + max / 2) / max);
	};
	switch (format)
	{
	case rhi::TextureFormat::RGBA8:
		std::copy(src, src + out.size(), out.begin());
		return true;
	case rhi::TextureFormat::BGRA8:
		for (uint32_t i = 0; i < texels; ++i)
		{
			put(i, src[4 * i + 2], src[4 * i + 1], src[4 * i + 0], src[4 * i + 3]);
		}
		return true;
	case rhi::TextureFormat::RGB8:
		for (uint32_t i = 0; i < texels; ++i)
		{
			put(i, src[3 * i + 0], src[3 * i + 1], src[3 * i + 2], 0xff);
		}
		return true;
	case rhi::TextureFormat::R8:
		for (uint32_t i = 0; i < texels; ++i)
		{
			put(i, src[i], src[i], src[i], 0xff);
		}
		return true;
	case rhi::TextureFormat::BGR5A1:
		for (uint32_t i = 0; i < texels; ++i)
		{
			// The low byte comes first. Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4
			// and alpha in the top bit, so 0xFC00 is opaque red.
			const uint32_t v = src[2 * i] | (src[2 * i + 1] << 8);
			put(i, expand((v >> 10) & 0x1f, 5), expand((v >> 5) & 0x1f, 5), expand(v & 0x1f, 5),
			    (v & 0x8000) != 0 ? 0xff : 0);
		}
		return true;
	case rhi::TextureFormat::BGRA4:
		for (uint32_t i = 0; i < texels; ++i)
		{
			// Four bits a channel, alpha highest, then red, green and blue: 0xF80C becomes red
			// 136, green 0, blue 204, alpha 255.
			const uint32_t v = src[2 * i] | (src[2 * i + 1] << 8);
			put(i, expand((v >> 8) & 0xf, 4), expand((v >> 4) & 0xf, 4), expand(v & 0xf, 4),
			    expand((v >> 12) & 0xf, 4));
		}
		return true;
	default:
		return false;
	}
}
} // namespace

Texture2D::Texture2D(std::string name) : _name(std::move(name)) {}

Texture2D::~Texture2D()
{
	Release();
}

void Texture2D::Release()
{
	// A texture owned by a frame buffer is left alive here; the handle is dropped either way.
	if (rhi::isValid(_handle) && _owned)
	{
		rhi::destroy(_handle);
	}
	_handle = {};
}

void Texture2D::Create(uint16_t width, uint16_t height, uint16_t layers, TextureFormat format, Wrapping wrapping,
                       bool linearFiltering, const void* data, uint32_t size)
{
	Release();
	// Set again because an earlier AttachFrameBufferTexture may have cleared it.
	_owned = true;
	const rhi::TextureFormat layerFormat = GetBgfxTextureFormat(format);
	// The layer refuses a texture past its table with a line: a file's load that meets
	// it again and again says it once, counted.
	const auto* caps = rhi::getCaps();
	const bool tableFull = caps != nullptr && rhi::getStats()->numTextures >= caps->limits.maxTextures;
	// With a full table the first attempt in a load still goes to the layer, which reports it;
	// repeats skip the call and leave the handle empty. The memory reference is made inside the
	// branch, so a skipped attempt creates none.
	if (!tableFull ||
	    FirstInLoad(Log("graphics"), spdlog::level::err, "rhi: cannot create texture ...: too many textures"))
	{
		const rhi::Memory* memory = rhi::makeRef(data, size);
		const uint64_t flags = GetSamplerFlags(wrapping, linearFiltering);
		_handle = rhi::createTexture2D(width, height, false, layers, layerFormat, flags, memory);
	}
	if (rhi::isValid(_handle))
	{
		rhi::setName(_handle, _name.c_str(), static_cast<int32_t>(_name.size()));
	}
	// The layer was given a reference to the caller's texels, not a copy. Frames are run before
	// returning because the caller may free them right afterwards.
	rhi::frame();
	rhi::calcTextureSize(_info, width, height, 1, false, false, layers, layerFormat);
	rhi::frame();
}

void Texture2D::AttachFrameBufferTexture(rhi::TextureHandle handle, uint16_t width, uint16_t height,
                                         rhi::TextureFormat format, bool owned)
{
	// The old texture goes first, so handle must not be one this object already owns.
	Release();
	_handle = handle;
	_owned = owned;
	rhi::calcTextureSize(_info, width, height, 1, false, false, 1, format);
}

void Texture2D::DumpTexture() const
{
	auto logger = spdlog::get("graphics");
	std::vector<uint8_t> buffer(_info.storageSize);
	rhi::readTexture(_handle, buffer.data(), 0);
	rhi::frame();

	const uint32_t layerTexels = uint32_t { _info.width } * _info.height;
	// Layers lie one after another in the buffer. A 256 x 256 layer at 16 bits a texel takes
	// 131072 bytes, so layer 2 starts at byte 262144.
	const uint32_t layerBytes = layerTexels * _info.bitsPerPixel / 8;
	std::vector<uint8_t> rgba;
	for (uint16_t layer = 0; layer < _info.numLayers; ++layer)
	{
		const std::string path = "dump/" + _name + "_" + std::to_string(layer) + ".png";
		// The size test comes first, so that ToRgba8 never reads past the buffer. The layers share
		// one format, so a failure ends the dump instead of skipping a layer.
		if (size_t { layerBytes } * (layer + 1) > buffer.size() ||
		    !ToRgba8(_info.format, buffer.data() + size_t { layerBytes } * layer, layerTexels, rgba))
		{
			if (logger)
			{
				SPDLOG_LOGGER_WARN(logger, "Cannot write texture {} of format {} as PNG.", _name,
				                   rhi::getName(_info.format));
			}
			return;
		}
		if (logger)
		{
			SPDLOG_LOGGER_INFO(logger, "Writing texture layer {} to {}.", layer, path);
		}
		// "dump" is made at need, and a name with folders in it gets them inside it.
		const std::filesystem::path parent = std::filesystem::path(path).parent_path();
		std::error_code error;
		std::filesystem::create_directories(parent, error);
		// Never over the log or a file the game reads.
		std::string failure = OutputProblem(path);
		// A refused path wins over a folder error, and the PNG is written only when neither
		// occurred.
		if (failure.empty())
		{
			failure = error ? "the folder " + parent.string() + " could not be made: " + error.message()
			                : WritePngFile(path, _info.width, _info.height, rgba.data());
		}
		if (!failure.empty())
		{
			if (logger)
			{
				SPDLOG_LOGGER_ERROR(logger, "Writing texture to {} failed: {}", path, failure);
			}
			return;
		}
	}
}

} // namespace velmorand::graphics
