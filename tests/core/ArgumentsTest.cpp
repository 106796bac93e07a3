/*
 * Runs the command line parser on made-up command lines and checks what it stores, prints and
 * returns. Each test passes its words to Parse, which builds an argv, calls ParseArguments and
 * hands back the filled Arguments, the exit code and the captured text. Parse redirects the
 * process-wide std::cout and std::cerr during the call, so two calls must not overlap. Several
 * tests walk a table in which one row is one command line with its expected result.
 */
#include "Arguments.h"

#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace velmorand;
using spdlog::level::level_enum;

namespace
{
struct Parsed
{
	bool proceed;
	int exitCode;
	Arguments args;
	std::string out;
	std::string err;
};

Parsed Parse(std::vector<std::string> words)
{
	// The program name goes in before any pointer is taken, because inserting moves the strings
	// and would leave earlier pointers dangling. Defaults expects it back as executablePath.
	words.insert(words.begin(), "velmorand");
	std::vector<char*> argv;
	for (auto& word : words)
	{
		argv.push_back(word.data());
	}
	std::ostringstream out;
	std::ostringstream err;
	auto* oldOut = std::cout.rdbuf(out.rdbuf());
	auto* oldErr = std::cerr.rdbuf(err.rdbuf());
	Parsed parsed {};
	// Neither outcome tested below uses -1 (help gives 0, errors give 1), so an exit code the
	// parser never set stands out.
	parsed.exitCode = -1;
	parsed.proceed = ParseArguments(static_cast<int>(argv.size()), argv.data(), parsed.args, parsed.exitCode);
	// The old buffers must return before out and err are destroyed, or the global streams would
	// point at dead buffers.
	std::cout.rdbuf(oldOut);
	std::cerr.rdbuf(oldErr);
	parsed.out = out.str();
	parsed.err = err.str();
	return parsed;
}

// game, input, graphics, scripting, audio, pathfinding, ai
using Levels = std::array<level_enum, 7>;
constexpr auto D = spdlog::level::debug;
constexpr auto I = spdlog::level::info;
constexpr auto T = spdlog::level::trace;
constexpr auto W = spdlog::level::warn;
constexpr auto O = spdlog::level::off;
} // namespace

TEST(Arguments, Defaults)
{
	const auto parsed = Parse({});
	ASSERT_TRUE(parsed.proceed);
	const auto& a = parsed.args;
	EXPECT_EQ(a.executablePath, "velmorand");
	EXPECT_EQ(a.windowWidth, 1280);
	EXPECT_EQ(a.windowHeight, 1024);
	EXPECT_FLOAT_EQ(a.guiScale, 1.0f);
	EXPECT_FALSE(a.vsync);
	EXPECT_EQ(a.displayMode, windowing::DisplayMode::Windowed);
	EXPECT_EQ(a.rendererType, rhi::RendererType::Vulkan);
	EXPECT_EQ(a.numFramesToSimulate, 0u);
	EXPECT_EQ(a.logFile, "velmorand.log");
	EXPECT_EQ(a.startLevel, "Land1.txt");
	EXPECT_EQ(a.gamePath, ""); // no registry here
	EXPECT_FALSE(a.requestScreenshot.has_value());
	// The parentheses keep the commas inside the braces from splitting the macro's arguments.
	EXPECT_EQ(a.logLevels, (Levels { D, D, D, D, D, D, D }));
}

TEST(Arguments, Values)
{
	// Each word is one argv entry, so values with spaces arrive whole. The width 65535 is accepted
	// here, while 70000 is refused in ErrorsPrintTheMessageAndHelp.
	const auto parsed =
	    Parse({ "-g", "/games/Halven moor", "-W", "65535", "-H", "1", "-u", "2.5", "-s", "/x/Scripts/a b.txt", "-V",
	            "-m", "borderless", "-b", "Noop", "-n", "12", "-l", "my log.txt" });
	ASSERT_TRUE(parsed.proceed) << parsed.err;
	const auto& a = parsed.args;
	EXPECT_EQ(a.gamePath, "/games/Halven moor");
	EXPECT_EQ(a.windowWidth, 65535);
	EXPECT_EQ(a.windowHeight, 1);
	EXPECT_FLOAT_EQ(a.guiScale, 2.5f);
	EXPECT_EQ(a.startLevel, "/x/Scripts/a b.txt");
	EXPECT_TRUE(a.vsync);
	EXPECT_EQ(a.displayMode, windowing::DisplayMode::Borderless);
	EXPECT_EQ(a.rendererType, rhi::RendererType::Noop);
	EXPECT_EQ(a.numFramesToSimulate, 12u);
	EXPECT_EQ(a.logFile, "my log.txt");

	// Names must match in case: Noop is accepted above, but noop is an error.
	const std::vector<std::pair<std::string, rhi::RendererType>> renderers = {
		{ "OpenGL", rhi::RendererType::OpenGL },
		{ "OpenGLES", rhi::RendererType::OpenGLES },
		{ "Vulkan", rhi::RendererType::Vulkan },
		{ "Direct3D11", rhi::RendererType::Direct3D11 },
		{ "Direct3D12", rhi::RendererType::Direct3D12 },
		{ "Metal", rhi::RendererType::Metal },
		{ "Gnm", rhi::RendererType::Gnm },
		{ "Nvn", rhi::RendererType::Nvn },
	};
	for (const auto& [name, type] : renderers)
	{
		EXPECT_EQ(Parse({ "-b", name }).args.rendererType, type) << name;
	}
	EXPECT_EQ(Parse({ "-m", "fullscreen" }).args.displayMode, windowing::DisplayMode::Fullscreen);
}

TEST(Arguments, LogLevels)
{
	// A level for a named subsystem beats one for all in either order: graphics=off with
	// all=warning gives W, W, O, W, W, W, W both ways. A bare level acts like all, the later of
	// two settings for the same name wins, and an unknown name such as physics changes nothing and
	// is no error.
	const std::vector<std::pair<std::vector<std::string>, Levels>> cases = {
		{ {}, { D, D, D, D, D, D, D } },
		{ { "-L", "info" }, { I, I, I, I, I, I, I } },
		{ { "-L", "ai=trace" }, { D, D, D, D, D, D, T } },
		{ { "-L", "graphics=off", "-L", "all=warning" }, { W, W, O, W, W, W, W } },
		{ { "-L", "all=warning", "-L", "graphics=off" }, { W, W, O, W, W, W, W } },
		{ { "-L", "off" }, { O, O, O, O, O, O, O } },
		{ { "-L", "warn", "-L", "ai=err" }, { W, W, W, W, W, W, spdlog::level::err } },
		{ { "-L", "physics=trace" }, { D, D, D, D, D, D, D } },
		{ { "-L", "game=info", "-L", "game=trace" }, { T, D, D, D, D, D, D } },
	};
	for (const auto& [words, levels] : cases)
	{
		const auto parsed = Parse(words);
		ASSERT_TRUE(parsed.proceed);
		EXPECT_EQ(parsed.args.logLevels, levels) << ::testing::PrintToString(words);
	}
}

TEST(Arguments, ScreenshotRequest)
{
	// A path alone would save nothing.
	EXPECT_FALSE(Parse({ "--screenshot-path", "x.png" }).proceed);
	// Frame 0 is a real request, so the optional, not the number, tells whether a screenshot was
	// asked for. Without a path the name falls back to screenshot.png.
	const auto first = Parse({ "--screenshot-frame", "0" }).args.requestScreenshot;
	ASSERT_TRUE(first.has_value());
	EXPECT_EQ(*first, std::make_pair(0u, std::filesystem::path("screenshot.png")));
	const velmorand::testing::TempDir shots;
	const auto shot = (shots / "frame nine.png").string();
	const auto named = Parse({ "--screenshot-frame", "9", "--screenshot-path", shot }).args.requestScreenshot;
	ASSERT_TRUE(named.has_value());
	EXPECT_EQ(*named, std::make_pair(9u, std::filesystem::path(shot)));
}

TEST(Arguments, ErrorsPrintTheMessageAndHelp)
{
	// The second column is text the error output must contain, mostly the rejected word. The last
	// row instead expects the missing option to be named.
	const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
		{ { "--bogus" }, "bogus" },
		{ { "-b", "noop" }, "noop" },
		{ { "-m", "Fullscreen" }, "Fullscreen" },
		{ { "-W", "70000" }, "70000" },
		{ { "-n", "-1" }, "-1" },
		{ { "-u", "0" }, "0" },
		{ { "-u", "-2" }, "-2" },
		{ { "-u", "abc" }, "abc" },
		{ { "-L", "loud" }, "loud" },
		{ { "-L", "game=Info" }, "game=Info" },
		{ { "--screenshot-path", "x.png" }, "screenshot-frame" },
	};
	for (const auto& [words, named] : cases)
	{
		const auto parsed = Parse(words);
		EXPECT_FALSE(parsed.proceed) << named;
		EXPECT_EQ(parsed.exitCode, 1) << named;
		EXPECT_NE(parsed.err.find(named), std::string::npos) << parsed.err;
		EXPECT_NE(parsed.err.find("Usage:"), std::string::npos) << named;
		// On an error the usage text goes to std::cerr alone; requested help goes to std::cout
		// alone.
		EXPECT_TRUE(parsed.out.empty()) << named;
	}
}

TEST(Arguments, HelpWinsOverEverythingElse)
{
	const auto parsed = Parse({ "-b", "Noop", "--help", "-W", "12" });
	EXPECT_FALSE(parsed.proceed);
	EXPECT_EQ(parsed.exitCode, 0);
	EXPECT_TRUE(parsed.err.empty());
	EXPECT_NE(parsed.out.find("Usage:"), std::string::npos);
}
