/*
 * Checks how an LND land file is parsed, from its section layout to the result code given for
 * damaged input. The parsing tests build an image in memory with BuildLND, hand it to an LNDFile
 * through a buffer or a path, then compare the result and what the accessors return. Damage is
 * done by patching or shortening a valid image at offsets summed from the section sizes. The last
 * test also uses the process-wide work counter and quit check, which it has to clear again.
 */
#include "fixtures/LNDBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/lnd/LNDFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <velmorand/LoadWork.h>

using namespace velmorand;
using namespace velmorand::testing;
using lnd::LNDFile;
using lnd::LNDResult;

TEST(LNDFile, ResultTexts)
{
	// The position in this list is the numeric value of the result, so a new result needs its text
	// at the same position here.
	const std::vector<std::string_view> texts {
		"Success",
		"Could not open file.",
		"File too small to be a valid LND file.",
		"File has non standard block size.",
		"File has non standard material size.",
		"File has non standard country size.",
		"Blocks are beyond the end of the file.",
		"Materials are beyond the end of the file.",
		"Countries are beyond the end of the file.",
		"Extra Textures are beyond the end of the file.",
		"Parsing ended without reaching end of file.",
		"a quit was asked for",
	};
	for (size_t i = 0; i < texts.size(); ++i)
	{
		EXPECT_EQ(lnd::ResultToStr(static_cast<LNDResult>(i)), texts[i]) << i;
	}
}

TEST(LNDFile, CraftedFilesGiveTheirResult)
{
	// Sections of this file end at: header 1052, low-resolution textures, two
	// blocks, two countries, one material, then the two maps.
	const LNDSpec full { .blockRecords = 2, .countries = 2, .materials = 1, .lowResolutionTexelBytes = { 8 } };
	const auto bytes = BuildLND(full);
	const size_t afterBlocks = kLNDHeaderSize + kLNDLowResolutionHeaderSize + 8 + 2 * kLNDBlockSize;
	const size_t afterCountries = afterBlocks + 2 * kLNDCountrySize;
	const size_t afterMaterials = afterCountries + kLNDMaterialSize;
	// Pins the offsets above to the built image; if the builder's layout changed, the patches
	// below would hit the wrong fields.
	ASSERT_EQ(bytes.size(), afterMaterials + kLNDExtraTexturesSize);

	// The size is captured by value because the returned function runs later, when this call's
	// parameter is gone.
	const auto truncate = [](size_t size) { return [size](std::vector<uint8_t>& b) { b.resize(size); }; };
	const auto set = [](size_t position, uint32_t value)
	{ return [=](std::vector<uint8_t>& b) { PatchU32(b, position, value); }; };
	const size_t lowResSize = kLNDHeaderSize + 16;
	struct Case
	{
		const char* what;
		std::function<void(std::vector<uint8_t>&)> patch;
		LNDResult expected;
	};
	// Where several fields are wrong, the first check decides: with all three sizes bad, the block
	// size is reported. The size cases after it spoil one field each, so that a later check is
	// reached. The stored texel data size counts four bytes more than the texels, so 3 is below
	// even an empty texture's size. The block count is one more than the records, so 0 is invalid
	// too.
	const std::vector<Case> cases {
		{ "valid", [](auto&) {}, LNDResult::Success },
		{ "1051 bytes", truncate(1051), LNDResult::FileTooSmall },
		{ "all sizes wrong",
		  [](auto& b)
		  {
		      PatchU32(b, 1036, 2521);
		      PatchU32(b, 1040, 131073);
		      PatchU32(b, 1044, 3077);
		  },
		  LNDResult::NonStandardBlockSize },
		{ "material size 131073", set(1040, 131073), LNDResult::NonStandardMaterialSize },
		{ "country size 3075", set(1044, 3075), LNDResult::NonStandardCountrySize },
		{ "texel data size 3", set(lowResSize, 3), LNDResult::FileTooSmall },
		{ "texel data beyond the file", set(lowResSize, 0xFFFFFFFF), LNDResult::FileTooSmall },
		{ "texture count huge", set(kLNDLowResolutionCountField, 0x7FFFFFFF), LNDResult::FileTooSmall },
		{ "block count 0", set(kLNDBlockCountField, 0), LNDResult::BlocksBeyondFile },
		{ "block count huge", set(kLNDBlockCountField, 0xFFFFFFFF), LNDResult::BlocksBeyondFile },
		{ "ends inside the blocks", truncate(afterBlocks - 1), LNDResult::BlocksBeyondFile },
		{ "ends one byte before the last country", truncate(afterCountries - 1), LNDResult::CountriesBeyondFile },
		{ "ends one byte before the materials end", truncate(afterMaterials - 1), LNDResult::MaterialsBeyondFile },
		{ "ends one byte before the bump map ends", truncate(bytes.size() - 1), LNDResult::ExtraTexturesBeyondFile },
	};
	for (const auto& c : cases)
	{
		auto file = std::make_unique<LNDFile>();
		// Each case damages its own copy, so the valid image stays intact for the next one.
		auto damaged = bytes;
		c.patch(damaged);
		EXPECT_EQ(file->OpenFromBuffer(damaged), c.expected) << c.what;
	}
}

TEST(LNDFile, MinimalFile)
{
	const auto bytes = BuildLND({});
	// 1052 bytes of header plus 131072 for the two maps, with no other section present.
	ASSERT_EQ(bytes.size(), 132124u);
	auto file = std::make_unique<LNDFile>();
	ASSERT_EQ(file->OpenFromBuffer(bytes), LNDResult::Success);
	// The stored count is one above the number of block records, so a file without blocks still
	// says 1.
	EXPECT_EQ(file->GetBlockCount(), 1u);
	EXPECT_TRUE(file->GetBlocks().empty());
	EXPECT_TRUE(file->GetCountries().empty());
	EXPECT_TRUE(file->GetMaterials().empty());
	EXPECT_TRUE(file->GetUnaccounted().empty());
	// Index 300 lies past the first 256 values, where the pattern has wrapped: 300 % 256 is 44,
	// and the bump map holds 255 - 44 = 211.
	EXPECT_EQ(file->GetNoiseMap()[300], 300 % 256);
	EXPECT_EQ(file->GetBumpMap()[300], 255 - 300 % 256);
}

TEST(LNDFile, SectionsAreReadInOrder)
{
	const auto bytes = BuildLND({ .blockRecords = 2,
	                              .countries = 2,
	                              .materials = 2,
	                              .lowResolutionTexelBytes = { 0, 5 },
	                              .trailingBytes = 10 });
	auto file = std::make_unique<LNDFile>();
	ASSERT_EQ(file->OpenFromBuffer(bytes), LNDResult::Success);

	ASSERT_EQ(file->GetLowResolutionTextures().size(), 2u);
	EXPECT_TRUE(file->GetLowResolutionTextures()[0].texels.empty());
	const auto& second = file->GetLowResolutionTextures()[1];
	// Five texel bytes are stored as size 9; the reader must take off the extra four or it would
	// run into the next section.
	EXPECT_EQ(second.header.texelDataSize, 9u);
	EXPECT_EQ(second.header.material, 8u);
	EXPECT_EQ(second.texels, (std::vector<uint8_t> { 1, 2, 3, 4, 5 }));

	ASSERT_EQ(file->GetBlocks().size(), 2u);
	const auto& block = file->GetBlocks()[1];
	// Records are numbered from 1, so the second one has index 2. Its map position is its block
	// position times 160: 1 gives 160 and 2 gives 320.
	EXPECT_EQ(block.index, 2u);
	EXPECT_FLOAT_EQ(block.mapX, 160);
	EXPECT_FLOAT_EQ(block.mapZ, 320);
	EXPECT_EQ(block.blockX, 1u);
	EXPECT_EQ(block.blockZ, 2u);
	// Cell (cx, cz) is cells[cx * 17 + cz].
	const auto& cell = block.cells[3 * 17 + 5];
	// Cell 3 * 17 + 5 is 56 and holds 57; swapping the two coordinates would read cell 88 instead.
	EXPECT_EQ(cell.altitude, 3 * 17 + 5 + 1);
	EXPECT_EQ(cell.properties.country, 8u);
	EXPECT_EQ(cell.luminosity, 40);
	// The table is indexed by blockX * 32 + blockZ, here 34, and gives the block's index from 1,
	// not its position in GetBlocks().
	EXPECT_EQ(file->GetLookUpTable()[1 * 32 + 2], 2);

	ASSERT_EQ(file->GetCountries().size(), 2u);
	EXPECT_EQ(file->GetCountries()[1].unknown, 1u);
	EXPECT_EQ(file->GetCountries()[1].materials[200].secondMaterialIndex, 201u);
	EXPECT_EQ(file->GetCountries()[1].materials[200].coefficient, 1u);

	ASSERT_EQ(file->GetMaterials().size(), 2u);
	EXPECT_EQ(file->GetMaterials()[1].type, 1u);
	EXPECT_EQ(file->GetMaterials()[1].texels[65535], 0);

	EXPECT_EQ(file->GetBumpMap()[65535], 0);
	// Bytes after the last map don't fail the read; they are kept as unaccounted.
	ASSERT_EQ(file->GetUnaccounted().size(), 10u);
	EXPECT_EQ(file->GetUnaccounted()[9], 0xA9);
	EXPECT_TRUE(file->IsLoaded());
}

TEST(LNDFile, OpenByPath)
{
	TempDir dir;
	WriteBytes(dir / "land.lnd", BuildLND({ .blockRecords = 1 }));
	auto file = std::make_unique<LNDFile>();
	EXPECT_EQ(file->Open(dir / "land.lnd"), LNDResult::Success);
	EXPECT_EQ(file->GetBlocks().size(), 1u);
	auto missing = std::make_unique<LNDFile>();
	EXPECT_EQ(missing->Open(dir / "none.lnd"), LNDResult::OpenFailed);
}

// The sections are read in pieces, each charged, so a quit asked for while 10 MB of
// block records are read ends the read with its own result, not at the file's end.
TEST(LNDFile, AQuitEndsTheReadInsideItsBlocks)
{
	const auto bytes = BuildLND({ .blockRecords = 4000 });
	// The counter runs on across reads, so only the difference belongs to this one.
	const auto before = load::WorkCharged();
	auto whole = std::make_unique<LNDFile>();
	ASSERT_EQ(whole->OpenFromBuffer(bytes), LNDResult::Success);
	EXPECT_GE(load::WorkCharged() - before, bytes.size() / 1024);

	uint32_t asks = 0;
	// Says yes on the second ask only, so the count of 2 below also shows that the reader does not
	// ask again after a yes.
	load::SetQuitCheck([&] { return ++asks == 2; });
	auto stopped = std::make_unique<LNDFile>();
	EXPECT_EQ(stopped->OpenFromBuffer(bytes), LNDResult::Interrupted);
	// The check refers to the local counter and would interrupt later reads, so it is removed
	// before the test ends.
	load::SetQuitCheck({});
	EXPECT_EQ(asks, 2u);
	EXPECT_FALSE(stopped->IsLoaded());
	EXPECT_TRUE(stopped->GetCountries().empty()) << "stopped inside the blocks";
}
