/*
 * Runs the y3dinspect program as a separate process and checks both of its conversions, glTF to
 * Y3D with write and Y3D to glTF with extract. Inputs come from builders: a GltfBuilder document
 * saved as text, or a Y3DSpec turned into bytes. WriteAndRead and Extract then run the tool,
 * expect exit code 0 and load the result, the first through Y3DFile, the second as a glTF document
 * after validation. Both use fixed file names inside the test's own directory, so a later step can
 * pick up out.y3d or out.gltf, and a repeated call replaces it.
 */
#include "GltfDocument.h"
#include "ToolTest.h"
#include "fixtures/GltfValidator.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"
#include "velmorand/y3d/Y3DFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace velmorand::testing;
using velmorand::y3d::Y3DFile;
using velmorand::y3d::Y3DResult;

namespace
{
constexpr uint32_t None = 0xFFFFFFFF;

RunResult Y3d(const std::vector<std::string>& args)
{
	return RunProgram(ProgramPath("y3dinspect"), args);
}

// Every glTF the tool writes must pass the Khronos validator; without node or the
// package the check is noted and left out (the Validator test then skips).
void ExpectValid(const std::filesystem::path& file)
{
	const auto validation = ValidateGltf(file);
	if (!validation.available)
	{
		std::printf("glTF validator not run: %s\n", validation.report.c_str());
		return;
	}
	EXPECT_TRUE(validation.valid) << file << ": " << validation.report;
}

// One temporary directory per test. Text and Y3d write a file there and return its full path as a
// string, ready for the command line; Path only forms the name, so it also serves for outputs and
// for files meant to be missing.
struct Dir
{
	TempDir dir;

	std::string Text(const std::string& name, const std::string& text)
	{
		WriteText(dir / name, text);
		return (dir / name).string();
	}

	std::string Y3d(const std::string& name, const Y3DSpec& spec)
	{
		WriteBytes(dir / name, BuildY3D(spec).bytes);
		return (dir / name).string();
	}

	std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// glTF to Y3D: the written mesh, read back.
std::unique_ptr<Y3DFile> WriteAndRead(Dir& d, const GltfBuilder& gltf, RunResult* run = nullptr)
{
	const auto in = d.Text("in.gltf", gltf.Text());
	const auto out = d.Path("out.y3d");
	// A result left by an earlier call in the same test must not pass for this one's if the tool
	// writes nothing.
	std::filesystem::remove(out);
	const auto result = Y3d({ "write", "-i", in, "-o", out });
	if (run != nullptr)
	{
		*run = result;
	}
	// EXPECT lets the function go on to its return value even when the run failed, so a caller
	// that indexes into the mesh has to check its size first.
	EXPECT_EQ(result.exitCode, 0) << result.err;
	auto file = std::make_unique<Y3DFile>();
	EXPECT_EQ(file->Open(out), Y3DResult::Success);
	return file;
}

uint32_t FlagWord(const velmorand::y3d::Y3DSubmeshHeader& header)
{
	uint32_t word = 0;
	std::memcpy(&word, &header.flags, 4);
	return word;
}

// Extract to glTF: the document read back, after validation.
GltfRead Extract(Dir& d, const std::string& y3d)
{
	const auto out = d.Path("out.gltf");
	const auto run = Y3d({ "extract", "-i", y3d, "-o", out });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	ExpectValid(out);
	return GltfRead(ReadText(out));
}

// Two triangles that share the edge from vertex 0 to vertex 2. Base moves the quad along x, which
// tells two quads apart, and the -2 in the last vertex gives z a range of its own. Stored, one
// quad takes 4 x 32 = 128 bytes of vertices and 6 x 2 = 12 bytes of indices, the steps the offset
// checks rely on.
Y3DPrimitiveSpec Quad(float base)
{
	Y3DPrimitiveSpec p;
	p.vertices = { { { base, 0, 0 }, { 0, 0 }, { 0, 0, 1 } },
		           { { base + 1, 0, 0 }, { 1, 0 }, { 0, 0, 1 } },
		           { { base + 1, 1, 0 }, { 1, 1 }, { 0, 0, 1 } },
		           { { base, 1, -2 }, { 0, 1 }, { 0, 0, 1 } } };
	p.indices = { 0, 1, 2, 0, 2, 3 };
	return p;
}

Y3DBoneSpec BoneSpec(uint32_t parent, uint32_t firstChild, uint32_t rightSibling, std::array<float, 9> rotation,
                     std::array<float, 3> position = {})
{
	return { parent, firstChild, rightSibling, rotation, position };
}

// Rotations are nine floats, row by row; a quarter turn about z is 0, -1, 0, then 1, 0, 0, then 0,
// 0, 1.
constexpr std::array<float, 9> Identity = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
} // namespace

// ---------------------------------------------------------------------------
// glTF to Y3D

TEST(Y3dGltfWrite, OneTrianglePrimitive)
{
	Dir d;
	GltfBuilder gltf;
	gltf.Node({ { "mesh", gltf.Triangle() } });
	const auto file = WriteAndRead(d, gltf);
	EXPECT_EQ(std::filesystem::file_size(d.Path("out.y3d")), 254u); // 76 + 4 + 20 + 4 + 48 + 96 + 6
	ASSERT_EQ(file->GetSubmeshHeaders().size(), 1u);
	EXPECT_EQ(FlagWord(file->GetSubmeshHeaders()[0]), 0xAu);
	ASSERT_EQ(file->GetPrimitiveHeaders().size(), 1u);
	const auto& p = file->GetPrimitiveHeaders()[0];
	EXPECT_EQ(p.numVertices, 3u);
	EXPECT_EQ(p.numTriangles, 1u);
	EXPECT_EQ(p.skinId, None);
	EXPECT_EQ(static_cast<uint32_t>(p.materialType), 0u);
	const auto& v = file->GetVertices();
	ASSERT_EQ(v.size(), 3u);
	EXPECT_EQ(v[1].position.x, 1);
	EXPECT_EQ(v[2].uv.y, 1);
	EXPECT_EQ(v[0].normal.z, 1);
	EXPECT_EQ(file->GetIndices(), (std::vector<uint16_t> { 0, 1, 2 }));
}

// A submesh is made for each node that holds a mesh, not for each mesh: two nodes on one mesh give
// two submeshes with their own copies of the vertices, and a mesh that no node uses is dropped.
TEST(Y3dGltfWrite, SubmeshesFollowTheNodesThatHoldMeshes)
{
	Dir d;
	{
		GltfBuilder gltf;
		const int mesh = gltf.Triangle();
		gltf.Triangle(); // referenced by no node: ignored
		gltf.Node({ { "mesh", mesh } });
		gltf.Node({ { "name", "empty" } });
		gltf.Node({ { "mesh", mesh } });
		const auto file = WriteAndRead(d, gltf);
		ASSERT_EQ(file->GetSubmeshHeaders().size(), 2u);
		EXPECT_EQ(file->GetVertices().size(), 6u);
		EXPECT_EQ(std::memcmp(&file->GetVertices()[0], &file->GetVertices()[3], 96), 0);
	}
	{
		// Meshes without a node to hold them are no error; the result is the bare 76-byte header.
		// An empty meshes list, by contrast, makes write fail.
		GltfBuilder gltf;
		gltf.Triangle();
		gltf.Node({ { "name", "no mesh" } });
		WriteAndRead(d, gltf);
		EXPECT_EQ(std::filesystem::file_size(d.Path("out.y3d")), 76u);
	}
}

TEST(Y3dGltfWrite, AttributesIndicesAndStrides)
{
	Dir d;
	GltfBuilder gltf;
	// Four indices: one triangle, all four written. Only POSITION: zero uv and
	// normal. Positions interleaved with a 16-byte stride; indices of one byte.
	const std::vector<float> interleaved = { 0, 0, 0, 99, 2, 0, 0, 99, 0, 3, 0, 99 };
	// The 99 after each position is filler that must be skipped. Read tightly packed at 12 bytes,
	// the second vertex would be (99, 2, 0) instead of (2, 0, 0).
	const int view = gltf.ViewOf(interleaved, 16);
	const int position = gltf.Accessor(view, 5126, 3, "VEC3");
	const int indices = gltf.Accessor(gltf.ViewOf(std::vector<uint8_t> { 2, 1, 0, 1 }), 5121, 4, "SCALAR");
	gltf.Node({ { "mesh", gltf.Mesh({ { "POSITION", position } }, indices) } });
	// 32-bit indices converted by value.
	const int big = gltf.Accessor(gltf.ViewOf(std::vector<uint32_t> { 0, 2, 1 }), 5125, 3, "SCALAR");
	gltf.Node({ { "mesh", gltf.Mesh({ { "POSITION", position } }, big) } });

	const auto file = WriteAndRead(d, gltf);
	ASSERT_EQ(file->GetPrimitiveHeaders().size(), 2u);
	EXPECT_EQ(file->GetPrimitiveHeaders()[0].numTriangles, 1u);
	// The reader takes three indices a triangle; the file holds all seven.
	EXPECT_EQ(file->GetIndices(), (std::vector<uint16_t> { 2, 1, 0, 0, 2, 1 }));
	const auto bytes = ReadBytes(d.Path("out.y3d"));
	ASSERT_EQ(bytes.size(), 76u + 8 + 40 + 8 + 96 + 32 * 6 + 2 * 7);
	const std::vector<uint8_t> written(bytes.end() - 14, bytes.end());
	// The fourth index, 1, sits between the two triangles as the bytes 1, 0; the reader steps over
	// it because the second primitive has its own index offset.
	EXPECT_EQ(written, (std::vector<uint8_t> { 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0 }));
	const auto& v = file->GetVertices();
	ASSERT_EQ(v.size(), 6u);
	EXPECT_EQ(v[1].position.x, 2);
	EXPECT_EQ(v[2].position.y, 3);
	EXPECT_EQ(v[1].uv.x, 0);
	EXPECT_EQ(v[1].normal.y, 0);
}

TEST(Y3dGltfWrite, SkinsBecomeBones)
{
	Dir d;
	GltfBuilder gltf;
	const int mesh = gltf.Triangle();
	// Root (1) with children 2 and 4; 2 has child 3. Node 2 turns 90 degrees about z.
	gltf.Node({ { "mesh", mesh }, { "skin", 0 } });
	gltf.Node({ { "children", { 2, 4 } }, { "translation", { 1, 2, 3 } } });
	gltf.Node({ { "children", { 3 } }, { "rotation", { 0, 0, 0.7071068, 0.7071068 } } });
	gltf.Node({ { "name", "leaf" } });
	gltf.Node({ { "name", "second" } });
	gltf.Node({ { "mesh", mesh }, { "skin", 1 } });
	// The joints list runs in the same order as a depth-first walk, so nodes 1 to 4 become bones 0
	// to 3.
	gltf.doc["skins"] = { { { "joints", { 1, 2, 3, 4 } }, { "skeleton", 1 } },
		                  { { "joints", nlohmann::json::array() } } };

	const auto file = WriteAndRead(d, gltf);
	ASSERT_EQ(file->GetSubmeshHeaders().size(), 2u);
	EXPECT_EQ(FlagWord(file->GetSubmeshHeaders()[0]), 0xBu);
	EXPECT_EQ(file->GetSubmeshHeaders()[0].numBones, 4u);
	// No skeleton and no joints: no bones.
	EXPECT_EQ(FlagWord(file->GetSubmeshHeaders()[1]), 0xAu);
	EXPECT_EQ(file->GetSubmeshHeaders()[1].numBones, 0u);
	EXPECT_TRUE(velmorand::y3d::HasFlag(file->GetFlags(), velmorand::y3d::Y3DMeshFlags::HasBones));

	const auto& bones = file->GetBones();
	ASSERT_EQ(bones.size(), 4u);
	// Links hold bone numbers, not glTF node numbers. Bone 0 points only to its first child, 1;
	// its second child, 3, is reached through the right sibling of bone 1, and bone 2 is the lone
	// child of bone 1.
	struct Links
	{
		uint32_t parent, firstChild, rightSibling;
	};
	// Depth first; first-child links are set so the tree reads back.
	const Links expected[] = { { None, 1, None }, { 0, 2, 3 }, { 1, None, None }, { 0, None, None } };
	for (size_t b = 0; b < 4; ++b)
	{
		SCOPED_TRACE(b);
		EXPECT_EQ(bones[b].parent, expected[b].parent);
		EXPECT_EQ(bones[b].firstChild, expected[b].firstChild);
		EXPECT_EQ(bones[b].rightSibling, expected[b].rightSibling);
	}
	EXPECT_EQ(bones[0].position.z, 3);
	const std::array<float, 9> quarterTurn = { 0, -1, 0, 1, 0, 0, 0, 0, 1 };
	for (size_t i = 0; i < 9; ++i)
	{
		// The turn comes from a quaternion with z = w = 0.7071068: the first entry is 1 - 2zz,
		// about 0, and the second -2zw, about -1. Rounding makes a tolerance needed here, while
		// the unturned root must match the identity exactly.
		EXPECT_NEAR(bones[1].rotation[i], quarterTurn[i], 1e-6) << i;
		EXPECT_EQ(bones[0].rotation[i], Identity[i]) << i;
	}
}

TEST(Y3dGltfWrite, DocumentsThatCannotBeConvertedWriteNothing)
{
	Dir d;
	// Each case but the first starts from a document that converts and changes one thing in it, so
	// the failure can be put down to that change. The last use passes a change that does nothing
	// and gets the good document back.
	const auto triangleWith = [](auto&& change)
	{
		GltfBuilder gltf;
		gltf.Node({ { "mesh", gltf.Triangle() } });
		change(gltf);
		return gltf.Text();
	};
	struct Case
	{
		const char* what;
		std::string document;
		std::string err; // the start of standard error's last line after the file's name (with its end: all of it)
	};
	const Case cases[] = {
		{ "not glTF", "{\"asset\": ", "Failed to parse glTF: " },
		{ "no meshes", triangleWith([](GltfBuilder& g) { g.doc["meshes"] = nlohmann::json::array(); }),
		  "There are no meshes in glTF.\n" },
		{ "attributes of two lengths",
		  triangleWith(
		      [](GltfBuilder& g) {
		          g.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = g.Floats({ 0, 0, 1 }, "VEC3", 3);
		      }),
		  "Attributes do not match in length.\n" },
		{ "no attributes",
		  triangleWith(
		      [](GltfBuilder& g) {
		          // COLOR_0 points to an accessor that exists, but it is not among the attributes
		          // that are converted.
		          g.doc["meshes"][0]["primitives"][0]["attributes"] = { { "COLOR_0", 0 } };
		      }),
		  "No vertex attributes found.\n" },
		{ "float indices", triangleWith([](GltfBuilder& g) { g.doc["accessors"][3]["componentType"] = 5126; }),
		  "Unsupported component type.\n" },
		{ "signed indices", triangleWith([](GltfBuilder& g) { g.doc["accessors"][3]["componentType"] = 5122; }),
		  "Unsupported component type.\n" },
		{ "integer positions", triangleWith([](GltfBuilder& g) { g.doc["accessors"][0]["componentType"] = 5125; }),
		  "Unsupported component type.\n" },
		{ "index above 65535",
		  triangleWith(
		      [](GltfBuilder& g)
		      {
		          // 70000 does not fit the 16-bit indices of a Y3D file; cut to 16 bits it would
		          // turn into 4464 and point to a different vertex unnoticed.
		          g.doc["meshes"][0]["primitives"][0]["indices"] =
		              g.Accessor(g.ViewOf(std::vector<uint32_t> { 0, 1, 70000 }), 5125, 3, "SCALAR");
		      }),
		  "" },
		{ "no indices", triangleWith([](GltfBuilder& g) { g.doc["meshes"][0]["primitives"][0].erase("indices"); }),
		  "" },
		{ "mesh out of range", triangleWith([](GltfBuilder& g) { g.doc["nodes"][0]["mesh"] = 5; }), "" },
		{ "accessor out of range",
		  triangleWith([](GltfBuilder& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 40; }),
		  "" },
		{ "accessor past its view", triangleWith([](GltfBuilder& g) { g.doc["accessors"][0]["count"] = 4; }), "" },
		{ "view past its buffer", triangleWith([](GltfBuilder& g) { g.doc["bufferViews"][0]["byteOffset"] = 1000; }),
		  "" },
		{ "stride below the element", triangleWith([](GltfBuilder& g) { g.doc["bufferViews"][0]["byteStride"] = 4; }),
		  "" },
		{ "skin out of range", triangleWith([](GltfBuilder& g) { g.doc["nodes"][0]["skin"] = 3; }), "" },
		{ "joint child out of range",
		  triangleWith(
		      [](GltfBuilder& g)
		      {
		          g.doc["nodes"][0]["skin"] = 0;
		          // This becomes node 1, the skin's only joint; its child 9 lies outside the two
		          // nodes of the document.
		          g.doc["nodes"].push_back({ { "children", { 9 } } });
		          g.doc["skins"] = { { { "joints", { 1 } } } };
		      }),
		  "" },
		{ "uv2 marked base64 but not",
		  triangleWith(
		      [](GltfBuilder& g) {
		          // The star is not in the base64 alphabet, so the text cannot be decoded as its
		          // marking claims.
		          g.doc["extras"] = { { "uv2", "a*b" }, { "uv2Encoding", "base64" } };
		      }),
		  "" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		const auto in = d.Text("bad.gltf", c.document);
		const auto out = d.Path("bad.y3d");
		const auto run = Y3d({ "write", "-i", in, "-o", out });
		EXPECT_EQ(run.exitCode, 1);
		// The last line names the document (the loader's notes may come before it).
		ASSERT_TRUE(run.err.ends_with("\n")) << run.err;
		// Finds the start of the last line by searching backwards from just before the final
		// newline. For "a\nb\n" the search from position 2 finds the newline at 1, so the line
		// starts at 2. With a single line rfind gives npos, and adding 1 wraps to 0, which takes
		// the whole text. The check above must come first, since size() - 2 would wrap on an empty
		// string.
		const auto last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
		EXPECT_TRUE(last.starts_with(in + ": " + c.err)) << run.err;
		// The output name is shared by the cases and not removed between them, so one file written
		// by mistake makes the later cases fail as well.
		EXPECT_FALSE(std::filesystem::exists(out));
	}

	// An output that cannot be created: its name and the system's reason.
	const auto in = d.Text("good.gltf", triangleWith([](GltfBuilder&) {}));
	const auto run = Y3d({ "write", "-i", in, "-o", d.Path("no/such.y3d") });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, d.Path("no/such.y3d") + ": could not be written: No such file or directory\n");
}

TEST(Y3dGltfWrite, ImagesAreAcceptedWithAWarning)
{
	Dir d;
	GltfBuilder gltf;
	gltf.Node({ { "mesh", gltf.Triangle() } });
	const uint8_t png[] = { 0x89, 'P', 'N', 'G' };
	gltf.doc["images"] = { { { "uri", "data:image/png;base64," + Base64(png) } } };
	RunResult run;
	WriteAndRead(d, gltf, &run);
	EXPECT_NE(run.err.find("Warn: GLTF Image Data function called but not implemented.\n"), std::string::npos)
	    << run.err;
}

// ---------------------------------------------------------------------------
// Y3D to glTF

TEST(Y3dGltfExtract, AccessorsAddressEachPrimitivesData)
{
	Dir d;
	Y3DSpec spec;
	Y3DSubmeshSpec submesh;
	submesh.primitives = { Quad(0), Quad(10) };
	spec.submeshes = { submesh };
	const auto gltf = Extract(d, d.Y3d("quads.y3d", spec));
	const auto& doc = gltf.doc;

	EXPECT_EQ(doc["asset"]["version"], "2.0");
	EXPECT_EQ(doc["asset"]["generator"], "y3dinspect extract");
	EXPECT_EQ(doc["scenes"][0]["name"], "y3dinspect exported scene from " + d.Path("quads.y3d"));
	EXPECT_EQ(doc["scenes"][0]["nodes"], nlohmann::json::array({ 0 }));
	ASSERT_EQ(doc["accessors"].size(), 8u);
	const auto& second = doc["meshes"][0]["primitives"][1];
	const int position = second["attributes"]["POSITION"];
	const int uv = second["attributes"]["TEXCOORD_0"];
	const int normal = second["attributes"]["NORMAL"];
	const int indices = second["indices"];
	// One interleaved vertex buffer serves both primitives. The first quad fills 128 bytes; inside
	// a vertex the uv follows 12 bytes of position and the normal 8 bytes of uv, hence 128, 140
	// and 148. The indices start after the first quad's six 16-bit values, at 12. The default of 0
	// covers an accessor that omits the offset.
	EXPECT_EQ(doc["accessors"][position].value("byteOffset", 0), 128);
	EXPECT_EQ(doc["accessors"][uv].value("byteOffset", 0), 140);
	EXPECT_EQ(doc["accessors"][normal].value("byteOffset", 0), 148);
	EXPECT_EQ(doc["accessors"][indices].value("byteOffset", 0), 12);
	EXPECT_EQ(doc["accessors"][position]["name"], "vertex position accessor for primitive #1 of submesh #0");
	EXPECT_EQ(doc["accessors"][indices]["name"], "index accessor for primitive #1 of submesh #0");
	// Bounds cover this primitive alone: x from 10 to 11, not from 0 as it would be over both
	// quads.
	EXPECT_EQ(doc["accessors"][position]["min"], nlohmann::json::array({ 10.0, 0.0, -2.0 }));
	EXPECT_EQ(doc["accessors"][position]["max"], nlohmann::json::array({ 11.0, 1.0, 0.0 }));
	EXPECT_EQ(second["mode"], 4);
	EXPECT_EQ(gltf.Floats(position), (std::vector<float> { 10, 0, 0, 11, 0, 0, 11, 1, 0, 10, 1, -2 }));
	// Indices stay relative to the primitive's own first vertex, so the second quad also starts at
	// 0; the accessor offset does the shifting.
	EXPECT_EQ(gltf.Shorts(indices), (std::vector<uint16_t> { 0, 1, 2, 0, 2, 3 }));
	EXPECT_EQ(doc["bufferViews"][0]["byteStride"], 32);
	EXPECT_EQ(doc["bufferViews"][0]["target"], 34962);
	EXPECT_EQ(doc["bufferViews"][1]["target"], 34963);
	// No bones: node 0 holds one child per submesh.
	EXPECT_EQ(doc["nodes"].size(), 2u);
	EXPECT_EQ(doc["nodes"][0]["name"], "root node");
	EXPECT_EQ(doc["nodes"][0]["children"], nlohmann::json::array({ 1 }));
	EXPECT_EQ(doc["nodes"][1]["name"], "submesh #0 node");
	EXPECT_EQ(doc["nodes"][1]["mesh"], 0);
}

TEST(Y3dGltfExtract, BonesBecomeANodeTree)
{
	Dir d;
	Y3DSpec spec;
	Y3DSubmeshSpec submesh;
	submesh.flags = 1;
	submesh.primitives = { Quad(0) };
	const std::array<float, 9> quarterTurn = { 0, -1, 0, 1, 0, 0, 0, 0, 1 };
	const std::array<float, 9> notARotation = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	// A chain 0 -> 1 -> 2, then a root 3 whose first child points past the list
	// and a root 4 whose child links back to itself: both walks end.
	submesh.bones = { BoneSpec(None, 1, None, Identity, { 1, 2, 3 }), BoneSpec(0, 2, None, quarterTurn),
		              BoneSpec(1, None, None, notARotation), BoneSpec(None, 77, None, Identity),
		              BoneSpec(None, 4, None, Identity) };
	spec.submeshes = { submesh };
	const auto gltf = Extract(d, d.Y3d("bones.y3d", spec));
	const auto& nodes = gltf.doc["nodes"];
	// The root node, one submesh node and five bones, so bone k is node k + 2.
	ASSERT_EQ(nodes.size(), 7u);
	// Only bones without a parent hang from the root node, next to the submesh node; bones 1 and 2
	// are reached through the first-child links.
	EXPECT_EQ(nodes[0]["children"], nlohmann::json::array({ 1, 2, 5, 6 }));
	EXPECT_EQ(nodes[2]["name"], "Bones root node #0");
	EXPECT_EQ(nodes[2]["children"], nlohmann::json::array({ 3 }));
	EXPECT_EQ(nodes[3]["name"], "Bone Child #1 of #0");
	EXPECT_EQ(nodes[3]["children"], nlohmann::json::array({ 4 }));
	// The direct parent of bone 2 is bone 1, so the number after "of" is not the parent's.
	EXPECT_EQ(nodes[4]["name"], "Bone Child #2 of #0");
	EXPECT_EQ(nodes[5]["name"], "Bones root node #3");
	EXPECT_EQ(nodes[6]["name"], "Bones root node #4");
	EXPECT_EQ(nodes[2]["translation"], nlohmann::json::array({ 1.0, 2.0, 3.0 }));
	EXPECT_EQ(nodes[2]["rotation"], nlohmann::json::array({ 0.0, 0.0, 0.0, 1.0 }));
	const auto& q = nodes[3]["rotation"];
	EXPECT_NEAR(q[0].get<double>(), 0, 1e-6);
	EXPECT_NEAR(q[1].get<double>(), 0, 1e-6);
	EXPECT_NEAR(q[2].get<double>(), 0.7071068, 1e-6);
	EXPECT_NEAR(q[3].get<double>(), 0.7071068, 1e-6);
	// A matrix that is no rotation still gives a unit quaternion.
	double length = 0;
	for (const auto& c : nodes[4]["rotation"])
	{
		length += c.get<double>() * c.get<double>();
	}
	EXPECT_NEAR(length, 1.0, 1e-9);
}

TEST(Y3dGltfExtract, BoneNumbersCountFromEachSubmesh)
{
	Dir d;
	// The sample: submesh 0 has bones 0 (root) and 1 (its child), submesh 1 one root.
	const auto gltf = Extract(d, d.Y3d("sample.y3d", SampleY3DSpec()));
	std::vector<std::string> names;
	for (const auto& node : gltf.doc["nodes"])
	{
		names.push_back(node["name"]);
	}
	// All submesh nodes come before the first bone node, and the third bone in the file is again
	// called #0 because it is the first of its submesh.
	EXPECT_EQ(names, (std::vector<std::string> { "root node", "submesh #0 node", "submesh #1 node",
	                                             "Bones root node #0", "Bone Child #1 of #0", "Bones root node #0" }));
}

TEST(Y3dGltfExtract, NothingEmptyIsWritten)
{
	Dir d;
	Y3DSpec spec;
	Y3DSubmeshSpec empty; // no primitives
	Y3DSubmeshSpec mixed;
	Y3DPrimitiveSpec noTriangles;
	noTriangles.vertices = Quad(0).vertices;
	mixed.primitives = { noTriangles, Quad(5) };
	spec.submeshes = { empty, mixed };
	const auto gltf = Extract(d, d.Y3d("sparse.y3d", spec));
	ASSERT_EQ(gltf.doc["meshes"].size(), 1u);
	// Names keep the numbers of the Y3D file, so the only mesh written is still submesh #1 and its
	// only primitive still #1.
	EXPECT_EQ(gltf.doc["meshes"][0]["name"], "submesh #1");
	ASSERT_EQ(gltf.doc["meshes"][0]["primitives"].size(), 1u);
	const int position = gltf.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
	// The left-out primitive's vertices still come first in the buffer.
	EXPECT_EQ(gltf.doc["accessors"][position]["byteOffset"], 128);
	EXPECT_EQ(gltf.doc["accessors"][position]["name"], "vertex position accessor for primitive #1 of submesh #1");
	EXPECT_EQ(gltf.doc["nodes"][1]["name"], "submesh #1 node");

	// A mesh with nothing at all: a scene of the root node alone, no buffers.
	const auto bare = Extract(d, d.Y3d("bare.y3d", Y3DSpec {}));
	EXPECT_EQ(bare.doc["nodes"].size(), 1u);
	EXPECT_FALSE(bare.doc.contains("buffers"));
}

TEST(Y3dGltfExtract, ExtrasCarryNameAndUv2)
{
	Dir d;
	auto spec = Y3DSpec {};
	spec.submeshes = { Y3DSubmeshSpec { .primitives = { Quad(0) } } };
	// The length is given because the string holds zero bytes that a plain literal would end at;
	// extract drops them from the name.
	spec.name = std::string("abc\0\0\0", 6);
	auto gltf = Extract(d, d.Y3d("named.y3d", spec));
	EXPECT_EQ(gltf.doc["extras"]["name"], "abc");
	EXPECT_EQ(gltf.doc["extras"]["uv2"], "");
	EXPECT_FALSE(gltf.doc["extras"].contains("uv2Encoding"));

	// Binary UV2 data travels as base64, and write takes it back.
	spec.name.reset();
	// 0xFF cannot occur in UTF-8, so JSON cannot carry these bytes as a plain string. In base64 00
	// FF 80 gives AP+A and the single 41 gives QQ==.
	spec.uv2 = std::vector<uint8_t> { 0x00, 0xFF, 0x80, 0x41 };
	gltf = Extract(d, d.Y3d("uv2.y3d", spec));
	EXPECT_EQ(gltf.doc["extras"]["uv2"], "AP+AQQ==");
	EXPECT_EQ(gltf.doc["extras"]["uv2Encoding"], "base64");
	const auto run = Y3d({ "write", "-i", d.Path("out.gltf"), "-o", d.Path("back.y3d") });
	EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(Y3dGltfExtract, Failures)
{
	Dir d;
	auto run = Y3d({ "extract", "-i", d.Path("missing.y3d"), "-o", d.Path("x.gltf") });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, d.Path("missing.y3d") + ": Could not open file. (No such file or directory)\n");
	EXPECT_FALSE(std::filesystem::exists(d.Path("x.gltf")));

	// 80 bytes are enough for the 76-byte header, so the refusal rests on the missing Y3D0 mark
	// and not on the length.
	WriteBytes(d.dir / "bad.y3d", std::vector<uint8_t>(80, 0));
	run = Y3d({ "extract", "-i", d.Path("bad.y3d"), "-o", d.Path("x.gltf") });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, d.Path("bad.y3d") + ": Unrecognized Y3D header.\n");
	EXPECT_FALSE(std::filesystem::exists(d.Path("x.gltf")));

	Y3DSpec spec;
	spec.submeshes = { Y3DSubmeshSpec { .primitives = { Quad(0) } } };
	run = Y3d({ "extract", "-i", d.Y3d("ok.y3d", spec), "-o", d.Path("no/such/x.gltf") });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, d.Path("no/such/x.gltf") + ": could not be written: No such file or directory\n");
}

// ---------------------------------------------------------------------------
// Both ways

TEST(Y3dGltfRoundTrip, GltfToY3DToGltfKeepsVerticesIndicesAndBones)
{
	Dir d;
	GltfBuilder gltf;
	const int position = gltf.Floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f }, "VEC3", 3);
	const int normal = gltf.Floats({ 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0 }, "VEC3", 3);
	const int uv = gltf.Floats({ 0, 0, 1, 0, 0, 1, 0.25f, 0.75f }, "VEC2", 2);
	const int indices = gltf.Shorts({ 0, 1, 2, 2, 1, 3 });
	gltf.Node(
	    { { "mesh", gltf.Mesh({ { "POSITION", position }, { "NORMAL", normal }, { "TEXCOORD_0", uv } }, indices) },
	      { "skin", 0 } });
	// Rotations whose largest component is each of w, x, y and z in turn.
	const double h = std::sqrt(0.5);
	// Stored as x, y, z, w. Y3D bones hold a matrix, so each rotation passes through two
	// conversions; w is 0 in the second and fourth, where a method that divides by w has nothing
	// to work with.
	const std::vector<std::array<double, 4>> rotations = {
		{ 0, 0, 0, 1 }, { 1, 0, 0, 0 }, { 0, h, 0, h }, { 0, 0.6, 0.8, 0 }, { 0.5, -0.5, 0.5, 0.5 }
	};
	gltf.Node({ { "children", { 2, 5 } }, { "translation", { 1, 2, 3 } }, { "rotation", rotations[0] } });
	gltf.Node({ { "children", { 3, 4 } }, { "rotation", rotations[1] }, { "translation", { 0, -4, 0 } } });
	gltf.Node({ { "rotation", rotations[2] } });
	gltf.Node({ { "rotation", rotations[3] } });
	gltf.Node({ { "rotation", rotations[4] }, { "translation", { 0.5, 0, 0 } } });
	// No skeleton is named, so the root has to be found from the joints themselves.
	gltf.doc["skins"] = { { { "joints", { 1, 2, 3, 4, 5 } } } };
	WriteAndRead(d, gltf);

	const auto back = Extract(d, d.Path("out.y3d"));
	const auto& primitive = back.doc["meshes"][0]["primitives"][0];
	EXPECT_EQ(back.Floats(primitive["attributes"]["POSITION"]),
	          (std::vector<float> { 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f }));
	EXPECT_EQ(back.Floats(primitive["attributes"]["NORMAL"]),
	          (std::vector<float> { 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0 }));
	EXPECT_EQ(back.Floats(primitive["attributes"]["TEXCOORD_0"]),
	          (std::vector<float> { 0, 0, 1, 0, 0, 1, 0.25f, 0.75f }));
	EXPECT_EQ(back.Shorts(primitive["indices"]), (std::vector<uint16_t> { 0, 1, 2, 2, 1, 3 }));

	// The bone tree: node 0 -> [submesh node, bone 0]; bone 0 -> [1, 4]; 1 -> [2, 3].
	const auto& nodes = back.doc["nodes"];
	ASSERT_EQ(nodes.size(), 7u);
	EXPECT_EQ(nodes[0]["children"], nlohmann::json::array({ 1, 2 }));
	// Node 6 is bone 4: numbers follow the depth-first walk, so bone 1 and its two children take 3
	// to 5 before its sibling gets one.
	EXPECT_EQ(nodes[2]["children"], nlohmann::json::array({ 3, 6 }));
	EXPECT_EQ(nodes[3]["children"], nlohmann::json::array({ 4, 5 }));
	EXPECT_EQ(nodes[2]["translation"], nlohmann::json::array({ 1.0, 2.0, 3.0 }));
	EXPECT_EQ(nodes[3]["translation"], nlohmann::json::array({ 0.0, -4.0, 0.0 }));
	// Node order of the walk: 2 = bone 0, 3 = bone 1, 4 = bone 2, 5 = bone 3, 6 = bone 4.
	const int order[] = { 2, 3, 4, 5, 6 };
	for (size_t b = 0; b < rotations.size(); ++b)
	{
		SCOPED_TRACE(b);
		const auto& q = nodes[order[b]]["rotation"];
		// q and -q are the same rotation.
		double dot = 0;
		for (size_t k = 0; k < 4; ++k)
		{
			dot += q[k].get<double>() * rotations[b][k];
		}
		// For unit quaternions the dot product is 1 or -1 exactly when they describe the same
		// rotation. With q = (0, 0, 0, -1) against (0, 0, 0, 1) it is -1, and fabs makes that 1.
		EXPECT_NEAR(std::fabs(dot), 1.0, 1e-6);
	}
}

// Meshes whose stored normals glTF does not take: all zero (a mesh written from
// positions alone), and of lengths other than one.
Y3DSpec ZeroNormals()
{
	auto quad = Quad(0);
	for (auto& v : quad.vertices)
	{
		v.normal = { 0, 0, 0 };
	}
	Y3DSubmeshSpec submesh;
	submesh.primitives = { quad };
	Y3DSpec spec;
	spec.submeshes = { submesh };
	return spec;
}

Y3DSpec NonUnitNormals()
{
	auto quad = Quad(0);
	quad.vertices[0].normal = { 0, 0, 2 };
	quad.vertices[1].normal = { 3, 4, 0 };
	quad.vertices[2].normal = { 0, -0.5f, 0 };
	Y3DSubmeshSpec submesh;
	submesh.primitives = { quad };
	Y3DSpec spec;
	spec.submeshes = { submesh };
	return spec;
}

TEST(Y3dGltfExtract, NormalsAreUnitOrLeftOut)
{
	Dir d;
	const auto zero = Extract(d, d.Y3d("zero.y3d", ZeroNormals()));
	const auto& primitive = zero.doc["meshes"][0]["primitives"][0];
	EXPECT_TRUE(primitive["attributes"].contains("POSITION"));
	EXPECT_TRUE(primitive["attributes"].contains("TEXCOORD_0"));
	// A zero vector has no direction to scale to length one, so the attribute is left out for the
	// primitive while its other attributes remain.
	EXPECT_FALSE(primitive["attributes"].contains("NORMAL"));

	const auto scaled = Extract(d, d.Y3d("scaled.y3d", NonUnitNormals()));
	const int normal = scaled.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"];
	// (0, 0, 2) is divided by 2, (3, 4, 0) by 5 and (0, -0.5, 0) by 0.5, which keeps its sign; the
	// fourth normal already has length one and stays as it was.
	EXPECT_EQ(scaled.Floats(normal), (std::vector<float> { 0, 0, 1, 0.6f, 0.8f, 0, 0, -1, 0, 0, 0, 1 }));
}

TEST(Y3dGltfValidator, ExtractedScenesPassTheKhronosValidator)
{
	Dir d;
	const auto probe = d.Text("probe.gltf", R"({"asset":{"version":"2.0"}})");
	// A minimal document shows whether the validator can run. Elsewhere its absence is only noted,
	// but here validation is the whole subject, so the test is skipped.
	const auto validation = ValidateGltf(probe);
	if (!validation.available)
	{
		GTEST_SKIP() << validation.report;
	}
	ASSERT_TRUE(validation.valid) << validation.report;
	// And the validator does find faults.
	const auto broken = d.Text("broken.gltf", R"({"asset":{"version":"2.0"},"nodes":[{"mesh":3}]})");
	// Without this, a validator that accepted everything would pass; the node names mesh 3 and the
	// document has no meshes.
	EXPECT_FALSE(ValidateGltf(broken).valid);

	auto spec = SampleY3DSpec();
	spec.name = "sample";
	const auto out = d.Path("sample.gltf");
	ASSERT_EQ(Y3d({ "extract", "-i", d.Y3d("sample.y3d", spec), "-o", out }).exitCode, 0);
	const auto sample = ValidateGltf(out);
	EXPECT_TRUE(sample.valid) << sample.report;

	for (const auto& [name, mesh] : { std::pair { "zero", ZeroNormals() }, std::pair { "scaled", NonUnitNormals() } })
	{
		const auto gltf = d.Path(std::string(name) + ".gltf");
		ASSERT_EQ(Y3d({ "extract", "-i", d.Y3d(std::string(name) + ".y3d", mesh), "-o", gltf }).exitCode, 0);
		const auto normals = ValidateGltf(gltf);
		EXPECT_TRUE(normals.valid) << name << ": " << normals.report;
	}
}
