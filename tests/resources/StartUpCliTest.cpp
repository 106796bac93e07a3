// Start-up failures as a user meets them: the built program on a broken game folder.

#include "fixtures/TestSupport.h"
#include "resources/StartUpGame.h"

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>

namespace velmorand
{
namespace
{
namespace fs = std::filesystem;
using testing::ReadText;
using testing::RunOptions;
using testing::RunProgram;

// Each test starts on a freshly built folder, and the table tests call SetUp again for every case,
// so one case's damage never reaches the next.
class StartUpCli : public ::testing::Test
{
protected:
	testing::RunResult Run()
	{
		RunOptions options;
		// The program runs in the parent of the game folder, and the tests read velmorand.log from
		// there afterwards.
		options.workingDirectory = dir.Path();
		return RunProgram(testing::ProgramPath("velmorand"), { "-b", "Noop", "-n", "1", "-g", folder.root.string() },
		                  options);
	}
	void SetUp() override
	{
		// Damage can sit in the pack lists or in files on disk, so both are cleared. The reset
		// also empties root, which has to be set again before Build uses it.
		folder = {};
		folder.root = dir / "game";
		std::filesystem::remove_all(folder.root);
		folder.Build();
	}

	testing::TempDir dir;
	testing::StartUpGame folder;
};

TEST_F(StartUpCli, AWholeFolderStarts)
{
	// The folder holds damaged files as well. They may be logged, as the 1000-byte odd.raw is, but
	// must not change the exit code or produce a critical line.
	const auto result = Run();
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(dir / "velmorand.log");
	EXPECT_EQ(log.find("[critical]"), std::string::npos) << log;
	EXPECT_NE(log.find("Unable to load texture: Ambiguous size and format: 1000 (" +
	                   (folder.root / "Data/Textures/odd.raw").string() + ")\n"),
	          std::string::npos)
	    << log;
}

TEST_F(StartUpCli, FatalRowsReachStandardError)
{
	using Damage = std::function<void(testing::StartUpGame&)>;
	const std::pair<std::string, Damage> cases[] {
		// A file found nowhere is named where it belongs, under the game folder.
		{ "File {}/Data/Textures not found", [](auto& g) { fs::remove_all(g.root / "Data/Textures"); } },
		{ "File {}/Data/Citadel/engine not found", [](auto& g) { fs::remove_all(g.root / "Data/Citadel/engine"); } },
		{ "File {}/Data/Misc/coffre.anm not found", [](auto& g) { fs::remove(g.root / "Data/Misc/coffre.anm"); } },
		{ "Unable to load mesh Data/river2.y3d: File {}/Data/river2.y3d not found",
		  [](auto& g) { fs::remove(g.root / "Data/river2.y3d"); } },
		{ "Unable to load mesh 2 (AnimalBat2): File too small to be a valid Y3D file.",
		  [](auto& g)
		  {
		      // The two default meshes have indices 0 and 1, so this one gets the 2 in the
		      // message. SetUp has already written the pack, hence the second Build.
		      g.packMeshes.push_back({ 1, 2, 3 });
		      g.Build();
		  } },
		{ "Unsupported compressed texture format",
		  [](auto& g)
		  {
		      g.packTextures[0].fourCC = "DXT2";
		      g.packTextures[0].pitchOrLinearSize = 8;
		      g.Build();
		  } },
		{ "mesh name index 626 is beyond the table of 626 names",
		  [](auto& g)
		  {
		      // 627 meshes have indices 0 to 626, and a table of 626 names ends at 625, so only
		      // the last mesh has no name.
		      g.packMeshes.assign(627, testing::TriangleY3D());
		      g.Build();
		  } },
	};
	for (const auto& [message, damage] : cases)
	{
		SCOPED_TRACE(message);
		SetUp();
		damage(folder);
		const auto result = Run();
		EXPECT_EQ(result.exitCode, 1);
		// Equality, not a search: the reason must be all that standard error holds, printed once.
		EXPECT_EQ(result.err, fmt::format(fmt::runtime(message), folder.root.string()) + "\n")
		    << ReadText(dir / "velmorand.log");
	}
}

TEST_F(StartUpCli, FailedStepsLogAndPrintTheirReasonOnce)
{
	struct Case
	{
		// Only a fragment to search for. Some stop after the source file's name, so the line
		// number that follows is free to change.
		std::string logLine;
		std::string errLine; // relative to the game folder
		std::function<void()> damage;
	};
	// The last two cases do the same damage and expect the same standard error. They differ in the
	// log line they look for, so a missing info.dat must log both lines yet print its reason once.
	const Case cases[] {
		{ "[game] [critical] [StartUpLoading.cpp:",
		  "Unable to load {}/Data/AllMeshes.g3d: File too small to be a valid Pack file.",
		  [&] { folder.Write("Data/AllMeshes.g3d", { 1 }); } },
		{ "Unable to load AllAnims.anm: File too small to be a valid Pack file.",
		  "Unable to load {}/Data/AllAnims.anm: File too small to be a valid Pack file.",
		  [&] { folder.Write("Data/AllAnims.anm", { 1 }); } },
		{ "[game] [error] [InfoFile.cpp:", "Failed to load game info data: {}/Scripts/info.dat: not found",
		  [&] { fs::remove(folder.root / "Scripts/info.dat"); } },
		{ "Failed to load game info data.", "Failed to load game info data: {}/Scripts/info.dat: not found",
		  [&] { fs::remove(folder.root / "Scripts/info.dat"); } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.logLine);
		SetUp();
		c.damage();
		const auto result = Run();
		EXPECT_EQ(result.exitCode, 1);
		EXPECT_EQ(result.err, fmt::format(fmt::runtime(c.errLine), folder.root.string()) + "\n");
		const auto log = ReadText(dir / "velmorand.log");
		EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
	}
}

} // namespace
} // namespace velmorand
