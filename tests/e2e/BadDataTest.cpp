// Broken game data met by the built program as a user runs it: each case breaks
// one file of a copy of the sample game and expects the message, the exit code
// and a clean end (no crash, no hang, no sanitizer report).

#include "SampleGame.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace velmorand::testing;
using namespace velmorand::testing::e2e;
namespace fs = std::filesystem;

namespace
{
// The landscape file the start level loads, found as the engine finds it: the
// path as written with backslashes turned and the folder names in any case.
fs::path LandscapeOf(const fs::path& game)
{
	const auto level = ReadLevel(game / "Scripts/Land1.txt");
	const auto* load = level.First("LOAD_LANDSCAPE");
	if (load == nullptr)
	{
		return {};
	}
	std::string name = load->args.at(0);
	std::replace(name.begin(), name.end(), '\\', '/');
	name = name.substr(name.find_last_of('/') + 1);
	for (const auto& file : FilesIn(game / "Data/Landscape"))
	{
		std::string stem = file.filename().string();
		if (std::equal(stem.begin(), stem.end(), name.begin(), name.end(),
		               [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
		{
			return file;
		}
	}
	return {};
}

void Truncate(const fs::path& file, double fraction)
{
	auto bytes = ReadBytes(file);
	bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
	WriteBytes(file, bytes);
}

void AppendLine(const fs::path& file, const std::string& line)
{
	WriteText(file, ReadText(file) + "\n" + line + "\n");
}

// The 1-based line of a level file that AppendLine's line takes.
std::string AppendedLine(const fs::path& file)
{
	const auto text = ReadText(file);
	return std::to_string(std::count(text.begin(), text.end(), '\n') + 2);
}

// The 1-based line of the first line holding `text`.
std::string LineOf(const fs::path& file, const std::string& text)
{
	const auto all = ReadText(file);
	const auto at = all.find(text);
	return std::to_string(std::count(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
}

// The first block record's corner x becomes NaN; the record follows the header and
// the low-resolution textures.
void SpoilFirstBlockCorner(const fs::path& file)
{
	auto bytes = ReadBytes(file);
	const auto u32 = [&](size_t at)
	{
		uint32_t value = 0;
		std::memcpy(&value, bytes.data() + at, sizeof value);
		return value;
	};
	size_t at = 1052;
	for (uint32_t i = 0, count = u32(1048); i < count; ++i)
	{
		at += 16 + u32(at + 16);
	}
	const float nan = std::numeric_limits<float>::quiet_NaN();
	std::memcpy(bytes.data() + at + 2316, &nan, sizeof nan);
	WriteBytes(file, bytes);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
	for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
	{
		text.replace(at, from.size(), to);
	}
}

// The last-resort handler's line: standard error without the sound library's own
// trace lines.
std::string FatalMessage(const std::string& err)
{
	std::string message;
	for (std::size_t at = 0; at < err.size();)
	{
		const auto end = std::min(err.find('\n', at), err.size());
		const auto line = err.substr(at, end - at);
		if (!line.empty() && line.rfind("AL lib:", 0) != 0)
		{
			message = line;
		}
		at = end + 1;
	}
	return message;
}

struct BadDataCase
{
	const char* name;
	std::function<void(const fs::path& game)> breakIt;
	int exitCode;
	// Texts expected in the log file and on standard error.
	std::vector<std::string> log;
	std::vector<std::string> err;
};
} // namespace

TEST(BadGameData, EachBrokenFileEndsWithItsMessage)
{
	const auto landscape = LandscapeOf(SampleGame());
	ASSERT_FALSE(landscape.empty()) << "the start level loads a landscape of Data/Landscape";
	const auto landscapeName = fs::relative(landscape, SampleGame()).generic_string();
	const auto challenge = "Scripts/Quests/challenge.chl";
	// Level errors say "<level>:<line>: <command>: <reason>".
	const auto startLevel = SampleGame() / "Scripts/Land1.txt";
	const auto appended = "Scripts/Land1.txt:" + AppendedLine(startLevel) + ": ";
	const auto atLandscape = "Scripts/Land1.txt:" + LineOf(startLevel, "LOAD_LANDSCAPE") + ": LOAD_LANDSCAPE: ";

	const std::vector<BadDataCase> cases {
		// The walk of a missing folder raises the file system's error, which ends the
		// program through the last-resort handler.
		{ "missing creature folder",
		  [](const fs::path& game) { fs::remove_all(game / "Data/CreatureMesh"); },
		  1,
		  {},
		  { "File GAME/Data/CreatureMesh not found" } },
		{ "missing audio folder",
		  [](const fs::path& game) { fs::remove_all(game / "Audio"); },
		  1,
		  {},
		  { "File GAME/Audio not found" } },
		{ "corrupt mesh pack",
		  [](const fs::path& game) { Truncate(game / "Data/AllMeshes.g3d", 0.5); },
		  1,
		  { "] [game] [critical] [StartUpLoading.cpp:", "Unable to load AllMeshes.g3d: " },
		  {} },
		{ "mesh pack without its magic",
		  [](const fs::path& game)
		  {
		      auto bytes = ReadBytes(game / "Data/AllMeshes.g3d");
		      bytes.at(0) = 'X';
		      WriteBytes(game / "Data/AllMeshes.g3d", bytes);
		  },
		  1,
		  { "Unable to load AllMeshes.g3d: " },
		  {} },
		// Which section is cut short depends on the file's layout; the log and the
		// last-resort handler name the same one.
		{ "truncated land file",
		  [&](const fs::path& game) { Truncate(game / landscapeName, 0.5); },
		  1,
		  { "] [game] [error] [LandIsland.cpp:", "Failed to open lnd file from filesystem GAME/" },
		  { " are beyond the end of the file." } },
		{ "info.dat one byte too long",
		  [](const fs::path& game) {
		      WriteBytes(game / "Scripts/info.dat", BuildPack({ { "Info", std::vector<uint8_t>(582023, 0) } }));
		  },
		  1,
		  { "] [game] [critical] [InfoFile.cpp:",
		    "Info block size does not match that of GInfo of version 1.0 or 1.2: 582023 != 580710 or 582022",
		    "] [game] [error] [GameStartUp.cpp:", "Failed to load game info data." },
		  {} },
		{ "broken level line",
		  [](const fs::path& game) { AppendLine(game / "Scripts/Land1.txt", "CREATE_TOWN(7, "); },
		  1,
		  { "] [game] [error] [GameLevelLoad.cpp:", appended + "CREATE_TOWN: missing )\n" },
		  { appended + "CREATE_TOWN: missing )" } },
		{ "unknown level command",
		  [](const fs::path& game) { AppendLine(game / "Scripts/Land1.txt", "CREATE_UNICORN(\"10,10\")"); },
		  1,
		  {},
		  { appended + "CREATE_UNICORN: unknown command: CREATE_UNICORN" } },
		{ "level path out of the game",
		  [](const fs::path& game)
		  { AppendLine(game / "Scripts/Land1.txt", "LOAD_LANDSCAPE(\"..\\..\\..\\..\\..\\etc\\passwd\")"); },
		  1,
		  {},
		  { appended + "LOAD_LANDSCAPE: the path ..\\..\\..\\..\\..\\etc\\passwd leaves the game directory" } },
		{ "tree type out of range",
		  [](const fs::path& game)
		  { AppendLine(game / "Scripts/Land1.txt", "CREATE_TREE(0, \"100,100\", 99, 0, 1000)"); },
		  1,
		  {},
		  { appended + "CREATE_TREE: invalid array<T, N> subscript (tree type 99, valid 0..22)" } },
		{ "land file is a directory",
		  [&](const fs::path& game)
		  {
		      fs::remove(game / landscapeName);
		      fs::create_directory(game / landscapeName);
		  },
		  1,
		  {},
		  { atLandscape + "File GAME/", "/" + landscape.filename().string() + " is a directory" } },
		{ "mesh pack is a directory",
		  [](const fs::path& game)
		  {
		      fs::remove(game / "Data/AllMeshes.g3d");
		      fs::create_directory(game / "Data/AllMeshes.g3d");
		  },
		  1,
		  {},
		  { "File GAME/Data/AllMeshes.g3d is a directory" } },
		// A FIFO would block the open until a writer comes: refused before it.
		{ "land file is a FIFO",
		  [&](const fs::path& game)
		  {
		      fs::remove(game / landscapeName);
		      ASSERT_EQ(mkfifo((game / landscapeName).c_str(), 0600), 0);
		  },
		  1,
		  {},
		  { atLandscape + "File GAME/" + landscapeName + " is not a regular file" } },
		{ "mesh pack is a FIFO",
		  [](const fs::path& game)
		  {
		      fs::remove(game / "Data/AllMeshes.g3d");
		      ASSERT_EQ(mkfifo((game / "Data/AllMeshes.g3d").c_str(), 0600), 0);
		  },
		  1,
		  {},
		  { "File GAME/Data/AllMeshes.g3d is not a regular file" } },
		// The program runs from the folder that holds the game: a landscape there,
		// outside the game, is not the level's to load.
		{ "level path to the working directory",
		  [&](const fs::path& game)
		  {
		      fs::create_directories(game.parent_path() / "probe");
		      fs::copy_file(game / landscapeName, game.parent_path() / "probe/outside.lnd");
		      AppendLine(game / "Scripts/Land1.txt", "LOAD_LANDSCAPE(\"probe\\outside.lnd\")");
		  },
		  1,
		  {},
		  { appended + "LOAD_LANDSCAPE: File GAME/probe/outside.lnd not found" } },
		// Sizes the header or the length already refuse are refused unread: the run's
		// allocations are capped well below the files' sizes.
		{ "sky image of 16384 x 16384",
		  [](const fs::path& game)
		  {
		      const auto sky = game / "Data/WeatherSystem/sky_evil_night.555";
		      std::vector<uint8_t> header(16, 0);
		      header[5] = 0x40; // width 16384
		      header[9] = 0x40; // height 16384
		      WriteBytes(sky, header);
		      fs::resize_file(sky, 16 + uint64_t { 16384 } * 16384 * 2);
		  },
		  1,
		  {},
		  { "Sky image Data/WeatherSystem/sky_evil_night.555 is 16384x16384, expected 256x256" } },
		{ "raw texture of 1 GB",
		  [](const fs::path& game)
		  {
		      WriteBytes(game / "Data/Textures/huge.raw", {});
		      fs::resize_file(game / "Data/Textures/huge.raw", uint64_t { 1 } << 30);
		  },
		  0,
		  { "] [game] [error] [StartUpLoading.cpp:",
		    "Unable to load texture: Ambiguous size and format: 1073741824 (GAME/Data/Textures/huge.raw)\n" },
		  {} },
		// A look-up table naming blocks the file does not hold loads, with a warning.
		{ "land look-up table past the blocks",
		  [&](const fs::path& game)
		  {
		      auto bytes = ReadBytes(game / landscapeName);
		      bytes.at(4 + 1023) = 255;
		      WriteBytes(game / landscapeName, bytes);
		  },
		  0,
		  { "] [game] [warning] [LandIsland.cpp:", "The block look-up table of GAME/",
		    " block records in 1 of its 1024 entries\n" },
		  {} },
		{ "land block with a non-finite corner",
		  [&](const fs::path& game) { SpoilFirstBlockCorner(game / landscapeName); },
		  1,
		  { "Failed to open lnd file from filesystem GAME/" },
		  { atLandscape + "GAME/" + landscapeName +
		    ": Land block 0 has a corner that is not a finite number (nan, " } },
		// A challenge the script machine refuses: the game runs on without a script.
		{ "corrupt challenge",
		  [&](const fs::path& game) { Truncate(game / challenge, 0.5); },
		  0,
		  { "] [game] [error] [GameLevelLoad.cpp:",
		    "Challenge file at " + (fs::path("GAME") / challenge).string() + " could not be loaded",
		    "Script LandControlAll was not started" },
		  {} },
		// A sound pack is skipped with its reason: which entry lies where.
		{ "sound entry outside its wave block",
		  [](const fs::path& game)
		  {
		      auto bytes = ReadBytes(game / "Audio/Sfx/Sfx.sad");
		      const std::string table = "CVAudioBankSampleTable";
		      const auto at = std::search(bytes.begin(), bytes.end(), table.begin(), table.end()) - bytes.begin();
		      // The block's data follows its 32-byte name and its size; the first
		      // entry's length follows its count.
		      const uint32_t length = 0x7FFFFFFF;
		      std::memcpy(bytes.data() + at + 36 + 4 + 268, &length, sizeof length);
		      WriteBytes(game / "Audio/Sfx/Sfx.sad", bytes);
		  },
		  0,
		  { "] [game] [error] [StartUpLoading.cpp:",
		    "Unable to load sound pack Sfx.sad: File too small to be a valid Pack file. Sound entry 0 (",
		    ") at offset 0 with size 2147483647 lies outside the wave block of " },
		  {} },
		// A temple mesh that does not inflate is skipped, named.
		{ "temple mesh that does not inflate",
		  [](const fs::path& game) {
		      WriteBytes(game / "Data/Citadel/OutsideMeshes/cut.zzz", { 1, 2, 3, 4, 5, 6 });
		  },
		  0,
		  { "] [game] [error] [StartUpLoading.cpp:",
		    "GAME/Data/Citadel/OutsideMeshes/cut.zzz: Data is too large to inflate\n" },
		  {} },
		{ "sound pack whose count does not match its table",
		  [](const fs::path& game)
		  {
		      auto bytes = ReadBytes(game / "Audio/Sfx/Sfx.sad");
		      const std::string table = "CVAudioBankSampleTable";
		      const auto at = std::search(bytes.begin(), bytes.end(), table.begin(), table.end()) - bytes.begin();
		      // The count leads the block's data, after its 32-byte name and its size.
		      bytes.at(at + 36) += 1;
		      WriteBytes(game / "Audio/Sfx/Sfx.sad", bytes);
		  },
		  0,
		  { "] [game] [error] [StartUpLoading.cpp:",
		    "Unable to load sound pack Sfx.sad: File too small to be a valid Pack file. The sample table holds ",
		    " bytes needs ", ". (GAME/Audio/Sfx/Sfx.sad)\n" },
		  {} },
		// A footpath file that cannot be reached is no missing file.
		{ "footpath file that is a link loop",
		  [](const fs::path& game)
		  {
		      fs::remove(game / "Data/Landscape/land1.fot");
		      fs::create_symlink("land1.fot", game / "Data/Landscape/land1.fot");
		  },
		  1,
		  {},
		  { "Scripts/Land1.txt: footpath file GAME/Data/Landscape/land1.fot: Too many levels of symbolic links" } },
		{ "missing sky image",
		  [](const fs::path& game) { fs::remove(game / "Data/WeatherSystem/sky_good_day.555"); },
		  1,
		  {},
		  { "File GAME/Data/WeatherSystem/sky_good_day.555 not found" } },
	};

	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		const auto game = CopySampleGame(dir.Path());
		c.breakIt(game);
		RunOptions options;
		options.workingDirectory = dir.Path();
		options.setEnv["ALSOFT_DRIVERS"] = "null";
		// No file of these games needs a single allocation near this size.
		options.setEnv["ASAN_OPTIONS"] = "max_allocation_size_mb=256";
		options.timeoutMs = 120000;
		const auto result = RunProgram(
		    ProgramPath("velmorand"), { "-b", "Noop", "-n", "5", "-g", game.string(), "-l", "velmorand.log" }, options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
		for (const char* report : { "AddressSanitizer", "LeakSanitizer", "runtime error:", "Segmentation" })
		{
			EXPECT_EQ(result.err.find(report), std::string::npos) << result.err;
		}
		auto log = ReadText(dir / "velmorand.log");
		ReplaceAll(log, game.string(), "GAME");
		auto err = result.err;
		ReplaceAll(err, game.string(), "GAME");
		for (const auto& text : c.log)
		{
			EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
		}
		for (const auto& text : c.err)
		{
			EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
		}
		// What ended the program is what the log says, where it logs the failure:
		// as the end of a line, or the whole of a level error's line.
		if (!c.err.empty() && log.find("] [error] [") != std::string::npos)
		{
			const auto message = FatalMessage(err);
			EXPECT_TRUE(log.find(": " + message + "\n") != std::string::npos ||
			            log.find("] " + message + "\n") != std::string::npos)
			    << message << "\n"
			    << log;
		}
		// Only the failing step reports an error.
		const auto lines = LogLines(dir / "velmorand.log");
		const auto errors = std::count_if(lines.begin(), lines.end(),
		                                  [](const std::string& line) {
			                                  return line.find("] [error] [") != std::string::npos ||
			                                         line.find("] [critical] [") != std::string::npos;
		                                  });
		EXPECT_LE(errors, 2) << log;
	}
}

// A start level kept outside the game, named on the command line, brings its data
// beside it: its landscape and its footpath file are found in the folder that holds
// its "Scripts" folder, after the game's, and never in the working directory.
TEST(StartLevelElsewhere, FindsItsDataBesideItsScriptsFolder)
{
	TempDir dir;
	const auto game = CopySampleGame(dir.Path());
	const auto mod = dir / "mod";
	const auto landscape = LandscapeOf(game);
	ASSERT_FALSE(landscape.empty());
	fs::create_directories(mod / "Scripts");
	fs::create_directories(mod / "Data/Landscape");
	// The level and its landscape move out of the game; its footpath file goes along.
	auto level = ReadText(game / "Scripts/Land1.txt");
	const auto load = level.find("LOAD_LANDSCAPE(");
	ASSERT_NE(load, std::string::npos);
	level.replace(load, level.find(')', load) + 1 - load, "LOAD_LANDSCAPE(\".\\Data\\Landscape\\ModLand.lnd\")");
	WriteText(mod / "Scripts/ModLevel.txt", level);
	fs::rename(landscape, mod / "Data/Landscape/ModLand.lnd");
	fs::rename(game / "Data/Landscape/land1.fot", mod / "Data/Landscape/modlevel.fot");
	// The working directory holds a broken landscape of the same name: never loaded.
	fs::create_directories(dir / "Data/Landscape");
	WriteText(dir / "Data/Landscape/ModLand.lnd", "not a landscape");

	RunOptions options;
	options.workingDirectory = dir.Path();
	options.setEnv["ALSOFT_DRIVERS"] = "null";
	options.timeoutMs = 120000;
	const auto result = RunProgram(ProgramPath("velmorand"),
	                               { "-b", "Noop", "-n", "5", "-g", game.string(), "-s",
	                                 (mod / "Scripts/ModLevel.txt").string(), "-l", "velmorand.log" },
	                               options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(dir / "velmorand.log");
	EXPECT_EQ(log.find("] [error] ["), std::string::npos) << log;
	EXPECT_EQ(log.find("loads no landscape"), std::string::npos) << log;
	EXPECT_EQ(log.find("does not come with a footpath file"), std::string::npos) << log;
}
