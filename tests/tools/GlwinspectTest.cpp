/*
 * Drives the real glwinspect program through its read, extract and write subcommands and checks
 * exit codes, exact output and the files left behind. Extract turns a GLW file into JSON and write
 * turns JSON back, so the central test sends records through both and demands identical bytes.
 * Other tests fix what write accepts and refuses, how name lengths are bounded, and that the
 * failures checked leave no output file. Input files come either from BuildGLW or from raw records
 * assembled here, which give control over every field.
 */
#include "ToolTest.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/PackBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velmorand::testing;

namespace
{
const std::string Tool = "glwinspect";

// Each call is a fresh process, so successive calls in a test share nothing but the files in its
// temporary folder.
RunResult Glw(const std::vector<std::string>& args)
{
	return RunProgram(ProgramPath(Tool), args);
}

// A record with every field distinct: size, unk1, then the 31 floats
// 0.1 x (k + 1), the name, the emitter size.
std::vector<uint8_t> DistinctRecord(uint32_t seed, const std::string& name)
{
	ByteWriter w;
	// Size and unk1 vary with the seed too: records 0, 1 and 2 carry sizes 196, 197 and 198. A
	// writer that computed the size instead of keeping the stored one would fail the round trip.
	w.U32(196 + seed).U32(seed * 7);
	// These floats take bytes 8 to 127, which puts the name at offset 128 and the emitter size at
	// 192, for 196 bytes in all.
	for (int k = 0; k < 30; ++k)
	{
		w.F32(0.1f * static_cast<float>(k + 1) + static_cast<float>(seed));
	}
	w.Text(name, 64).F32(-2.5f * static_cast<float>(seed + 1));
	return w.Take();
}

// The record count comes after the records, not before them. An empty list gives just the four
// bytes of a zero count.
std::vector<uint8_t> GlwOf(const std::vector<std::vector<uint8_t>>& records)
{
	ByteWriter w;
	for (const auto& r : records)
	{
		w.Bytes(r);
	}
	w.U32(static_cast<uint32_t>(records.size()));
	return w.Take();
}
} // namespace

TEST(Glwinspect, CommandLine)
{
	TempDir dir;
	const auto out = (dir / "out").string();
	// Help wins over the rest of its line, so the missing file named there is never reported. An
	// option without its value, as in the last case, is the parser's error and not a usage error.
	ExpectCommandLines(Tool, "Inspect and extract information from Corvalis GLW files.",
	                   {
	                       { {}, 1, CommandLineCase::HelpOnStderr },
	                       { { "-h", "read", "-l", "missing.glw" }, 0, CommandLineCase::HelpOnStdout },
	                       UsageError({ "list" }, "Unknown subcommand \"list\": expected read, write or extract."),
	                       UsageError({ "read" }, "The read subcommand needs one of --list-glows or --glow-content."),
	                       UsageError({ "write", "-i", "x.json" }, "The write subcommand needs --output."),
	                       UsageError({ "extract", "-i", "x.glw" }, "The extract subcommand needs --output."),
	                       // extract asks for -i without testing it: the parser's error.
	                       { { "extract", "-o", out }, 1, CommandLineCase::ParserError },
	                       UsageError({ "write", "-o", out }, "The write subcommand needs --input-glow."),
	                       { { "read", "--bogus", "x" }, 1, CommandLineCase::ParserError },
	                       { { "read", "-l" }, 1, CommandLineCase::ParserError },
	                   });
	EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Glwinspect, ListsTheGlowsOfEachFileAndListWinsOverContent)
{
	TempDir dir;
	// Spaces in both the file name and a glow name check that neither is split or escaped in the
	// listing.
	WriteBytes(dir / "a b.glw", BuildGLW({ { .name = "torch" }, { .name = "fire pit" } }));
	WriteBytes(dir / "b.glw", BuildGLW({ { .name = "other" } }));
	const auto a = (dir / "a b.glw").string();
	// With both options given, only the -l file may show up; nothing of b.glw is printed.
	const auto run = Glw({ "read", "-l", a, "-g", (dir / "b.glw").string() });
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.out, "file: " + a + "\n\t0: name \"torch\"\n\t1: name \"fire pit\"\n");
}

TEST(Glwinspect, PrintsGlowContentsAndGoesOnAfterAFailedFile)
{
	TempDir dir;
	const auto a = (dir / "a.glw").string();
	const auto c = (dir / "c.glw").string();
	WriteBytes(a,
	           BuildGLW({ { .name = "torch", .red = 0.5f, .green = 0.25f, .blue = 1, .x = 1, .y = -2, .z = 3.5f } }));
	WriteBytes(c, BuildGLW({}));
	const auto missing = (dir / "missing.glw").string();
	// The missing file stands between two readable ones, so the run has to continue past it, yet
	// the exit code is still 1.
	const auto run = Glw({ "read", "-g", a + "," + missing + "," + c });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, missing + ": Could not open file. (No such file or directory)\n");
	// c holds no glows: nothing of it is printed, not even its file line.
	EXPECT_EQ(run.out, "file: " + a +
	                       ", glow: 0\n"
	                       "information:\n"
	                       "\tname: torch\n"
	                       "\tred: 0.500000\n"
	                       "\tgreen: 0.250000\n"
	                       "\tblue: 1.000000\n"
	                       "\tPosition XYZ: 1.000000, -2.000000, 3.500000\n");
}

TEST(Glwinspect, CountThatDiffersFromTheRecordsFails)
{
	TempDir dir;
	const auto bad = (dir / "bad.glw").string();
	// Two records under a stored count of 3. Standard output must stay empty, so the mismatch has
	// to be found before the file line is printed.
	WriteBytes(bad, BuildGLW({ {}, {} }, 3));
	const auto run = Glw({ "read", "-l", bad });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, bad + ": Less glow items than expected.\n");
	EXPECT_EQ(run.out, "");
}

TEST(Glwinspect, ExtractThenWriteReproducesTheFile)
{
	TempDir dir;
	// The names cover an ordinary one, an empty one and 63 bytes, the longest that leaves room for
	// a terminating zero in the 64-byte field.
	const auto glw =
	    GlwOf({ DistinctRecord(0, "torch"), DistinctRecord(1, ""), DistinctRecord(2, std::string(63, 'n')) });
	WriteBytes(dir / "in.glw", glw);
	const auto json = (dir / "glows json").string();
	auto run = Glw({ "extract", "-i", (dir / "in.glw").string(), "-o", json });
	ASSERT_EQ(run.exitCode, 0) << run.err;

	const auto text = ReadText(json);
	EXPECT_TRUE(text.ends_with("}\n]\n"));
	// 0.1 has no exact float form, so the JSON shows the stored float widened to double. Those
	// digits are enough to get the same 32 bits back on write; a value rounded to 0.1 here would
	// fail this check.
	EXPECT_NE(text.find("\n    {\n        \"size\": 196,\n        \"unk1\": 0,\n        \"red\": 0.10000000149011612,"),
	          std::string::npos)
	    << text.substr(0, 200);
	// ordered_json keeps the keys in file order. The plain json type sorts them, which would hide
	// a change in the order compared below.
	const auto document = nlohmann::ordered_json::parse(text);
	ASSERT_EQ(document.size(), 3u);
	std::vector<std::string> keys;
	for (const auto& [key, value] : document[0].items())
	{
		keys.push_back(key);
	}
	const std::vector<std::string> expected = { "size",  "unk1",  "red",   "green", "blue",  "posX",       "posY",
		                                        "posZ",  "unkX",  "unkY",  "unkZ",  "unkX2", "unkY2",      "unkZ2",
		                                        "unk14", "unk15", "unk16", "unk17", "unk18", "unk19",      "unk20",
		                                        "unk21", "unk22", "unk23", "unk24", "unk25", "unk26",      "dirX",
		                                        "dirY",  "dirZ",  "unk27", "unk28", "name",  "emitterSize" };
	EXPECT_EQ(keys, expected);
	EXPECT_EQ(document[0]["name"], "torch");

	run = Glw({ "write", "-i", json, "-o", (dir / "out.glw").string() });
	ASSERT_EQ(run.exitCode, 0) << run.err;
	// Compares whole files, so the sizes, the unknown fields, the name field's 64 bytes and the
	// trailing count must all survive the trip.
	EXPECT_TRUE(ReadBytes(dir / "out.glw") == glw);
}

TEST(Glwinspect, FileWithoutGlowsIsNullAndBack)
{
	TempDir dir;
	// A file without glows is nothing but its count.
	const auto empty = BuildGLW({});
	ASSERT_EQ(empty.size(), 4u);
	WriteBytes(dir / "empty.glw", empty);
	auto run = Glw({ "read", "-l", (dir / "empty.glw").string() });
	EXPECT_EQ(run.out, "file: " + (dir / "empty.glw").string() + "\n");
	run = Glw({ "extract", "-i", (dir / "empty.glw").string(), "-o", (dir / "e.json").string() });
	ASSERT_EQ(run.exitCode, 0);
	// No glows are written as null, not as an empty array, and the write below must take null back
	// as zero records.
	EXPECT_EQ(ReadText(dir / "e.json"), "null\n");
	run = Glw({ "write", "-i", (dir / "e.json").string(), "-o", (dir / "e.glw").string() });
	ASSERT_EQ(run.exitCode, 0);
	EXPECT_TRUE(ReadBytes(dir / "e.glw") == empty);
}

TEST(Glwinspect, WriteTakesNumbersOfAnyKindAndObjectsByKey)
{
	TempDir dir;
	// One record given as an object of records (walked by key), with integer,
	// boolean and truncated values.
	nlohmann::json glow;
	// Fractions are cut off, not rounded: 196.9 becomes 196. The boolean below becomes 1.
	glow["size"] = 196.9;
	glow["unk1"] = true;
	// Together with size, unk1 and name, these are all the keys a record needs; the refusal test
	// below shows that a missing one is an error.
	for (const char* key :
	     { "red",   "green", "blue",  "posX",  "posY",  "posZ",  "unkX",  "unkY",  "unkZ",       "unkX2", "unkY2",
	       "unkZ2", "unk14", "unk15", "unk16", "unk17", "unk18", "unk19", "unk20", "unk21",      "unk22", "unk23",
	       "unk24", "unk25", "unk26", "dirX",  "dirY",  "dirZ",  "unk27", "unk28", "emitterSize" })
	{
		glow[key] = 2;
	}
	glow["name"] = "lamp";
	nlohmann::json document;
	// The key "only" is no part of the record and leaves no trace in the output.
	document["only"] = glow;
	WriteText(dir / "in.json", document.dump());
	const auto run = Glw({ "write", "-i", (dir / "in.json").string(), "-o", (dir / "out.glw").string() });
	ASSERT_EQ(run.exitCode, 0) << run.err;
	const auto bytes = ReadBytes(dir / "out.glw");
	// One 196-byte record plus the 4-byte count.
	ASSERT_EQ(bytes.size(), 200u);
	EXPECT_EQ(ReadU32(bytes, 0), 196u);
	EXPECT_EQ(ReadU32(bytes, 4), 1u);
	EXPECT_EQ(ReadU32(bytes, 8), 0x40000000u); // 2.0f
	// The name follows two integers and thirty floats: 8 + 30 * 4 = 128.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[128])), "lamp");
	// The count, directly after the single record.
	EXPECT_EQ(ReadU32(bytes, 196), 1u);
}

TEST(Glwinspect, WriteRefusesDocumentsItCannotConvertAndWritesNothing)
{
	TempDir dir;
	// A valid record to damage.
	WriteBytes(dir / "one.glw", BuildGLW({ { .name = "torch" } }));
	// The damaged documents start from the tool's own output, so each differs from an accepted one
	// only in the way its label says. If this step fails, the cases below mean nothing, hence the
	// assertion.
	ASSERT_EQ(Glw({ "extract", "-i", (dir / "one.glw").string(), "-o", (dir / "one.json").string() }).exitCode, 0);
	const auto good = nlohmann::json::parse(ReadText(dir / "one.json"));

	auto missingKey = good;
	missingKey[0].erase("dirY");
	auto wrongKind = good;
	wrongKind[0]["red"] = "bright";
	auto longName = good;
	// One byte more than the 63 that the round trip accepts, leaving no room for the terminating
	// zero.
	longName[0]["name"] = std::string(64, 'x');
	auto negativeSize = good;
	// Cutting off the fraction gives -1, still below the unsigned range.
	negativeSize[0]["size"] = -1.5;
	auto negativeInteger = good;
	negativeInteger[0]["size"] = -1;
	auto wideInteger = good;
	// This is 2^32, one past the largest value a 32-bit field holds.
	wideInteger[0]["unk1"] = 4294967296u;

	const std::pair<const char*, std::string> cases[] = {
		{ "not JSON", "[{" },
		{ "trailing text", good.dump() + " x" },
		{ "comment", "// glows\n" + good.dump() },
		{ "element not an object", "[1]" },
		{ "missing key", missingKey.dump() },
		{ "value of the wrong kind", wrongKind.dump() },
		{ "name of 64 bytes", longName.dump() },
		{ "float out of the unsigned range", negativeSize.dump() },
		{ "negative integer for an unsigned field", negativeInteger.dump() },
		{ "integer past 32 bits", wideInteger.dump() },
	};
	for (const auto& [what, text] : cases)
	{
		SCOPED_TRACE(what);
		WriteText(dir / "bad.json", text);
		// All cases share this path, so a file wrongly written by one case would also make the
		// later ones fail. Look at the first failing label.
		const auto out = dir / "bad.glw";
		const auto run = Glw({ "write", "-i", (dir / "bad.json").string(), "-o", out.string() });
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_FALSE(run.err.empty());
		EXPECT_FALSE(std::filesystem::exists(out));
	}
	// A negative number is no value for an unsigned field, not one wrapped round.
	WriteText(dir / "bad.json", negativeInteger.dump());
	EXPECT_EQ(Glw({ "write", "-i", (dir / "bad.json").string(), "-o", (dir / "bad.glw").string() }).err,
	          (dir / "bad.json").string() +
	              ": value of \"size\" is negative: -1, where an unsigned integer is needed\n");
}

TEST(Glwinspect, NamesAreBoundedToTheirField)
{
	TempDir dir;
	// 64 name bytes without a zero: printing stops at the field's end.
	auto record = DistinctRecord(0, std::string(64, 'q'));
	// This name is one byte longer than write would accept, yet the reader must list it in full.
	WriteBytes(dir / "full.glw", GlwOf({ record }));
	auto run = Glw({ "read", "-l", (dir / "full.glw").string() });
	EXPECT_EQ(run.out, "file: " + (dir / "full.glw").string() + "\n\t0: name \"" + std::string(64, 'q') + "\"\n");

	// A name that is not UTF-8 cannot be a JSON string: extract fails, writes nothing.
	record = DistinctRecord(0, "caf\xE9");
	// In UTF-8, 0xE9 opens a three-byte sequence, but here the name ends right after it.
	WriteBytes(dir / "latin.glw", GlwOf({ record }));
	run = Glw({ "extract", "-i", (dir / "latin.glw").string(), "-o", (dir / "latin.json").string() });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_FALSE(run.err.empty());
	EXPECT_FALSE(std::filesystem::exists(dir / "latin.json"));
}

TEST(Glwinspect, ExtractFailures)
{
	TempDir dir;
	// The input is readable, so the first failure can only come from the output, whose folders do
	// not exist and are not created.
	WriteBytes(dir / "one.glw", BuildGLW({ {} }));
	auto run = Glw({ "extract", "-i", (dir / "one.glw").string(), "-o", (dir / "no" / "such" / "x.json").string() });
	EXPECT_EQ(run.exitCode, 1);
	run = Glw({ "extract", "-i", (dir / "missing.glw").string(), "-o", (dir / "x.json").string() });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, (dir / "missing.glw").string() + ": Could not open file. (No such file or directory)\n");
	// An unreadable input must not leave an empty or partial output behind; the same holds for
	// write below.
	EXPECT_FALSE(std::filesystem::exists(dir / "x.json"));
	run = Glw({ "write", "-i", (dir / "missing.json").string(), "-o", (dir / "x.glw").string() });
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err, (dir / "missing.json").string() + ": Could not open file. (No such file or directory)\n");
	EXPECT_FALSE(std::filesystem::exists(dir / "x.glw"));
}
