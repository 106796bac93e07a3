#include "e2e/HostileLoads.h"
#include "fixtures/FootpathBuilder.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{

constexpr const char* kLandscapeLine = "LOAD_LANDSCAPE(\".\\Data\\Landscape\\Land1.lnd\")\n";
constexpr size_t kBlockSize = 2520;
constexpr size_t kHeaderSize = 1052;

// The start level made into its landscape line and `lines` copies of `line`.
fs::path LevelOf(const fs::path& game, const std::string& line, size_t lines)
{
	std::string text = kLandscapeLine;
	text.reserve(text.size() + line.size() * lines);
	for (size_t i = 0; i < lines; ++i)
	{
		text += line;
	}
	const auto file = game / "Scripts/Land1.txt";
	WriteText(file, text);
	return file;
}

// The start level made into its landscape line, one stream and `points` points of it,
// the k-th at `at(k)`.
fs::path StreamLevelOf(const fs::path& game, size_t points, const std::function<std::pair<float, float>(size_t)>& at)
{
	std::string text = std::string(kLandscapeLine) + "CREATE_STREAM(1)\n";
	text.reserve(text.size() + 40 * points);
	for (size_t k = 0; k < points; ++k)
	{
		const auto [x, z] = at(k);
		text += "CREATE_STREAM_POINT(1, \"" + std::to_string(x) + "," + std::to_string(z) + "\")\n";
	}
	const auto file = game / "Scripts/Land1.txt";
	WriteText(file, text);
	return file;
}

// The start level's footpath file replaced by `bytes`.
fs::path FootpathsOf(const fs::path& game, const std::vector<uint8_t>& bytes)
{
	const auto file = game / "Data/Landscape/land1.fot";
	WriteBytes(file, bytes);
	return file;
}

// A footpath file of new things only: `saves` saved links, each of its own empty link,
// then a footpath list of one footpath of `nodes` nodes and `emptyFootpaths` footpaths
// without nodes; each checksum one off when `badChecksums`.
std::vector<uint8_t> FootpathFileOf(uint32_t saves, uint32_t nodes, uint32_t emptyFootpaths, bool badChecksums)
{
	FootpathWriter writer;
	uint32_t index = 0;
	const auto newThing = [&](uint32_t type)
	{
		writer.U32(++index).U32(type).U32(0);
		if (badChecksums)
		{
			writer.Checksum(writer.RunningChecksum() + 1);
		}
		else
		{
			writer.Checksum();
		}
	};
	constexpr uint32_t kAbout30 = 196605; // 30 world units, in fixed point
	writer.U32(saves);
	for (uint32_t i = 0; i < saves; ++i)
	{
		newThing(FootpathWriter::kFootpathLinkSave);
		writer.U32(0).U8(0).Position(kAbout30, kAbout30, 1.0f);
		newThing(FootpathWriter::kFootpathLink);
		writer.U32(0).U8(0).U32(0);
	}
	writer.U32(1 + emptyFootpaths);
	newThing(FootpathWriter::kFootpath);
	writer.U32(0).U8(0).U32(nodes);
	for (uint32_t i = 0; i < nodes; ++i)
	{
		newThing(FootpathWriter::kFootpathNode);
		writer.U32(0).U8(0).Position(kAbout30 + i % 5000, kAbout30, 0.5f).U8(0);
	}
	writer.U32(0);
	for (uint32_t i = 0; i < emptyFootpaths; ++i)
	{
		newThing(FootpathWriter::kFootpath);
		writer.U32(0).U8(0).U32(0).U32(0);
	}
	return writer.Bytes();
}

} // namespace

std::vector<HostileLoad> LevelLoads()
{
	std::vector<HostileLoad> rows;
	// 160,000 fields with no town to follow: one line, then a count naming the level.
	{
		constexpr size_t kLines = 160000;
		HostileLoad row;
		row.name = "LevelOfFieldsWithNoTown";
		row.write = [](const fs::path& game) { return LevelOf(game, "CREATE_FIELD(\"900,900\", 1)\n", kLines); };
		row.under = FileWatch::Event::ReadClosed;
		row.times = 3; // the scans of start-up read it first
		row.maxExtraKiB = 8 * 4400;
		row.logHolds = {
			"] Function Create has could not find closest town.\n",
			"Scripts/Land1.txt: " + std::to_string(kLines - 1) +
			    " more lines \"Function Create has could not find closest town.\" were left out of the log"
		};
		rows.push_back(std::move(row));
	}
	// 6M lines of a token that makes no statement: the scan of start-up, which reads
	// every line for the level's name, is charged line by line and the quit comes
	// inside it; the level's own run charges every token.
	{
		HostileLoad row;
		row.name = "LevelOfManyLinesWithoutAStatement";
		row.write = [](const fs::path& game) { return LevelOf(game, "1\n", 6u << 20); };
		row.times = 2; // the scan for its name; the first stops at the landscape line
		row.maxExtraKiB = 8 * 12 * 1024;
		rows.push_back(std::move(row));
	}
	// 484,753 points of one stream (24 MB), a river 5 units a step in rows 50 apart: each
	// point looks for its link among the points near it, not among all before it, so the
	// level is read in seconds, every point made.
	{
		HostileLoad row;
		row.name = "LevelOfHalfAMillionStreamPoints";
		row.write = [](const fs::path& game)
		{
			return StreamLevelOf(
			    game, 484753,
			    [](size_t k) {
				    return std::pair { 5.0f * static_cast<float>(k % 1000), 50.0f * static_cast<float>(k / 1000) };
			    });
		};
		row.under = FileWatch::Event::ReadClosed;
		row.times = 3;                // the scans of start-up read it first
		row.maxExtraKiB = 112 * 1024; // 84 MiB measured: the points, their index and the text
		row.logLacks = { "CREATE_STREAM_POINT" };
		rows.push_back(std::move(row));
	}
	// 200,000 points of one stream within 16 by 3 units: a point's link looks at no more
	// than 1,024 points near it, so past them the points are refused, said once and
	// counted, and the level goes on.
	{
		constexpr size_t kPoints = 200000;
		HostileLoad row;
		row.name = "LevelOfCrowdedStreamPoints";
		row.write = [](const fs::path& game)
		{
			return StreamLevelOf(game, kPoints,
			                     [](size_t k) {
				                     return std::pair { 100.0f + static_cast<float>(k % 1000) / 64.0f,
					                                    100.0f + static_cast<float>(k / 1000) / 64.0f };
			                     });
		};
		row.under = FileWatch::Event::ReadClosed;
		row.times = 3;
		row.maxExtraKiB = 16 * 1024;
		const std::string refusal = "more points of its stream lie near it than a point's link may search";
		row.logHolds = { "Scripts/Land1.txt:1028: CREATE_STREAM_POINT: " + refusal + "\n",
			             "Scripts/Land1.txt: " + std::to_string(kPoints - 1025 - 1) + " more lines \"" + refusal +
			                 "\" were left out of the log" };
		rows.push_back(std::move(row));
	}
	// 64 MiB of comment lines: the level's text is held once as it is read, and the read
	// itself is charged, so that the quit comes inside it rather than at the first
	// statement after it.
	{
		HostileLoad row;
		row.name = "LevelOfLongCommentLines";
		row.write = [](const fs::path& game) { return LevelOf(game, "//" + std::string(1021, 'x') + "\n", 64u << 10); };
		row.times = 2; // the scan of start-up opens it first
		row.maxExtraKiB = 96 * 1024;
		rows.push_back(std::move(row));
	}
	// A landscape line again and again: each loads the landscape whole, so past the
	// bound the level is refused.
	{
		HostileLoad row;
		row.name = "LevelOfLandscapeLines";
		row.write = [](const fs::path& game) { return LevelOf(game, kLandscapeLine, 10000); };
		row.under = FileWatch::Event::ReadClosed;
		row.times = 3;
		row.maxExtraKiB = 8 * 1024;
		row.loadedFile = "Data/Landscape/Land1.lnd";
		row.mostLoads = 8;
		const std::string refusal = "Scripts/Land1.txt:9: LOAD_LANDSCAPE: a level loads at most 8 landscapes";
		row.logHolds = { refusal };
		row.exitCode = 1;
		row.errHolds = refusal;
		rows.push_back(std::move(row));
	}
	// 1,500 copies of a land block that the look-up table never names: read, not built.
	{
		HostileLoad row;
		row.name = "LandscapeOfCopiedBlocks";
		row.write = [](const fs::path& game)
		{
			const auto file = game / "Data/Landscape/Land1.lnd";
			auto bytes = ReadBytes(file);
			uint32_t count = 0;
			std::memcpy(&count, bytes.data(), 4);
			const size_t end = kHeaderSize + (count - 1) * kBlockSize;
			const std::vector<uint8_t> block(bytes.begin() + kHeaderSize + kBlockSize,
			                                 bytes.begin() + kHeaderSize + 2 * kBlockSize);
			std::vector<uint8_t> copies;
			for (int i = 0; i < 1500; ++i)
			{
				copies.insert(copies.end(), block.begin(), block.end());
			}
			bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(end), copies.begin(), copies.end());
			count += 1500;
			std::memcpy(bytes.data(), &count, 4);
			WriteBytes(file, bytes);
			return file;
		};
		row.maxExtraKiB = 8 * 4300;
		row.logHolds = { "Land1.lnd names 17 of its 1517 block records: the others are not built" };
		rows.push_back(std::move(row));
	}
	// A million entries of the footpath list naming one footpath: refused at the bound,
	// before an entity is made.
	{
		HostileLoad row;
		row.name = "FootpathsNamingOneFootpath";
		row.write = [](const fs::path& game)
		{
			FootpathWriter writer;
			writer.U32(0).U32(1u << 20).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(0).U32(0);
			for (uint32_t i = 1; i < (1u << 20); ++i)
			{
				writer.U32(1);
			}
			return FootpathsOf(game, writer.Bytes());
		};
		row.maxExtraKiB = 8 * 4096;
		const std::string refusal = "More footpaths than a footpath file can have (65536) at 0x00040025";
		row.logHolds = { "land1.fot: " + refusal };
		row.exitCode = 1;
		row.errHolds = refusal;
		rows.push_back(std::move(row));
	}
	// 100,000 nodes whose checksums are all wrong: one line, then a count naming the file.
	{
		HostileLoad row;
		row.name = "FootpathsWithBadChecksums";
		row.write = [](const fs::path& game) { return FootpathsOf(game, FootpathFileOf(0, 100000, 0, true)); };
		row.maxExtraKiB = 8 * 3400;
		row.maxExtraLogBytes = 4 * 1024;
		row.logHolds = { "] Failed checksum (expected=",
			             "land1.fot: 100000 more lines \"Failed checksum\" were left out of the log" };
		rows.push_back(std::move(row));
	}
	// Nearly as many nodes, footpaths and saved links as a file may hold (14.6 MB): read,
	// placed and linked, with a quit obeyed inside.
	{
		HostileLoad row;
		row.name = "FootpathsOfManyNodes";
		row.write = [](const fs::path& game) { return FootpathsOf(game, FootpathFileOf(65000, 262000, 65000, false)); };
		row.maxExtraKiB = 8 * 15000;
		rows.push_back(std::move(row));
	}
	return rows;
}

} // namespace velmorand::testing::e2e
