#pragma once
// The parsed command line of the game program, moved into Game.

#include "Windowing/WindowingInterface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <spdlog/common.h>
#include <string>
#include <string_view>
#include <utility>
#include <velmorand/rhi/RendererType.h>

namespace velmorand
{

// The one-line description shown in the banner and at the top of the help listing.
inline constexpr std::string_view k_ProgramDescription = "Open game engine that plays the installed data of Halvenmoor";

struct Arguments
{
	std::string executablePath;
	int windowWidth = 0;
	int windowHeight = 0;
	bool vsync = false;
	windowing::DisplayMode displayMode = windowing::DisplayMode::Windowed;
	rhi::RendererType rendererType = rhi::RendererType::Vulkan;
	std::string gamePath;
	float guiScale = 1.0f;
	uint32_t numFramesToSimulate = 0;
	std::string logFile;
	std::array<spdlog::level::level_enum, 7> logLevels {};
	std::string startLevel;
	std::optional<std::pair<uint32_t, std::filesystem::path>> requestScreenshot;
};

// True when the log goes to the file of that name; an empty name and "stdout" are the
// terminal.
bool LogsToFile(const std::string& logFile);

// The program's first lines on standard output: a rule, the program's name and
// description, a rule and an empty line. Written once the command line is taken and
// its outputs judged (or before the help), so that it never reaches a standard output
// that is refused.
void PrintBanner();

// Fills args from the command line and judges its outputs: the log, the screenshot
// and standard output itself (which the banner and a terminal log reach). False when
// the program is to stop, with exitCode set: 0 after --help (banner and help on
// stdout), 1 after a parse error (message and help on stderr) or a refused standard
// output (the reason on stderr), nothing written on stdout.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode);

} // namespace velmorand
