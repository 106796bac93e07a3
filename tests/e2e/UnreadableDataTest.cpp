// Game files the user may not read, met by the built program as a user runs it: each
// case makes one file of a copy of the sample game unreadable and expects the line
// that names it with the system's reason, in the log and, where the run ends or the
// challenge is lost, on standard error.

#include "SampleGame.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace velmorand::testing;
using namespace velmorand::testing::e2e;
namespace fs = std::filesystem;

namespace
{
enum class Unreadable
{
	NoPermission, // mode 000, the program run as a user other than root
	Directory,
	Fifo,
};

struct UnreadableCase
{
	const char* file; // in the game folder
	Unreadable how;
	int exitCode;
	// The log line's logger, level and call site, and its message; none when empty.
	std::string where;
	std::string logLine;
	// Standard error without the sound library's trace lines; empty for none.
	std::string err;
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
	for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
	{
		text.replace(at, from.size(), to);
	}
}

std::string WithoutSoundTrace(const std::string& err)
{
	std::string kept;
	for (std::size_t at = 0; at < err.size();)
	{
		const auto end = std::min(err.find('\n', at), err.size());
		const auto line = err.substr(at, end - at);
		if (!line.empty() && line.rfind("AL lib:", 0) != 0)
		{
			kept += line + "\n";
		}
		at = end + 1;
	}
	return kept;
}

// The 1-based line of the level that holds the text.
std::string LineOf(const fs::path& file, const std::string& text)
{
	const auto all = ReadText(file);
	const auto at = all.find(text);
	return std::to_string(std::count(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
}

// Root reads a file of mode 000 all the same: as root the program runs as nobody.
constexpr const char* k_Setpriv = "/usr/bin/setpriv";
} // namespace

TEST(UnreadableGameData, EachUnreadableFileIsNamedWithTheSystemsReason)
{
	const bool root = geteuid() == 0;
	const bool canDrop = !root || access(k_Setpriv, X_OK) == 0;
	const auto level = SampleGame() / "Scripts/Land1.txt";
	const auto atLandscape = "Scripts/Land1.txt:" + LineOf(level, "LOAD_LANDSCAPE") + ": LOAD_LANDSCAPE: ";
	const std::string denied = "Could not open file. (Permission denied)";
	const auto openFailed = [](const std::string& file, const std::string& reason)
	{ return "Failed to open file 'GAME/" + file + "' (" + reason + ")"; };
	const auto challenge = [](const std::string& reason)
	{ return "Failed to read challenge file at GAME/Scripts/Quests/challenge.chl: " + reason; };
	const std::string error = "[game] [error] [";

	const std::vector<UnreadableCase> cases {
		// The format readers' files: the reader's own line, with the reason after
		// "Could not open file.", where a size or format complaint used to stand.
		{ "Data/Landscape/Land1.lnd", Unreadable::NoPermission, 1,
		  error + "LandIsland.cpp:", "Failed to open lnd file from filesystem GAME/Data/Landscape/Land1.lnd: " + denied,
		  atLandscape + "GAME/Data/Landscape/Land1.lnd: " + denied },
		{ "Data/AllMeshes.g3d", Unreadable::NoPermission, 1, "[game] [critical] [StartUpLoading.cpp:",
		  "Unable to load AllMeshes.g3d: " + denied, "Unable to load GAME/Data/AllMeshes.g3d: " + denied },
		{ "Data/AllAnims.anm", Unreadable::NoPermission, 1, "[game] [critical] [StartUpLoading.cpp:",
		  "Unable to load AllAnims.anm: " + denied, "Unable to load GAME/Data/AllAnims.anm: " + denied },
		{ "Scripts/info.dat", Unreadable::NoPermission, 1,
		  error + "InfoFile.cpp:", "Failed to open Scripts/info.dat: " + denied,
		  "Failed to load game info data: GAME/Scripts/info.dat: " + denied },
		{ "Data/cone.y3d", Unreadable::NoPermission, 1,
		  error + "Y3DMesh.cpp:", "Failed to open y3d mesh from filesystem Data/cone.y3d: " + denied,
		  "Unable to load mesh GAME/Data/cone.y3d: " + denied },
		{ "Data/Misc/coffre.anm", Unreadable::NoPermission, 1,
		  error + "Y3DAnim.cpp:", "Failed to open y3d animation from filesystem Data/Misc/coffre.anm: " + denied,
		  "Unable to load animation GAME/Data/Misc/coffre.anm: " + denied },
		{ "Data/CreatureMesh/C_Cow_Base2.y3d", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:", "Unable to load mesh GAME/Data/CreatureMesh/C_Cow_Base2.y3d: " + denied, "" },
		{ "Data/WeatherSystem/sky.y3d", Unreadable::NoPermission, 0,
		  error + "Y3DMesh.cpp:", "Failed to open y3d mesh from filesystem Data/WeatherSystem/sky.y3d: " + denied, "" },
		{ "Data/Citadel/engine/main.glw", Unreadable::NoPermission, 0, error + "Loaders.cpp:",
		  "Failed to open glw file from filesystem GAME/Data/Citadel/engine/main.glw: " + denied, "" },
		{ "Audio/Sfx/Sfx.sad", Unreadable::NoPermission, 0, error + "StartUpLoading.cpp:",
		  "Unable to load sound pack Sfx.sad: " + denied + " (GAME/Audio/Sfx/Sfx.sad)", "" },
		{ "Audio/Music/Music.sad", Unreadable::NoPermission, 0, error + "StartUpLoading.cpp:",
		  "Unable to load sound pack Music.sad: " + denied + " (GAME/Audio/Music/Music.sad)", "" },
		// The files read through the game's file streams keep their "Failed to open
		// file" and add the reason.
		{ "Data/Citadel/engine/main_y3d.zzz", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:", openFailed("Data/Citadel/engine/main_y3d.zzz", "Permission denied"), "" },
		{ "Data/Citadel/OutsideMeshes/b_first_temple_y3d.zzz", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:",
		  openFailed("Data/Citadel/OutsideMeshes/b_first_temple_y3d.zzz", "Permission denied"), "" },
		{ "Data/Textures/ATMOS.raw", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:", openFailed("Data/Textures/ATMOS.raw", "Permission denied"), "" },
		{ "Scripts/Land2.txt", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:", openFailed("Scripts/Land2.txt", "Permission denied"), "" },
		{ "Scripts/Playgrounds/Playground1.txt", Unreadable::NoPermission, 0,
		  error + "StartUpLoading.cpp:", openFailed("Scripts/Playgrounds/Playground1.txt", "Permission denied"), "" },
		{ "Scripts/Land1.txt", Unreadable::NoPermission, 1, error + "StartUpLoading.cpp:",
		  openFailed("Scripts/Land1.txt", "Permission denied"), openFailed("Scripts/Land1.txt", "Permission denied") },
		{ "Data/WeatherSystem/sky_good_day.555", Unreadable::NoPermission, 1, "", "",
		  openFailed("Data/WeatherSystem/sky_good_day.555", "Permission denied") },
		{ "Data/Landscape/land1.fot", Unreadable::NoPermission, 1, error + "GameLevelLoad.cpp:",
		  "Scripts/Land1.txt: footpath file GAME/Data/Landscape/land1.fot: " +
		      openFailed("Data/Landscape/land1.fot", "Permission denied"),
		  "Scripts/Land1.txt: footpath file GAME/Data/Landscape/land1.fot: " +
		      openFailed("Data/Landscape/land1.fot", "Permission denied") },
		// A challenge that cannot be read is said where a damaged one is, and the run
		// goes on without it; a FIFO is refused without waiting for a writer.
		{ "Scripts/Quests/challenge.chl", Unreadable::NoPermission, 0,
		  error + "GameLevelLoad.cpp:", challenge(openFailed("Scripts/Quests/challenge.chl", "Permission denied")),
		  challenge(openFailed("Scripts/Quests/challenge.chl", "Permission denied")) },
		{ "Scripts/Quests/challenge.chl", Unreadable::Directory, 0,
		  error + "GameLevelLoad.cpp:", challenge("File GAME/Scripts/Quests/challenge.chl is a directory"),
		  challenge("File GAME/Scripts/Quests/challenge.chl is a directory") },
		{ "Scripts/Quests/challenge.chl", Unreadable::Fifo, 0,
		  error + "GameLevelLoad.cpp:", challenge("File GAME/Scripts/Quests/challenge.chl is not a regular file"),
		  challenge("File GAME/Scripts/Quests/challenge.chl is not a regular file") },
	};

	size_t skipped = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.file) + (c.how == Unreadable::Directory ? " (a directory)"
		                                    : c.how == Unreadable::Fifo    ? " (a FIFO)"
		                                                                   : " (mode 000)"));
		const bool drop = c.how == Unreadable::NoPermission && root;
		if (c.how == Unreadable::NoPermission && !canDrop)
		{
			++skipped;
			continue;
		}
		TempDir dir;
		const auto game = CopySampleGame(dir.Path());
		const auto file = game / c.file;
		ASSERT_TRUE(fs::is_regular_file(file));
		switch (c.how)
		{
		case Unreadable::NoPermission:
			fs::permissions(file, fs::perms::none);
			break;
		case Unreadable::Directory:
			fs::remove(file);
			fs::create_directory(file);
			break;
		case Unreadable::Fifo:
			fs::remove(file);
			ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
			break;
		}
		// Whoever the program runs as writes its log here.
		fs::permissions(dir.Path(), fs::perms::all);

		std::vector<std::string> args { "-b", "Noop", "-n", "5", "-g", game.string(), "-l", "velmorand.log" };
		fs::path program = ProgramPath("velmorand");
		if (drop)
		{
			args.insert(args.begin(), { "--reuid=65534", "--regid=65534", "--clear-groups", program.string() });
			program = k_Setpriv;
		}
		RunOptions options;
		options.workingDirectory = dir.Path();
		options.setEnv["ALSOFT_DRIVERS"] = "null";
		options.timeoutMs = 120000;
		const auto result = RunProgram(program, args, options);
		EXPECT_FALSE(result.timedOut);
		EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
		auto log = ReadText(dir / "velmorand.log");
		ReplaceAll(log, game.string(), "GAME");
		auto err = WithoutSoundTrace(result.err);
		ReplaceAll(err, game.string(), "GAME");
		EXPECT_EQ(err, c.err.empty() ? "" : c.err + "\n") << log;
		if (!c.logLine.empty())
		{
			const auto at = log.find("] " + c.logLine + "\n");
			EXPECT_NE(at, std::string::npos) << c.logLine << "\n" << log;
			if (at != std::string::npos)
			{
				// After the time: "[game] [error] [File.cpp:line".
				const auto start = log.rfind('\n', at) + 1;
				const auto line = log.substr(start, at - start);
				EXPECT_EQ(line.substr(line.find("] [") + 2).rfind(c.where, 0), 0u) << line;
			}
		}
		// No reader took the unreadable file for a damaged one.
		for (const char* complaint : { "too small", "Less glow items", "Error while reading file" })
		{
			EXPECT_EQ(log.find(complaint), std::string::npos) << complaint << "\n" << log;
		}
	}
	if (skipped != 0)
	{
		GTEST_SKIP() << skipped << " cases need " << k_Setpriv << " to run the program as a user other than root";
	}
}
