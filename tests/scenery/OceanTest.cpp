/*
 * Creates an Ocean on a device that records calls instead of drawing, and checks both the object
 * and the exact sequence of calls. The getters are read while the ocean lives; the log is compared
 * after it is destroyed, so creation and release are covered in one list. Any additional, missing
 * or reordered device call fails.
 */
#include "3D/Ocean.h"

#include "Graphics/FrameBuffer.h"
#include "Graphics/IndexBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/VertexBuffer.h"
#include "resources/NoopDevice.h"

namespace velmorand
{
namespace
{
using OceanTest = testing::NoopDevice;

TEST_F(OceanTest, ReflectionTargetAndWaterQuad)
{
	// Drops what the fixture's own set-up may have recorded, so that the list starts with the
	// ocean's first call.
	calls.clear();
	{
		// The inner scope ends the ocean's life before the comparison; otherwise the destroy calls
		// would be absent.
		const Ocean ocean;
		const auto& reflection = ocean.GetReflectionFramebuffer();
		EXPECT_EQ(reflection.GetName(), "Reflection");
		for (const auto* texture : { &reflection.GetColorAttachment(), &reflection.GetDepthStencilAttachment() })
		{
			EXPECT_EQ(texture->GetWidth(), 1024);
			EXPECT_EQ(texture->GetHeight(), 1024);
			EXPECT_EQ(texture->GetLayers(), 1);
		}
		EXPECT_EQ(reflection.GetColorFormat(), graphics::TextureFormat::RGBA8);
		// The number behind the enumerator is pinned too, so inserting or reordering formats is
		// noticed.
		EXPECT_EQ(static_cast<int>(reflection.GetColorFormat()), 36);
		EXPECT_EQ(static_cast<int>(*reflection.GetDepthStencilFormat()), 3);

		const auto& mesh = ocean.GetMesh();
		EXPECT_TRUE(mesh.IsIndexed());
		EXPECT_EQ(mesh.GetTopology(), graphics::Mesh::Topology::TriangleList);
		EXPECT_EQ(mesh.GetIndexBuffer()->GetCount(), 6u);
		EXPECT_EQ(mesh.GetVertexBuffer().GetCount(), 4u);
		EXPECT_EQ(ocean.GetDiffuseTextureId(), 0xd891269bu);
		EXPECT_EQ(ocean.GetAlphaTextureId(), 0xe6805b8eu);
	}
	// The target with its two attachments, then the two water buffers (four 8-byte
	// vertices, six 16-bit indices); on destruction the target goes before the mesh.
	const std::vector<std::string> expected {
		"createTexture2D(width=1024 height=1024 mips=false layers=1 format=RGBA8 flags=0x1000000000 handle=0)",
		"createTexture2D(width=1024 height=1024 mips=false layers=1 format=D24S8 flags=0x1000000000 handle=1)",
		"createFrameBuffer(textures=0,1 destroyTextures=false handle=0)",
		"setName(frameBuffer=0 name=Reflection)",
		"createVertexBuffer(size=32 stride=8 flags=0x0 handle=0)",
		"createVertexLayout(stride=8 handle=0)",
		"setName(vertexBuffer=0 name=Water)",
		"createIndexBuffer(size=12 flags=0x0 handle=0)",
		"setName(indexBuffer=0 name=Water)",
		"destroyFrameBuffer(handle=0)",
		"destroyTexture(handle=1)",
		"destroyTexture(handle=0)",
		"destroyIndexBuffer(handle=0)",
		"destroyVertexBuffer(handle=0)",
		"destroyVertexLayout(handle=0)",
	};
	EXPECT_EQ(calls, expected);
}

} // namespace
} // namespace velmorand
