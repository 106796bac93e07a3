#pragma once
// The sky dome and its nine images, blended by the time of day.

namespace velmorand
{
namespace graphics
{
class Texture2D;
class Y3DMesh;
} // namespace graphics

class SkyInterface
{
public:
	virtual ~SkyInterface() = default;
	// 0 (night) to 2 (day) for the current time, the evening mirroring the morning.
	[[nodiscard]] virtual float GetCurrentSkyType() const = 0;
	[[nodiscard]] virtual const graphics::Y3DMesh& GetMesh() const = 0;
	// Nine layers: 3 x alignment (evil, neutral, good) + time (night, dusk, day).
	[[nodiscard]] virtual const graphics::Texture2D& GetTexture() const = 0;
	// Hours, 0 to 24.
	virtual void SetTime(float time) = 0;
};

} // namespace velmorand
