// The scene passes on the Noop back end: what each view is given, read from the
// layer's recorder.

#include "3D/LandIsland.h"
#include "3D/Ocean.h"
#include "3D/SkyInterface.h"
#include "3D/Y3DAnim.h"
#include "Camera/Camera.h"
#include "Common/Profiler.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Sprite.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderingSystem.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include <velmorand/registry/HashedString.h>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
// Draws scenes with a renderer on the Noop back end and compares the calls it makes, as text, with
// the expected ones. The fixture fills the global Locator with services, loads a three-block
// island and installs a recorder that appends to this list. A test changes entities, services or
// the scene description, draws, and reads the list back through Submits and Calls. Draw prepares
// the entities first and then clears the list, so what remains comes from DrawScene alone. The
// list is global because the recorder's lambda captures nothing.
std::vector<std::string> g_calls;

// Serialises a one-triangle spec to Y3D bytes and loads it back, so the mesh is what the real
// loader makes of it. A failed load fails the test through EXPECT_TRUE, but the mesh is still
// returned: an ASSERT cannot be used in a function that returns a value.
std::shared_ptr<Y3DMesh> TriangleMesh(const std::string& name)
{
	testing::Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { -1, 0, -1 } }, { { 1, 1, 1 } }, { { -1, 1, 1 } } };
	primitive.indices = { 0, 1, 2 };
	testing::Y3DSpec spec;
	// The empty last list leaves the submesh without bones; the test model's test fills the same
	// place with bone parents.
	spec.submeshes = { { 0x20000000, { primitive }, {} } };
	auto mesh = std::make_shared<Y3DMesh>(name);
	EXPECT_TRUE(mesh->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	return mesh;
}

// One opaque white texel is enough here, since the tests compare calls and handles and not pixels.
std::shared_ptr<Texture2D> SolidTexture(const std::string& name)
{
	auto texture = std::make_shared<Texture2D>(name);
	const std::array<uint8_t, 4> texel { 255, 255, 255, 255 };
	texture->Create(1, 1, 1, TextureFormat::RGBA8, Wrapping::ClampEdge, false, texel.data(), 4);
	return texture;
}

// A sky with a fixed type that ignores the time. It shares ownership of its mesh and texture, so
// the references it hands out stay valid as long as the service does. Its constructor already
// creates a texture, which is why SetUp puts it in place after the renderer.
class StandInSky final : public SkyInterface
{
public:
	StandInSky() : _mesh(TriangleMesh("sky")), _texture(SolidTexture("sky")) {}
	[[nodiscard]] float GetCurrentSkyType() const override { return 2.0f; }
	[[nodiscard]] const Y3DMesh& GetMesh() const override { return *_mesh; }
	[[nodiscard]] const Texture2D& GetTexture() const override { return *_texture; }
	void SetTime(float) override {}

private:
	std::shared_ptr<Y3DMesh> _mesh;
	std::shared_ptr<Texture2D> _texture;
};

// One submit as the recorder saw it, with the state set before it.
struct Submit
{
	int view;
	// The program's name, looked up from the number in the call, because handle numbers depend on
	// the order of creation.
	std::string program;
	// The text of the last setState before the submit, or "none" when there was none.
	std::string state;
	std::string flags;
	// Member by member, so EXPECT_EQ can compare whole vectors of submits, order included.
	bool operator==(const Submit&) const = default;
};

// Lets a failed comparison print its submits readably. It has to stay in the namespace of Submit
// for GoogleTest to find it.
std::ostream& operator<<(std::ostream& out, const Submit& s)
{
	return out << "{" << s.view << " " << s.program << " " << s.state << " " << s.flags << "}";
}

class Scene : public ::testing::Test
{
protected:
	// The renderer comes first, since the textures made further down are created through the
	// graphics layer. The recorder comes last, so the calls of this setup are not recorded.
	void SetUp() override
	{
		testing::EnsureLoggers();
		auto created = RendererInterface::Create(rhi::RendererType::Noop, false);
		ASSERT_NE(created, nullptr);
		// Taken before the move below: the Locator then owns the renderer and this pointer only
		// borrows it.
		renderer = static_cast<Renderer*>(created.get());
		Locator::renderer.set(std::move(created));
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		auto& resources = Locator::resources.emplace<resources::Resources>();
		Locator::engineConfig.emplace();
		Locator::profiler.emplace();
		camera = &Locator::camera.emplace(glm::vec3(0.0f));
		camera->SetOrigin({ 0, 100, -100 });
		Locator::sky.emplace<StandInSky>();
		const auto& ocean = Locator::ocean.emplace<Ocean>();
		// The ocean chooses the ids of its two textures, so it has to exist before they can be
		// stored under them.
		resources.GetTextures().Insert(ocean.GetDiffuseTextureId(), SolidTexture("water"));
		resources.GetTextures().Insert(ocean.GetAlphaTextureId(), SolidTexture("water alpha"));
		// The id AddVillager refers to.
		resources.GetMeshes().Insert(5, TriangleMesh("villager"));
		registry = &Locator::ecsRegistry.emplace();
		Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
		LoadIsland(3);
		// Recorded submits carry a program's handle number; this map turns it back into a name.
		for (const auto& [name, program] : renderer->GetShaderManager().GetPrograms())
		{
			programNames[program->GetRawHandle().idx] = name;
		}
		// The list outlives each fixture, so it may still hold the calls of the test before.
		g_calls.clear();
		rhi::setRecorder([](std::string_view call, std::string_view args)
		                 { g_calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	void TearDown() override
	{
		// Detached first, so the calls made while the services are torn down are not recorded.
		rhi::setRecorder({});
		ShutDownServices();
	}

	// Writes a landscape file into the test's own directory and loads it from there, so the island
	// goes through the real file reader.
	void LoadIsland(uint32_t blocks)
	{
		testing::IslandSpec spec;
		for (uint32_t i = 0; i < blocks; ++i)
		{
			// The first argument runs 1, 2, 3 for three blocks, so no two blocks are made with the
			// same pair.
			spec.blocks.push_back(testing::MakeIslandBlock(1 + i, 1));
		}
		spec.countries = { testing::MakeIslandCountry() };
		testing::WriteIsland(dir / "land.lnd", spec);
		Locator::landIsland.emplace<LandIsland>(dir / "land.lnd");
	}

	// Adds an entity with a default transform and the one-triangle mesh stored by SetUp. That mesh
	// has no footprint, which the footprint test relies on.
	void AddVillager()
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Mesh>(entity, 5u);
		registry->Emplace<ecs::components::Transform>(entity);
	}

	// PrepareDraw receives the same bounding box switch as the scene, so the box instances are
	// ready when the scene wants them. It needs the rendering system; a test that removes that
	// service has to call DrawScene itself.
	void Draw(const DrawSceneDesc& desc)
	{
		Locator::renderingSystem.value().PrepareDraw(desc.drawBoundingBoxes, false, false);
		g_calls.clear();
		renderer->DrawScene(desc);
	}
	// The other switches keep their defaults: sky, water, island and entities are drawn, while the
	// debug cross and the bounding boxes have to be asked for.
	[[nodiscard]] DrawSceneDesc Desc() const
	{
		DrawSceneDesc desc;
		desc.camera = camera;
		desc.entities = registry;
		return desc;
	}

	// Walks the calls in order, remembers the latest state and attaches it to each submit that
	// follows. The state is not cleared by a submit, so two submits after one setState both report
	// it. A program number missing from the map throws from at().
	[[nodiscard]] std::vector<Submit> Submits() const
	{
		// Both patterns must match the whole call. A submit with a depth other than 0 is left out
		// of the result, and a setState with another rgba leaves the remembered state as it was.
		static const std::regex kSubmit(R"(submit\(view=(\d+) program=(\d+) depth=0 flags=(\w+)\))");
		static const std::regex kState(R"(setState\(state=(\w+) rgba=0x00000000\))");
		std::vector<Submit> submits;
		std::string state = "none";
		for (const auto& call : g_calls)
		{
			std::smatch match;
			if (std::regex_match(call, match, kState))
			{
				state = match[1];
			}
			else if (std::regex_match(call, match, kSubmit))
			{
				submits.push_back({ std::stoi(match[1]), programNames.at(std::stoi(match[2])), state, match[3] });
			}
		}
		return submits;
	}
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	// "touch" finds the touch of each view, "touch(view=0)" that of one.
	[[nodiscard]] std::vector<std::string> Calls(const std::string& prefix) const
	{
		std::vector<std::string> found;
		std::copy_if(g_calls.begin(), g_calls.end(), std::back_inserter(found),
		             [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
		return found;
	}

	testing::TempDir dir;
	// These three pointers borrow from the Locator and dangle once TearDown has shut the services
	// down.
	Renderer* renderer = nullptr;
	Camera* camera = nullptr;
	ecs::Registry* registry = nullptr;
	std::map<int, std::string> programNames;
};

// Switches on the two debug drawings as well and checks the full order of submits. View 1 is
// finished before view 2 begins, and the terrain is submitted once for each of the three blocks.
// Water appears in view 2 only.
TEST_F(Scene, EveryPassWithItsProgramsAndStates)
{
	AddVillager();
	auto desc = Desc();
	desc.drawDebugCross = true;
	desc.drawBoundingBoxes = true;
	Draw(desc);
	// Sky and terrain swap one digit between the views: the sky has 5 in view 1 and 6 in view 2,
	// the terrain 6 and then 5. Objects keep the same state in both, and the water uses the state
	// the sky has in view 1.
	const std::string sky = "0x010000500000005f", skyMain = "0x010000600000005f";
	const std::string terrainMirrored = "0x010000600656505f", terrain = "0x010000500656505f";
	const std::string opaque = "0x010000400000005f", lines = "0x010200500000005f";
	EXPECT_EQ(Submits(), (std::vector<Submit> {
	                         { 1, "Sky", sky, "0xff" },
	                         { 1, "Terrain", terrainMirrored, "0x3e" },
	                         { 1, "Terrain", terrainMirrored, "0x3e" },
	                         { 1, "Terrain", terrainMirrored, "0x3e" },
	                         { 1, "ObjectInstanced", opaque, "0xff" },
	                         { 2, "Sky", skyMain, "0xff" },
	                         { 2, "Water", sky, "0xff" },
	                         { 2, "Terrain", terrain, "0x3e" },
	                         { 2, "Terrain", terrain, "0x3e" },
	                         { 2, "Terrain", terrain, "0x3e" },
	                         { 2, "ObjectInstanced", opaque, "0xff" },
	                         { 2, "DebugLineInstanced", lines, "0xff" },
	                         { 2, "DebugLine", lines, "0xff" },
	                     }));
	// View 0 is touched although nothing is submitted to it, because the villager's mesh has no
	// footprint.
	EXPECT_EQ(Calls("touch"), (std::vector<std::string> { "touch(view=0)", "touch(view=1)", "touch(view=2)" }));
	// One discard for each of the two times the island is drawn.
	EXPECT_EQ(Calls("discard"), (std::vector<std::string> { "discard(flags=0x01)", "discard(flags=0x01)" }));
	// The boxes of the one entity, from the middle of the array.
	EXPECT_EQ(Calls("setInstanceDataBuffer"),
	          (std::vector<std::string> { "setInstanceDataBuffer(dynamic=0 start=0 num=1)",
	                                      "setInstanceDataBuffer(dynamic=0 start=0 num=1)",
	                                      "setInstanceDataBuffer(dynamic=0 start=1 num=1)" }));
}

// Runs each case on a fresh description, so one case's switches don't reach the next. The touched
// views are checked beside the submits, since a pass can be left out altogether or run and draw
// nothing.
TEST_F(Scene, SwitchesLeaveOutTheirParts)
{
	AddVillager();
	struct Case
	{
		const char* what;
		// A plain function pointer, so the lambdas in the table must not capture anything.
		void (*change)(DrawSceneDesc&);
		std::vector<std::string> touched;
		std::vector<std::pair<int, std::string>> submits;
	};
	// Without water view 1 disappears as a whole, not just its water. Without the island view 0 is
	// no longer touched, but view 1 still draws sky and objects. View 2 is touched even when
	// everything is off.
	const std::vector<Case> cases {
		{ "no water",
		  [](DrawSceneDesc& d) { d.drawWater = false; },
		  { "touch(view=0)", "touch(view=2)" },
		  { { 2, "Sky" }, { 2, "Terrain" }, { 2, "Terrain" }, { 2, "Terrain" }, { 2, "ObjectInstanced" } } },
		{ "no island",
		  [](DrawSceneDesc& d) { d.drawIsland = false; },
		  { "touch(view=1)", "touch(view=2)" },
		  { { 1, "Sky" }, { 1, "ObjectInstanced" }, { 2, "Sky" }, { 2, "Water" }, { 2, "ObjectInstanced" } } },
		{ "nothing",
		  [](DrawSceneDesc& d)
		  { d.drawSky = d.drawWater = d.drawIsland = d.drawEntities = d.drawSprites = d.drawTestModel = false; },
		  { "touch(view=2)" },
		  {} },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		auto desc = Desc();
		c.change(desc);
		Draw(desc);
		std::vector<std::pair<int, std::string>> submits;
		for (const auto& submit : Submits())
		{
			submits.emplace_back(submit.view, submit.program);
		}
		EXPECT_EQ(submits, c.submits);
		EXPECT_EQ(Calls("touch"), c.touched);
	}
}

// Water is off so that the island is drawn in one view, which makes both expected counts 1 and not
// 2.
TEST_F(Scene, AnIslandWithoutBlocksStillSetsItsUniformsAndDiscards)
{
	// A landscape file always holds a block; the island's list can still be empty.
	Locator::landIsland.value().GetBlocks().clear();
	auto desc = Desc();
	desc.drawWater = false;
	Draw(desc);
	const auto* terrain = renderer->GetShaderManager().GetShader("Terrain");
	// The handle number is assigned at run time, so the expected text is built from the program's
	// own table of uniforms.
	const auto extent =
	    "setUniform(handle=" + std::to_string(terrain->GetUniforms().at("u_islandExtent").idx) + " num=1)";
	EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), extent), 1);
	EXPECT_EQ(Calls("discard"), (std::vector<std::string> { "discard(flags=0x01)" }));
}

// Creates two sprites, one with a real texture handle and one with the invalid handle. The single
// expected submit shows that the second is skipped. Water is off, so view 1 adds no submit of its
// own.
TEST_F(Scene, SpritesAreAdditiveAndNeedATexture)
{
	// Held for the whole test, because the component stores just the handle number.
	const auto texture = SolidTexture("sprite");
	for (const uint16_t handle : { texture->GetNativeHandle().idx, rhi::kInvalidHandle })
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Sprite>(entity, handle);
		registry->Emplace<ecs::components::Transform>(entity);
	}
	auto desc = Desc();
	desc.drawSky = desc.drawWater = desc.drawIsland = false;
	Draw(desc);
	EXPECT_EQ(Submits(), (std::vector<Submit> { { 2, "Sprite", "0x000000000252505f", "0xff" } }));
}

// The flags add up over the cases: stats give 0x4, wireframe adds 0x1 to make 0x5, and profiling
// adds 0x10 to make 0x15. With the water on there are two passes that set them, so the same call
// is expected twice.
TEST_F(Scene, DebugFlagsAtTheEndOfEachPass)
{
	struct Case
	{
		bool stats, wireframe, profile;
		const char* flags;
	};
	for (const Case& c : { Case { false, false, false, "0x0" }, Case { true, false, false, "0x4" },
	                       Case { true, true, false, "0x5" }, Case { true, true, true, "0x15" } })
	{
		SCOPED_TRACE(c.flags);
		// Stats and profiling are set on the renderer, which lives through the loop, so each case
		// sets both; wireframe travels in the description.
		renderer->SetBgfxDebug(c.stats);
		renderer->SetBgfxProfile(c.profile);
		auto desc = Desc();
		desc.wireframe = c.wireframe;
		Draw(desc);
		const std::string call = std::string("setDebug(debug=") + c.flags + ")";
		EXPECT_EQ(Calls("setDebug"), (std::vector<std::string> { call, call }));
	}
}

// Compares nesting levels in the profiler's current frame: a stage one level deeper than another
// was timed inside it. Frame has to run before the drawing, so the entries read afterwards belong
// to this drawing.
TEST_F(Scene, SpritesAreTimedInsideTheModels)
{
	auto& profiler = Locator::profiler.value();
	profiler.Frame();
	Draw(Desc());
	const auto& entries = profiler.GetFrame(profiler.GetCurrentFrameIndex()).entries;
	const auto level = [&entries](Profiler::Stage stage) { return entries[static_cast<std::size_t>(stage)].level; };
	// These stages must have ended even with little or nothing to do: no mesh here has a footprint
	// and the debug cross is off.
	for (const auto stage : { Profiler::Stage::FootprintPass, Profiler::Stage::ReflectionPass,
	                          Profiler::Stage::MainPassDrawSky, Profiler::Stage::MainPassDrawDebugCross })
	{
		EXPECT_TRUE(entries[static_cast<std::size_t>(stage)].ended);
	}
	EXPECT_EQ(level(Profiler::Stage::MainPassDrawModels), level(Profiler::Stage::MainPass) + 1);
	EXPECT_EQ(level(Profiler::Stage::MainPassDrawSprites), level(Profiler::Stage::MainPassDrawModels) + 1);
	EXPECT_EQ(level(Profiler::Stage::ReflectionDrawSprites), level(Profiler::Stage::ReflectionDrawModels) + 1);
}

// Removes four services and expects the drawing to go on without them. The villager is still in
// the registry but yields no submit, as the rendering system that prepares it is gone. View 2 is
// touched all the same.
TEST_F(Scene, MissingServicesSkipTheirParts)
{
	AddVillager();
	Locator::sky.reset();
	Locator::ocean.reset();
	Locator::renderingSystem.reset();
	Locator::landIsland.reset();
	g_calls.clear();
	EXPECT_NO_THROW(renderer->DrawScene(Desc()));
	EXPECT_TRUE(Submits().empty());
	EXPECT_EQ(Calls("touch"), (std::vector<std::string> { "touch(view=2)" }));
}

// Draws a model of four bones with animations of 2, 4 and 200 bones and counts the matrices
// passed. The count follows the animation up to 128, so 200 bones give 128 matrices even though
// the mesh has four bones.
TEST_F(Scene, TheTestModelChainsOnlyTheBonesBothSidesHave)
{
	testing::Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	testing::Y3DSpec spec;
	// The last bone names a parent past every count: it stays unchained.
	spec.submeshes = { { 0x20000000, { primitive }, { {}, { 0 }, { 1 }, { 7 } } } };
	auto mesh = std::make_shared<Y3DMesh>("coffre");
	ASSERT_TRUE(mesh->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(mesh->GetBoneParents().size(), 4u);
	auto& resources = Locator::resources.value();
	// The mesh and the animation are both stored under the hash of this name, the keys under which
	// the test model is found.
	resources.GetMeshes().Insert(registry::HashName("coffre"), mesh);
	// Animation bones against the matrices given: the shaders hold 128.
	for (const auto& [bones, given] : { std::pair<std::size_t, int> { 2, 2 }, { 4, 4 }, { 200, 128 } })
	{
		SCOPED_TRACE(bones);
		testing::ANMSpec anm;
		anm.duration = 1000;
		// One keyframe at time 0 gives each bone the nine numbers of an identity matrix followed
		// by 1, 2, 3.
		anm.keyframes = { { 0, std::vector<std::array<float, 12>>(bones, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3 }) } };
		auto animation = std::make_shared<Y3DAnim>();
		ASSERT_TRUE(animation->LoadFromBuffer(testing::BuildANM(anm).bytes));
		// The id is the same in each round, so the new animation has to replace the last one for
		// the count to change.
		resources.GetAnimations().Insert(registry::HashName("coffre"), animation);
		auto desc = Desc();
		desc.drawSky = desc.drawWater = desc.drawIsland = desc.drawEntities = false;
		desc.drawTestModel = true;
		desc.cullBack = true;
		// Past the animation's duration of 1000, so the drawing has to cope with a time beyond its
		// end.
		desc.time = 1500;
		Draw(desc);
		EXPECT_EQ(Submits(), (std::vector<Submit> { { 2, "Object", "0x010000600000005f", "0xff" } }));
		EXPECT_EQ(Calls("setTransform"),
		          (std::vector<std::string> { "setTransform(num=" + std::to_string(given) + ")" }));
	}
}

// Two huts share a mesh with two footprints, yet view 0 gets a single submit: one instanced
// drawing of both huts with the first footprint. Entities are switched off, which shows that
// footprints depend on the island and not on the entity switch.
TEST_F(Scene, LandscapeFeaturesDrawTheirFirstFootprintTopDown)
{
	testing::Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	testing::Y3DSpec spec;
	spec.submeshes = { { 0x20000000, { primitive }, {} } };
	testing::Y3DFootprintSpec footprint;
	footprint.width = 2;
	footprint.height = 2;
	const std::array<float, 12> triangle { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 };
	// Each entry has 2 by 2 pixels, and the two differ in content so that they are separate
	// textures.
	footprint.entries = { { .triangles = { triangle }, .pixels = { 1, 2, 3, 4 } },
		                  { .triangles = { triangle }, .pixels = { 5, 6, 7, 8 } } };
	spec.footprint = footprint;
	auto hut = std::make_shared<Y3DMesh>("hut");
	ASSERT_TRUE(hut->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(hut->GetFootprints().size(), 2u);
	Locator::resources.value().GetMeshes().Insert(9, hut);
	AddVillager(); // mesh 5: no footprint
	for (int i = 0; i < 2; ++i)
	{
		const auto entity = registry->Create();
		registry->Emplace<ecs::components::Mesh>(entity, 9u);
		registry->Emplace<ecs::components::Transform>(entity);
	}
	auto desc = Desc();
	desc.drawSky = desc.drawWater = desc.drawEntities = false;
	Draw(desc);
	auto submits = Submits();
	ASSERT_FALSE(submits.empty());
	// Footprints come before anything else that is submitted, the terrain included.
	EXPECT_EQ(submits.front(), (Submit { 0, "FootprintInstanced", "0x010000100656500f", "0xff" }));
	EXPECT_EQ(std::count_if(submits.begin(), submits.end(), [](const Submit& s) { return s.view == 0; }), 1);
	// The villager's range comes first in ascending mesh id; the huts' follows.
	EXPECT_EQ(Calls("setInstanceDataBuffer"),
	          (std::vector<std::string> { "setInstanceDataBuffer(dynamic=0 start=1 num=2)" }));
	const auto* program = renderer->GetShaderManager().GetShader("FootprintInstanced");
	// Left without its end, because more arguments follow the texture in the recorded call; the
	// count below therefore compares prefixes. The handle is that of the first footprint.
	const auto sampler = "setTexture(stage=0 sampler=" + std::to_string(program->GetUniforms().at("s_footprint").idx) +
	                     " texture=" + std::to_string(hut->GetFootprints().front().first->GetNativeHandle().idx);
	EXPECT_EQ(std::count_if(g_calls.begin(), g_calls.end(),
	                        [&sampler](const std::string& call) { return call.rfind(sampler, 0) == 0; }),
	          1)
	    << sampler;

	// The same entities without the island: the footprint pass is dropped, down to the touch of
	// its view.
	desc.drawIsland = false;
	Draw(desc);
	EXPECT_TRUE(Submits().empty());
	EXPECT_TRUE(Calls("touch(view=0)").empty());
}

} // namespace
} // namespace velmorand::graphics
