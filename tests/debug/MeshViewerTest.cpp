// The mesh viewer over meshes and animations from the fixture builders, on the
// Noop renderer: what it lists, what it selects, what it draws into its view.

#include "Debug/MeshViewer.h"

#include "3D/UnloadedIsland.h"
#include "3D/Y3DAnim.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "Graphics/Y3DMesh.h"
#include "ViewerTestSupport.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/HeightOnlyIsland.h"
#include "fixtures/Y3DBuilder.h"

#include <SDL_events.h>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

using namespace velmorand;
using namespace velmorand::testing;
using debug::gui::MeshViewer;

namespace
{
constexpr uint32_t kFirstLod = 0x20000000;
constexpr const char* kWindow = "MeshPack Viewer";

// Builds one triangle, in the first level of detail unless told otherwise. With bones they form a
// chain: three bones have the parents none, 0 and 1, at heights 0, 1 and 2.
Y3DSubmeshSpec Submesh(uint32_t flags = kFirstLod, size_t bones = 0)
{
	Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	Y3DSubmeshSpec submesh;
	submesh.flags = flags;
	submesh.primitives = { primitive };
	for (size_t i = 0; i < bones; ++i)
	{
		Y3DBoneSpec bone;
		// 0xFFFFFFFF marks a root; without the special case, i - 1 would be computed for i = 0.
		bone.parent = i == 0 ? 0xFFFFFFFF : static_cast<uint32_t>(i - 1);
		bone.position = { 0, static_cast<float>(i), 0 };
		submesh.bones.push_back(bone);
	}
	if (bones > 0)
	{
		// The 3 matches the primitive's three vertices, so the two have to change together.
		submesh.primitives[0].vertexGroups = { { 3, 0 } };
	}
	return submesh;
}

// These flags belong to the mesh as a whole and are what the viewer's flag filter tests; the level
// and physics bits sit on each submesh instead.
Y3DSpec MeshSpec(uint32_t extraFlags, std::vector<Y3DSubmeshSpec> submeshes)
{
	Y3DSpec spec;
	spec.extraFlags = extraFlags;
	spec.submeshes = std::move(submeshes);
	return spec;
}

// Keyframes are timed 0 to frames - 1 and the duration equals the frame count, so two frames have
// the times 0 and 1. With zero frames the bones argument has no effect, as bones are stored per
// keyframe.
ANMSpec AnimationSpec(const std::string& name, size_t bones, size_t frames)
{
	ANMSpec spec;
	spec.name = name;
	spec.duration = static_cast<uint32_t>(frames);
	for (size_t f = 0; f < frames; ++f)
	{
		ANMKeyframeSpec frame;
		frame.time = static_cast<uint32_t>(f);
		// Twelve floats per bone: an identity 3x3 rotation followed by a zero translation.
		frame.bones.assign(bones, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 });
		spec.keyframes.push_back(frame);
	}
	return spec;
}

class MeshViewerTest : public ViewerTest
{
protected:
	void SetUp() override
	{
		ViewerTest::SetUp();
		viewer = std::make_unique<MeshViewer>();
		viewer->Open();
	}
	void TearDown() override
	{
		// The viewer owns a frame buffer, so it goes before the base fixture takes its services
		// down.
		viewer.reset();
		ViewerTest::TearDown();
	}

	// Id 0 is the viewer's initial choice, so a mesh stored under it is selected without a click.
	// Inserting under an id in use puts the new mesh in the old one's place, which the last test
	// relies on.
	std::shared_ptr<graphics::Y3DMesh> AddMesh(resources::ResourceId id, const std::string& name, const Y3DSpec& spec)
	{
		auto mesh = std::make_shared<graphics::Y3DMesh>(name);
		EXPECT_TRUE(mesh->LoadFromBuffer(BuildY3D(spec).bytes));
		Resources().GetMeshes().Insert(id, mesh);
		return mesh;
	}
	std::shared_ptr<graphics::Y3DMesh> AddMesh(const std::string& name, const Y3DSpec& spec)
	{
		return AddMesh(resources::MakeResourceId(name), name, spec);
	}
	// The id comes from the name in the spec, so a test can compare it with the viewer's
	// selection.
	resources::ResourceId AddAnimation(const ANMSpec& spec)
	{
		auto animation = std::make_shared<Y3DAnim>();
		EXPECT_TRUE(animation->LoadFromBuffer(BuildANM(spec).bytes));
		const auto id = resources::MakeResourceId(spec.name);
		Resources().GetAnimations().Insert(id, animation);
		return id;
	}

	void Frame()
	{
		// Update comes before drawing, so an edit made while drawing one frame reaches Update in
		// the next.
		viewer->WindowUpdate();
		gui.Frame([this] { viewer->WindowDraw(); });
	}
	[[nodiscard]] FrameFunction Frames()
	{
		return [this] { Frame(); };
	}
	// Draws the contents without a WindowUpdate, so what it returns depends on Draw alone.
	[[nodiscard]] std::string Text()
	{
		return VisibleText(gui, kWindow, [this] { viewer->Draw(); });
	}
	// True means that the item was found and clicked, not that the viewer accepted the choice.
	bool Select(const std::string& list, const std::string& name) { return ClickIn(Frames(), list, name); }
	// Types the index into the viewer's own field, as a user would, and gives false while the
	// child window is not there yet.
	bool SetSubMesh(int index)
	{
		ImGuiWindow* window = FindWindowWith("/viewer_");
		return window != nullptr && TypeInto(Frames(), window, window->GetID("submesh"), std::to_string(index));
	}

	std::unique_ptr<MeshViewer> viewer;
};

TEST_F(MeshViewerTest, ListsMeshesByNameFilterAndFlagBits)
{
	// One mesh for each of two bits and one with no bits at all. "bare" shares no bit with any
	// filter, so it is missing even from the list of a fresh viewer.
	AddMesh("hut", MeshSpec(0x1000, { Submesh() }));
	AddMesh("tree", MeshSpec(0x4000, { Submesh() }));
	AddMesh("bare", MeshSpec(0, { Submesh() }));
	struct Case
	{
		const char* filter;
		const char* flags;
		std::vector<std::string> listed;
	};
	// The flag text is read as hexadecimal and a mesh passes when it shares a bit with it: "4000"
	// keeps only the tree, "0" keeps nothing. Name and flags must both pass, so "hut,tree" with
	// "1000" leaves the hut.
	for (const Case& c :
	     { Case { "", "", { "hut", "tree" } }, Case { "", "0", {} }, Case { "", "4000", { "tree" } },
	       Case { "hu", "", { "hut" } }, Case { "-hut", "", { "tree" } }, Case { "hut,tree", "1000", { "hut" } } })
	{
		SCOPED_TRACE(std::string(c.filter) + " / " + c.flags);
		// A new viewer for each case starts with its default filters, so no text typed for the
		// previous case remains.
		viewer = std::make_unique<MeshViewer>();
		viewer->Open();
		Frame();
		if (*c.filter != '\0')
		{
			ASSERT_TRUE(ClickItem(Frames(), kWindow, "Filter (inc,-exc)"));
			TypeText(Frames(), c.filter);
			PressKey(Frames(), ImGuiKey_Enter);
		}
		if (*c.flags != '\0')
		{
			ASSERT_TRUE(ClickItem(Frames(), kWindow, "Mesh flag filter"));
			TypeText(Frames(), c.flags);
			PressKey(Frames(), ImGuiKey_Enter);
		}
		const std::string text = Text();
		for (const char* name : { "hut", "tree", "bare" })
		{
			const bool expected = std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end();
			// Looking for the name between two newlines matches a whole row and not part of some
			// other text.
			EXPECT_EQ(text.find(std::string("\n") + name + "\n") != std::string::npos, expected) << name << text;
		}
		// The count is of the meshes listed, not those cached: "hu" gives 1 though three are
		// stored.
		EXPECT_NE(text.find(std::to_string(c.listed.size()) + " meshes"), std::string::npos) << text;
	}
}

TEST_F(MeshViewerTest, TheListFollowsTheCache)
{
	AddMesh("hut", MeshSpec(0x1, { Submesh() }));
	Frame();
	EXPECT_NE(Text().find("1 meshes"), std::string::npos);
	AddMesh("tree", MeshSpec(0x1, { Submesh() }));
	// No Frame runs after the insertion, so Draw itself has to notice the new mesh.
	std::string text = Text();
	EXPECT_NE(text.find("\ntree\n"), std::string::npos) << text;
	EXPECT_NE(text.find("2 meshes"), std::string::npos) << text;
	Resources().GetMeshes().Erase(resources::MakeResourceId("hut"));
	text = Text();
	EXPECT_EQ(text.find("\nhut\n"), std::string::npos) << text;
	EXPECT_NE(text.find("1 meshes"), std::string::npos) << text;
	// A cache put in the old one's place.
	Locator::resources.emplace<resources::Resources>();
	// The viewer has to fetch the cache from the Locator anew; a reference kept from earlier
	// frames would point at the destroyed one.
	EXPECT_NE(Text().find("0 meshes"), std::string::npos);
}

TEST_F(MeshViewerTest, AMeshWithoutSubmeshesIsListedButCannotBeChosen)
{
	// A nonzero flag gets the mesh past the default flag filter, leaving the lack of submeshes as
	// the reason it cannot be chosen.
	AddMesh("empty", MeshSpec(0x1, {}));
	AddMesh("hut", MeshSpec(0x1, { Submesh() }));
	Frame();
	EXPECT_NE(Text().find("2 meshes"), std::string::npos) << Text();
	EXPECT_TRUE(Select("/meshesSelect_", "empty"));
	// The click landed, yet the selection is still the initial id 0.
	EXPECT_EQ(viewer->GetSelectedMesh(), resources::MakeResourceId(0));
	EXPECT_TRUE(Select("/meshesSelect_", "hut"));
	EXPECT_EQ(viewer->GetSelectedMesh(), resources::MakeResourceId("hut"));
}

TEST_F(MeshViewerTest, ChoosingAMeshWithFewerSubmeshesMovesTheIndexAndWarnsOnce)
{
	AddMesh("big", MeshSpec(0x1, { Submesh(), Submesh(), Submesh() }));
	AddMesh("small", MeshSpec(0x1, { Submesh(), Submesh() }));
	Frame();
	ASSERT_TRUE(Select("/meshesSelect_", "big"));
	// Index 2 is valid for the big mesh's three submeshes but past the end of the small one's two.
	ASSERT_TRUE(SetSubMesh(2));
	ASSERT_EQ(viewer->GetSelectedSubMesh(), 2);

	// Capturing starts only now, so the log holds just what the change of mesh causes.
	LogCapture log("game");
	ASSERT_TRUE(Select("/meshesSelect_", "small"));
	// Several frames give a warning repeated per frame the chance to show; the exact comparison
	// below allows a single line.
	for (int i = 0; i < 5; ++i)
	{
		Frame();
	}
	// Two submeshes make 1 the last valid index, so 2 is pulled back to it.
	EXPECT_EQ(viewer->GetSelectedSubMesh(), 1);
	EXPECT_EQ(log.Text(), "[warning] Selected submesh (1) is out of bounds for the given mesh (small)\n");
}

TEST_F(MeshViewerTest, MatchingArmatureHidesAndDeselectsOtherBoneCounts)
{
	// Stored under id 0, the two-boned mesh is chosen from the start, and matching is on by
	// default, so the three-boned animation is hidden at once.
	AddMesh(resources::MakeResourceId(0), "skinned", MeshSpec(0x100, { Submesh(kFirstLod, 2) }));
	const auto two = AddAnimation(AnimationSpec("walk2", 2, 1));
	const auto three = AddAnimation(AnimationSpec("walk3", 3, 1));
	Frame();
	std::string text = Text();
	EXPECT_NE(text.find("walk2"), std::string::npos) << text;
	EXPECT_EQ(text.find("walk3"), std::string::npos) << text;
	EXPECT_NE(text.find("1 animations"), std::string::npos) << text;

	// This click turns matching off, which brings walk3 back and lets it be chosen for a mesh of
	// another bone count.
	ASSERT_TRUE(ClickIn(Frames(), "/viewer_", "Show matching armature"));
	text = Text();
	EXPECT_NE(text.find("walk3"), std::string::npos) << text;
	EXPECT_NE(text.find("2 animations"), std::string::npos) << text;
	ASSERT_TRUE(Select("/animationSelect_", "walk3"));
	EXPECT_EQ(viewer->GetSelectedAnimation(), three);

	// With matching on again, walk3's three bones no longer fit the mesh's two, so hiding it must
	// also drop it as the selection.
	ASSERT_TRUE(ClickIn(Frames(), "/viewer_", "Show matching armature"));
	EXPECT_FALSE(viewer->GetSelectedAnimation().has_value());
	ASSERT_TRUE(Select("/animationSelect_", "walk2"));
	EXPECT_EQ(viewer->GetSelectedAnimation(), two);
}

TEST_F(MeshViewerTest, UpdateDrawsTheChosenSubmeshIntoItsOwnView)
{
	// The first level, a physics submesh and a second level: drawn one at a time,
	// whatever the scene would filter out.
	AddMesh(resources::MakeResourceId(0), "crate",
	        MeshSpec(0x1, { Submesh(kFirstLod), Submesh(kFirstLod | 0x2000), Submesh(0x40000000) }));
	Frame();
	const std::string frameBuffer = std::to_string(viewer->GetFrameBuffer().GetHandle().idx);
	// The index starts at 0, so going to 1, 2 and then back to 0 makes each step a real change.
	for (int index : { 1, 2, 0 })
	{
		SCOPED_TRACE(index);
		ASSERT_TRUE(SetSubMesh(index));
		// Typing the index ran frames of its own; clearing here leaves only the calls of the
		// Update below.
		calls.clear();
		viewer->Update();
		// The view is set up again in each Update, and the viewer's own frame buffer keeps the
		// picture off the main screen.
		EXPECT_EQ(Calls("setView"), (std::vector<std::string> {
		                                "setViewTransform(view=4 viewMatrix=true projMatrix=true)",
		                                "setViewFrameBuffer(view=4 frameBuffer=" + frameBuffer + ")",
		                                "setViewClear(view=4 flags=0x3 rgba=0x274659ff depth=1 stencil=0)",
		                                "setViewRect(view=4 x=0 y=0 width=512 height=512)",
		                            }));
		EXPECT_EQ(Calls("setState"), std::vector<std::string> { "setState(state=0x010000600000001f rgba=0x00000000)" });
		// A mesh without bones still needs one matrix, its model transform.
		EXPECT_EQ(Calls("setTransform"), std::vector<std::string> { "setTransform(num=1)" });
		ASSERT_EQ(Calls("submit").size(), 1u);
		// A match at position 0 checks only the start of the call, so the remaining arguments are
		// free to vary.
		EXPECT_EQ(Calls("submit")[0].rfind("submit(view=4 ", 0), 0u) << Calls("submit")[0];
	}

	ASSERT_TRUE(ClickIn(Frames(), "/viewer_", "View bounding box"));
	calls.clear();
	viewer->Update();
	// The box is a second draw after the mesh, with a state of its own, so submits go from one to
	// two.
	EXPECT_EQ(Calls("setState"), (std::vector<std::string> { "setState(state=0x010000600000001f rgba=0x00000000)",
	                                                         "setState(state=0x010200500000001f rgba=0x00000000)" }));
	EXPECT_EQ(Calls("submit").size(), 2u);
}

TEST_F(MeshViewerTest, ASkinnedMeshIsPosedByTheChosenAnimation)
{
	AddMesh(resources::MakeResourceId(0), "skinned", MeshSpec(0x100, { Submesh(kFirstLod, 3) }));
	// Flagged as boned but without bones, as an animation without frames has none.
	AddMesh("rigid", MeshSpec(0x100, { Submesh() }));
	AddAnimation(AnimationSpec("walk", 3, 2));
	AddAnimation(AnimationSpec("still", 0, 0));
	Frame();
	calls.clear();
	viewer->Update();
	// With no animation chosen the mesh still gets one matrix per bone, from its own skeleton.
	EXPECT_EQ(Calls("setTransform"), std::vector<std::string> { "setTransform(num=3)" });

	ASSERT_TRUE(Select("/animationSelect_", "walk"));
	ImGuiWindow* viewerWindow = FindWindowWith("/viewer_");
	// Frame numbers count from 0, so 1 is the second keyframe, whose time is also 1.
	ASSERT_TRUE(TypeInto(Frames(), viewerWindow, viewerWindow->GetID("frame"), "1"));
	std::string text = Text();
	EXPECT_NE(text.find("2 frames"), std::string::npos) << text;
	EXPECT_NE(text.find("Time 1, Bones 3"), std::string::npos) << text;
	calls.clear();
	viewer->Update();
	// The count stays at three, one per bone; this checks that posing keeps the number of
	// matrices, not their values.
	EXPECT_EQ(Calls("setTransform"), std::vector<std::string> { "setTransform(num=3)" });
	EXPECT_EQ(Calls("submit").size(), 1u);

	ASSERT_TRUE(Select("/meshesSelect_", "rigid"));
	// The animation has no keyframes and so no bones, which matches the mesh's zero bones and lets
	// it be listed.
	ASSERT_TRUE(Select("/animationSelect_", "still"));
	text = Text();
	EXPECT_NE(text.find("0 frames"), std::string::npos) << text;
	// Without keyframes there is no time or bone count to show, so that line must be absent.
	EXPECT_EQ(text.find("Time "), std::string::npos) << text;
	calls.clear();
	viewer->Update();
	// With no bones on either side, drawing falls back to a single matrix and still submits the
	// mesh.
	EXPECT_EQ(Calls("setTransform"), std::vector<std::string> { "setTransform(num=1)" });
	EXPECT_EQ(Calls("submit").size(), 1u);
}

// Hands whose points a test sets directly through the public array; an empty optional stands for a
// hand with no point.
class StubHands final : public ecs::systems::HandSystemInterface
{
public:
	void Initialize() override {}
	[[nodiscard]] std::array<registry::Entity, 2> GetPlayerHands() const override { return {}; }
	[[nodiscard]] std::array<std::optional<glm::vec3>, 2> GetPlayerHandTransforms() const override { return hands; }

	std::array<std::optional<glm::vec3>, 2> hands;
};

// A landscape whose height is x + z; nothing else of it is asked.
class SlopeIsland final : public velmorand::testing::HeightOnlyIsland
{
public:
	// The argument's y is the world's z, so a hand over x = 3, z = 4 gets the height 7.
	[[nodiscard]] float GetHeightAt(glm::vec2 p) const override { return p.x + p.y; }
};

// Records, at each SetDirty, which components the newest entity already has.
class RecordingRegistry final : public ecs::Registry
{
public:
	// Only records and does not call the base. The counts cover the whole registry, so they
	// describe the new entity only while it is the sole one with these components.
	void SetDirty() override
	{
		dirty.push_back({ Count<ecs::components::Transform>(), Count<ecs::components::Mesh>() });
	}
	std::vector<std::pair<size_t, size_t>> dirty;
};

SDL_Event RightClick()
{
	SDL_Event event {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = SDL_BUTTON_RIGHT;
	return event;
}

TEST_F(MeshViewerTest, ARightClickCopiesTheHandsPointOnTheLand)
{
	auto& hands = Locator::handSystem.emplace<StubHands>();
	Locator::landIsland.emplace<UnloadedIsland>();
	// Only the second hand has a point, so the viewer must look past an empty first one.
	hands.hands[1] = glm::vec3(3.0f, 100.0f, 4.0f);
	// No landscape: the point stays where it was.
	Frame();
	EXPECT_EQ(viewer->GetHoverPosition(), glm::vec3(0.0f));

	Locator::landIsland.emplace<SlopeIsland>();
	Frame();
	// The hand's x and z are kept, but its height of 100 gives way to the land's 3 + 4 = 7.
	EXPECT_EQ(viewer->GetHoverPosition(), glm::vec3(3.0f, 7.0f, 4.0f));
	// Both hands now have a point and the first one wins, with the height 1 + 2 = 3.
	hands.hands[0] = glm::vec3(1.0f, 0.0f, 2.0f);
	Frame();
	EXPECT_EQ(viewer->GetHoverPosition(), glm::vec3(1.0f, 3.0f, 2.0f));
	// With no hand to follow, the last point stays instead of falling back to the origin.
	hands.hands = {};
	Frame();
	EXPECT_EQ(viewer->GetHoverPosition(), glm::vec3(1.0f, 3.0f, 2.0f));

	// Over the window ImGui wants the mouse, and the click is its own.
	MoveMouse(Frames(), { 300.0f, 300.0f });
	// Without this check, a mouse that had missed the window would make the next expectation test
	// the wrong case.
	ASSERT_TRUE(ImGui::GetIO().WantCaptureMouse);
	viewer->ProcessEvent(RightClick());
	// The hover point is already (1, 3, 2), so a spawn point still at zero shows that the click
	// was ignored.
	EXPECT_EQ(viewer->GetSpawnLocation(), glm::vec3(0.0f));
	MoveMouse(Frames(), { 1270.0f, 890.0f });
	viewer->ProcessEvent(RightClick());
	EXPECT_EQ(viewer->GetSpawnLocation(), glm::vec3(1.0f, 3.0f, 2.0f));
	viewer->Close();
	viewer->ProcessEvent(RightClick());

	Locator::handSystem.reset();
	Locator::landIsland.reset();
}

TEST_F(MeshViewerTest, SpawnPlacesTheMeshInTheWorld)
{
	AddMesh(resources::MakeResourceId(0), "crate", MeshSpec(0x1, { Submesh() }));
	auto& registry = Locator::ecsRegistry.emplace<RecordingRegistry>();
	Frame();
	ImGuiWindow* viewerWindow = FindWindowWith("/viewer_");
	ASSERT_NE(viewerWindow, nullptr);
	ASSERT_TRUE(ClickIn(Frames(), "/viewer_", "Spawn"));
	// The tree node and the button inside it share the label "Spawn". The node's id hangs on the
	// window and the button's on the node, so each inner id is hashed from this one.
	const ImGuiID spawnTree = viewerWindow->GetID("Spawn");
	ASSERT_TRUE(TypeInto(Frames(), viewerWindow, ImHashStr("Rotation", 0, spawnTree), "90"));
	ASSERT_TRUE(TypeInto(Frames(), viewerWindow, ImHashStr("Scale", 0, spawnTree), "2"));
	const auto button = FindIn(Frames(), viewerWindow, ImHashStr("Spawn", 0, spawnTree));
	ASSERT_TRUE(button.has_value());
	// Drops marks made before the click, leaving only those of the spawn itself.
	registry.dirty.clear();
	Click(Frames(), *button);

	const auto view = registry.View<ecs::components::Transform, ecs::components::Mesh>();
	size_t spawned = 0;
	view.Each(
	    [&](const ecs::components::Transform& transform, const ecs::components::Mesh& mesh)
	    {
		    ++spawned;
		    // No right click came first, so the spawn location is still the origin.
		    EXPECT_EQ(transform.position, glm::vec3(0.0f));
		    EXPECT_EQ(transform.scale, glm::vec3(2.0f));
		    // Ninety degrees about y turns x into -z.
		    const glm::vec3 x = transform.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
		    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
		    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
		    // The y axis staying in place shows that the turn is about y alone.
		    EXPECT_NEAR(glm::distance(transform.rotation * glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)),
		                0.0f, 1e-6f);
		    EXPECT_EQ(mesh.id, resources::MakeResourceId(0));
		    EXPECT_EQ(mesh.drawGroup, 0);
		    EXPECT_EQ(mesh.extraFlags, 0);
	    });
	EXPECT_EQ(spawned, 1u);
	// Two marks are made: one before the entity has either component, and one when it has its
	// transform but not yet its mesh. No further mark follows the mesh.
	EXPECT_EQ(registry.dirty, (std::vector<std::pair<size_t, size_t>> { { 0, 0 }, { 1, 0 } }));
	Locator::ecsRegistry.reset();
}

TEST_F(MeshViewerTest, AbsentSelectionsShowAndDrawNothingOfThem)
{
	// Before any mesh pack: the initial mesh "0" is not there.
	Frame();
	calls.clear();
	viewer->Update();
	// Update must cope with a selected id that the cache lacks by drawing nothing.
	EXPECT_TRUE(Calls("submit").empty());

	// A first mesh without submeshes: no index to clamp, nothing to warn about.
	AddMesh(resources::MakeResourceId(0), "empty", MeshSpec(0x100, {}));
	LogCapture log("game");
	for (int i = 0; i < 3; ++i)
	{
		Frame();
	}
	EXPECT_EQ(log.Text(), "");
	// With zero submeshes the last valid index would be -1, so the index has to stay at 0 instead
	// of being clamped.
	EXPECT_EQ(viewer->GetSelectedSubMesh(), 0);
	EXPECT_NE(Text().find("0 submeshes"), std::string::npos);

	// A mesh and an animation that leave their caches while chosen.
	AddMesh(resources::MakeResourceId(0), "skinned", MeshSpec(0x100, { Submesh(kFirstLod, 2) }));
	const auto walk = AddAnimation(AnimationSpec("walk", 2, 3));
	Frame();
	ASSERT_TRUE(Select("/animationSelect_", "walk"));
	ASSERT_EQ(viewer->GetSelectedAnimation(), walk);
	// The viewer keeps an id, not the animation, so the id now leads nowhere; the mesh must go
	// back to its own two-bone pose.
	Resources().GetAnimations().Clear();
	Frame();
	calls.clear();
	viewer->Update();
	EXPECT_EQ(Calls("setTransform"), std::vector<std::string> { "setTransform(num=2)" });
	// Now the mesh goes as well, and both drawing and the details in the text have to vanish with
	// it.
	Resources().GetMeshes().Clear();
	Frame();
	calls.clear();
	viewer->Update();
	EXPECT_TRUE(Calls("submit").empty());
	const std::string text = Text();
	EXPECT_EQ(text.find("submeshes"), std::string::npos) << text;
	EXPECT_EQ(text.find("frames"), std::string::npos) << text;
}

} // namespace
