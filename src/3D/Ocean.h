#pragma once
// One flat quad far larger than any island, and the 1024 x 1024 target the scene's
// reflection is drawn into.

#include "3D/OceanInterface.h"

#include <memory>

namespace velmorand
{

class Ocean final : public OceanInterface
{
public:
	Ocean();
	~Ocean() override;
	Ocean(const Ocean&) = delete;
	Ocean& operator=(const Ocean&) = delete;

	[[nodiscard]] graphics::FrameBuffer& GetReflectionFramebuffer() const override { return *_reflection; }
	[[nodiscard]] const graphics::Mesh& GetMesh() const override { return *_mesh; }
	[[nodiscard]] uint32_t GetDiffuseTextureId() const override { return 0xd891269b; }
	[[nodiscard]] uint32_t GetAlphaTextureId() const override { return 0xe6805b8e; }

private:
	std::unique_ptr<graphics::Mesh> _mesh;
	std::unique_ptr<graphics::FrameBuffer> _reflection;
};

} // namespace velmorand
