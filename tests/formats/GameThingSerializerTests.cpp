#include "Common/FileLines.h"
#include "FileSystem/FileStream.h"
#include "Serializer/GameThingSerializer.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <velmorand/LoadWork.h>

using namespace velmorand;
using namespace velmorand::testing;
using serializer::GameThingSerializer;
using Footpath = GameThingSerializer::Footpath;
using FootpathNode = GameThingSerializer::FootpathNode;

namespace
{

struct ReadResult
{
	std::vector<GameThingSerializer::FootpathLinkSave> saves;
	std::vector<Footpath> footpaths;
	int64_t position = 0;
};

class GameThingSerializerTest : public ::testing::Test
{
protected:
	void SetUp() override { EnsureLoggers(); }

	// Reads the two lists the way a level's footpath file is read.
	ReadResult Read(const std::vector<uint8_t>& bytes)
	{
		WriteBytes(_dir / "level.fot", bytes);
		filesystem::FileStream stream(_dir / "level.fot", filesystem::Stream::Mode::Read);
		GameThingSerializer serializer(stream);
		ReadResult result;
		result.saves = serializer.ReadFootpathLinkSaves();
		result.footpaths = serializer.ReadFootpaths();
		result.position = stream.Position();
		return result;
	}

	TempDir _dir;
};

FootpathNode Node(float y)
{
	FootpathNode node;
	node.x = 1;
	node.z = 2;
	node.y = y;
	return node;
}

} // namespace

TEST_F(GameThingSerializerTest, ExampleFileSharesTheBackReferencedFootpath)
{
	LogCapture log("game");
	const auto bytes = BuildFootpathExample();
	const auto result = Read(bytes);
	EXPECT_EQ(result.position, static_cast<int64_t>(bytes.size()));
	EXPECT_EQ(log.Text(), "");

	ASSERT_EQ(result.saves.size(), 1u);
	const auto& save = result.saves[0];
	EXPECT_EQ(save.word, 7u);
	EXPECT_EQ(save.byte, 1u);
	EXPECT_FLOAT_EQ(GameThingSerializer::FixedToWorld(save.x), 10.0f);
	EXPECT_FLOAT_EQ(save.y, 2.5f);
	EXPECT_EQ(save.link.word, 8u);
	ASSERT_EQ(save.link.footpaths.size(), 1u);
	const auto& path = save.link.footpaths[0];
	EXPECT_EQ(path.word, 9u);
	EXPECT_EQ(path.trailing, 0xABCDu);
	ASSERT_EQ(path.nodes.size(), 2u);
	EXPECT_EQ(path.nodes[0].flag, 1u);
	EXPECT_FLOAT_EQ(path.nodes[0].y, 0.5f);
	EXPECT_EQ(path.nodes[1].z, 131070u);
	EXPECT_FLOAT_EQ(GameThingSerializer::FixedToWorld(path.nodes[1].z), 20.0f);

	// The footpath list's back-reference reads only its index and names the same
	// record; the null entry adds nothing.
	ASSERT_EQ(result.footpaths.size(), 1u);
	EXPECT_TRUE(result.footpaths[0] == path);
}

TEST_F(GameThingSerializerTest, ChecksumMismatchIsLoggedAndReadingGoesOn)
{
	// Count 1, index 1, type 4 and a word 0 make 5 + 5 + 8 + 4 = 22 before the first checksum.
	auto bytes = BuildFootpathExample();
	ASSERT_EQ(bytes[16], 22);
	bytes[16] = 23;
	LogCapture log("game");
	const auto result = Read(bytes);
	// The running checksum takes in the wrong field too, so every later checksum is
	// one off as well: each mismatch is logged and reading goes on.
	const std::string first = "[error] Failed checksum (expected=00000016, read=00000017) at 00000014\n";
	EXPECT_EQ(log.Text().substr(0, first.size()), first);
	EXPECT_TRUE(log.Contains("[error] Failed checksum (expected=00000159, read=00000158) at 00000035\n"));
	EXPECT_EQ(result.saves.size(), 1u);
	EXPECT_EQ(result.footpaths.size(), 1u);
}

TEST_F(GameThingSerializerTest, ListsOfNullsAndEmptyFiles)
{
	const auto empty = Read(FootpathWriter().U32(0).U32(0).Bytes());
	EXPECT_TRUE(empty.saves.empty());
	EXPECT_TRUE(empty.footpaths.empty());
	EXPECT_EQ(empty.position, 8);

	// Index 0 and an index two above the table give nothing and read nothing more.
	const auto nulls = Read(FootpathWriter().U32(3).U32(0).U32(2).U32(9).U32(0).Bytes());
	EXPECT_TRUE(nulls.saves.empty());
	EXPECT_TRUE(nulls.footpaths.empty());
	EXPECT_EQ(nulls.position, 20);
}

TEST_F(GameThingSerializerTest, SavesWithoutALinkAreDropped)
{
	// A save whose link is null, then a save whose link is a back-reference to the
	// first save (not a link): neither yields a saved link.
	FootpathWriter w;
	w.U32(2);
	w.NewThing(1, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(0, 0, 0).U32(0);
	w.NewThing(2, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(0, 0, 0).U32(1);
	w.U32(0);
	const auto result = Read(w.Bytes());
	EXPECT_TRUE(result.saves.empty());
	EXPECT_EQ(result.position, static_cast<int64_t>(w.Bytes().size()));
}

TEST_F(GameThingSerializerTest, ErrorsEndTheRead)
{
	FootpathWriter wrongType;
	wrongType.U32(1).NewThing(1, FootpathWriter::kFootpathNode);
	try
	{
		Read(wrongType.Bytes());
		FAIL() << "no exception";
	}
	catch (const std::runtime_error& e)
	{
		EXPECT_STREQ(e.what(), "Type mismatch while parsing GameThing: got 3 but expected 4 at 0x00000008");
	}

	auto truncated = BuildFootpathExample();
	truncated.resize(truncated.size() - 2);
	try
	{
		Read(truncated);
		FAIL() << "no exception";
	}
	catch (const std::runtime_error& e)
	{
		EXPECT_STREQ(e.what(), "Error while reading file");
	}

	// A huge list count is not reserved up front: the file simply ends.
	EXPECT_THROW(Read(FootpathWriter().U32(0xFFFFFFFF).U32(0).Bytes()), std::runtime_error);
}

TEST(GameThingSerializerFootpath, Equality)
{
	Footpath a;
	a.nodes = { Node(1.0f), Node(2.0f) };
	Footpath b = a;
	EXPECT_TRUE(a == b);
	b.nodes = { Node(1.0f), Node(2.5f) };
	EXPECT_FALSE(a == b);
	b = a;
	b.trailing = 1;
	EXPECT_FALSE(a == b);
	b = a;
	b.nodes = { Node(1.0f) };
	EXPECT_FALSE(a == b);

	Footpath withNaN;
	withNaN.nodes = { Node(std::numeric_limits<float>::quiet_NaN()) };
	EXPECT_FALSE(withNaN == withNaN);

	EXPECT_FLOAT_EQ(GameThingSerializer::FixedToWorld(0), 0.0f);
	EXPECT_FLOAT_EQ(GameThingSerializer::FixedToWorld(65535), 10.0f);
}

// One footpath of 20,000 nodes, named again 1,000 times inside its link, the link
// named by 200 saved links, and the footpath named 2,000 times more in the
// footpath list: every name is one more reference to the records read once, with
// the values a copy would have.
TEST_F(GameThingSerializerTest, BackReferencesShareTheRecordsTheyName)
{
	constexpr uint32_t kNodes = 20000;
	constexpr uint32_t kSaves = 200;
	FootpathWriter w;
	w.U32(kSaves);
	w.NewThing(1, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(1, 2, 3.0f);
	w.NewThing(2, FootpathWriter::kFootpathLink).U32(0).U8(0);
	w.U32(1001);
	w.NewThing(3, FootpathWriter::kFootpath).U32(7).U8(8).U32(kNodes);
	for (uint32_t i = 0; i < kNodes; ++i)
	{
		w.Node(4 + i, i, 2 * i, static_cast<float>(i) * 0.5f, static_cast<uint8_t>(i));
	}
	w.U32(9); // trailing
	for (int i = 0; i < 1000; ++i)
	{
		w.U32(3);
	}
	uint32_t next = 4 + kNodes;
	for (uint32_t s = 1; s < kSaves; ++s)
	{
		w.NewThing(next++, FootpathWriter::kFootpathLinkSave).U32(s).U8(0).Position(s, s, 0.0f).U32(2);
	}
	w.U32(2000);
	for (int i = 0; i < 2000; ++i)
	{
		w.U32(3);
	}
	EXPECT_LT(w.Bytes().size(), 700u * 1024);

	WriteBytes(_dir / "big.fot", w.Bytes());
	filesystem::FileStream stream(_dir / "big.fot", filesystem::Stream::Mode::Read);
	GameThingSerializer serializer(stream);
	const auto saves = serializer.ReadFootpathLinkSaves();
	const auto footpaths = serializer.ReadFootpaths();
	EXPECT_EQ(stream.Position(), static_cast<int64_t>(w.Bytes().size()));
	// One record per thing stored in the file, however often it is named.
	EXPECT_EQ(serializer.GetThingCount(), size_t { 3 + kNodes + kSaves - 1 });

	ASSERT_EQ(saves.size(), kSaves);
	ASSERT_EQ(footpaths.size(), 2000u);
	const auto& links = saves[0].link.footpaths;
	ASSERT_EQ(links.size(), 1001u);
	const Footpath& path = links[0];
	EXPECT_EQ(path.word, 7u);
	EXPECT_EQ(path.byte, 8u);
	EXPECT_EQ(path.trailing, 9u);
	ASSERT_EQ(path.nodes.size(), kNodes);
	for (uint32_t i = 0; i < kNodes; ++i)
	{
		const auto& node = path.nodes[i];
		ASSERT_TRUE(node.x == i && node.z == 2 * i && node.y == static_cast<float>(i) * 0.5f &&
		            node.flag == static_cast<uint8_t>(i))
		    << "node " << i;
	}
	for (const auto& save : saves)
	{
		EXPECT_TRUE(save.link.footpaths.SharesStoreWith(links));
	}
	EXPECT_EQ(saves[kSaves - 1].x, kSaves - 1);
	for (const auto& footpath : footpaths)
	{
		EXPECT_TRUE(footpath.nodes.SharesStoreWith(path.nodes));
	}
	EXPECT_TRUE(links[1000].nodes.SharesStoreWith(path.nodes));
	EXPECT_TRUE(footpaths[1999] == path);
	EXPECT_TRUE(links[1000] == path);
}

// Every kind of list entry is bounded in all the lists of a file together, whatever it
// names: one footpath named again and again, one node named again and again. The
// file is refused at the first entry past the bound.
TEST_F(GameThingSerializerTest, ListEntriesPastTheirBoundRefuseTheFile)
{
	FootpathWriter footpaths;
	footpaths.U32(0).U32(load::MaxFootpaths + 1).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(0).U32(0);
	for (uint64_t i = 1; i <= load::MaxFootpaths; ++i)
	{
		footpaths.U32(1);
	}
	FootpathWriter nodes;
	nodes.U32(0).U32(1).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(load::MaxFootpathNodes + 1);
	nodes.Node(2, 0, 0, 0.0f);
	for (uint64_t i = 1; i <= load::MaxFootpathNodes; ++i)
	{
		nodes.U32(2);
	}
	nodes.U32(0);
	const std::pair<const FootpathWriter*, const char*> cases[] {
		{ &footpaths, "More footpaths than a footpath file can have (65536) at 0x00040025" },
		{ &nodes, "More footpath nodes than a footpath file can have (262144) at 0x00100043" },
	};
	for (const auto& [writer, refusal] : cases)
	{
		try
		{
			Read(writer->Bytes());
			ADD_FAILURE() << "no refusal: " << refusal;
		}
		catch (const std::runtime_error& e)
		{
			EXPECT_STREQ(e.what(), refusal);
		}
	}
}

// The entries are charged one by one: a quit asked for while a list of a million nulls
// is read ends the read there; and with the file's lines given, a checksum that fails
// again and again is logged once and counted.
TEST_F(GameThingSerializerTest, AQuitEndsTheReadAndFailedChecksumsAreCounted)
{
	FootpathWriter nulls;
	nulls.U32(1u << 20);
	for (uint32_t i = 0; i < (1u << 20); ++i)
	{
		nulls.U32(0);
	}
	nulls.U32(0);
	load::SetQuitCheck([] { return true; });
	EXPECT_THROW(Read(nulls.Bytes()), load::Interrupted);
	load::SetQuitCheck({});

	FootpathWriter bad;
	bad.U32(0).U32(1).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(1000);
	for (uint32_t i = 0; i < 1000; ++i)
	{
		bad.U32(i + 2).U32(FootpathWriter::kFootpathNode).U32(0).Checksum(bad.RunningChecksum() + 1);
		bad.U32(0).U8(0).Position(i, i, 0.0f).U8(0);
	}
	bad.U32(0);
	WriteBytes(_dir / "bad.fot", bad.Bytes());
	LogCapture log("game");
	{
		FileLines lines(_dir / "bad.fot");
		filesystem::FileStream stream(_dir / "bad.fot", filesystem::Stream::Mode::Read);
		GameThingSerializer serializer(stream, &lines);
		serializer.ReadFootpathLinkSaves();
		EXPECT_EQ(serializer.ReadFootpaths().front().nodes.size(), 1000u);
	}
	const auto text = log.Text();
	EXPECT_EQ(text.find("Failed checksum (expected="), text.rfind("Failed checksum (expected=")) << text;
	EXPECT_TRUE(log.Contains("bad.fot: 999 more lines \"Failed checksum\" were left out of the log\n")) << log.Text();
}
