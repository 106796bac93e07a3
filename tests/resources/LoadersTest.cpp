// The resource loaders over files of a temporary game folder, on the Noop device.

#include "3D/Y3DAnim.h"
#include "Common/BuiltCosts.h"
#include "Common/Zlib.h"
#include "Graphics/Y3DMesh.h"
#include "Resources/Resources.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/HeldHeap.h"
#include "fixtures/Y3DBuilder.h"
#include "resources/NoopDevice.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/pack/PackFile.h>
#include <zlib.h>

namespace velmorand::resources
{
namespace
{
using testing::LogCapture;
using Loaders = testing::NoopDevice;

// Turns an exception into its message, so a test can compare success and failure as text in one
// EXPECT_EQ. Only exceptions derived from std::exception are turned into text; something else
// thrown passes through to the test framework.
std::string ErrorOf(const std::function<void()>& function)
{
	try
	{
		function();
	}
	catch (const std::exception& error)
	{
		return error.what();
	}
	return "no error";
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
	// compress() reads size as the room in out and then overwrites it with the bytes written. The
	// buffer therefore starts at the worst case from compressBound and is cut to the real length
	// afterwards; without the resize the stream would carry trailing zeros.
	uLongf size = compressBound(static_cast<uLong>(bytes.size()));
	std::vector<uint8_t> out(size);
	EXPECT_EQ(compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
	out.resize(size);
	return out;
}

// A compressed mesh file: the inflated size, then the stream.
std::vector<uint8_t> ZzzFile(uint32_t statedSize, const std::vector<uint8_t>& stream)
{
	// The size goes in as given, in the machine's byte order, and is not compared with the stream.
	// Tests use this to state a size that the stream does not match.
	std::vector<uint8_t> file(4);
	std::memcpy(file.data(), &statedSize, 4);
	file.insert(file.end(), stream.begin(), stream.end());
	return file;
}

// Raw files have no header, so the size alone must settle side and format: 196608 is 256 * 256 *
// 3, 65536 is 256 * 256 * 1 and 4800 is 40 * 40 * 3. 1000 is neither a square nor three times one,
// and 0 is refused as well.
TEST_F(Loaders, RawTexturesBySizeAndFormat)
{
	struct Case
	{
		size_t size;
		std::string created; // the recorded creation, or the error
	};
	const Case cases[] {
		{ 196608, "width=256 height=256 mips=false layers=1 format=RGB8" },
		{ 65536, "width=256 height=256 mips=false layers=1 format=R8" },
		{ 4800, "width=40 height=40 mips=false layers=1 format=RGB8" },
		{ 1000, "Unable to load texture: Ambiguous size and format: 1000 (" +
		            (game / "Data/Textures/t1000.raw").string() + ")" },
		{ 0,
		  "Unable to load texture: Ambiguous size and format: 0 (" + (game / "Data/Textures/t0.raw").string() + ")" },
	};
	Resources resources;
	auto& textures = resources.GetTextures();
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.size);
		// The recorder keeps appending, so the list is emptied for each case; otherwise the checks
		// for exactly one creation and one naming would count earlier cases too.
		calls.clear();
		const std::string name = "t" + std::to_string(c.size);
		Write("Data/Textures/" + name + ".raw", std::vector<uint8_t>(c.size, 7));
		const std::string error = ErrorOf([&] { textures.Load("raw/" + name, "Data/Textures/" + name + ".raw"); });
		// The expected text picks the branch: a case that starts with "Unable" is an error to
		// match in full, the others are a part of the recorded creation call.
		if (c.created.starts_with("Unable"))
		{
			EXPECT_EQ(error, c.created);
			EXPECT_FALSE(textures.Contains("raw/" + name)) << "a failed load stores nothing";
			EXPECT_TRUE(Calls("createTexture2D").empty());
			continue;
		}
		EXPECT_EQ(error, "no error");
		const auto created = Calls("createTexture2D");
		ASSERT_EQ(created.size(), 1u);
		EXPECT_NE(created[0].find(c.created), std::string::npos) << created[0];
		EXPECT_EQ(textures.Handle("raw/" + name)->GetName(), "raw/" + name);
		const auto named = Calls("setName(texture=");
		ASSERT_EQ(named.size(), 1u);
		EXPECT_TRUE(named[0].ends_with(" name=raw/" + name + ")")) << named[0];
		// One Resources serves all the cases, so its textures are dropped before the next size is
		// loaded.
		textures.Clear();
	}
}

// The four characters choose the block format, and DXT2 is refused although it has the same shape
// as the accepted codes. A width of 0 and a width of 65536, the first that needs more than 16
// bits, are refused before a texture is stored.
TEST_F(Loaders, PackTexturesByFourCCAndSize)
{
	struct Case
	{
		const char* fourCC;
		uint32_t width;
		std::string outcome;
	};
	const Case cases[] {
		{ "DXT1", 4, "format=BC1" },
		{ "DXT3", 4, "format=BC2" },
		{ "DXT5", 4, "format=BC3" },
		{ "DXT2", 4, "Unsupported compressed texture format" },
		{ "DXT1", 0, "Unsupported compressed texture size" },
		{ "DXT1", 65536, "Unsupported compressed texture size" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.fourCC) + " " + std::to_string(c.width));
		calls.clear();
		pack::PackTexture texture {};
		// Exactly four characters are copied, without the terminating zero of the literal.
		std::memcpy(texture.ddsHeader.pixelFormat.fourCC.data(), c.fourCC, 4);
		texture.ddsHeader.width = c.width;
		texture.ddsHeader.height = 4;
		// A 4 by 4 texture is a single block, 8 bytes in BC1 and 16 in BC2 and BC3, so 16 bytes
		// are enough for each accepted format.
		const std::vector<uint8_t> pixels(16, 0xAB);
		texture.ddsData = pixels;
		Resources resources;
		std::string error = ErrorOf([&] { resources.GetTextures().Load(0x1234, "1234", texture); });
		if (c.outcome.starts_with("format="))
		{
			EXPECT_EQ(error, "no error");
			const auto created = Calls("createTexture2D");
			ASSERT_EQ(created.size(), 1u);
			EXPECT_NE(created[0].find("width=4 height=4 mips=false layers=1 " + c.outcome), std::string::npos)
			    << created[0];
			// Stored under the pack's own id, not a hash of it.
			EXPECT_TRUE(resources.GetTextures().Contains(ResourceId { 0x1234 }));
		}
		else
		{
			EXPECT_EQ(error, c.outcome);
			EXPECT_TRUE(resources.GetTextures().Empty());
		}
	}
}

TEST(Inflate, SizesAndStreams)
{
	std::vector<uint8_t> data(1000);
	for (size_t i = 0; i < data.size(); ++i)
	{
		data[i] = static_cast<uint8_t>(i * 7);
	}
	const auto stream = Deflate(data);
	EXPECT_EQ(Inflate(stream, data.size()), data);

	// A stream that ends early: what it holds, then zeros.
	const std::vector<uint8_t> cut(stream.begin(), stream.begin() + stream.size() / 2);
	const auto partial = Inflate(cut, data.size());
	ASSERT_EQ(partial.size(), data.size());
	// The last byte of the data is 999 * 7 = 6993, which is 81 modulo 256, so a 0 here comes from
	// the fill and not from the stream.
	EXPECT_EQ(partial.back(), 0);
	EXPECT_EQ(partial.front(), data.front());

	// 4294967296 is 2^32, one more than 32 bits can hold.
	EXPECT_EQ(ErrorOf([&] { (void)Inflate(stream, 4294967296u); }), "Data is too large to inflate");
	// More than deflate can expand the input to: refused before any allocation.
	EXPECT_EQ(ErrorOf([&] { (void)Inflate(stream, 1032 * stream.size() + 65); }), "Data is too large to inflate");
	// The limit itself is still accepted: 1032 output bytes for each input byte plus 64, where one
	// more was refused above. The stream holds only 1000 bytes, yet the result has the full stated
	// size.
	EXPECT_EQ(Inflate(stream, 1032 * stream.size() + 64).size(), 1032 * stream.size() + 64);
	// Bytes of 0xFF cannot begin a zlib stream, as the low four bits of the first byte must be 8
	// for deflate. 100 is well under 1032 * 8 + 64 = 8320, so the size check passes and zlib's own
	// error is what comes out.
	EXPECT_EQ(ErrorOf([] { (void)Inflate(std::vector<uint8_t>(8, 0xFF), 100); }),
	          "Failed to inflate: invalid or incomplete deflate data");

	EXPECT_EQ(ZlibErrorString(0), "no error");
	EXPECT_EQ(ZlibErrorString(-3), "invalid or incomplete deflate data");
	EXPECT_EQ(ZlibErrorString(-6), "zlib version mismatch");
	// 1 is zlib's Z_STREAM_END, a success code for which there is no error text.
	EXPECT_EQ(ZlibErrorString(1), "unknown error");
}

// A large stream inflates in pieces that charge their work, so a quit is obeyed
// inside it; a stated size past what a mesh can use is refused before anything is
// allocated, however far the stream could expand.
TEST(Inflate, ChargedAndBoundedByWhatAMeshCanUse)
{
	const std::vector<uint8_t> zeros(8u << 20, 0);
	const auto stream = Deflate(zeros);
	// Bytes that hardly compress: a stream long enough that deflate could expand it
	// past the ceiling, so that only the ceiling refuses it.
	std::vector<uint8_t> noise(96 * 1024);
	// A fixed seed gives the same bytes on each run. The top byte of the state is taken because
	// the low bits of such a generator repeat after short periods.
	uint32_t seed = 1;
	for (auto& byte : noise)
	{
		seed = seed * 1664525u + 1013904223u;
		byte = static_cast<uint8_t>(seed >> 24);
	}
	const auto longStream = Deflate(noise);
	// Both limits refuse with the same message, so this must hold first: if the expansion limit
	// were already passed, the next check would succeed without ever reaching the ceiling.
	ASSERT_GT(1032 * longStream.size() + 64, load::MaxInflatedMesh + 1);
	EXPECT_EQ(ErrorOf([&] { (void)Inflate(longStream, load::MaxInflatedMesh + 1); }), "Data is too large to inflate");

	uint32_t asks = 0;
	// Only the first ask is answered with a quit. A count of exactly 1 afterwards shows that
	// Inflate stopped there and did not ask again.
	load::SetQuitCheck([&] { return ++asks == 1; });
	EXPECT_THROW((void)Inflate(stream, zeros.size()), load::Interrupted);
	EXPECT_EQ(asks, 1u);
	// The check refers to the local counter, so it has to be removed before the test ends; it also
	// has to go before the full inflate below.
	load::SetQuitCheck({});
	const auto before = load::WorkCharged();
	EXPECT_EQ(Inflate(stream, zeros.size()), zeros);
	// At least one unit of work for each KiB of output: 8 MiB is 8388608 / 1024 = 8192 units.
	EXPECT_GE(load::WorkCharged() - before, zeros.size() / 1024);
}

// The extension decides how a file is read: Y3D in either case is parsed directly, zzz is inflated
// first and then parsed, and another extension gives a mesh without submeshes and no error, even
// when the bytes are a good mesh.
TEST_F(Loaders, MeshFilesByExtension)
{
	const auto mesh = testing::BuildY3D(testing::SampleY3DSpec()).bytes;
	const auto stream = Deflate(mesh);
	Write("Data/a.Y3D", mesh);
	Write("Data/b.zzz", ZzzFile(static_cast<uint32_t>(mesh.size()), stream));
	Write("Data/c.txt", mesh);
	Write("Data/truncated.zzz", ZzzFile(static_cast<uint32_t>(mesh.size()),
	                                    std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2)));
	// The stream is the same whole one that b.zzz loads from; only the stated size gets this file
	// refused.
	Write("Data/overstated.zzz", ZzzFile(100'000'000, stream));
	// Two bytes are fewer than the four of the size field, so reading fails before there is a
	// stream to inflate.
	Write("Data/short.zzz", { 1, 2 });

	Resources resources;
	auto& meshes = resources.GetMeshes();
	EXPECT_EQ(meshes.Load("a", "Data/a.Y3D").first->second->GetSubMeshes().size(), 2u);
	const auto& compressed = *meshes.Load("b", "Data/b.zzz").first->second;
	EXPECT_EQ(compressed.GetSubMeshes().size(), 2u);
	EXPECT_EQ(compressed.GetDebugName(), "b");
	EXPECT_TRUE(meshes.Load("c", "Data/c.txt").first->second->GetSubMeshes().empty()) << "other files load empty";

	// Inflating half a stream is not an error: the rest is filled with zeros up to the stated
	// size. The damage is therefore found by the mesh parser, and the message is about triangle
	// data and not about zlib.
	EXPECT_EQ(ErrorOf([&] { meshes.Load("t", "Data/truncated.zzz"); }), "Unable to load decompressed mesh " +
	                                                                        (game / "Data/truncated.zzz").string() +
	                                                                        ": Triangle data go beyond file.");
	// A file that does not inflate or ends before its size says which.
	EXPECT_EQ(ErrorOf([&] { meshes.Load("o", "Data/overstated.zzz"); }),
	          (game / "Data/overstated.zzz").string() + ": Data is too large to inflate");
	EXPECT_EQ(ErrorOf([&] { meshes.Load("s", "Data/short.zzz"); }),
	          (game / "Data/short.zzz").string() + ": Error while reading file");
	// The stated 100 bytes are within what 8 bytes could expand to, so the failure comes from the
	// stream and not from the size.
	Write("Data/junk.zzz", ZzzFile(100, std::vector<uint8_t>(8, 0xFF)));
	EXPECT_EQ(ErrorOf([&] { meshes.Load("j", "Data/junk.zzz"); }),
	          (game / "Data/junk.zzz").string() + ": Failed to inflate: invalid or incomplete deflate data");
	// A file that is not there is named first by the path as asked for and then by its full path;
	// one that is there but does not parse, as below, is named by its full path only.
	EXPECT_EQ(ErrorOf([&] { meshes.Load("m", "Data/missing.y3d"); }),
	          "Unable to load mesh Data/missing.y3d: File " + (game / "Data/missing.y3d").string() + " not found");
	Write("Data/short.y3d", { 1, 2, 3 });
	EXPECT_EQ(ErrorOf([&] { meshes.Load("d", "Data/short.y3d"); }),
	          "Unable to load mesh " + (game / "Data/short.y3d").string() + ": File too small to be a valid Y3D file.");
	// The three are a, b and c: none of the failed loads left an entry behind.
	EXPECT_EQ(meshes.Size(), 3u);

	// Pack entries: the decimal index is the key.
	LogCapture log("game");
	// The pack's index and the mesh's name say which of its meshes is damaged.
	EXPECT_EQ(ErrorOf([&] { meshes.Load(std::size_t { 12 }, "name", std::vector<uint8_t>(10)); }),
	          "Unable to load mesh 12 (name): File too small to be a valid Y3D file.");
	EXPECT_EQ(log.Text(), "[error] Unable to load mesh 12 (name): File too small to be a valid Y3D file.\n")
	    << "logged once";
	// The failed load under index 12 stored nothing, so the same index can be loaded again. The
	// handle is then found by the text "12", and the debug name is the mesh's name and not its
	// index.
	meshes.Load(std::size_t { 12 }, "name", mesh);
	EXPECT_EQ(meshes.Handle("12")->GetDebugName(), "name");

	// A submesh that does not load is dropped with a warning that names the mesh,
	// by its pack index and name or by its file.
	auto damagedSpec = testing::SampleY3DSpec();
	// Without primitives the first of the two submeshes fails to open while the second still does,
	// which gives the count of 1 and the "1 of its 2" in the warnings.
	damagedSpec.submeshes[0].primitives.clear();
	const auto damaged = testing::BuildY3D(damagedSpec).bytes;
	Write("Data/damaged.zzz", ZzzFile(static_cast<uint32_t>(damaged.size()), Deflate(damaged)));
	LogCapture warnings("game");
	meshes.Load(std::size_t { 13 }, "AnimalBat2", damaged);
	meshes.Load("damaged", "Data/damaged.zzz");
	EXPECT_EQ(meshes.Handle("13")->GetSubMeshes().size(), 1u);
	const std::string issues = "[warning] Some issues were seen while loading y3d mesh from buffer. ";
	EXPECT_EQ(warnings.Text(), "[error] Failed to open Y3DSubMesh\n" + issues +
	                               "Mesh 13 (AnimalBat2): 1 of its 2 submeshes did not load.\n"
	                               "[error] Failed to open Y3DSubMesh\n" +
	                               issues + (game / "Data/damaged.zzz").string() +
	                               ": 1 of its 2 submeshes did not load.\n");
}

// The same 20 bytes are handled in two ways: from disk the load throws and names the file, from a
// pack the error is only logged and an empty animation takes the entry.
TEST_F(Loaders, AnimationsFromPackAndDisk)
{
	testing::ANMSpec spec;
	spec.keyframes = { { 0, { {} } } };
	Write("Data/Misc/coffre.anm", testing::BuildANM(spec).bytes);
	Write("Data/Misc/short.anm", std::vector<uint8_t>(20));
	Resources resources;
	auto& animations = resources.GetAnimations();
	EXPECT_EQ(animations.Load("coffre", "Data/Misc/coffre.anm").first->second->GetKeyframes().size(), 1u);
	EXPECT_EQ(ErrorOf([&] { animations.Load("short", "Data/Misc/short.anm"); }),
	          "Unable to load animation " + (game / "Data/Misc/short.anm").string() +
	              ": File too small to be a valid ANM file.");

	// A pack entry that does not parse is kept, empty.
	LogCapture log("game");
	// The entry counts as inserted despite the failure, so callers that look up index 3 find an
	// animation with no keyframes instead of a missing one.
	const auto [entry, inserted] = animations.Load(std::size_t { 3 }, std::vector<uint8_t>(20));
	EXPECT_TRUE(inserted);
	EXPECT_TRUE(entry->second->GetKeyframes().empty());
	EXPECT_TRUE(
	    log.Contains("[error] Failed to open y3d animation from buffer: File too small to be a valid ANM file."))
	    << log.Text();
}

TEST_F(Loaders, GlowFilesBecomeLightSets)
{
	Write("Data/Citadel/engine/room.glw",
	      testing::BuildGLW({ { .red = 1, .green = 0.5f, .blue = 0.25f, .x = 1, .y = 2, .z = 3 },
	                          { .red = 0.2f, .green = 0.4f, .blue = 0.6f } }));
	// One glow is written while the second argument states five, so reading runs out of glows
	// before the stated count is reached.
	Write("Data/Citadel/engine/bad.glw", testing::BuildGLW({ {} }, 5));
	Resources resources;
	const auto& lights = *resources.GetLights().Load("glow/room", "Data/Citadel/engine/room.glw").first->second;
	ASSERT_EQ(lights.size(), 2u);
	// The first colour is half the file's, with an alpha of 1: 1, 0.5 and 0.25 become 0.5, 0.25
	// and 0.125. The second light shows the same with 0.2, 0.4 and 0.6.
	EXPECT_EQ(lights[0].colour1, glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
	EXPECT_EQ(lights[1].colour1, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
	EXPECT_EQ(lights[0].colour2, glm::vec4(0.390625f, 0.671875f, 0.5703125f, 1.0f));
	EXPECT_EQ(lights[0].size1, 0.6666667f);
	EXPECT_EQ(lights[0].size2, 1.3f);
	EXPECT_EQ(lights[0].position, glm::vec3(1, 2, 3));

	LogCapture log("game");
	// The exception does not name the file; only the logged line does, by the path as it was
	// passed in.
	EXPECT_EQ(ErrorOf([&] { resources.GetLights().Load("glow/bad", "Data/Citadel/engine/bad.glw"); }),
	          "Less glow items than expected.");
	EXPECT_TRUE(log.Contains("[error] Failed to open glw file from filesystem Data/Citadel/engine/bad.glw: Less glow "
	                         "items than expected."))
	    << log.Text();
}

// Each load is charged at least what it builds, and gives its charge back once what
// it built is gone: a texture its texels as the driver keeps them, a mesh its
// submeshes and skins, an animation its keyframes, a glow set its glows, a level its
// texts.
TEST_F(Loaders, EachLoadIsChargedWhatItBuildsUntilItGoes)
{
	Write("Data/Textures/t.raw", std::vector<uint8_t>(196608, 7));
	Write("Data/a.Y3D", testing::BuildY3D(testing::SampleY3DSpec()).bytes);
	testing::ANMSpec animation;
	for (uint32_t i = 0; i < 500; ++i)
	{
		std::array<float, 12> bone {};
		bone[0] = static_cast<float>(i);
		animation.keyframes.push_back({ i, { bone } });
	}
	Write("Data/Misc/long.anm", testing::BuildANM(animation).bytes);
	Write("Data/Citadel/engine/many.glw", testing::BuildGLW(std::vector<testing::GLWGlowSpec>(1000)));
	const std::string name(40, 'N');
	const std::string description(100, 'D');
	const std::string text = "START_GAME_MESSAGE(\"" + name + "\")\nADD_GAME_MESSAGE_LINE(\"" + description + "\")\n";
	Write("Scripts/Playgrounds/ALevelOfALongName.txt", { text.begin(), text.end() });
	pack::PackTexture packTexture {};
	std::memcpy(packTexture.ddsHeader.pixelFormat.fourCC.data(), "DXT1", 4);
	packTexture.ddsHeader.width = 256;
	packTexture.ddsHeader.height = 256;
	// BC1 takes 8 bytes for each block of 4 by 4 texels, half a byte per texel, so 256 by 256
	// texels are 32768 bytes.
	const std::vector<uint8_t> blocks(256 * 256 / 2, 0xAB);
	packTexture.ddsData = blocks;

	struct Case
	{
		std::string name;
		// A lower bound, not the exact charge: a load may be charged more than the sum given here,
		// but not less.
		uint64_t least;
		std::function<void(Resources&)> load;
	};
	// The raw file has 3 bytes per texel, 196608 in all, but the least charge counts 4, which is
	// 262144. The pack texture stays compressed and is counted at the size of its blocks.
	const Case cases[] {
		{ "raw texture", cost::Texture + 256 * 256 * 4,
		  [](Resources& r) { r.GetTextures().Load("raw/t", "Data/Textures/t.raw"); } },
		{ "pack texture", cost::Texture + blocks.size(),
		  [&](Resources& r) { r.GetTextures().Load(0x1234, "1234", packTexture); } },
		{ "mesh", cost::Mesh + 2 * cost::Submesh + cost::Skin + 256 * 256 * cost::SkinTexel,
		  [](Resources& r) { r.GetMeshes().Load("a", "Data/a.Y3D"); } },
		{ "animation", cost::Animation + 500 * (cost::AnimationKeyframe + cost::AnimationBones + cost::AnimationBone),
		  [](Resources& r) { r.GetAnimations().Load("long", "Data/Misc/long.anm"); } },
		{ "glow set", cost::Lights + 1000 * sizeof(Light),
		  [](Resources& r) { r.GetLights().Load("glow/many", "Data/Citadel/engine/many.glw"); } },
		{ "level", cost::Level + name.size() + description.size(),
		  [](Resources& r)
		  {
		      r.GetLevels().Load("playground/ALevelOfALongName", "Scripts/Playgrounds/ALevelOfALongName.txt",
		                         Level::LevelType::Playground);
		  } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Taken before the Resources exists and compared again after the inner scope has destroyed
		// it. The charge is measured while the cache still holds the entry; afterwards the total
		// must be back to exactly this value.
		const uint64_t before = load::Built();
		{
			Resources resources;
			c.load(resources);
			EXPECT_GE(load::Built() - before, c.least);
		}
		EXPECT_EQ(load::Built(), before) << "given back";
	}
}

// A level is charged what it holds as the allocator holds it: its record, its name and
// description, and its path with each of its parts.
TEST_F(Loaders, ALevelIsChargedWhatItHolds)
{
	std::vector<std::filesystem::path> paths;
	for (int i = 0; i < 200; ++i)
	{
		const std::string text = "START_GAME_MESSAGE(\"" + std::string(40, 'N') + "\")\nADD_GAME_MESSAGE_LINE(\"" +
		                         std::string(100, 'D') + std::to_string(i) + "\")\n";
		// Starting at 1000 keeps the number at four digits, Level1000 to Level1199, so all the
		// paths have the same length.
		paths.push_back("Scripts/Playgrounds/Level" + std::to_string(1000 + i) + ".txt");
		Write(paths.back(), { text.begin(), text.end() });
	}
	std::vector<std::shared_ptr<Level>> levels;
	// Room for the pointers is made before the heap is measured; otherwise the growth of this
	// vector would count as memory held by the levels.
	levels.reserve(paths.size());
	const int64_t heapBefore = HeldHeapBytes();
	const uint64_t builtBefore = load::Built();
	for (const auto& path : paths)
	{
		// The loader is called directly, without a cache, so no cache entries are in the measured
		// heap. The vector keeps each level alive until both totals are read.
		levels.push_back(LevelLoader {}(FromDiskTag {}, path, Level::LevelType::Playground));
	}
	const auto held = static_cast<double>(HeldHeapBytes() - heapBefore);
	const auto charged = static_cast<double>(load::Built() - builtBefore);
	// The charge may fall 5% short of the heap's growth or exceed it by 10%: for 100000 bytes
	// held, from 95000 to 110000 charged.
	EXPECT_GE(charged, 0.95 * held) << charged << " bytes charged, " << held << " held";
	EXPECT_LE(charged, 1.1 * held) << charged << " bytes charged, " << held << " held";
}

} // namespace
} // namespace velmorand::resources
