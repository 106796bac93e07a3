#include "fixtures/ANMBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/LoadAccount.h"
#include "velmorand/LoadWork.h"
#include "velmorand/MemoryStream.h"
#include "velmorand/pack/PackFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using namespace velmorand;
using namespace velmorand::testing;
using pack::PackBlock;
using pack::PackFile;
using pack::PackResult;

namespace
{

PackResult Read(const std::vector<uint8_t>& bytes, PackFile& file)
{
	return file.OpenFromBuffer(bytes);
}

// The reader hands out views into its own memory; the checks compare their bytes.
std::vector<uint8_t> Bytes(std::span<const uint8_t> view)
{
	return { view.begin(), view.end() };
}

std::vector<std::vector<uint8_t>> Bytes(const std::vector<std::span<const uint8_t>>& views)
{
	std::vector<std::vector<uint8_t>> bytes;
	for (const auto view : views)
	{
		bytes.push_back(Bytes(view));
	}
	return bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

PackTextureSpec Texture(uint32_t id, std::string fourCC, uint32_t width, uint32_t height, size_t pixelBytes)
{
	PackTextureSpec t;
	t.id = id;
	t.blockHeaderId = id;
	t.fourCC = std::move(fourCC);
	t.width = width;
	t.height = height;
	for (size_t i = 0; i < pixelBytes; ++i)
	{
		t.pixels.push_back(static_cast<uint8_t>(i + id));
	}
	return t;
}

std::vector<uint8_t> AnmImage(const std::string& name, size_t extra)
{
	ANMSpec spec;
	spec.name = name;
	auto image = BuildANM(spec).bytes;
	for (size_t i = 0; i < extra; ++i)
	{
		image.push_back(static_cast<uint8_t>(i));
	}
	return image;
}

} // namespace

TEST(PackFile, ResultTexts)
{
	const std::vector<std::string_view> texts {
		"Success",
		"Could not open file.",
		"File too small to be a valid Pack file.",
		"There are no sound entries in block.",
		"Unrecognized Pack header.",
		"Unrecognized Pack Block header.",
		"File not evenly split into whole blocks.",
		"Duplicate block name.",
		"No INFO block in pack.",
		"No Body block in pack.",
		"No CVAudioBankSampleTable block in pack.",
		"No CVAudioWaveData block in sad pack.",
		"Required texture block missing.",
		"Texture block id is not the same as block id.",
		"Duplicate texture extracted.",
		"Invalid DDS header sizes.",
		"No MESHES block in pack.",
		"Unrecognized Mesh Block header.",
		"Function is not yet implemented.",
	};
	for (size_t i = 0; i < texts.size(); ++i)
	{
		EXPECT_EQ(pack::ResultToStr(static_cast<PackResult>(i)), texts[i]) << i;
	}
}

TEST(PackFile, CraftedFilesGiveTheirResult)
{
	const auto empty44 = BuildPack({ { "", {} } });
	ASSERT_EQ(empty44.size(), 44u);

	auto badMagic = empty44;
	badMagic[0] = 'c';

	auto huge = BuildPack({ { "A", { 9 } } });
	PatchU32(huge, 8 + 32, 0xFFFFFFFF); // a 45-byte pack declaring a 4 GiB block

	auto pastEnd = BuildPack({ { "A", { 1, 2, 3, 4 } } });
	PatchU32(pastEnd, 8 + 32, 5);

	auto wrongTextureId = Texture(0x1f, "DXT1", 4, 4, 8);
	wrongTextureId.blockHeaderId = 0x20;
	auto ddsSize128 = Texture(1, "DXT1", 4, 4, 8);
	ddsSize128.ddsHeaderSize = 128;
	auto pixelFormatSize = Texture(1, "DXT1", 4, 4, 8);
	pixelFormatSize.pixelFormatSize = 33;
	// Short pixel data whose stated size exceeds what width, height and format give,
	// or whose dimensions no texture can have, is refused rather than zero-filled.
	auto statedBeyondDimensions = Texture(1, "DXT1", 4, 4, 8);
	statedBeyondDimensions.pitchOrLinearSize = 0xFFFFFFFF;
	auto tooWide = Texture(1, "DXT1", 16385, 4, 8);

	auto noMeshes = MeshPackBlocks({ Texture(1, "DXT1", 4, 4, 8) }, {});
	noMeshes.pop_back();
	auto badMeshMagic = MeshPackBlocks({}, { { 1, 2 } });
	badMeshMagic.back().data[0] = 'X';
	auto decreasingOffsets = MeshPackBlocks({}, { { 1, 2, 3 }, { 4, 5 } });
	PatchU32(decreasingOffsets.back().data, 8, 17);
	PatchU32(decreasingOffsets.back().data, 12, 16);
	auto meshCountBeyond = MeshPackBlocks({}, { { 1 } });
	PatchU32(meshCountBeyond.back().data, 4, 0xFFFFFFFF);

	auto infoCountBeyond = MeshPackBlocks({}, {});
	PatchU32(infoCountBeyond.front().data, 0, 0x40000000);

	auto duplicateTexture = MeshPackBlocks({ Texture(5, "DXT1", 4, 4, 8) }, {});
	duplicateTexture.front().data = BuildInfoBlock({ 5, 5 });

	auto badBodyMagic = AnimationPackBlocks({ AnmImage("a", 4) });
	badBodyMagic.front().data[3] = 'K';
	auto bodyCountBeyond = AnimationPackBlocks({ AnmImage("a", 4) });
	PatchU32(bodyCountBeyond.front().data, 4, 0x20000000);
	// Two entries naming the one header the block holds: the table fits, the headers not.
	auto bodyNamingOneHeader = AnimationPackBlocks({ AnmImage("a", 4), AnmImage("b", 4) });
	bodyNamingOneHeader.front().data.resize(8 + 2 * 8 + 84);
	PatchU32(bodyNamingOneHeader.front().data, 16, 24);

	const SoundSampleSpec sample { "sound.wav", 22050, 3, 0, { 1, 2, 3, 4 } };
	auto countZero = SoundPackBlocks({ sample });
	countZero.front().data[0] = 0;
	auto tableTooLong = SoundPackBlocks({ sample });
	tableTooLong.front().data.push_back(0);
	auto tableTooShort = SoundPackBlocks({ sample });
	tableTooShort.front().data.resize(3);
	auto sampleBeyond = SoundPackBlocks({ sample });
	PatchU32(sampleBeyond.front().data, 4 + 268, 5);
	auto noWaveData = SoundPackBlocks({ sample });
	noWaveData.pop_back();

	struct Case
	{
		const char* what;
		std::vector<uint8_t> bytes;
		PackResult expected;
	};
	const std::vector<Case> cases {
		{ "43 bytes", std::vector<uint8_t>(empty44.begin(), empty44.end() - 1), PackResult::FileTooSmall },
		{ "44 bytes", empty44, PackResult::Success },
		{ "bad magic", badMagic, PackResult::UnrecognizedPackHeader },
		{ "4 GiB block", huge, PackResult::NotEvenlySplit },
		{ "block past the end", pastEnd, PackResult::NotEvenlySplit },
		{ "duplicate block", BuildPack({ { "A", { 1 } }, { "A", { 2 } } }), PackResult::DuplicateBlockName },
		{ "36 trailing bytes", Concat(BuildPack({ { "A", { 1 } } }), std::vector<uint8_t>(36, 7)),
		  PackResult::Success },
		{ "1 trailing byte", Concat(BuildPack({ { "A", { 1 } } }), { 7 }), PackResult::Success },
		{ "37 trailing bytes", Concat(BuildPack({ { "A", { 1 } } }), std::vector<uint8_t>(37, 7)),
		  PackResult::NotEvenlySplit },
		{ "lower-case info", BuildPack({ { "info", { 1, 2, 3 } } }), PackResult::Success },
		{ "missing texture block",
		  BuildPack({ { "INFO", BuildInfoBlock({ 0x1f }) }, { "MESHES", BuildMeshesBlock({}) } }),
		  PackResult::MissingTextureBlock },
		{ "texture id mismatch", BuildPack(MeshPackBlocks({ wrongTextureId }, {})), PackResult::TextureIdMismatch },
		{ "duplicate texture", BuildPack(duplicateTexture), PackResult::DuplicateTexture },
		{ "DDS header of 128", BuildPack(MeshPackBlocks({ ddsSize128 }, {})), PackResult::InvalidDdsHeader },
		{ "pixel format of 33", BuildPack(MeshPackBlocks({ pixelFormatSize }, {})), PackResult::InvalidDdsHeader },
		{ "texture block without DDS header",
		  BuildPack({ { "INFO", BuildInfoBlock({ 0x1f }) },
		              { "1f", { 0, 0, 0, 0, 0x1f, 0, 0, 0 } },
		              { "MESHES", BuildMeshesBlock({}) } }),
		  PackResult::InvalidDdsHeader },
		{ "stated size beyond the dimensions", BuildPack(MeshPackBlocks({ statedBeyondDimensions }, {})),
		  PackResult::InvalidDdsHeader },
		{ "wider than a texture", BuildPack(MeshPackBlocks({ tooWide }, {})), PackResult::InvalidDdsHeader },
		{ "INFO count beyond block", BuildPack(infoCountBeyond), PackResult::FileTooSmall },
		{ "no MESHES", BuildPack(noMeshes), PackResult::NoMeshesBlock },
		{ "bad MESHES magic", BuildPack(badMeshMagic), PackResult::UnrecognizedMeshBlockHeader },
		{ "decreasing offsets", BuildPack(decreasingOffsets), PackResult::UnrecognizedMeshBlockHeader },
		{ "mesh count beyond block", BuildPack(meshCountBeyond), PackResult::UnrecognizedMeshBlockHeader },
		{ "bad Body magic", BuildPack(badBodyMagic), PackResult::UnrecognizedBlockHeader },
		{ "Body count beyond block", BuildPack(bodyCountBeyond), PackResult::UnrecognizedBlockHeader },
		{ "Body entries naming one header", BuildPack(bodyNamingOneHeader), PackResult::UnrecognizedBlockHeader },
		{ "sample count 0", BuildPack(countZero), PackResult::NoSoundEntries },
		{ "sample table one byte long", BuildPack(tableTooLong), PackResult::FileTooSmall },
		{ "sample table below 4", BuildPack(tableTooShort), PackResult::FileTooSmall },
		{ "sample beyond wave data", BuildPack(sampleBeyond), PackResult::FileTooSmall },
		{ "no wave data", BuildPack(noWaveData), PackResult::NoWaveDataBlock },
	};
	for (const auto& c : cases)
	{
		PackFile file;
		EXPECT_EQ(Read(c.bytes, file), c.expected) << c.what;
		EXPECT_EQ(file.IsLoaded(), c.expected == PackResult::Success) << c.what;
	}
}

// A sound entry whose range lies outside the wave block keeps the result's text and
// says which entry it is, where it lies and how large the block is; the entry's
// name is data, quoted with its control bytes escaped.
TEST(PackFile, AnEntryOutsideTheWaveBlockIsNamed)
{
	const std::vector<SoundSampleSpec> samples {
		{ "a.wav", 22050, 3, 0, { 1, 2, 3, 4 } },
		{ "b\x1b[2J.wav", 22050, 3, 0, { 5, 6, 7 } },
	};
	struct Case
	{
		const char* what;
		uint32_t entry;
		uint32_t offset;
		uint32_t length;
		std::string text;
	};
	const Case cases[] {
		{ "range past the end", 1, 4, 999,
		  "File too small to be a valid Pack file. Sound entry 1 (b\\x1b[2J.wav) at offset 4 with size 999 lies "
		  "outside the wave block of 7 bytes." },
		{ "offset past the end", 0, 0xFFFFFFFF, 1,
		  "File too small to be a valid Pack file. Sound entry 0 (a.wav) at offset 4294967295 with size 1 lies "
		  "outside the wave block of 7 bytes." },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		auto blocks = SoundPackBlocks(samples);
		PatchU32(blocks.front().data, 4 + 640 * c.entry + 268, c.length);
		PatchU32(blocks.front().data, 4 + 640 * c.entry + 272, c.offset);
		PackFile file;
		const auto result = Read(BuildPack(blocks), file);
		EXPECT_EQ(result, PackResult::FileTooSmall);
		EXPECT_EQ(file.DescribeResult(result), c.text);
		// The next read of the same object starts without the old detail.
		const auto small = Read(std::vector<uint8_t>(10, 0), file);
		EXPECT_EQ(file.DescribeResult(small), "File too small to be a valid Pack file.");
	}
}

// A sample table whose count does not match its size says both.
TEST(PackFile, ASampleTableOfTheWrongSizeSaysItsCount)
{
	const std::vector<SoundSampleSpec> samples {
		{ "a.wav", 22050, 3, 0, { 1, 2, 3, 4 } },
		{ "b.wav", 22050, 3, 0, { 5, 6, 7 } },
	};
	const std::pair<uint16_t, std::string> cases[] {
		{ 3, "File too small to be a valid Pack file. The sample table holds 1284 bytes: its count of 3 entries of "
		     "640 bytes needs 1924." },
		{ 1, "File too small to be a valid Pack file. The sample table holds 1284 bytes: its count of 1 entries of "
		     "640 bytes needs 644." },
	};
	for (const auto& [count, text] : cases)
	{
		SCOPED_TRACE(count);
		auto blocks = SoundPackBlocks(samples);
		blocks.front().data[0] = static_cast<uint8_t>(count);
		PackFile file;
		const auto result = Read(BuildPack(blocks), file);
		EXPECT_EQ(result, PackResult::FileTooSmall);
		EXPECT_EQ(file.DescribeResult(result), text);
	}
	auto blocks = SoundPackBlocks(samples);
	blocks.front().data.resize(2);
	PackFile file;
	const auto result = Read(BuildPack(blocks), file);
	EXPECT_EQ(file.DescribeResult(result),
	          "File too small to be a valid Pack file. The sample table holds 2 bytes, fewer than its 4-byte count.");
}

TEST(PackFile, UnmeasurableStreamIsTooSmall)
{
	std::istringstream stream(std::string(100, 'x'));
	stream.setstate(std::ios::failbit);
	PackFile file;
	EXPECT_EQ(file.ReadFile(stream), PackResult::FileTooSmall);
}

TEST(PackFile, BlockMapKeepsEveryBlock)
{
	PackFile file;
	ASSERT_EQ(Read(BuildPack({ { "Info", { 1, 2, 3 } }, { "Other", {} }, { "Z", { 9 } } }), file), PackResult::Success);
	EXPECT_TRUE(file.IsLoaded());
	EXPECT_TRUE(file.HasBlock("Info"));
	EXPECT_FALSE(file.HasBlock("INFO"));
	EXPECT_EQ(Bytes(file.GetBlock("Info")), (std::vector<uint8_t> { 1, 2, 3 }));
	EXPECT_TRUE(file.GetBlock("Other").empty());
	EXPECT_THROW((void)file.GetBlock("Missing"), std::out_of_range);
	EXPECT_TRUE(file.GetTextures().empty());
	EXPECT_TRUE(file.GetMeshes().empty());

	// The first of two same-named blocks stays.
	PackFile duplicate;
	EXPECT_EQ(Read(BuildPack({ { "A", { 1 } }, { "A", { 2 } } }), duplicate), PackResult::DuplicateBlockName);
	EXPECT_EQ(Bytes(duplicate.GetBlock("A")), std::vector<uint8_t> { 1 });

	// A 32-character name has no NUL in its field.
	const std::string longName(32, 'n');
	PackFile named;
	ASSERT_EQ(Read(BuildPack({ { longName, { 4 } } }), named), PackResult::Success);
	EXPECT_TRUE(named.HasBlock(longName));
}

TEST(PackFile, MeshPackTexturesAndMeshes)
{
	const auto dxt1 = Texture(0xff, "DXT1", 6, 10, 48);
	const auto dxt5 = Texture(0x100, "DXT5", 6, 10, 96);
	auto withLinearSize = Texture(3, "DXT3", 4, 4, 20);
	withLinearSize.pitchOrLinearSize = 12; // only these bytes are pixel data
	const std::vector<std::vector<uint8_t>> meshes { { 1, 2, 3 }, {}, { 4, 5, 6, 7 } };

	PackFile file;
	ASSERT_EQ(Read(BuildPack(MeshPackBlocks({ dxt1, dxt5, withLinearSize }, meshes)), file), PackResult::Success);
	const auto& textures = file.GetTextures();
	ASSERT_EQ(textures.size(), 3u);
	ASSERT_TRUE(textures.contains("ff"));
	ASSERT_TRUE(textures.contains("100"));
	EXPECT_EQ(Bytes(textures.at("ff").ddsData), dxt1.pixels);
	EXPECT_EQ(textures.at("ff").ddsHeader.width, 6u);
	EXPECT_EQ(textures.at("ff").ddsHeader.height, 10u);
	EXPECT_EQ(textures.at("ff").header.id, 0xffu);
	EXPECT_EQ(Bytes(textures.at("100").ddsData), dxt5.pixels);
	EXPECT_EQ(std::string(textures.at("100").ddsHeader.pixelFormat.fourCC.data(), 4), "DXT5");
	EXPECT_EQ(Bytes(textures.at("3").ddsData),
	          std::vector<uint8_t>(withLinearSize.pixels.begin(), withLinearSize.pixels.begin() + 12));
	ASSERT_EQ(file.GetInfoBlockLookup().size(), 3u);
	EXPECT_EQ(file.GetInfoBlockLookup()[1].blockId, 0x100u);
	EXPECT_EQ(Bytes(file.GetMeshes()), meshes);
}

// Pixel data that ends before its size reads zero-filled up to that size, when
// the size is no more than the header's dimensions and format give.
TEST(PackFile, ShortPixelDataIsZeroFilled)
{
	const auto computed = Texture(1, "DXT1", 8, 8, 16); // 8 x 8 DXT1 takes 32 bytes
	auto stated = Texture(2, "DXT5", 4, 4, 3);
	stated.pitchOrLinearSize = 16; // exactly what 4 x 4 DXT5 takes

	PackFile file;
	ASSERT_EQ(Read(BuildPack(MeshPackBlocks({ computed, stated }, {})), file), PackResult::Success);
	auto expected = computed.pixels;
	expected.resize(32, 0);
	EXPECT_EQ(Bytes(file.GetTextures().at("1").ddsData), expected);
	expected = stated.pixels;
	expected.resize(16, 0);
	EXPECT_EQ(Bytes(file.GetTextures().at("2").ddsData), expected);
}

// A short texture is zero-filled whatever its shortfall, up to the largest texture the
// renderer holds: a 64 x 64 DXT1 texture with none of its 2,048 bytes or 700 of them,
// and a 16384 x 16384 DXT5 one with none of its 256 MiB. The fill is charged to the
// game's account while the pack lives: a pack whose fills would pass its bound is
// refused, naming the texture and the bound.
TEST(PackFile, ShortTexturesAreZeroFilledWithinTheGamesAccount)
{
	// This program reads no game file: the account holds nothing, its bound is its floor.
	const uint64_t before = load::Built();
	ASSERT_EQ(before, 0u);
	ASSERT_EQ(load::BuiltBound(), load::BuiltFloor);
	{
		const auto none = Texture(1, "DXT1", 64, 64, 0);
		const auto part = Texture(2, "DXT1", 64, 64, 700);
		PackFile file;
		ASSERT_EQ(Read(BuildPack(MeshPackBlocks({ none, part }, {})), file), PackResult::Success);
		EXPECT_EQ(Bytes(file.GetTextures().at("1").ddsData), std::vector<uint8_t>(2048, 0));
		auto expected = part.pixels;
		expected.resize(2048, 0);
		EXPECT_EQ(Bytes(file.GetTextures().at("2").ddsData), expected);
		EXPECT_EQ(load::Built() - before, 2 * 2048u);
	}
	EXPECT_EQ(load::Built(), before);

	constexpr uint64_t huge = 16384ull * 16384;
	const auto largest = [](uint32_t id) { return Texture(id, "DXT5", 16384, 16384, 0); };
	{
		PackFile file;
		ASSERT_EQ(Read(BuildPack(MeshPackBlocks({ largest(1), largest(2) }, {})), file), PackResult::Success);
		const auto pixels = file.GetTextures().at("2").ddsData;
		ASSERT_EQ(pixels.size(), huge);
		for (uint64_t at = 0; at < huge; at += huge / 64 + 1)
		{
			ASSERT_EQ(pixels[at], 0) << at;
		}
		EXPECT_EQ(pixels.back(), 0);
		EXPECT_EQ(load::Built() - before, 2 * huge);
	}
	// Three are more than its 512 MiB.
	PackFile refused;
	const auto result = Read(BuildPack(MeshPackBlocks({ largest(1), largest(2), largest(3) }, {})), refused);
	EXPECT_EQ(result, PackResult::InvalidDdsHeader);
	EXPECT_EQ(refused.DescribeResult(result),
	          "Invalid DDS header sizes. Texture 3 of 268435456 pixel bytes, 0 of them in the pack: it would build "
	          "more than a game's files may (512 MiB: 8 times the 0.0 MiB of the files read, and at least 512 MiB)");
	refused = PackFile();
	EXPECT_EQ(load::Built(), before);
}

TEST(PackFile, MeshLengthsComeFromTheOffsets)
{
	// Count 2 with offsets 16 and 30 in a 50-byte block: meshes of 14 and 20 bytes.
	ByteWriter block;
	block.Text("MKJC", 4).U32(2).U32(16).U32(30);
	for (uint8_t i = 0; i < 34; ++i)
	{
		block.U8(i);
	}
	ASSERT_EQ(block.Size(), 50u);
	PackFile file;
	ASSERT_EQ(Read(BuildPack({ { "INFO", BuildInfoBlock({}) }, { "MESHES", block.Take() } }), file),
	          PackResult::Success);
	ASSERT_EQ(file.GetMeshes().size(), 2u);
	EXPECT_EQ(file.GetMeshes()[0].size(), 14u);
	EXPECT_EQ(file.GetMeshes()[1].size(), 20u);
	EXPECT_EQ(file.GetMeshes()[1].front(), 14u);
}

// Meshes are read straight into their own buffers where the block is well formed;
// the block's bytes stay available whole either way, and a table whose first mesh
// does not follow it still reads the meshes one after the other from its end.
TEST(PackFile, MeshBlockReadsWholeWhateverItsLayout)
{
	const auto block = [](uint32_t firstOffset)
	{
		ByteWriter w;
		w.Text("MKJC", 4).U32(2).U32(firstOffset).U32(30);
		for (uint8_t i = 0; i < 34; ++i)
		{
			w.U8(i);
		}
		return w.Take();
	};
	struct Case
	{
		const char* name;
		std::vector<PackBlockSpec> blocks;
		PackResult result;
		std::vector<size_t> meshSizes;
	};
	const std::vector<Case> cases {
		{ "table then meshes",
		  { { "INFO", BuildInfoBlock({}) }, { "MESHES", block(16) } },
		  PackResult::Success,
		  { 14, 20 } },
		{ "gap after the table",
		  { { "INFO", BuildInfoBlock({}) }, { "MESHES", block(20) } },
		  PackResult::Success,
		  { 10, 20 } },
		{ "meshes never resolved", { { "MESHES", block(16) } }, PackResult::Success, {} },
		{ "missing texture first",
		  { { "INFO", BuildInfoBlock({ 7 }) }, { "MESHES", block(16) } },
		  PackResult::MissingTextureBlock,
		  {} },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		PackFile file;
		ASSERT_EQ(Read(BuildPack(c.blocks), file), c.result);
		std::vector<size_t> sizes;
		for (const auto& mesh : file.GetMeshes())
		{
			sizes.push_back(mesh.size());
		}
		EXPECT_EQ(sizes, c.meshSizes);
		if (!file.GetMeshes().empty())
		{
			EXPECT_EQ(file.GetMeshes()[0].front(), 0u); // read from the end of the table
		}
		const std::vector<uint8_t> expected = c.blocks.back().data;
		EXPECT_EQ(Bytes(file.GetBlocks().at("MESHES")), expected);
		EXPECT_EQ(Bytes(file.GetBlock("MESHES")), expected);
	}
}

// The images are read back to back from the end of the table: a first offset inside
// the table makes them run past the block, and what lies beyond it reads as zeros.
TEST(PackFile, MeshesPastTheBlockReadAsZeros)
{
	ByteWriter w;
	w.Text("MKJC", 4).U32(2).U32(0).U32(10); // a 30-byte block: 14 bytes after the table, 30 asked for
	for (uint8_t i = 1; i <= 14; ++i)
	{
		w.U8(i);
	}
	PackFile file;
	ASSERT_EQ(Read(BuildPack({ { "INFO", BuildInfoBlock({}) }, { "MESHES", w.Take() } }), file), PackResult::Success);
	std::vector<uint8_t> second { 11, 12, 13, 14 };
	second.resize(20, 0);
	EXPECT_EQ(Bytes(file.GetMeshes()),
	          (std::vector<std::vector<uint8_t>> { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, second }));
}

// Reading by path maps the file and parses it where it lies; what it gives is what
// the same bytes give from memory, and the meshes are the block's own bytes.
TEST(PackFile, ReadingByPathMatchesReadingFromMemory)
{
	const std::vector<std::vector<uint8_t>> meshes { { 1, 2, 3 }, {}, { 4, 5, 6, 7 } };
	auto pastEnd = BuildPack({ { "A", { 1, 2, 3, 4 } } });
	PatchU32(pastEnd, 8 + 32, 5);
	const std::vector<std::pair<const char*, std::vector<uint8_t>>> packs {
		{ "mesh pack", BuildPack(MeshPackBlocks({ Texture(0xff, "DXT1", 6, 10, 48) }, meshes)) },
		{ "animation pack", BuildPack(AnimationPackBlocks({ AnmImage("a", 3), AnmImage("b", 0) })) },
		{ "sound pack", BuildPack(SoundPackBlocks({ { "a.wav", 8000, 0, 0, { 9, 8, 7 } } })) },
		{ "trailing bytes", Concat(BuildPack({ { "Info", { 1 } } }), std::vector<uint8_t>(36, 7)) },
		{ "block past the end", pastEnd },
		{ "empty file", {} },
	};
	TempDir dir;
	for (const auto& [what, bytes] : packs)
	{
		SCOPED_TRACE(what);
		WriteBytes(dir / "pack", bytes);
		PackFile fromMemory;
		PackFile byPath;
		ASSERT_EQ(byPath.Open(dir / "pack"), Read(bytes, fromMemory));
		EXPECT_EQ(byPath.IsLoaded(), fromMemory.IsLoaded());
		std::map<std::string, std::vector<uint8_t>> blocks;
		std::map<std::string, std::vector<uint8_t>> expectedBlocks;
		for (const auto& [name, block] : byPath.GetBlocks())
		{
			blocks[std::string(name)] = Bytes(block);
		}
		for (const auto& [name, block] : fromMemory.GetBlocks())
		{
			expectedBlocks[std::string(name)] = Bytes(block);
		}
		EXPECT_EQ(blocks, expectedBlocks);
		EXPECT_EQ(Bytes(byPath.GetMeshes()), Bytes(fromMemory.GetMeshes()));
		EXPECT_EQ(byPath.GetTextures().size(), fromMemory.GetTextures().size());
		for (const auto& [name, texture] : fromMemory.GetTextures())
		{
			EXPECT_EQ(Bytes(byPath.GetTextures().at(name).ddsData), Bytes(texture.ddsData));
		}
		EXPECT_EQ(byPath.GetAnimations(), fromMemory.GetAnimations());
		EXPECT_EQ(Bytes(byPath.GetAudioSamplesData()), Bytes(fromMemory.GetAudioSamplesData()));
	}

	WriteBytes(dir / "pack", std::get<1>(packs.front()));
	PackFile file;
	ASSERT_EQ(file.Open(dir / "pack"), PackResult::Success);
	const auto block = file.GetBlock("MESHES");
	EXPECT_EQ(file.GetMeshes()[0].data(), block.data() + 8 + 3 * 4);
	EXPECT_EQ(file.GetMeshes()[2].data() + 4, block.data() + block.size());
}

// A stream that ends before the size it measures fails the block it ends in; the
// bytes it never delivered read as zeros, in a small block as in a large one.
TEST(PackFile, StreamEndingInsideABlockLeavesZeros)
{
	// Measures its end that many bytes beyond the bytes it holds.
	class ShortBuffer : public membuf
	{
	public:
		ShortBuffer(const std::vector<uint8_t>& bytes, off_type missing)
		    : membuf(bytes.data(), bytes.size()), _missing(missing)
		{
		}

	protected:
		pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override
		{
			return membuf::seekoff(direction == std::ios_base::end ? offset + _missing : offset, direction, mode);
		}

	private:
		off_type _missing;
	};

	for (const size_t size : { size_t { 100 }, size_t { 3 } << 20 })
	{
		SCOPED_TRACE(size);
		std::vector<uint8_t> data(size, 0xAB);
		auto bytes = BuildPack({ { "A", data } });
		bytes.resize(bytes.size() - 10); // the last ten bytes of the block never arrive
		ShortBuffer buffer(bytes, 10);
		std::istream stream(&buffer);
		PackFile file;
		EXPECT_EQ(file.ReadFile(stream), PackResult::NotEvenlySplit);
		std::fill(data.end() - 10, data.end(), 0);
		EXPECT_EQ(Bytes(file.GetBlock("A")), data);
	}
}

TEST(PackFile, AnimationsJoinBodyHeadersAndKeldanBlocks)
{
	const std::vector<std::vector<uint8_t>> images { AnmImage("first", 10), AnmImage("second", 0),
		                                             AnmImage("third", 3) };
	PackFile file;
	ASSERT_EQ(Read(BuildPack(AnimationPackBlocks(images)), file), PackResult::Success);
	EXPECT_EQ(file.GetAnimations(), images);
	EXPECT_EQ(file.GetBodyBlockLookup().size(), 3u);

	// A missing Keldan3 of four animations fails after the first three were joined.
	auto blocks = AnimationPackBlocks({ AnmImage("a", 1), AnmImage("b", 2), AnmImage("c", 3), AnmImage("d", 4) });
	blocks.pop_back();
	PackFile missing;
	EXPECT_EQ(Read(BuildPack(blocks), missing), PackResult::MissingTextureBlock);
	ASSERT_EQ(missing.GetAnimations().size(), 4u);
	EXPECT_EQ(missing.GetAnimations()[2], AnmImage("c", 3));
	EXPECT_TRUE(missing.GetAnimations()[3].empty());
}

TEST(PackFile, SoundSamplesByOffsetAndLength)
{
	const std::vector<SoundSampleSpec> samples { { "Audio\\Music\\one.mp3", 44100, 7, 0x1234, { 1, 2, 3 } },
		                                         { "two.wav", 22050, 0, 0, { 4, 5, 6, 7, 8 } } };
	PackFile file;
	ASSERT_EQ(Read(BuildPack(SoundPackBlocks(samples)), file), PackResult::Success);
	ASSERT_EQ(file.GetAudioSampleHeaders().size(), 2u);
	const auto& header = file.GetAudioSampleHeaders()[0];
	EXPECT_EQ(header.Name(), "Audio\\Music\\one.mp3");
	EXPECT_EQ(header.sampleRate, 44100u);
	EXPECT_EQ(header.pitch, 7u);
	EXPECT_EQ(header.unknown0, 0x1234u);
	EXPECT_EQ(header.offset, 0u);
	EXPECT_EQ(file.GetAudioSampleHeaders()[1].offset, 3u);

	// A 260-character name fills its field with no NUL and is read only that far.
	PackFile unterminated;
	ASSERT_EQ(Read(BuildPack(SoundPackBlocks({ { std::string(300, 'x'), 8000, 0, 0x41414141, { 1 } } })), unterminated),
	          PackResult::Success);
	EXPECT_EQ(unterminated.GetAudioSampleHeaders()[0].Name(), std::string(260, 'x'));
	EXPECT_EQ(Bytes(file.GetAudioSamplesData()),
	          (std::vector<std::vector<uint8_t>> { { 1, 2, 3 }, { 4, 5, 6, 7, 8 } }));
}

TEST(PackFile, OpenByPath)
{
	TempDir dir;
	PackFile missing;
	EXPECT_EQ(missing.Open(dir / "absent.sad"), PackResult::OpenFailed);

	WriteBytes(dir / "with space.sad", BuildPack(SoundPackBlocks({ { "a.wav", 8000, 0, 0, { 9, 9 } } })));
	PackFile file;
	EXPECT_EQ(file.Open(dir / "with space.sad"), PackResult::Success);
	EXPECT_EQ(Bytes(file.GetAudioSamplesData()).at(0), (std::vector<uint8_t> { 9, 9 }));
}

// A pack of many empty blocks is charged as it is walked and sorted, and a quit asked
// for inside it ends the read at the next ask, not once every block is read, whichever
// way the pack is read.
TEST(PackFile, AQuitEndsTheReadInsideAPackOfEmptyBlocks)
{
	std::vector<PackBlockSpec> blocks;
	for (int i = 0; i < 40000; ++i)
	{
		blocks.push_back({ "e" + std::to_string(i), {} });
	}
	auto bytes = BuildPack(blocks);
	const uint64_t before = load::WorkCharged();
	PackFile whole;
	ASSERT_EQ(Read(bytes, whole), PackResult::Success);
	EXPECT_GE(load::WorkCharged() - before, 40000u);
	// The last empty block fills the last 36 bytes, which are never read. The blocks
	// are sorted in runs of thousands, merged.
	ASSERT_EQ(whole.GetBlocks().size(), 39999u);
	EXPECT_TRUE(std::is_sorted(whole.GetBlocks().begin(), whole.GetBlocks().end(),
	                           [](const PackBlock& a, const PackBlock& b) { return a.name < b.name; }));
	EXPECT_EQ(whole.GetBlocks().begin()->name, "e0");
	// A name met again in another run is still a duplicate.
	PatchU32(bytes, 8 + 36 * 39000, 0x00003565); // "e5"
	PackFile duplicate;
	EXPECT_EQ(Read(bytes, duplicate), PackResult::DuplicateBlockName);

	const auto clean = BuildPack(blocks);
	TempDir dir;
	WriteBytes(dir / "empty.sad", clean);
	for (const bool mapped : { false, true })
	{
		SCOPED_TRACE(mapped ? "mapped" : "in memory");
		load::SetQuitCheck([] { return true; });
		const uint64_t asked = load::WorkCharged();
		PackFile stopped;
		EXPECT_EQ(mapped ? stopped.Open(dir / "empty.sad") : Read(clean, stopped), PackResult::Interrupted);
		EXPECT_LE(load::WorkCharged() - asked, 2 * load::CheckWork);
		EXPECT_FALSE(stopped.IsLoaded());
		load::SetQuitCheck({});
	}
	// Past the read and the walk (some 41,400 units), the sort is charged as it goes.
	const uint64_t from = load::WorkCharged();
	load::SetQuitCheck([from] { return load::WorkCharged() - from > 42000; });
	PackFile sorting;
	EXPECT_EQ(Read(clean, sorting), PackResult::Interrupted);
	load::SetQuitCheck({});

	// One block of 8 MiB is charged as its bytes are read from a stream.
	load::SetQuitCheck([] { return true; });
	PackFile big;
	EXPECT_EQ(Read(BuildPack({ { "big", std::vector<uint8_t>(8u << 20) } }), big), PackResult::Interrupted);
	load::SetQuitCheck({});
	EXPECT_EQ(ResultToStr(PackResult::Interrupted), "a quit was asked for");
}
