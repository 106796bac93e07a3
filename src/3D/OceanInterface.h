#pragma once
// The sea around the island and its reflection target.

namespace velmorand
{
namespace graphics
{
class FrameBuffer;
}

class OceanInterface
{
public:
	virtual ~OceanInterface() = default;
	[[nodiscard]] virtual graphics::FrameBuffer& GetReflectionFramebuffer() const = 0;
};

} // namespace velmorand
