// Y3D meshes on the GPU, seen through the Noop device's recorder.

#include "Graphics/Y3DMesh.h"

#include "Common/FileLines.h"
#include "Graphics/TableRoom.h"
#include "fixtures/Y3DBuilder.h"
#include "resources/NoopDevice.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
using testing::LogCapture;
using testing::Y3DPrimitiveSpec;
using testing::Y3DSpec;
using testing::Y3DSubmeshSpec;
using Y3DMeshTest = testing::NoopDevice;

// The smallest x of the triangle is the argument itself, so a bounding box shows which triangle
// was loaded.
Y3DPrimitiveSpec Triangle(float x = 0)
{
	Y3DPrimitiveSpec primitive;
	primitive.vertices = { { { x, 0, 0 } }, { { x + 1, 0, 0 } }, { { x, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	return primitive;
}

// The tests below pass flag 1 for a submesh with bones and 0x2000 for one that gives the physics
// shape.
Y3DSubmeshSpec Submesh(std::vector<Y3DPrimitiveSpec> primitives, uint32_t flags = 0)
{
	Y3DSubmeshSpec submesh;
	submesh.flags = flags;
	submesh.primitives = std::move(primitives);
	return submesh;
}

TEST_F(Y3DMeshTest, ARepeatedSkinIdReplacesTheSkin)
{
	Y3DSpec spec;
	// Three skins under two ids: three textures are created, with handles 0, 1 and 2, but the map
	// ends with two entries.
	spec.skins = { { 5, 0x1111 }, { 5, 0x2222 }, { 7, 0x3333 } };
	spec.submeshes = { Submesh({ Triangle() }) };
	Y3DMesh mesh("skinned");
	ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(mesh.GetSkins().size(), 2u);
	const auto created = Calls("createTexture2D");
	ASSERT_EQ(created.size(), 3u);
	for (const auto& call : created)
	{
		EXPECT_NE(call.find("width=256 height=256 mips=false layers=1 format=BGRA4"), std::string::npos) << call;
	}
	// The second texture holds id 5; the first was released when it was replaced.
	EXPECT_EQ(mesh.GetSkins().at(5)->GetNativeHandle().idx, 1);
	EXPECT_EQ(mesh.GetSkins().at(7)->GetNativeHandle().idx, 2);
	EXPECT_EQ(mesh.GetSkins().at(5)->GetName(), "skinned");
	// Exactly one release, of the replaced texture; the two still in the map stay alive with the
	// mesh.
	EXPECT_EQ(Calls("destroyTexture"), std::vector<std::string> { "destroyTexture(handle=0)" });
}

TEST_F(Y3DMeshTest, FootprintsAreNumberedFromOneAndTheirQuadsFromTwo)
{
	Y3DSpec spec;
	spec.submeshes = { Submesh({ Triangle() }) };
	testing::Y3DFootprintSpec footprint;
	footprint.width = 2;
	footprint.height = 2;
	// Twelve floats make one triangle, four for each of its three vertices.
	const std::array<float, 12> triangle { 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 2 };
	footprint.entries = { { .triangles = { triangle }, .pixels = { 1, 2, 3, 4 } },
		                  { .triangles = { triangle, triangle }, .pixels = { 5, 6, 7, 8 } } };
	spec.footprint = footprint;
	Y3DMesh mesh("hut");
	ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(mesh.GetFootprints().size(), 2u);
	// The two counters are one apart: the first entry gives texture 1 and quad 2, the second gives
	// texture 2 and quad 3.
	EXPECT_EQ(mesh.GetFootprints()[0].first->GetName(), "footprints/texture/hut/1");
	EXPECT_EQ(mesh.GetFootprints()[1].first->GetName(), "footprints/texture/hut/2");
	EXPECT_EQ(mesh.GetFootprints()[0].second->GetVertexBuffer().GetName(), "footprints/quad/hut/2");
	EXPECT_EQ(mesh.GetFootprints()[1].second->GetVertexBuffer().GetName(), "footprints/quad/hut/3");
	// Two triangles of three vertices each, drawn without an index buffer.
	EXPECT_EQ(mesh.GetFootprints()[1].second->GetVertexBuffer().GetCount(), 6u);
	EXPECT_FALSE(mesh.GetFootprints()[0].second->IsIndexed());
	EXPECT_NE(Calls("createTexture2D")[0].find("width=2 height=2 mips=false layers=1 format=BGRA4"), std::string::npos);

	// A width of 0 would divide the texel coordinates by zero: skipped, warned.
	spec.footprint->width = 0;
	// No pixels are given, as an image 0 wide holds none. The mesh itself still loads; only its
	// footprint is dropped.
	spec.footprint->entries = { { .triangles = { triangle } } };
	LogCapture log("game");
	Y3DMesh flat("flat");
	ASSERT_TRUE(flat.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	EXPECT_TRUE(flat.GetFootprints().empty());
	// The size in the message is width 0 by height 2, not a hexadecimal number.
	EXPECT_TRUE(log.Contains("[warning] Skipping footprint 1 of flat: unsupported size 0x2")) << log.Text();
}

TEST_F(Y3DMeshTest, PrimitivesAreRebasedOntoTheSubmeshVertices)
{
	Y3DPrimitiveSpec first;
	// Four vertices here and six in the second primitive share one vertex buffer, so the second
	// primitive's indices have to move up by 4: its index 5 becomes vertex 9, the last of ten.
	first.vertices.resize(4);
	first.indices = { 0, 1, 2, 1, 2, 3 };
	first.alphaCutoutThreshold = 51;
	first.skinId = 9;
	Y3DPrimitiveSpec second;
	second.materialType = 10;
	second.vertices.resize(6);
	second.indices = { 0, 1, 2, 3, 4, 5, 5, 4, 0 };
	Y3DSpec spec;
	spec.submeshes = { Submesh({ first, second }) };
	Y3DMesh mesh("two");
	ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(mesh.GetSubMeshes().size(), 1u);
	const auto& submesh = *mesh.GetSubMeshes()[0];
	// The sums over both primitives: 4 + 6 vertices and 6 + 9 indices.
	EXPECT_EQ(submesh.GetVertexCount(), 10u);
	EXPECT_EQ(submesh.GetIndexCount(), 15u);
	ASSERT_EQ(submesh.GetPrimitives().size(), 2u);
	const auto& a = submesh.GetPrimitives()[0];
	const auto& b = submesh.GetPrimitives()[1];
	EXPECT_EQ(std::tie(a.firstIndex, a.indexCount, a.skinId), std::make_tuple(0u, 6u, 9u));
	// The second primitive starts where the first one's six indices end. It was given no skin,
	// which shows as 0xFFFFFFFF.
	EXPECT_EQ(std::tie(b.firstIndex, b.indexCount, b.skinId), std::make_tuple(6u, 9u, 0xFFFFFFFFu));
	// The file holds the threshold as a byte, and 51 / 255 is 0.2.
	EXPECT_FLOAT_EQ(a.alphaCutoutThreshold, 0.2f);
	EXPECT_EQ(a.renderFlags, (std::array<uint8_t, 5> { 1, 0, 0, 0, 0 }));
	EXPECT_EQ(b.renderFlags, (std::array<uint8_t, 5> { 1, 1, 2, 1, 1 }));
	EXPECT_TRUE(b.UsesAlphaCutout());
	// Ten vertices of 36 bytes make 360, in a single buffer for both primitives.
	EXPECT_EQ(Calls("createVertexBuffer"),
	          std::vector<std::string> { "createVertexBuffer(size=360 stride=36 flags=0x0 handle=0)" });
	// Fifteen indices in 30 bytes, so each takes 16 bits.
	EXPECT_EQ(Calls("createIndexBuffer"), std::vector<std::string> { "createIndexBuffer(size=30 flags=0x0 handle=0)" });

	// Rebased, index 6 of the second primitive is vertex 10 of ten: out of range.
	spec.submeshes[0].primitives[1].indices.back() = 6;
	Y3DMesh beyond("beyond");
	ASSERT_TRUE(beyond.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	// The load still answers true: a bad submesh is left out, even when that leaves the mesh with
	// none.
	EXPECT_TRUE(beyond.GetSubMeshes().empty());
}

TEST_F(Y3DMeshTest, ABrokenSubmeshFailsAlone)
{
	using Damage = std::function<void(Y3DSubmeshSpec&)>;
	const testing::Y3DBoneSpec root;
	const std::pair<const char*, Damage> cases[] {
		{ "no triangles", [](Y3DSubmeshSpec& s) { s.primitives[0].indices.clear(); } },
		{ "no primitives", [](Y3DSubmeshSpec& s) { s.primitives.clear(); } },
		{ "groups beyond the vertices",
		  [](Y3DSubmeshSpec& s) {
		      // A group is a vertex count and a bone index. Two groups of 2 claim four vertices,
		      // and the triangle has three.
		      s.primitives[0].vertexGroups = { { 2, 0 }, { 2, 0 } };
		  } },
		{ "bone index beyond the bones",
		  [&](Y3DSubmeshSpec& s)
		  {
		      s.flags = 1;
		      s.bones = { root };
		      // With a single bone the only valid index is 0.
		      s.primitives[0].vertexGroups = { { 3, 1 } };
		  } },
		{ "parent beyond the bones",
		  [&](Y3DSubmeshSpec& s)
		  {
		      s.flags = 1;
		      s.bones = { root };
		      s.bones[0].parent = 4;
		      s.primitives[0].vertexGroups = { { 3, 0 } };
		  } },
		{ "parent loop",
		  [&](Y3DSubmeshSpec& s)
		  {
		      s.flags = 1;
		      s.bones = { root, root };
		      // Each bone is the other's parent, so a walk up the chain would never come to a
		      // root.
		      s.bones[0].parent = 1;
		      s.bones[1].parent = 0;
		      s.primitives[0].vertexGroups = { { 3, 1 } };
		  } },
		{ "index at the vertex count",
		  [](Y3DSubmeshSpec& s) {
		      // Three vertices allow indices 0 to 2; 3 is the first one outside.
		      s.primitives[0].indices = { 0, 1, 3 };
		  } },
		{ "material type 19", [](Y3DSubmeshSpec& s) { s.primitives[0].materialType = 19; } },
		{ "65537 vertices",
		  [](Y3DSubmeshSpec& s)
		  {
		      // Each primitive alone would fit. Together they have 32768 + 32769 = 65537 vertices,
		      // one more than 16-bit indices can address.
		      s.primitives[0].vertices.resize(32768);
		      s.primitives.push_back(s.primitives[0]);
		      s.primitives.back().vertices.resize(32769);
		  } },
	};
	for (const auto& [name, damage] : cases)
	{
		SCOPED_TRACE(name);
		Y3DSpec spec;
		spec.submeshes = { Submesh({ Triangle() }), Submesh({ Triangle(5) }) };
		// Only the first submesh is damaged. The second is built at x = 5, so a box starting at 5
		// shows that it was kept and that the broken one, which starts at 0 in most cases, added
		// nothing to the mesh's bounds.
		damage(spec.submeshes[0]);
		LogCapture log("game");
		Y3DMesh mesh("broken");
		// One bad submesh of two does not fail the load; it is reported by an error line and by a
		// warning with the count.
		ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
		ASSERT_EQ(mesh.GetSubMeshes().size(), 1u);
		EXPECT_EQ(mesh.GetSubMeshes()[0]->GetBoundingBoxMin().x, 5.0f) << "the good submesh is kept";
		EXPECT_EQ(mesh.GetBoundingBoxMin().x, 5.0f);
		EXPECT_TRUE(log.Contains("[error] Failed to open Y3DSubMesh\n")) << log.Text();
		EXPECT_TRUE(log.Contains("[warning] Some issues were seen while loading y3d mesh from buffer. broken: 1 of "
		                         "its 2 submeshes did not load.\n"))
		    << log.Text();
	}
}

TEST_F(Y3DMeshTest, BonesPlaceTheirVerticesThroughTheWholeChain)
{
	// Root turned a quarter about z at (10, 0, 0), then (0, 1, 0), then (0, 0, 2).
	testing::Y3DBoneSpec root;
	// The first three values are where the x axis goes, the next three where the y axis goes: x
	// turns to (0, 1, 0) and y to (-1, 0, 0).
	root.rotation = { 0, 1, 0, -1, 0, 0, 0, 0, 1 };
	root.position = { 10, 0, 0 };
	testing::Y3DBoneSpec middle;
	middle.parent = 0;
	middle.position = { 0, 1, 0 };
	testing::Y3DBoneSpec leaf;
	leaf.parent = 1;
	leaf.position = { 0, 0, 2 };
	Y3DPrimitiveSpec primitive;
	// All three vertices are the same point, so the bounding box shrinks to it and shows exactly
	// where the bones put it.
	primitive.vertices = { { { 1, 0, 0 } }, { { 1, 0, 0 } }, { { 1, 0, 0 } } };
	primitive.indices = { 0, 1, 2 };
	// All three vertices hang on bone 2, the leaf, so each bone of the chain has to take part.
	primitive.vertexGroups = { { 3, 2 } };
	Y3DSpec spec;
	spec.submeshes = { Submesh({ primitive }, 1) };
	spec.submeshes[0].bones = { root, middle, leaf };
	Y3DMesh mesh("boned");
	ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_EQ(mesh.GetSubMeshes().size(), 1u);
	// From the leaf up, (1, 0, 0) moves to (1, 0, 2), then to (1, 1, 2); the root turns that to
	// (-1, 1, 2) and shifts it to (9, 1, 2). Composing in the other order would end elsewhere.
	EXPECT_EQ(mesh.GetBoundingBoxMin(), glm::vec3(9, 1, 2));
	EXPECT_EQ(mesh.GetBoundingBoxMax(), glm::vec3(9, 1, 2));
	// The default pose composes parents first.
	EXPECT_EQ(mesh.GetBoneParents(), (std::vector<uint32_t> { 0xFFFFFFFF, 0, 1 }));
	ASSERT_EQ(mesh.GetBoneMatrices().size(), 3u);
	// The leaf's own origin takes the same path: (0, 0, 2), (0, 1, 2), turned to (-1, 0, 2),
	// shifted to (9, 0, 2).
	EXPECT_EQ(mesh.GetBoneMatrices()[2][3], glm::vec4(9, 0, 2, 1));
	EXPECT_EQ(mesh.GetBoneMatrices()[2][0], glm::vec4(0, 1, 0, 0));
}

TEST_F(Y3DMeshTest, APhysicsSubmeshGivesAnOptimisedHull)
{
	Y3DPrimitiveSpec cube;
	for (int i = 0; i < 8; ++i)
	{
		// The three lowest bits of i are x, y and z, so i = 5 gives (1, 0, 1) and the loop visits
		// all eight corners of the unit cube.
		cube.vertices.push_back({ { float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1) } });
	}
	cube.vertices.push_back({ { 0.5f, 0.5f, 0.5f } }); // inside: not a hull point
	// One triangle is enough for the submesh to load. The hull is made from the vertices, not from
	// the indices: eight points come out although only three are indexed.
	cube.indices = { 0, 1, 2 };
	Y3DSpec spec;
	spec.submeshes = { Submesh({ Triangle(20) }), Submesh({ cube }, 0x2000) };
	Y3DMesh mesh("box");
	ASSERT_TRUE(mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_NE(mesh.GetPhysicsShape(), nullptr);
	EXPECT_EQ(mesh.GetPhysicsShape()->getNumPoints(), 8);
	// The margin Bullet adds around a shape would push the corner past (1, 1, 1), so the query
	// leaves it out.
	const btVector3 corner = mesh.GetPhysicsShape()->localGetSupportingVertexWithoutMargin(btVector3(1, 1, 1));
	EXPECT_EQ(corner, btVector3(1, 1, 1));
	// The bounds cover both submeshes: the plain triangle reaches x = 21, while the minimum x of 0
	// and the maximum z of 1 come from the physics cube.
	EXPECT_EQ(mesh.GetBoundingBoxMin(), glm::vec3(0, 0, 0));
	EXPECT_EQ(mesh.GetBoundingBoxMax(), glm::vec3(21, 1, 1));

	// Points that are not finite would keep the hull builder from finishing.
	spec.submeshes[1].primitives[0].vertices.push_back({ { std::numeric_limits<float>::quiet_NaN(), 0, 0 } });
	spec.submeshes[1].primitives[0].vertices.push_back({ { 0, std::numeric_limits<float>::infinity(), 0 } });
	Y3DMesh odd("odd");
	ASSERT_TRUE(odd.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	ASSERT_NE(odd.GetPhysicsShape(), nullptr);
	// Both added points are dropped and the same eight corners remain.
	EXPECT_EQ(odd.GetPhysicsShape()->getNumPoints(), 8);

	Y3DMesh plain("plain");
	// Takes away the physics submesh, the last in the list; without one there is no shape, and the
	// caller gets null.
	spec.submeshes.pop_back();
	ASSERT_TRUE(plain.LoadFromBuffer(testing::BuildY3D(spec).bytes));
	EXPECT_EQ(plain.GetPhysicsShape(), nullptr);
}

// A quit, or memory that runs out, ends the whole load from inside a mesh's read: it
// passes the mesh's own handler, which would skip the file as a damaged one and go on
// (the sky's load goes on whatever it answers). Memory that runs out names the file.
// The quit check, asked at the read's first charge, stands for both.
TEST_F(Y3DMeshTest, WhatEndsTheWholeLoadPassesTheMeshLoad)
{
	Write("Data/mesh.y3d", testing::BuildY3D(testing::SampleY3DSpec()).bytes);
	struct Case
	{
		const char* what;
		// Either answers true, which asks for the quit, or throws from inside the check, as an
		// allocation in the read would.
		std::function<bool()> check;
		std::string ends;
	};
	const Case cases[] {
		{ "a quit", [] { return true; }, "the load stopped: a quit was asked for" },
		{ "no memory", []() -> bool { throw std::bad_alloc(); }, "Data/mesh.y3d: not enough memory to load it" },
	};
	for (const auto& c : cases)
	{
		LogCapture log("game");
		// The check is set first, then all but one unit of CheckWork is charged. The next charge,
		// made inside the read, reaches the amount at which the check is asked.
		load::SetQuitCheck(c.check);
		(void)load::Charge(load::CheckWork - 1);
		Y3DMesh mesh("mesh");
		std::string failure;
		try
		{
			(void)mesh.LoadFromFilesystem("Data/mesh.y3d", &failure);
			// Reached only when the load returned, in which case failure tells how the mesh's own
			// handler explained it.
			ADD_FAILURE() << c.what << ": the load went on; " << failure;
		}
		catch (const load::Ended& ended)
		{
			// Both endings must arrive as load::Ended, with the file named only when memory ran
			// out.
			EXPECT_EQ(std::string(ended.what()), c.ends) << c.what;
		}
		// The check stays set until it is replaced, so it is cleared before anything else loads.
		load::SetQuitCheck({});
		// An error line here would mean that the exception had been handled as a damaged file on
		// its way out.
		EXPECT_EQ(log.Text(), "") << c.what;
		EXPECT_TRUE(mesh.GetSubMeshes().empty()) << c.what;
	}
}

// A failed allocation becomes the line that names the file, the innermost where loads
// nest; what a load returns or throws otherwise passes unchanged.
TEST(NamingFile, NamesTheFileWhoseLoadRanOutOfMemory)
{
	// Turns each outcome into text that can be compared: the message of a NotEnoughMemory, any
	// other exception's message behind a prefix, or none when the call returns. The prefix tells
	// an exception that passed through from one that was converted.
	const auto ends = [](const std::function<void()>& load) -> std::string
	{
		try
		{
			load();
		}
		catch (const load::NotEnoughMemory& error)
		{
			return error.what();
		}
		catch (const std::exception& error)
		{
			return std::string("other: ") + error.what();
		}
		return "none";
	};
	EXPECT_EQ(ends([] { load::NamingFile("a.lnd", []() -> int { throw std::bad_alloc(); }); }),
	          "a.lnd: not enough memory to load it");
	EXPECT_EQ(ends(
	              []
	              {
		              // Two nested calls and an exception that is not about memory: neither level
		              // may convert it or add a file name.
		              load::NamingFile("Scripts/Land1.txt",
		                               [] {
			                               return load::NamingFile(
			                                   "Data/a.lnd", []() -> int { throw std::runtime_error("damaged"); });
		                               });
	              }),
	          "other: damaged");
	EXPECT_EQ(ends(
	              []
	              {
		              // The inner call has already turned the failed allocation into a line naming
		              // Data/a.lnd; the outer one must not put its own file in its place.
		              load::NamingFile(
		                  "Scripts/Land1.txt",
		                  [] { return load::NamingFile("Data/a.lnd", []() -> int { throw std::bad_alloc(); }); });
	              }),
	          "Data/a.lnd: not enough memory to load it");
	int calls = 0;
	std::string text = "kept";
	// Comparing addresses shows that a returned reference comes back as the same object and not as
	// a copy.
	EXPECT_EQ(&load::NamingFile("a",
	                            [&]() -> std::string&
	                            {
		                            ++calls;
		                            return text;
	                            }),
	          &text);
	EXPECT_EQ(calls, 1);
}

// The rendering layer's table of textures, full: a mesh is refused before it takes the
// entries kept from files, naming its source, and a load that meets the full table
// anyway says so once, with the count.
TEST_F(Y3DMeshTest, AFullTextureTableRefusesTheMeshAndIsSaidOnce)
{
	const auto* caps = rhi::getCaps();
	ASSERT_NE(caps, nullptr);
	const uint16_t texel = 0xF00F;
	// Holds the fillers for the whole test, because destroying a texture would give its table
	// entry back.
	std::vector<std::unique_ptr<Texture2D>> made;
	const auto make = [&](size_t count)
	{
		for (size_t i = 0; i < count; ++i)
		{
			made.push_back(std::make_unique<Texture2D>("filler"));
			made.back()->Create(1, 1, 1, TextureFormat::BGRA4, Wrapping::ClampEdge, false, &texel, sizeof(texel));
		}
	};
	// Counts the textures that already exist, and stops TablesKeptFromFiles entries short of the
	// limit. The table still has room, but none of it is open to files.
	make(caps->limits.maxTextures - TablesKeptFromFiles - rhi::getStats()->numTextures);

	Y3DSpec spec;
	spec.skins = { { 5, 0x1111 } };
	spec.submeshes = { Submesh({ Triangle() }) };
	Y3DMesh mesh("skinned");
	try
	{
		(void)mesh.LoadFromBuffer(testing::BuildY3D(spec).bytes, nullptr, "Data/skinned.zzz");
		// Returning at all is the failure here, whatever the answer: the refusal has to be thrown.
		ADD_FAILURE() << "loaded";
	}
	catch (const load::Refused& refusal)
	{
		// The message names the source given as the third argument, not the mesh's own name. Its 0
		// is what files may still make, after the kept entries are set aside.
		EXPECT_EQ(std::string(refusal.what()), "Data/skinned.zzz: it would make more textures than the 0 of the 65535 "
		                                       "it may still make");
	}
	EXPECT_TRUE(mesh.GetSkins().empty());

	// Uses up the kept entries too, so from here on the rendering layer itself turns every
	// creation down.
	make(TablesKeptFromFiles);
	LogCapture log("graphics");
	{
		// The block closes before the log is read, since the line with the count is written when
		// the collecting ends.
		FileLines lines("Data/many.zzz", "graphics");
		const FileLinesScope scope(lines);
		// A hundred creations fail alike: the first is logged in full and the other 99 are only
		// counted.
		make(100);
	}
	// In the summary, dots stand in place of the texture's size and format.
	const std::string line = "rhi: cannot create texture ...: too many textures";
	EXPECT_EQ(log.Text(), "[error] rhi: cannot create texture 1x1x1 BGRA4: too many textures\n"
	                      "[error] Data/many.zzz: 99 more lines \"" +
	                          line + "\" were left out of the log\n");
}

} // namespace
} // namespace velmorand::graphics
