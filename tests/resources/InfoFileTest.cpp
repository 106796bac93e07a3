// Reading info.dat and looking names up in its tables.

#include "Parsers/InfoFile.h"

#include "Parsers/InfoLookups.h"
#include "fixtures/PackBuilder.h"
#include "resources/NoopDevice.h"

#include <gtest/gtest.h>

namespace velmorand
{
namespace
{
using testing::LogCapture;
using InfoFileTest = testing::NoopDevice;

// Wraps the block in a pack of one block. It is taken by value because callers still compare their
// own image with the result; another name gives a pack without the expected block.
std::vector<uint8_t> InfoPack(std::vector<uint8_t> block, const std::string& name = "Info")
{
	return testing::BuildPack({ { name, std::move(block) } });
}

TEST_F(InfoFileTest, Version12IsTakenAsItIs)
{
	std::vector<uint8_t> image(582022);
	for (size_t i = 0; i < image.size(); ++i)
	{
		// The pattern repeats only every 256 bytes, so a shift by a few bytes would show in the
		// comparison.
		image[i] = static_cast<uint8_t>(i * 31 + 7);
	}
	Write("Scripts/info.dat", InfoPack(image));
	const auto info = InfoFile::LoadFromFile("Scripts/info.dat");
	ASSERT_TRUE(info);
	EXPECT_TRUE(std::equal(image.begin(), image.end(), info->bytes.begin()));
}

TEST_F(InfoFileTest, Version10GetsItsResizedTablePadded)
{
	std::vector<uint8_t> image(580710);
	for (size_t i = 0; i < image.size(); ++i)
	{
		// With no zero in the input, a zero in the output can only be padding. Neighbouring bytes
		// differ as well, which exposes a missing shift: input byte 310780 is 43, while byte
		// 310784 is 47.
		image[i] = static_cast<uint8_t>(i % 251 + 1); // never zero
	}
	Write("Scripts/info.dat", InfoPack(image));
	const auto info = InfoFile::LoadFromFile("Scripts/info.dat");
	ASSERT_TRUE(info);
	const auto& out = info->bytes;
	EXPECT_EQ(out[310527], image[310527]);
	EXPECT_EQ(out[310528 + 251], image[310528 + 251]);
	// The table starts at 310528 and its first record has 252 bytes in the file, so the four added
	// bytes run from 310780 to 310783.
	for (size_t i = 310780; i < 310784; ++i)
	{
		EXPECT_EQ(out[i], 0) << i;
	}
	EXPECT_EQ(out[310784], image[310780]) << "the second record follows the padding";
	// First byte after the table: 328 records growing by 4 bytes each move it by 1312, from 393184
	// to 394496. That is also the whole difference between the two image sizes.
	EXPECT_EQ(out[394496], image[393184]);
	EXPECT_EQ(out.back(), image.back());
}

TEST_F(InfoFileTest, FailuresAreLoggedAndGiveNothing)
{
	// One byte above the larger accepted size, then one byte below the smaller. The next two files
	// have an accepted size, so they fail for the block name and for the missing pack structure
	// instead.
	Write("Scripts/long.dat", InfoPack(std::vector<uint8_t>(582023)));
	Write("Scripts/short.dat", InfoPack(std::vector<uint8_t>(580709)));
	Write("Scripts/other.dat", InfoPack(std::vector<uint8_t>(582022), "INFO2"));
	Write("Scripts/notapack.dat", std::vector<uint8_t>(582022));
	const std::string missing = (game / "Scripts/missing.dat").string();
	const std::pair<const char*, std::string> cases[] {
		{ "Scripts/long.dat",
		  "[critical] Info block size does not match that of GInfo of version 1.0 or 1.2: 582023 != 580710 or 582022" },
		{ "Scripts/short.dat",
		  "[critical] Info block size does not match that of GInfo of version 1.0 or 1.2: 580709 != 580710 or 582022" },
		{ "Scripts/other.dat", "[error] Failed to open Scripts/other.dat: No Info block in pack." },
		{ "Scripts/notapack.dat", "[error] Failed to open Scripts/notapack.dat: " },
		{ "Scripts/missing.dat", "[error] Failed to open Scripts/missing.dat: File " + missing + " not found" },
	};
	// Each case gets its own log capture, so a line from an earlier case cannot satisfy a later
	// one. The text is searched for as a part, which lets the case that is not a pack leave the
	// reason open.
	for (const auto& [path, line] : cases)
	{
		SCOPED_TRACE(path);
		LogCapture log("game");
		EXPECT_EQ(InfoFile::LoadFromFile(path), nullptr);
		EXPECT_TRUE(log.Contains(line)) << log.Text();
	}
}

// Tables written field by field at their offsets.
class InfoTables : public ::testing::Test
{
protected:
	// Takes a byte offset into the whole image and does not check it; the four bytes from there
	// must lie inside.
	void Put32(size_t at, int32_t value) { std::memcpy(info.bytes.data() + at, &value, 4); }
	// Writes no terminating zero, so a shorter text put over a longer one would keep the old tail.
	void PutText(size_t at, const std::string& text) { std::memcpy(info.bytes.data() + at, text.data(), text.size()); }
	// Fills the three fields the abode lookups are tested on. Record 5, for example, starts at
	// 76520 + 2200 = 78720, with its type at 78996, its name at 79000 and its tribe at 79048.
	void Abode(size_t k, int32_t type, const std::string& name, int32_t tribe)
	{
		const size_t record = 76520 + 440 * k;
		Put32(record + 276, type);
		PutText(record + 280, name);
		Put32(record + 328, tribe);
	}
	// Turns a throw into its text, so one comparison checks both that it happened and what it
	// says. A call that returns normally gives "no error", which matches none of the expected
	// messages.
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
	void SetUp() override
	{
		// Every record a type no lookup asks for, unless set.
		for (size_t k = 0; k < 147; ++k)
		{
			// The empty name copies nothing; 99 as type and tribe is what keeps the record from
			// matching. The 147 records of 440 bytes end at 141200, where the records of the next
			// loop begin.
			Abode(k, 99, "", 99);
		}
		for (size_t k = 0; k < 84; ++k)
		{
			Put32(141200 + 916 * k + 484, 99);
		}
	}
	v120::InfoConstants info;
};

TEST_F(InfoTables, RecordFieldsAndBounds)
{
	Put32(76520 + 440 * 3 + 332, 166);
	Put32(76520 + 440 * 3 + 356, 4);
	// 19 is itself no valid pot, as the check below shows: the field is returned as stored, and
	// only the index passed to Pot is checked.
	Put32(285072 + 308 * 18 + 276, 19);
	Put32(548876 + 280 * 3 + 272, 55);
	EXPECT_EQ(info.Abode(3).MeshId(), 166);
	EXPECT_EQ(info.Abode(3).MaxVillagers(), 4u);
	EXPECT_EQ(info.Pot(18).NextPot(), 19);
	EXPECT_EQ(info.BigForest(3).MeshId(), 55);
	// The fixed text, then what was out of range.
	EXPECT_EQ(ErrorOf([&] { (void)info.Abode(147); }), "invalid array<T, N> subscript (abode type 147, valid 0..146)");
	EXPECT_EQ(ErrorOf([&] { (void)info.Pot(19); }), "invalid array<T, N> subscript (pot type 19, valid 0..18)");
	EXPECT_EQ(ErrorOf([&] { (void)info.BigForest(-1); }), "invalid array<T, N> subscript (forest type -1, valid 0..3)");
	EXPECT_THROW((void)info.Feature(76), std::out_of_range);
}

TEST_F(InfoTables, AbodesByTribeAndName)
{
	Abode(2, 3, "ABODE_D", -1);
	Abode(5, 3, "ABODE_D", 1);
	EXPECT_EQ(FindAbodeInfoForTribe(info, Tribe::AFRICAN, AbodeType::D), 5u) << "the later record wins";
	EXPECT_EQ(FindAbodeInfoForTribe(info, Tribe::NORSE, AbodeType::D), 2u) << "common to every tribe";
	Abode(7, 3, "ABODE_D", -1);
	// Record 7 is common to all tribes yet beats the African record 5, so position decides and not
	// how closely the tribe matches.
	EXPECT_EQ(FindAbodeInfoForTribe(info, Tribe::AFRICAN, AbodeType::D), 7u);
	EXPECT_EQ(ErrorOf([&] { (void)FindAbodeInfoForTribe(info, Tribe::AZTEC, AbodeType::WONDER); }),
	          "Could not find info for AZTEC + WONDER");
	EXPECT_EQ(ErrorOf([&] { (void)FindAbodeInfoForTribe(info, Tribe { 9 }, AbodeType::WONDER); }),
	          "invalid array<T, N> subscript");

	EXPECT_EQ(FindAbodeInfo(info, "AFRICAN_ABODE_D"), 5u);
	// Records 2 and 7 hold exactly this name, but the search wants the tribe's name in front of
	// it, in matching case.
	EXPECT_EQ(ErrorOf([&] { (void)FindAbodeInfo(info, "ABODE_D"); }), "Could not find info for ABODE_D");
	EXPECT_EQ(ErrorOf([&] { (void)FindAbodeInfo(info, "african_ABODE_D"); }),
	          "Could not find info for african_ABODE_D");
	// A name filling its whole 48-byte field ends at the field.
	Abode(9, 0, std::string(48, 'N'), 8);
	// The tribe number starts at offset 328, right after the 48 bytes from 280, so no zero
	// separates them and the reader has to stop by length.
	EXPECT_EQ(FindAbodeInfo(info, "TIBETAN_" + std::string(48, 'N')), 9u);
}

TEST_F(InfoTables, FeaturesAnimatedStaticsAndVillagers)
{
	PutText(233070 + 276 * 4 + 8, "Fence");
	PutText(254606 + 284 * 15 + 8, "Windmill");
	EXPECT_EQ(FindFeatureInfo(info, "Fence"), 4u);
	EXPECT_EQ(ErrorOf([&] { (void)FindFeatureInfo(info, "fence"); }), "Could not find info for fence");
	EXPECT_EQ(FindAnimatedStaticInfo(info, "Windmill"), 15u);

	// Two records with the same values: the search must return the later one, 20. Asking for
	// TRADER then fails although the tribe is the same, so both parts have to match.
	for (const size_t k : { 10, 20 })
	{
		Put32(141200 + 916 * k + 484, 6);
		Put32(141200 + 916 * k + 492, 3);
	}
	EXPECT_EQ(FindVillagerInfo(info, Tribe::GREEK, cvscriptx::VillagerNumber::FARMER), 20u);
	EXPECT_EQ(ErrorOf([&] { (void)FindVillagerInfo(info, Tribe::GREEK, cvscriptx::VillagerNumber::TRADER); }),
	          "Could not find info for GREEK + TRADER");
}

} // namespace
} // namespace velmorand
