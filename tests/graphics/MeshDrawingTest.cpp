// Y3D mesh drawing on the Noop back end, read from the layer's recorder.

#include "3D/LandIsland.h"
#include "3D/UnloadedIsland.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/MeshDrawDesc.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
using testing::LogCapture;
using testing::Y3DPrimitiveSpec;
using testing::Y3DSpec;
using testing::Y3DSubmeshSpec;

// The level-of-detail mask starts at bit 29: this value is mask 1, and 0x40000000 further down is
// mask 2.
constexpr uint32_t kFirstLod = 0x20000000;

std::vector<std::string> g_calls;

// The default skinId 0xFFFFFFFF means no texture, so drawing looks nothing up for it. x moves the
// triangle along the axis to keep the primitives of one spec apart.
Y3DPrimitiveSpec Triangle(uint32_t skinId = 0xFFFFFFFF, float x = 0)
{
	Y3DPrimitiveSpec primitive;
	primitive.skinId = skinId;
	primitive.vertices = { { { x, 0, 0 } }, { { x + 1, 0, 0 } }, { { x, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	return primitive;
}

Y3DSubmeshSpec Submesh(std::vector<Y3DPrimitiveSpec> primitives, uint32_t flags = kFirstLod)
{
	Y3DSubmeshSpec submesh;
	submesh.flags = flags;
	submesh.primitives = std::move(primitives);
	return submesh;
}

// Runs the spec through the real loader: BuildY3D makes the bytes and LoadFromBuffer parses them.
// EXPECT is used because ASSERT cannot return from a function with a result.
std::shared_ptr<Y3DMesh> LoadMesh(const Y3DSpec& spec, const std::string& name = "mesh")
{
	auto mesh = std::make_shared<Y3DMesh>(name);
	EXPECT_TRUE(mesh->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	return mesh;
}

std::unique_ptr<Texture2D> SolidTexture(const std::string& name)
{
	auto texture = std::make_unique<Texture2D>(name);
	const std::array<uint8_t, 4> texel { 255, 255, 255, 255 };
	texture->Create(1, 1, 1, TextureFormat::RGBA8, Wrapping::ClampEdge, false, texel.data(), 4);
	return texture;
}

class MeshDrawing : public ::testing::Test
{
protected:
	// The resource cache is registered because drawing falls back to it for textures a mesh does
	// not carry. The recorder is installed last, so g_calls starts without the renderer's own
	// start-up calls.
	void SetUp() override
	{
		testing::EnsureLoggers();
		auto created = RendererInterface::Create(rhi::RendererType::Noop, false);
		ASSERT_NE(created, nullptr);
		// Ownership moves from the interface pointer to one of the concrete type; release() keeps
		// the object from being destroyed twice.
		renderer.reset(static_cast<Renderer*>(created.release()));
		Locator::resources.emplace<resources::Resources>();
		program = renderer->GetShaderManager().GetShader("ObjectInstanced");
		ASSERT_NE(program, nullptr);
		desc.viewId = 2;
		desc.program = program;
		desc.state = 0x010000400000005F;
		g_calls.clear();
		rhi::setRecorder([](std::string_view call, std::string_view args)
		                 { g_calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	// The island and the cached textures hold GPU handles, so they are released while the renderer
	// still exists. The recorder goes first, which keeps these calls out of the log.
	void TearDown() override
	{
		rhi::setRecorder({});
		Locator::landIsland.reset();
		Locator::fileSystem.reset();
		Locator::resources.reset();
		renderer.reset();
	}

	// Returns matching calls in recorded order. rfind with position 0 is a starts-with test, so a
	// longer prefix narrows the result: "setTexture(stage=1" leaves out stage 0.
	static std::vector<std::string> Calls(const std::string& prefix)
	{
		std::vector<std::string> found;
		std::copy_if(g_calls.begin(), g_calls.end(), std::back_inserter(found),
		             [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
		return found;
	}
	// The call expected when a submesh is bound; 4294967295 is the largest 32-bit value and stands
	// for the whole buffer.
	static std::string VertexBufferOf(const Y3DSubMesh& submesh)
	{
		return "setVertexBuffer(stream=0 handle=" + std::to_string(submesh.GetMesh()->GetVertexBuffer().GetHandle().idx) +
		       " start=0 num=4294967295)";
	}
	// Looks the handle up in the fixture's program, not in desc.program, so it fits only tests
	// that leave desc.program alone. at() throws if the uniform is not declared.
	[[nodiscard]] std::string UniformCall(const char* name) const
	{
		return "setUniform(handle=" + std::to_string(program->GetUniforms().at(name).idx) + " num=1)";
	}

	std::unique_ptr<Renderer> renderer;
	const ShaderProgram* program = nullptr;
	MeshDrawDesc desc;
};

TEST_F(MeshDrawing, SubmeshIndexPicksOneOrAll)
{
	Y3DSpec spec;
	spec.submeshes = { Submesh({ Triangle() }), Submesh({ Triangle(0xFFFFFFFF, 2) }),
		               Submesh({ Triangle(0xFFFFFFFF, 4) }) };
	const auto mesh = LoadMesh(spec);
	ASSERT_EQ(mesh->GetSubMeshes().size(), 3u);
	const auto& submeshes = mesh->GetSubMeshes();
	struct Case
	{
		uint8_t index;
		std::vector<std::string> buffers;
		bool warned;
	};
	// 255 draws all submeshes, 2 is the last valid index and 3 is one past the end, which warns
	// and draws nothing. Each submesh holds one primitive, so submits and buffers are equal in
	// number.
	for (const Case& c : { Case { 255, { VertexBufferOf(*submeshes[0]), VertexBufferOf(*submeshes[1]),
		                                 VertexBufferOf(*submeshes[2]) },
		                          false },
		                   Case { 2, { VertexBufferOf(*submeshes[2]) }, false }, Case { 3, {}, true } })
	{
		SCOPED_TRACE(int { c.index });
		g_calls.clear();
		LogCapture log("graphics");
		renderer->DrawMesh(*mesh, desc, c.index);
		EXPECT_EQ(Calls("setVertexBuffer"), c.buffers);
		EXPECT_EQ(Calls("submit").size(), c.buffers.size());
		EXPECT_EQ(log.Contains("[warning] tried to draw submesh out of range (3/3)"), c.warned) << log.Text();
	}
}

TEST_F(MeshDrawing, AMeshWithoutSubmeshesWarnsByName)
{
	// Never loaded, so it has a name but no submeshes. Even the draw-all index 255 has to warn
	// here instead of passing silently.
	const Y3DMesh empty("hut");
	LogCapture log("graphics");
	renderer->DrawMesh(empty, desc, 255);
	EXPECT_TRUE(Calls("submit").empty());
	EXPECT_TRUE(log.Contains("[warning] Mesh hut has no submeshes to draw")) << log.Text();
}

TEST_F(MeshDrawing, ManySubmeshesAreNotCountedInEightBits)
{
	Y3DSpec spec;
	// 256 becomes 0 in eight bits, and the mesh would then be reported as empty. The index 255
	// must also still mean all submeshes here, although a submesh 255 now exists.
	spec.submeshes.assign(256, Submesh({ Triangle() }));
	const auto mesh = LoadMesh(spec);
	ASSERT_EQ(mesh->GetSubMeshes().size(), 256u);
	LogCapture log("graphics");
	renderer->DrawMesh(*mesh, desc, 255);
	EXPECT_EQ(Calls("submit").size(), 256u);
	EXPECT_FALSE(log.Contains("no submeshes")) << log.Text();
}

TEST_F(MeshDrawing, OnlyTheFirstLevelOfOrdinarySubmeshesUnlessDrawAll)
{
	struct Case
	{
		const char* what;
		uint32_t flags;
		bool drawn;
	};
	// Each refused case differs from the first in one field. The status sits in bits 4 to 9: 0x10
	// is status 1 and 0x3F0 is 63 << 4.
	for (const Case& c : { Case { "first level", kFirstLod, true }, Case { "lodMask 2", 0x40000000, false },
	                       Case { "physics", kFirstLod | 0x2000, false }, Case { "status 1", kFirstLod | 0x10, false },
	                       Case { "status 63", kFirstLod | 0x3F0, false } })
	{
		SCOPED_TRACE(c.what);
		Y3DSpec spec;
		spec.submeshes = { Submesh({ Triangle() }, c.flags) };
		const auto mesh = LoadMesh(spec);
		ASSERT_EQ(mesh->GetSubMeshes().size(), 1u);
		for (const bool drawAll : { false, true })
		{
			g_calls.clear();
			desc.drawAll = drawAll;
			renderer->DrawMesh(*mesh, desc, 255);
			// The condition groups as (drawn or drawAll), so with drawAll set each case expects
			// one submit whatever its flags are.
			EXPECT_EQ(Calls("submit").size(), c.drawn || drawAll ? 1u : 0u) << "drawAll " << drawAll;
		}
	}
}

TEST_F(MeshDrawing, ARunOfOneTextureIsSetUpOnce)
{
	Y3DSpec spec;
	spec.skins = { { 10, 0x7FFF }, { 11, 0x001F } };
	// Textures 10, 10, 11 form two runs over three primitives, hence two set-ups and three
	// submits.
	spec.submeshes = { Submesh({ Triangle(10), Triangle(10, 2), Triangle(11, 4) }) };
	const auto mesh = LoadMesh(spec);
	const glm::mat4 identity { 1.0f };
	desc.modelMatrices = &identity;
	desc.matrixCount = 1;
	// The handle number is made up; nothing is created behind it, and the test just looks for it
	// again in the recorded calls.
	const rhi::DynamicVertexBufferHandle instances { 7 };
	desc.instanceBuffer = &instances;
	desc.instanceStart = 3;
	desc.instanceCount = 2;
	LogCapture log("graphics");
	renderer->DrawMesh(*mesh, desc, 0);

	const auto& skins = mesh->GetSkins();
	const auto diffuse = std::to_string(program->GetUniforms().at("s_diffuse").idx);
	EXPECT_EQ(Calls("setTexture"),
	          (std::vector<std::string> {
	              "setTexture(stage=0 sampler=" + diffuse +
	                  " texture=" + std::to_string(skins.at(10)->GetNativeHandle().idx) + " flags=0xffffffff)",
	              "setTexture(stage=0 sampler=" + diffuse +
	                  " texture=" + std::to_string(skins.at(11)->GetNativeHandle().idx) + " flags=0xffffffff)" }));
	// Submit flags tell the layer what to discard. The first primitive keeps everything (0x00)
	// because the second reuses its texture; the second discards (0xff) because the third needs
	// another, and so does the third as the last one.
	EXPECT_EQ(Calls("submit"), (std::vector<std::string> { "submit(view=2 program=" +
	                                                           std::to_string(program->GetRawHandle().idx) +
	                                                           " depth=0 flags=0x00)",
	                                                       "submit(view=2 program=" +
	                                                           std::to_string(program->GetRawHandle().idx) +
	                                                           " depth=0 flags=0xff)",
	                                                       "submit(view=2 program=" +
	                                                           std::to_string(program->GetRawHandle().idx) +
	                                                           " depth=0 flags=0xff)" }));
	EXPECT_EQ(Calls("setTransform").size(), 2u);
	EXPECT_EQ(Calls("setState").size(), 2u);
	EXPECT_EQ(Calls("setVertexBuffer").size(), 2u);
	EXPECT_EQ(Calls("setUniform(" ).size(), 2u);
	// Instance range and index range go with every primitive.
	EXPECT_EQ(Calls("setInstanceDataBuffer(dynamic=7 start=3 num=2)").size(), 3u);
	EXPECT_EQ(Calls("setIndexBuffer").size(), 3u);
	EXPECT_FALSE(log.Contains("Could not find the texture"));
}

TEST_F(MeshDrawing, TexturesComeFromSkinsBeforeTheCache)
{
	Y3DSpec spec;
	spec.skins = { { 10, 0x7FFF } };
	// Id 10 exists in the skins and in the cache, 20 in the cache alone, and the third primitive
	// has no texture. That gives two binds, with 10 taken from the skin, but three submits.
	spec.submeshes = { Submesh({ Triangle(10), Triangle(20, 2), Triangle(0xFFFFFFFF, 4) }) };
	const auto mesh = LoadMesh(spec);
	auto& textures = Locator::resources.value().GetTextures();
	textures.Insert(10, SolidTexture("cached 10"));
	textures.Insert(20, SolidTexture("cached 20"));
	renderer->DrawMesh(*mesh, desc, 0);
	const auto diffuse = std::to_string(program->GetUniforms().at("s_diffuse").idx);
	EXPECT_EQ(Calls("setTexture"),
	          (std::vector<std::string> {
	              "setTexture(stage=0 sampler=" + diffuse + " texture=" +
	                  std::to_string(mesh->GetSkins().at(10)->GetNativeHandle().idx) + " flags=0xffffffff)",
	              "setTexture(stage=0 sampler=" + diffuse + " texture=" +
	                  std::to_string(textures.Handle(20u)->GetNativeHandle().idx) + " flags=0xffffffff)" }));
	EXPECT_EQ(Calls("submit").size(), 3u);
}

TEST_F(MeshDrawing, AMissingTextureIsLoggedPerLookupAndStillDrawn)
{
	Y3DSpec spec;
	spec.submeshes = { Submesh({ Triangle(), Triangle(99, 2) }) };
	const auto mesh = LoadMesh(spec);
	LogCapture log("graphics");
	renderer->DrawMesh(*mesh, desc, 0);
	const std::string text = log.Text();
	std::size_t count = 0;
	// Counts the occurrences of the message; at + 1 moves past the current match so that the
	// search goes on.
	for (auto at = text.find("[error] Could not find the texture"); at != std::string::npos;
	     at = text.find("[error] Could not find the texture", at + 1))
	{
		++count;
	}
	// Once as the first primitive's next texture, once as the second's own.
	EXPECT_EQ(count, 2u) << text;
	EXPECT_TRUE(Calls("setTexture").empty());
	EXPECT_EQ(Calls("submit").size(), 2u);
}

TEST_F(MeshDrawing, TheSkySetsNoAlphaThreshold)
{
	Y3DSpec spec;
	// Neither primitive has a texture, and they do not share a set-up the way a run of one texture
	// does, so the threshold is set twice.
	spec.submeshes = { Submesh({ Triangle(), Triangle(0xFFFFFFFF, 2) }) };
	const auto mesh = LoadMesh(spec);
	for (const bool isSky : { false, true })
	{
		g_calls.clear();
		desc.isSky = isSky;
		renderer->DrawMesh(*mesh, desc, 0);
		const auto threshold = UniformCall("u_skyAlphaThreshold");
		EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), threshold), isSky ? 0 : 2) << "isSky " << isSky;
	}
}

TEST_F(MeshDrawing, MorphingBindsTheHeightMapOnceALandscapeExists)
{
	Y3DSpec spec;
	spec.submeshes = { Submesh({ Triangle() }) };
	const auto mesh = LoadMesh(spec);
	// This program replaces the fixture's in desc, so the sampler handle is read from desc.program
	// below.
	desc.program = renderer->GetShaderManager().GetShader("ObjectHeightMapInstanced");
	ASSERT_NE(desc.program, nullptr);
	desc.morphWithTerrain = true;
	const auto heightmapSampler = std::to_string(desc.program->GetUniforms().at("s_heightmap").idx);

	// Stands for having no landscape: the mesh is still submitted, and stage 1 stays unbound
	// because there is no height map to offer.
	Locator::landIsland.emplace<UnloadedIsland>();
	EXPECT_NO_THROW(renderer->DrawMesh(*mesh, desc, 0));
	EXPECT_EQ(Calls("submit").size(), 1u);
	EXPECT_TRUE(Calls("setTexture(stage=1").empty());

	testing::TempDir dir;
	testing::IslandSpec island;
	island.blocks = { testing::MakeIslandBlock(1, 1) };
	island.countries = { testing::MakeIslandCountry() };
	testing::WriteIsland(dir / "land.lnd", island);
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
	// Replaces the unloaded island, so the next draw finds a height map. The reference stays valid
	// until TearDown resets the service.
	const auto& loaded = Locator::landIsland.emplace<LandIsland>(dir / "land.lnd");
	g_calls.clear();
	renderer->DrawMesh(*mesh, desc, 0);
	EXPECT_EQ(Calls("setTexture(stage=1"),
	          (std::vector<std::string> { "setTexture(stage=1 sampler=" + heightmapSampler + " texture=" +
	                                      std::to_string(loaded.GetHeightMap().GetNativeHandle().idx) +
	                                      " flags=0xffffffff)" }));
}

} // namespace
} // namespace velmorand::graphics
