#pragma once
// The sky: the dome mesh "sky.y3d" of the weather-system folder and the nine
// 256 x 256 sky images in one texture array.

#include "3D/SkyInterface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmorand
{

class Sky final : public SkyInterface
{
public:
	static constexpr uint16_t k_ImageSize = 256;
	static constexpr std::size_t k_Layers = 9;

	// Throws std::runtime_error for a missing or misshapen image.
	Sky();
	~Sky() override;
	Sky(const Sky&) = delete;
	Sky& operator=(const Sky&) = delete;

	[[nodiscard]] float GetCurrentSkyType() const override;
	[[nodiscard]] const graphics::Y3DMesh& GetMesh() const override { return *_mesh; }
	[[nodiscard]] const graphics::Texture2D& GetTexture() const override { return *_texture; }
	void SetTime(float time) override { _time = time; }

	// The image file names in layer order.
	static std::array<std::string, k_Layers> ImageNames();

private:
	std::unique_ptr<graphics::Y3DMesh> _mesh;
	std::unique_ptr<graphics::Texture2D> _texture;
	// Referenced by the texture for its whole life.
	std::vector<uint16_t> _bitmaps;
	float _time = 1.0f;
	float _nightEnd = 4.5f;
	float _duskStart = 7.0f;
	float _duskEnd = 7.5f;
	float _dayStart = 8.25f;
};

} // namespace velmorand
