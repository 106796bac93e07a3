/*
 * Feeds GLWFile images made of 196-byte glow records followed by a 32-bit count, and checks the
 * result together with the records kept. Records are read while more than 196 bytes remain, and
 * the next word is then compared with the number read. A mismatch still leaves the records
 * readable through GetGlows.
 */
#include "fixtures/GLWBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"
#include "velmorand/glw/GLWFile.h"

#include <gtest/gtest.h>

using namespace velmorand;
using namespace velmorand::testing;
using glw::GLWFile;
using glw::GLWResult;

TEST(GLWFile, ResultTexts)
{
	EXPECT_EQ(glw::ResultToStr(GLWResult::Success), "Success");
	EXPECT_EQ(glw::ResultToStr(GLWResult::OpenFailed), "Could not open file.");
	EXPECT_EQ(glw::ResultToStr(GLWResult::ItemCountMismatch), "Less glow items than expected.");
	EXPECT_EQ(glw::ResultToStr(static_cast<GLWResult>(9)), "Less glow items than expected.");
}

TEST(GLWFile, CraftedFilesGiveTheirResult)
{
	const GLWGlowSpec glow;
	const auto oneRecord = BuildGLW({ glow });
	// Cuts off the count, so the record's own first word, its size 196, is taken as the count.
	const std::vector<uint8_t> only196(oneRecord.begin(), oneRecord.begin() + 196);
	auto firstWordZero = BuildGLW({ glow });
	firstWordZero.resize(196);
	PatchU32(firstWordZero, 0, 0);
	struct Case
	{
		const char* what;
		std::vector<uint8_t> bytes;
		GLWResult expected;
		size_t records;
	};
	// 10 bytes after the count are ignored. With 193 the image has 393 bytes: after one record 197
	// remain, so a second is read, and the single byte left cannot hold a count. Fewer than four
	// bytes fail the same way.
	const std::vector<Case> cases {
		{ "count 0 alone", BuildGLW({}), GLWResult::Success, 0 },
		{ "one record", BuildGLW({ glow }), GLWResult::Success, 1 },
		{ "196 bytes, first word 196", only196, GLWResult::ItemCountMismatch, 0 },
		{ "196 bytes, first word 0", firstWordZero, GLWResult::Success, 0 },
		{ "two records, count 1", BuildGLW({ glow, glow }, 1), GLWResult::ItemCountMismatch, 2 },
		{ "one record, count 2", BuildGLW({ glow }, 2), GLWResult::ItemCountMismatch, 1 },
		{ "one record, count, 10 more bytes", BuildGLW({ glow }, std::nullopt, 10), GLWResult::Success, 1 },
		{ "one record, count, 193 more bytes", BuildGLW({ glow }, std::nullopt, 193), GLWResult::ItemCountMismatch, 2 },
		{ "empty", {}, GLWResult::ItemCountMismatch, 0 },
		{ "three bytes", { 0, 0, 0 }, GLWResult::ItemCountMismatch, 0 },
	};
	for (const auto& c : cases)
	{
		GLWFile file;
		EXPECT_EQ(file.OpenFromBuffer(c.bytes), c.expected) << c.what;
		EXPECT_EQ(file.GetGlows().size(), c.records) << c.what;
	}
}

TEST(GLWFile, RecordFields)
{
	GLWGlowSpec first { .name = "candle", .red = 0.5f, .x = 10, .y = 20, .z = 30, .emitterSize = 2 };
	// The long name is read back below as a C string, so it also needs its terminating zero kept.
	GLWGlowSpec second { .name = std::string(63, 'g') };
	TempDir dir;
	WriteBytes(dir / "lights.glw", BuildGLW({ first, second }));
	GLWFile file;
	ASSERT_EQ(file.Open(dir / "lights.glw"), GLWResult::Success);
	ASSERT_EQ(file.GetGlows().size(), 2u);
	const auto& glow = file.GetGlows()[0];
	EXPECT_EQ(glow.size, 196u);
	EXPECT_FLOAT_EQ(glow.red, 0.5f);
	EXPECT_FLOAT_EQ(glow.posZ, 30);
	EXPECT_FLOAT_EQ(glow.dirY, -1);
	EXPECT_EQ(glow.Name(), "candle");
	EXPECT_FLOAT_EQ(glow.emitterSize, 2);
	EXPECT_EQ(std::string(file.GetGlows()[1].name.data()), std::string(63, 'g'));

	// A path that cannot be opened gives its own result, apart from a count mismatch.
	GLWFile missing;
	EXPECT_EQ(missing.Open(dir / "none.glw"), GLWResult::OpenFailed);
}
