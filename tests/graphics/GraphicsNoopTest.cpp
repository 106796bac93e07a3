// The engine's GPU classes and the renderer service on the Noop back end.

#include "Graphics/Bitmap555.h"
#include "Graphics/DebugLines.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/Primitive.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/Texture2D.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
using velmorand::testing::LogCapture;

// Calls made to the graphics layer, in order, one "name(args)" string each. The vector is at file
// scope because the recorder lambda captures nothing. Tests clear it right before a step whose
// calls they want to see alone.
std::vector<std::string> g_calls;

class Graphics : public ::testing::Test
{
protected:
	// The recorder is installed before a test creates its renderer, so start-up calls such as init
	// and setViewName are logged too.
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		g_calls.clear();
		rhi::setRecorder([](std::string_view call, std::string_view args)
		                 { g_calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	// Resetting an empty pointer does nothing, so tests that never call Start need no special
	// case. The caps override belongs to the layer, not to the fixture, and would otherwise reach
	// the next test.
	void TearDown() override
	{
		renderer.reset();
		rhi::setRecorder({});
		rhi::clearNoopCapsOverride();
	}
	// Separate from SetUp because some tests must change the caps or ask for another back end
	// before any device exists.
	void Start(bool vsync = false)
	{
		renderer = RendererInterface::Create(rhi::RendererType::Noop, vsync);
		ASSERT_NE(renderer, nullptr);
	}
	// Compares whole strings, so argument order and number format count: "reset(width=800
	// height=600 flags=0x80)" does not match the same call with flags=0x0.
	static bool Called(const std::string& call)
	{
		return std::find(g_calls.begin(), g_calls.end(), call) != g_calls.end();
	}

	std::unique_ptr<RendererInterface> renderer;
};

TEST_F(Graphics, DeviceNeedsTextureArraysOfNineLayers)
{
	struct Case
	{
		uint64_t supported;
		uint32_t layers;
		bool accepted;
	};
	// Each condition is tried alone: with the array capability present 8 layers fail and 9 pass,
	// and without it even 2048 layers are refused.
	for (const Case c : { Case { rhi::kCapsTexture2DArray, 8, false }, Case { rhi::kCapsTexture2DArray, 9, true },
	                      Case { 0, 2048, false } })
	{
		SCOPED_TRACE(c.layers);
		rhi::overrideNoopCaps(c.supported, c.layers);
		LogCapture log("graphics");
		// Local to the loop body, so an accepted device is gone before the next case overrides the
		// caps and starts again.
		auto created = RendererInterface::Create(rhi::RendererType::Noop, false);
		EXPECT_EQ(created != nullptr, c.accepted);
		EXPECT_EQ(log.Contains("[critical] Graphics device must support texture layers."), !c.accepted) << log.Text();
		// A refused device leaves the layer shut down, so the next start works.
		EXPECT_EQ(rhi::getCaps() != nullptr, c.accepted);
	}
}

TEST_F(Graphics, LayerThatCannotStartIsReported)
{
	LogCapture log("graphics");
	EXPECT_EQ(RendererInterface::Create(rhi::RendererType::OpenGL, false), nullptr); // no window service
	EXPECT_TRUE(log.Contains("[critical] Failed to initialize bgfx.")) << log.Text();
}

TEST_F(Graphics, VsyncGoesIntoInitAndEveryReset)
{
	for (const bool vsync : { false, true })
	{
		SCOPED_TRACE(vsync);
		g_calls.clear();
		Start(vsync);
		// The same value has to appear at init and in a later reset; a Reset with flags of its own
		// would drop vsync on the first resize.
		const std::string flags = vsync ? "0x80" : "0x0";
		EXPECT_TRUE(Called("init(type=0 width=1280 height=720 reset=" + flags + ")"));
		renderer->Reset({ 800, 600 });
		EXPECT_TRUE(Called("reset(width=800 height=600 flags=" + flags + ")"));
		// Start would create the second renderer before its assignment destroys the first, so the
		// first is released here.
		renderer.reset();
	}
}

TEST_F(Graphics, RendererNamesViewsAndConfiguresReversedDepthClears)
{
	Start();
	for (const char* name : { "setViewName(view=0 name=Footprint Pass)", "setViewName(view=1 name=Reflection Pass)",
	                          "setViewName(view=2 name=Main Pass)", "setViewName(view=3 name=ImGui Pass)",
	                          "setViewName(view=4 name=Mesh Viewer Pass)" })
	{
		EXPECT_TRUE(Called(name)) << name;
	}
	renderer->ConfigureView(RenderViewId::Main, { 1280, 1024 }, 0x274659ff);
	// With reversed depth 0 is the far end, so depth is cleared to 0; clearing to 1 would leave
	// nothing farther away able to pass the depth test.
	EXPECT_TRUE(Called("setViewClear(view=2 flags=0x3 rgba=0x274659ff depth=0 stencil=0)"));
	EXPECT_TRUE(Called("setViewRect(view=2 x=0 y=0 width=1280 height=1024)"));
	renderer->RequestScreenshot("out/shot.png");
	EXPECT_TRUE(Called("requestScreenShot(frameBuffer=invalid path=out/shot.png)"));
	// Two flips lead back to the starting value, so the check after them also says that the flag
	// is off in a new renderer.
	renderer->SetBgfxDebug(!renderer->GetBgfxDebug());
	renderer->SetBgfxDebug(!renderer->GetBgfxDebug());
	EXPECT_FALSE(renderer->GetBgfxDebug());
}

TEST_F(Graphics, TheTenProgramsByName)
{
	Start();
	const ShaderManager& shaders = renderer->GetShaderManager();
	std::vector<std::string> names;
	for (const auto& [name, program] : shaders.GetPrograms())
	{
		// The names are not sorted before the comparison, so GetPrograms has to yield them
		// alphabetically, and a new program needs its alphabetical place in the expected list.
		names.push_back(name);
		EXPECT_TRUE(rhi::isValid(program->GetRawHandle())) << name;
	}
	const std::vector<std::string> expected = { "DebugLine",
		                                        "DebugLineInstanced",
		                                        "FootprintInstanced",
		                                        "Object",
		                                        "ObjectHeightMapInstanced",
		                                        "ObjectInstanced",
		                                        "Sky",
		                                        "Sprite",
		                                        "Terrain",
		                                        "Water" };
	EXPECT_EQ(names, expected);
	// Lookup takes the exact name, case included; a miss gives null instead of the nearest match.
	EXPECT_EQ(shaders.GetShader("Line"), nullptr);
	EXPECT_EQ(shaders.GetShader("terrain"), nullptr);
}

TEST_F(Graphics, ProgramsKnowTheUniformsAndSamplersTheDrawsUse)
{
	Start();
	const ShaderManager& shaders = renderer->GetShaderManager();
	// A minimum for each program: further uniforms may be declared, but renaming or dropping a
	// listed one fails. Samplers share the map with the other uniforms.
	const std::pair<const char*, std::vector<const char*>> expected[] = {
		{ "Terrain",
		  { "s0_materials", "s1_bump", "s2_smallBump", "s3_footprints", "u_skyAndBump", "u_islandExtent",
		    "u_blockPositionAndSize" } },
		{ "ObjectHeightMapInstanced", { "s_heightmap", "u_islandExtent", "s_diffuse", "u_skyAlphaThreshold" } },
		{ "Sky", { "s_diffuse", "u_typeAlignment" } },
		{ "Water", { "s_diffuse", "s_alpha", "s_reflection", "u_sky" } },
		{ "Sprite", { "s_diffuse", "u_tint", "u_sampleRect" } },
		{ "FootprintInstanced", { "s_footprint" } },
	};
	for (const auto& [program, uniforms] : expected)
	{
		const auto& declared = shaders.GetShader(program)->GetUniforms();
		for (const char* uniform : uniforms)
		{
			EXPECT_TRUE(declared.contains(uniform)) << program << " " << uniform;
		}
	}
}

TEST_F(Graphics, UnknownNamesWarnAndBindNothing)
{
	Start();
	const ShaderProgram& terrain = *renderer->GetShaderManager().GetShader("Terrain");
	LogCapture log("graphics");
	const float value[4] = {};
	// Start has recorded calls of its own, so the log is emptied for the check that the two
	// unknown names bind nothing. The known name afterwards records one call, which shows that the
	// recorder was listening.
	g_calls.clear();
	terrain.SetUniformValue("u_nothing", value);
	terrain.SetTextureSampler("s_nothing", 0, rhi::TextureHandle {});
	EXPECT_TRUE(log.Contains("[warning] Could not find uniform u_nothing in Terrain Shader")) << log.Text();
	EXPECT_TRUE(log.Contains("[warning] Could not find texture sampler s_nothing")) << log.Text();
	EXPECT_TRUE(g_calls.empty());
	terrain.SetUniformValue("u_skyAndBump", value);
	EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Graphics, BuffersCountTheirElements)
{
	Start();
	// Attributes are packed in order, with three-byte ones padded to four: 12 + 12 for the float
	// triples and five times 4 make a stride of 44. The 67584 bytes then hold 67584 / 44 = 1536
	// vertices.
	const VertexDecl land = {
		{ VertexAttrib::Attribute::Position, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::TexCoord1, 3, VertexAttrib::Type::Float },
		{ VertexAttrib::Attribute::Color1, 3, VertexAttrib::Type::Uint8 },
		{ VertexAttrib::Attribute::Color2, 3, VertexAttrib::Type::Uint8 },
		{ VertexAttrib::Attribute::TexCoord2, 3, VertexAttrib::Type::Uint8, true },
		{ VertexAttrib::Attribute::Color0, 4, VertexAttrib::Type::Uint8, true },
		{ VertexAttrib::Attribute::Color3, 1, VertexAttrib::Type::Float, true },
	};
	VertexBuffer landBlock("LandBlock", rhi::alloc(67584), land);
	EXPECT_EQ(landBlock.GetStride(), 44u);
	EXPECT_EQ(landBlock.GetCount(), 1536u);
	EXPECT_EQ(landBlock.GetAttributeOffsets(), (std::vector<uint32_t> { 0, 12, 24, 28, 32, 36, 40 }));
	EXPECT_TRUE(Called("setName(vertexBuffer=" + std::to_string(landBlock.GetHandle().idx) + " name=LandBlock)"));

	IndexBuffer fromMemory("Water", rhi::alloc(12), IndexBuffer::Type::Uint16);
	EXPECT_EQ(fromMemory.GetCount(), 6u);
	const uint32_t indices[3] = { 0, 1, 2 };
	g_calls.clear();
	// This constructor takes a count, not a byte size: 3 indices of 4 bytes give size=12. The
	// 32-bit type must show in the flags, or the data would be read as 16-bit indices.
	IndexBuffer wide("Wide", indices, 3, IndexBuffer::Type::Uint32);
	EXPECT_TRUE(Called("createIndexBuffer(size=12 flags=0x1000 handle=" + std::to_string(wide.GetHandle().idx) + ")"));
}

TEST_F(Graphics, MeshIsIndexedOnlyWithIndices)
{
	Start();
	const VertexDecl decl = { { VertexAttrib::Attribute::Position, 2, VertexAttrib::Type::Float } };
	const float vertices[6] = {};
	// A mesh takes ownership of its vertex buffer, so each one gets a fresh buffer. Six floats at
	// two per vertex make 3 vertices.
	auto vb = [&] { return std::make_unique<VertexBuffer>("v", vertices, 3, decl); };
	EXPECT_FALSE(Mesh(vb(), nullptr, Mesh::Topology::TriangleList).IsIndexed());
	// An index buffer of zero bytes counts like none, so having the pointer is not enough to make
	// a mesh indexed.
	EXPECT_FALSE(Mesh(vb(), std::make_unique<IndexBuffer>("i", rhi::alloc(0), IndexBuffer::Type::Uint16),
	                  Mesh::Topology::TriangleList)
	                 .IsIndexed());
	EXPECT_TRUE(Mesh(vb(), std::make_unique<IndexBuffer>("i", rhi::alloc(6), IndexBuffer::Type::Uint16),
	                 Mesh::Topology::TriangleList)
	                .IsIndexed());
}

TEST_F(Graphics, GeneratedMeshes)
{
	Start();
	// A box has 12 edges and a line list stores both ends of each, hence 24 vertices; the cross
	// has 3 lines, hence 6.
	EXPECT_EQ(DebugLines::CreateBox({ 1, 0, 0, 1 })->GetVertexBuffer().GetCount(), 24u);
	const auto cross = DebugLines::CreateCross();
	EXPECT_EQ(cross->GetVertexBuffer().GetCount(), 6u);
	EXPECT_EQ(cross->GetVertexBuffer().GetStride(), 32u);
	EXPECT_EQ(cross->GetTopology(), Mesh::Topology::LineList);
	const auto plane = Primitive::CreatePlane();
	EXPECT_EQ(plane->GetVertexBuffer().GetName(), "Plane");
	EXPECT_EQ(plane->GetVertexBuffer().GetCount(), 6u);
	EXPECT_EQ(plane->GetTopology(), Mesh::Topology::TriangleList);
}

TEST_F(Graphics, FrameBufferAttachmentsAreReleasedOnce)
{
	Start();
	const uint16_t before = rhi::getStats()->numTextures;
	{
		FrameBuffer reflection("Reflection", 512, 256, TextureFormat::RGBA8, TextureFormat::Depth24Stencil8);
		EXPECT_EQ(reflection.GetColorAttachment().GetName(), "Reflection_color");
		EXPECT_EQ(reflection.GetDepthStencilAttachment().GetName(), "Reflection_depthStencil");
		EXPECT_EQ(reflection.GetColorAttachment().GetWidth(), 512);
		EXPECT_EQ(reflection.GetDepthStencilAttachment().GetLayers(), 1);
		EXPECT_EQ(reflection.GetDepthStencilAttachment().GetFormat(), rhi::TextureFormat::D24S8);
		// Without a depth format just one texture is created, yet the depth accessor can still be
		// called and gives an invalid handle. Together with the two of "Reflection" that makes
		// before + 3.
		FrameBuffer footprint("Footprint", 128, 128, TextureFormat::RGBA8);
		EXPECT_TRUE(rhi::isValid(footprint.GetColorAttachment().GetNativeHandle()));
		EXPECT_FALSE(rhi::isValid(footprint.GetDepthStencilAttachment().GetNativeHandle()));
		EXPECT_EQ(rhi::getStats()->numTextures, before + 3);
		// Cleared as the last step of the scope, so what the log holds next is the work of the two
		// destructors.
		g_calls.clear();
	}
	// Each of the three textures destroyed by exactly one owner: the two
	// attachments of "Reflection", and "Footprint"'s frame buffer its own.
	std::vector<std::string> destroyed;
	std::copy_if(g_calls.begin(), g_calls.end(), std::back_inserter(destroyed),
	             [](const std::string& call) { return call.starts_with("destroyTexture"); });
	// std::unique finds neighbouring duplicates only, so a handle destroyed twice would slip
	// through an unsorted list.
	std::sort(destroyed.begin(), destroyed.end());
	EXPECT_EQ(destroyed.size(), 3u);
	EXPECT_EQ(std::unique(destroyed.begin(), destroyed.end()), destroyed.end());
	// Destroyed resources leave the statistics when a frame is processed, so one is run before the
	// counts are read.
	rhi::frame();
	EXPECT_EQ(rhi::getStats()->numTextures, before);
	EXPECT_EQ(rhi::getStats()->numFrameBuffers, 0);
}

TEST(TextureFormatTable, EngineFormatsAndSamplerFlags)
{
	// Given as numbers and cast, so an enumerator that moves to another value fails here even
	// though its name still compiles.
	const std::pair<uint8_t, rhi::TextureFormat> formats[] = {
		{ 0, rhi::TextureFormat::BC1 },    { 1, rhi::TextureFormat::BC2 },    { 2, rhi::TextureFormat::BC3 },
		{ 3, rhi::TextureFormat::D24S8 },  { 13, rhi::TextureFormat::R8 },    { 30, rhi::TextureFormat::BGR5A1 },
		{ 32, rhi::TextureFormat::RGB8 },  { 36, rhi::TextureFormat::RGBA8 }, { 40, rhi::TextureFormat::BGRA8 },
		{ 49, rhi::TextureFormat::BGRA4 }, { 50, rhi::TextureFormat::RGBA4 },
	};
	for (const auto& [value, expected] : formats)
	{
		EXPECT_EQ(GetBgfxTextureFormat(static_cast<TextureFormat>(value)), expected) << int { value };
	}
	struct Case
	{
		Wrapping wrapping;
		bool linear;
		uint64_t flags;
	};
	// Wrapping sets one flag per axis and a non-linear filter adds the point flag: ClampEdge
	// without linear is three flags, Repeat with linear is 0.
	const Case cases[] = {
		{ Wrapping::Repeat, true, 0 },
		{ Wrapping::ClampEdge, false, rhi::kSamplerUClamp | rhi::kSamplerVClamp | rhi::kSamplerPoint },
		{ Wrapping::ClampBorder, true, rhi::kSamplerUBorder | rhi::kSamplerVBorder },
		{ Wrapping::MirroredRepeat, true, rhi::kSamplerUMirror | rhi::kSamplerVMirror },
		{ Wrapping::Repeat, false, rhi::kSamplerPoint },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(GetSamplerFlags(c.wrapping, c.linear), c.flags) << static_cast<int>(c.wrapping) << c.linear;
	}
}

TEST_F(Graphics, TextureArrayOfSkyImages)
{
	Start();
	std::vector<uint16_t> texels(256 * 256 * 5);
	Texture2D sky("Sky");
	g_calls.clear();
	// 256 x 256 texels x 5 layers x 2 bytes = 655360. The expected flags=0xa below are the two
	// clamp bits, as linear filtering adds none.
	sky.Create(256, 256, 5, TextureFormat::BGR5A1, Wrapping::ClampEdge, true, texels.data(), 655360);
	EXPECT_EQ(sky.GetInfo().storageSize, 655360u);
	EXPECT_EQ(sky.GetLayers(), 5);
	EXPECT_EQ(sky.GetFormat(), rhi::TextureFormat::BGR5A1);
	const std::string handle = std::to_string(sky.GetNativeHandle().idx);
	EXPECT_TRUE(Called(
	    "createTexture2D(width=256 height=256 mips=false layers=5 format=BGR5A1 flags=0xa handle=" + handle + ")"));
	EXPECT_TRUE(Called("setName(texture=" + handle + " name=Sky)"));
}

// DumpTexture writes to a path relative to the working directory, so this fixture moves the
// process into a temporary folder for the length of the test.
class DumpTexture : public Graphics
{
protected:
	void SetUp() override
	{
		Graphics::SetUp();
		_previous = std::filesystem::current_path();
		std::filesystem::current_path(_dir.Path());
	}
	// The old directory is restored before the members are destroyed, since some platforms cannot
	// delete a folder that is still the current one.
	void TearDown() override
	{
		std::filesystem::current_path(_previous);
		Graphics::TearDown();
	}
	velmorand::testing::TempDir _dir;
	std::filesystem::path _previous;
};

TEST_F(DumpTexture, WritesConvertibleLayersIntoDump)
{
	Start();
	const std::vector<uint8_t> texels(4 * 4 * 2);
	Texture2D height("Height Map");
	height.Create(4, 4, 1, TextureFormat::R8, Wrapping::Repeat, true, texels.data(), 16);
	{
		LogCapture log("graphics");
		height.DumpTexture(); // no "dump" folder yet: it is made
		EXPECT_EQ(log.Text(), "[info] Writing texture layer 0 to dump/Height Map_0.png.\n");
		EXPECT_TRUE(std::filesystem::exists("dump/Height Map_0.png"));
	}
	Texture2D skin("Meshes/Skin");
	// 2 x 2 texels x 2 layers x 2 bytes = 16. Each layer gets its own numbered file, and the slash
	// in the name turns into a subfolder of "dump".
	skin.Create(2, 2, 2, TextureFormat::BGRA4, Wrapping::Repeat, true, texels.data(), 16);
	skin.DumpTexture();
	EXPECT_TRUE(std::filesystem::exists("dump/Meshes/Skin_0.png"));
	EXPECT_TRUE(std::filesystem::exists("dump/Meshes/Skin_1.png"));

	Texture2D compressed("Packed");
	compressed.Create(4, 4, 1, TextureFormat::BlockCompression1, Wrapping::Repeat, true, texels.data(), 8);
	LogCapture log("graphics");
	compressed.DumpTexture();
	EXPECT_TRUE(log.Contains("[warning] Cannot write texture Packed of format BC1 as PNG.")) << log.Text();
	EXPECT_FALSE(std::filesystem::exists("dump/Packed_0.png"));
}

TEST(Bitmap555Test, HeaderSizeMustFitTheFile)
{
	// Builds a file with a 16-byte header, width at byte 4 and height at byte 8, the rest zero.
	// The first texel is stored low byte first, so 0x34 0x12 reads as 0x1234.
	auto file = [](uint32_t width, uint32_t height, size_t texelBytes)
	{
		std::vector<uint8_t> bytes(16 + texelBytes, 0);
		std::memcpy(bytes.data() + 4, &width, 4);
		std::memcpy(bytes.data() + 8, &height, 4);
		if (texelBytes >= 2)
		{
			bytes[16] = 0x34;
			bytes[17] = 0x12;
		}
		return bytes;
	};
	const auto sky = file(256, 256, 131072);
	const Bitmap555 bitmap(sky.data(), sky.size());
	EXPECT_EQ(bitmap.GetWidth(), 256u);
	EXPECT_EQ(bitmap.GetHeight(), 256u);
	EXPECT_EQ(bitmap.GetSize(), 131072u);
	EXPECT_EQ(bitmap.GetData()[0], 0x1234);

	// The second entry needs 2^33 bytes, which is 0 in 32 bits; a size check done in 32 bits would
	// find its 16 texel bytes sufficient.
	const std::vector<std::vector<uint8_t>> broken = {
		file(256, 256, 131071),      // one byte short
		file(0x10000, 0x10000, 16),  // width x height x 2 wraps in 32 bits
		std::vector<uint8_t>(15, 0), // no complete header
	};
	for (const auto& bytes : broken)
	{
		EXPECT_THROW(Bitmap555(bytes.data(), bytes.size()), std::runtime_error);
	}
}

} // namespace
} // namespace velmorand::graphics
