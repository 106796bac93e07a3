// The world's and the temple's rendering systems: instance ranges, the instance
// array, the upload and the debug-line meshes, on the Noop back end.

#include "ECS/Systems/RenderingSystem.h"

#include "Camera/Camera.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/TempleInteriorPart.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderingSystemTemple.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::ecs::systems
{
namespace
{
using components::Mesh;
using components::MorphWithTerrain;
using components::TempleInteriorPart;
using components::Transform;

// The tree's id is below the villager's, so its range comes first although a villager is added
// first.
constexpr uint32_t kVillager = 100;
constexpr uint32_t kTree = 50;
constexpr uint32_t kRoomPart = 70;

// Each back-end call seen by the recorder, as its name followed by its arguments in brackets.
// Tests clear it to look at one step alone.
std::vector<std::string> g_calls;

// A mesh whose box runs from (-1, 0, -2) to (1, 4, 2).
std::shared_ptr<graphics::Y3DMesh> BoxMesh()
{
	testing::Y3DPrimitiveSpec primitive;
	// Two opposite corners already span the box; the third vertex completes the triangle and lies
	// within it. The centre is (0, 2, 0) and the size (2, 4, 4), the numbers the box tests rely
	// on.
	primitive.vertices = { { { -1, 0, -2 } }, { { 1, 4, 2 } }, { { -1, 4, 2 } } };
	primitive.indices = { 0, 1, 2 };
	testing::Y3DSpec spec;
	spec.submeshes = { { 0x20000000, { primitive }, {} } };
	auto mesh = std::make_shared<graphics::Y3DMesh>("box");
	EXPECT_TRUE(mesh->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	return mesh;
}

class RenderingSystemTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		testing::EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		// The back end must be running before the meshes are loaded, and the recorder is set after
		// them, so that their loading leaves no entries in the call list.
		ASSERT_TRUE(rhi::init(init));
		registry = &Locator::ecsRegistry.emplace();
		auto& resources = Locator::resources.emplace<resources::Resources>();
		for (const uint32_t id : { kVillager, kTree, kRoomPart })
		{
			resources.GetMeshes().Insert(id, BoxMesh());
		}
		g_calls.clear();
		rhi::setRecorder([](std::string_view call, std::string_view args)
		                 { g_calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	void TearDown() override
	{
		// Whatever may hold graphics handles is released before the back end shuts down. The
		// recorder is taken out early, so the later releases are not written to the call list.
		Locator::renderingSystem.reset();
		rhi::setRecorder({});
		Locator::camera.reset();
		Locator::resources.reset();
		Locator::ecsRegistry.reset();
		rhi::shutdown();
	}

	// Rotation is the identity and scale is one, so an entity's model matrix is a pure translation
	// and can be compared with At(position).
	registry::Entity Add(uint32_t meshId, glm::vec3 position, bool morph = false)
	{
		const auto entity = registry->Create();
		registry->Emplace<Mesh>(entity, meshId);
		registry->Emplace<Transform>(entity, position, glm::mat3(1.0f), glm::vec3(1.0f));
		if (morph)
		{
			registry->Emplace<MorphWithTerrain>(entity);
		}
		return entity;
	}
	static std::size_t Count(const std::string& prefix)
	{
		// Searching backwards from position 0 can only match at the start, so this counts calls
		// that begin with the prefix. A prefix may therefore stop in the middle of the arguments.
		return static_cast<std::size_t>(std::count_if(
		    g_calls.begin(), g_calls.end(), [&prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
	}

	Registry* registry = nullptr;
};

glm::mat4 At(glm::vec3 position)
{
	return glm::translate(glm::mat4(1.0f), position);
}

TEST_F(RenderingSystemTest, OneRangePerMeshInAscendingIdWithBoxesInTheSecondHalf)
{
	Add(kVillager, { 1, 0, 0 });
	Add(kTree, { 5, 0, 0 }, true);
	Add(kVillager, { 2, 0, 0 });
	Add(kVillager, { 3, 0, 0 });
	for (const bool boxes : { false, true })
	{
		SCOPED_TRACE(boxes);
		// A new system in each pass starts without an array or a buffer, which is why both buffer
		// sizes are seen below.
		RenderingSystem system;
		system.PrepareDraw(boxes, false, false);
		const auto& context = system.GetContext();
		ASSERT_EQ(context.instancedDrawDescs.size(), 2u);
		const auto& tree = context.instancedDrawDescs.at(kTree);
		const auto& villagers = context.instancedDrawDescs.at(kVillager);
		EXPECT_EQ(tree.offset, 0u);
		EXPECT_EQ(tree.count, 1u);
		EXPECT_TRUE(tree.morphWithTerrain);
		EXPECT_EQ(villagers.offset, 1u);
		EXPECT_EQ(villagers.count, 3u);
		EXPECT_FALSE(villagers.morphWithTerrain);
		// Four instances need four matrices, or eight with boxes: models in 0 to 3 and the box of
		// instance i in 4 + i.
		ASSERT_EQ(context.instanceUniforms.size(), boxes ? 8u : 4u);
		EXPECT_EQ(context.instanceUniforms[0], At({ 5, 0, 0 }));
		// The order of instances within one range is not promised, so the x values are sorted
		// before comparing. Column 3 of a matrix holds the translation.
		std::vector<float> villagerX;
		for (uint32_t i = 1; i < 4; ++i)
		{
			villagerX.push_back(context.instanceUniforms[i][3].x);
		}
		std::sort(villagerX.begin(), villagerX.end());
		EXPECT_EQ(villagerX, (std::vector<float> { 1, 2, 3 }));
		if (boxes)
		{
			// Model x translation to the box centre x scale by its size.
			const glm::mat4 box = glm::scale(At({ 5, 2, 0 }), { 2, 4, 4 });
			// The tree is instance 0, so its box is at 4. Its position (5, 0, 0) plus the box
			// centre (0, 2, 0) gives (5, 2, 0).
			EXPECT_EQ(context.instanceUniforms[4], box);
			EXPECT_NE(context.boundingBox, nullptr);
		}
		EXPECT_EQ(context.boundingBox != nullptr, boxes);
		EXPECT_TRUE(rhi::isValid(context.instanceUniformBuffer));
	}
	// The stride of 64 is one 4 x 4 matrix of floats. Each pass creates one buffer of its own size
	// and uploads once.
	EXPECT_EQ(Count("createDynamicVertexBuffer(num=4 stride=64"), 1u);
	EXPECT_EQ(Count("createDynamicVertexBuffer(num=8 stride=64"), 1u);
	EXPECT_EQ(Count("update(dynamicVertexBuffer="), 2u);
}

TEST_F(RenderingSystemTest, ManyMeshesEachKeepTheirOwnRange)
{
	// Far more meshes than a rebuild first makes room for, ids spread over the
	// whole 32 bits as hashed names are; mesh k has k + 1 instances at x = id.
	std::vector<uint32_t> ids;
	for (uint32_t k = 0; k < 300; ++k)
	{
		// The product wraps around in 32 bits, so the ids do not ascend with k and the ranges come
		// out in another order than the entities were added.
		ids.push_back(k * 2654435761u + (k % 3 == 0 ? 0u : 0x80000000u));
		// Mesh k gets k % 4 + 1 instances, all at x = k and each at its own height. For k = 6 that
		// is three, at heights 0, 1 and 2.
		for (uint32_t n = 0; n <= k % 4; ++n)
		{
			Add(ids.back(), { static_cast<float>(k), static_cast<float>(n), 0 });
		}
	}
	RenderingSystem system;
	// The second rebuild starts from tables the first has already filled, so leftovers from an
	// earlier build would show up as wrong counts or offsets.
	for (int rebuild = 0; rebuild < 2; ++rebuild)
	{
		SCOPED_TRACE(rebuild);
		system.SetDirty();
		system.PrepareDraw(false, false, false);
		const auto& context = system.GetContext();
		ASSERT_EQ(context.instancedDrawDescs.size(), ids.size());
		uint32_t offset = 0;
		for (const auto& [id, desc] : context.instancedDrawDescs)
		{
			// Walking the descriptions in ascending id, each range must start where the one before
			// it ended.
			ASSERT_EQ(desc.offset, offset);
			// The id is turned back into k, since the count and the x position expected both
			// follow from k.
			const auto k = static_cast<uint32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
			ASSERT_LT(k, ids.size());
			EXPECT_EQ(desc.count, k % 4 + 1);
			std::set<float> heights;
			for (uint32_t i = desc.offset; i < desc.offset + desc.count; ++i)
			{
				EXPECT_EQ(context.instanceUniforms[i][3].x, static_cast<float>(k));
				heights.insert(context.instanceUniforms[i][3].y);
			}
			// Distinct heights, as many as the count, prove that no instance was written twice in
			// place of another.
			EXPECT_EQ(heights.size(), desc.count);
			offset += desc.count;
		}
		// The ranges together fill the array exactly, with no gap at the end.
		EXPECT_EQ(offset, context.instanceUniforms.size());
	}
}

TEST_F(RenderingSystemTest, TheArrayOnlyGrowsAndACleanPrepareDoesNothing)
{
	const auto first = Add(kVillager, { 1, 0, 0 });
	const auto second = Add(kVillager, { 2, 0, 0 });
	Add(kTree, { 3, 0, 0 });
	RenderingSystem system;
	system.PrepareDraw(true, false, false);
	const auto& context = system.GetContext();
	// Three instances, each with a model and a box matrix.
	ASSERT_EQ(context.instanceUniforms.size(), 6u);

	g_calls.clear();
	system.PrepareDraw(true, false, false);
	EXPECT_TRUE(g_calls.empty());

	registry->Destroy(first);
	registry->Destroy(second);
	// The locator holds no rendering system in this fixture, so changes in the registry do not
	// reach the local one and it has to be marked by hand.
	system.SetDirty();
	system.PrepareDraw(true, false, false);
	// One tree needs only two matrices, but the array keeps its six and the buffer is updated
	// instead of being created again.
	EXPECT_EQ(context.instanceUniforms.size(), 6u);
	EXPECT_EQ(Count("createDynamicVertexBuffer"), 0u);
	EXPECT_EQ(Count("update(dynamicVertexBuffer="), 1u);
	ASSERT_EQ(context.instancedDrawDescs.size(), 1u);
	EXPECT_EQ(context.instancedDrawDescs.at(kTree).count, 1u);

	// A missing mesh gives its entity a zero box, not an earlier entity's.
	registry->Emplace<Transform>(registry->Create());
	Add(999, { 7, 0, 0 });
	system.SetDirty();
	system.PrepareDraw(true, false, false);
	// The entity that has a Transform but no Mesh takes no slot, so the range of 999 follows
	// directly after the single tree.
	EXPECT_EQ(context.instancedDrawDescs.at(999).offset, 1u);
	EXPECT_EQ(context.instanceUniforms[1], At({ 7, 0, 0 }));
	// The array still holds six matrices, so its second half starts at 3 and the box of instance 1
	// is at 3 + 1 = 4.
	EXPECT_EQ(context.instanceUniforms[4], glm::mat4(0.0f));
}

TEST_F(RenderingSystemTest, FootpathAndStreamLines)
{
	auto& one = registry->Emplace<components::Footpath>(registry->Create());
	one.nodes = { { 0, 0, 0 } };
	RenderingSystem system;
	// A single node gives no segment, so there is no mesh and every call rebuilds.
	system.PrepareDraw(false, true, false);
	EXPECT_EQ(system.GetContext().footpaths, nullptr);
	g_calls.clear();
	system.PrepareDraw(false, true, false);
	EXPECT_EQ(Count("update(dynamicVertexBuffer="), 0u); // nothing to upload, but the walk ran
	EXPECT_EQ(system.GetContext().footpaths, nullptr);

	auto& three = registry->Emplace<components::Footpath>(registry->Create());
	three.nodes = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } };
	auto& stream = registry->Emplace<components::Stream>(registry->Create());
	auto hub = std::make_shared<components::StreamNode>(glm::vec3(0, 0, 0));
	// The linked nodes are not listed in the stream themselves; the two segments come from the
	// hub's edges alone.
	hub->edges = { std::make_shared<const components::StreamNode>(glm::vec3(1, 0, 0)),
		           std::make_shared<const components::StreamNode>(glm::vec3(0, 0, 1)) };
	stream.nodes = { hub };
	g_calls.clear();
	// No SetDirty is needed, because the missing footpath mesh already makes this call rebuild.
	system.PrepareDraw(false, true, true);
	ASSERT_NE(system.GetContext().footpaths, nullptr);
	ASSERT_NE(system.GetContext().streams, nullptr);
	// 2 (n - 1) vertices of 32 bytes for the footpath, two per stream link.
	EXPECT_EQ(system.GetContext().footpaths->GetVertexBuffer().GetCount(), 4u);
	EXPECT_EQ(system.GetContext().streams->GetVertexBuffer().GetCount(), 4u);
	// Three nodes give 2 x 2 = 4 vertices and the single-node path adds none; the hub's two links
	// give 4 as well. At 32 bytes each, both buffers take 128 bytes.
	EXPECT_EQ(Count("createVertexBuffer(size=128 stride=32"), 2u);
}

TEST_F(RenderingSystemTest, TempleRoomsFollowTheCamera)
{
	auto& camera = Locator::camera.emplace(glm::vec3(0.0f));
	const auto part = [this](TempleRoom room, glm::vec3 position, glm::mat3 rotation = glm::mat3(1.0f))
	{
		const auto entity = registry->Create();
		registry->Emplace<Mesh>(entity, kRoomPart);
		registry->Emplace<Transform>(entity, position, rotation, glm::vec3(3.0f));
		registry->Emplace<TempleInteriorPart>(entity, room);
	};
	// This part is far from every camera position below and its room is still expected each time:
	// the main room does not depend on where the camera is.
	part(TempleRoom::Main, { 100, 0, 0 });
	part(TempleRoom::Creature, { 0, 0, 0 });
	// Rotated and scaled: still tested against its plain box around its position.
	part(TempleRoom::Options, { 0, 0, 50 }, glm::mat3(glm::rotate(glm::mat4(1.0f), 1.0f, { 0, 1, 0 })));
	Add(kVillager, { 0, 0, 0 }); // the world's, not the temple's

	struct Case
	{
		const char* what;
		glm::vec3 origin;
		std::set<TempleRoom> rooms;
		uint32_t instances;
	};
	// The creature part's box is the mesh box itself, from (-1, 0, -2) to (1, 4, 2), with its
	// faces counted as inside. The options part covers z from 48 to 52, so 51.9 is inside and 52.5
	// is not, though a box scaled by 3 would reach it. Turned by one radian but not scaled, the
	// box would miss 51.9 as well, so that row shows the rotation is ignored.
	for (const Case& c : {
	         Case { "outside", { 0, 50, 0 }, { TempleRoom::Main }, 1 },
	         Case { "inside room 1", { 0.5f, 1, 0 }, { TempleRoom::Creature, TempleRoom::Main }, 2 },
	         Case { "on a face", { 1, 4, -2 }, { TempleRoom::Creature, TempleRoom::Main }, 2 },
	         Case { "rotated part", { 0, 0, 51.9f }, { TempleRoom::Main, TempleRoom::Options }, 2 },
	         Case { "inside the scaled box only", { 0, 0, 52.5f }, { TempleRoom::Main }, 1 },
	         Case { "just past a face", { 1.01f, 1, 0 }, { TempleRoom::Main }, 1 },
	     })
	{
		SCOPED_TRACE(c.what);
		camera.SetOrigin(c.origin);
		// A new system has nothing prepared yet, so it picks up the moved camera without being
		// marked dirty.
		RenderingSystemTemple system;
		system.PrepareDraw(true, false, false);
		EXPECT_EQ(system.GetVisibleRooms(), c.rooms);
		const auto& context = system.GetContext();
		// A single description shows that the villager is left out, since it has a mesh but no
		// temple part.
		ASSERT_EQ(context.instancedDrawDescs.size(), 1u);
		EXPECT_EQ(context.instancedDrawDescs.at(kRoomPart).count, c.instances);
		// Only drawn parts get boxes.
		EXPECT_EQ(context.instanceUniforms.size(), 2u * c.instances);
	}
}

} // namespace
} // namespace velmorand::ecs::systems
