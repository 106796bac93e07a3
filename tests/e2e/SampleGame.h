#pragma once
// The generated sample game directory as the end-to-end suites meet it: made once
// per test program by scripts/sample-game.sh with the built tools, its start level
// read back as commands, and helpers for copies that break one file.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmorand::testing::e2e
{

// One statement of a level file: the command and its arguments as written (quoted
// texts without their quotes).
struct LevelCommand
{
	std::string name;
	std::vector<std::string> args;
};

struct LevelScript
{
	std::vector<LevelCommand> commands;

	[[nodiscard]] std::size_t Count(const std::string& name) const;
	[[nodiscard]] std::vector<const LevelCommand*> All(const std::string& name) const;
	[[nodiscard]] const LevelCommand* First(const std::string& name) const;
};

// Reads a level file of one statement a line, NAME(arg, "text", ...).
LevelScript ReadLevel(const std::filesystem::path& path);

// "x,z" as the level writes a ground position.
struct GroundPosition
{
	float x = 0;
	float z = 0;
};
GroundPosition ParseGroundPosition(const std::string& text);

// The sample game of this test program, generated at the first call.
const std::filesystem::path& SampleGame();

// A fresh copy of the sample game in `folder`, for one case to break.
std::filesystem::path CopySampleGame(const std::filesystem::path& folder);

// The files of a folder of the game, with an extension in any case ("" for all).
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const std::string& extension = "");

// The whole lines of a log file, without the line break.
std::vector<std::string> LogLines(const std::filesystem::path& log);

} // namespace velmorand::testing::e2e
