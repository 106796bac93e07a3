/*
 * Loads the sky mesh, gathers nine image files into one texture array, and turns the hour into a
 * blend position between night, dusk and day. ImageNames fixes the layer order; the constructor
 * copies the images in that order into one pixel buffer, which must be full before the texture is
 * created from it. An image of the wrong size ends construction, while a refused mesh is only
 * logged.
 */
#include "3D/Sky.h"

#include "Common/Log.h"
#include "Common/StringUtils.h"
#include "FileSystem/FileSystemInterface.h"
#include "Graphics/Bitmap555.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace velmorand
{

// Time varies fastest, so a layer is 3 x alignment + time: layer 0 is sky_evil_night.555 and layer
// 5, neutral by day, is Sky_Ntrl_Day.555.
std::array<std::string, Sky::k_Layers> Sky::ImageNames()
{
	std::array<std::string, k_Layers> names;
	std::size_t layer = 0;
	for (const std::string alignment : { "evil", "Ntrl", "good" })
	{
		for (const std::string time : { "night", "dusk", "day" })
		{
			// The neutral images are stored with capitalised names.
			const bool neutral = alignment == "Ntrl";
			names[layer++] = fmt::format("{}_{}_{}.555", neutral ? Capitalize("sky") : "sky", alignment,
			                             neutral ? Capitalize(time) : time);
		}
	}
	return names;
}

Sky::Sky() : _bitmaps(k_Layers * k_ImageSize * k_ImageSize)
{
	auto& fileSystem = Locator::fileSystem.value();
	_mesh = std::make_unique<graphics::Y3DMesh>("sky");
	try
	{
		_mesh->LoadFromFilesystem(fileSystem.GetWeatherSystemPath() / "sky.y3d");
	}
	catch (const load::Refused& refusal)
	{
		// As a sky mesh that does not load: the sky goes on without it.
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d mesh from filesystem {}", refusal.what());
	}

	const auto names = ImageNames();
	const std::size_t layerTexels = static_cast<std::size_t>(k_ImageSize) * k_ImageSize;
	for (std::size_t layer = 0; layer < names.size(); ++layer)
	{
		const auto path = fileSystem.GetDataPath() / "WeatherSystem" / names[layer];
		// Another size would not fit its layer: refused from the header, unread.
		const graphics::Bitmap555 image(
		    path,
		    [&path](uint32_t width, uint32_t height)
		    {
			    if (width != k_ImageSize || height != k_ImageSize)
			    {
				    throw std::runtime_error(
				        fmt::format("Sky image {} is {}x{}, expected 256x256", path.string(), width, height));
			    }
		    });
		// Layers lie end to end, 65536 texels each, so layer 2 starts at texel 131072.
		std::copy_n(image.GetData(), layerTexels, _bitmaps.begin() + static_cast<std::ptrdiff_t>(layer * layerTexels));
	}

	_texture = std::make_unique<graphics::Texture2D>("sky");
	_texture->Create(k_ImageSize, k_ImageSize, static_cast<uint16_t>(k_Layers), graphics::TextureFormat::BGR5A1,
	                 graphics::Wrapping::ClampEdge, true, _bitmaps.data(),
	                 static_cast<uint32_t>(_bitmaps.size() * sizeof(uint16_t)));
}

// The texture goes first, then the mesh.
Sky::~Sky()
{
	// Members are destroyed in reverse order of declaration, which would free _bitmaps before
	// _texture; the reset here ends the texture while its pixels still exist.
	_texture.reset();
	_mesh.reset();
}

float Sky::GetCurrentSkyType() const
{
	// Hours after noon fold back onto the morning: 18 becomes 6, which lies between 4.5 and 7 and
	// gives 1.5 / 2.5 = 0.6.
	float h = _time;
	if (h > 12.0f)
	{
		h = 24.0f - h;
	}
	if (h <= _nightEnd)
	{
		return 0.0f;
	}
	if (h < _duskStart)
	{
		return (h - _nightEnd) / (_duskStart - _nightEnd);
	}
	if (h <= _duskEnd)
	{
		return 1.0f;
	}
	if (h < _dayStart)
	{
		return 1.0f + (h - _duskEnd) / (_dayStart - _duskEnd);
	}
	return 2.0f;
}

} // namespace velmorand
