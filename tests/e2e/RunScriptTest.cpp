// scripts/run.sh as a user runs it, in a checkout of its own whose install and build
// steps do nothing and whose release programs are this build's: an option the script
// sets, given by the user in any spelling, is passed once with the user's value, and
// the closing lines name the log and the screenshot that the run wrote, and only those.

#include "fixtures/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using velmorand::testing::ReadText;
using velmorand::testing::RunOptions;
using velmorand::testing::RunProgram;
using velmorand::testing::TempDir;
using velmorand::testing::WriteText;
namespace fs = std::filesystem;

namespace
{
// The script's own closing lines: the exit code, the log and the screenshot.
std::vector<std::string> ClosingLines(const std::string& out)
{
	std::vector<std::string> lines;
	std::istringstream stream(out);
	for (std::string line; std::getline(stream, line);)
	{
		if (line.starts_with("velmorand exited with code ") || line.starts_with("log: ") ||
		    line.starts_with("screenshot: "))
		{
			lines.push_back(line);
		}
	}
	return lines;
}

// Width x height of a PNG, "none" when there is no picture there.
std::string PictureSize(const fs::path& path)
{
	int width = 0;
	int height = 0;
	int channels = 0;
	stbi_uc* pixels = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
	if (pixels == nullptr)
	{
		return "none";
	}
	stbi_image_free(pixels);
	return std::to_string(width) + "x" + std::to_string(height);
}

struct Case
{
	std::vector<std::string> args;
	int exitCode = 0;
	std::string err;                  // the first line the script passes on from standard error
	std::vector<std::string> closing; // with {checkout} and {work} for the two folders
	std::string log;                  // the file that holds this run's log, if any
	std::string screenshot;           // the file that holds its 320 x 200 screenshot, if any
};

class RunScript : public ::testing::Test
{
protected:
	// The checkout: the real run.sh and sample-game.sh, no-op install and build steps,
	// this build's programs as the release ones.
	static void SetUpTestSuite()
	{
		s_checkout = std::make_unique<TempDir>();
		const auto scripts = *s_checkout / "scripts";
		fs::create_directories(scripts);
		for (const char* name : { "run.sh", "sample-game.sh" })
		{
			fs::copy_file(fs::path(VELMORAND_SOURCE_DIR) / "scripts" / name, scripts / name);
		}
		for (const char* name : { "install.sh", "build.sh" })
		{
			WriteText(scripts / name, "#!/usr/bin/env bash\n");
		}
		fs::create_directories(*s_checkout / "build/release");
		fs::create_directory_symlink(VELMORAND_BIN_DIR, *s_checkout / "build/release/bin");
	}
	static void TearDownTestSuite() { s_checkout.reset(); }

	static std::string Filled(std::string text, const fs::path& work)
	{
		for (const auto& [key, value] :
		     { std::pair<std::string, std::string> { "{checkout}", s_checkout->Path().string() },
		       { "{work}", work.string() } })
		{
			for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
			{
				text.replace(at, key.size(), value);
			}
		}
		return text;
	}

	// Runs each case from a folder of its own, which may hold a file beforehand.
	static void Check(const std::vector<Case>& cases)
	{
		for (const auto& c : cases)
		{
			std::string all;
			for (const auto& arg : c.args)
			{
				all += " " + arg;
			}
			SCOPED_TRACE("run.sh" + all);
			TempDir work;
			WriteText(work / "earlier.log", "the earlier log\n");
			std::vector<std::string> args { (s_checkout->Path() / "scripts/run.sh").string() };
			for (const auto& arg : c.args)
			{
				args.push_back(Filled(arg, work.Path()));
			}
			RunOptions options;
			options.workingDirectory = work.Path();
			// The GL driver keeps allocations to the end that it cannot free.
			options.setEnv["ASAN_OPTIONS"] = "detect_leaks=0";
			const auto result = RunProgram("/bin/bash", args, options);
			EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
			EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), Filled(c.err, work.Path())) << result.err;
			std::vector<std::string> closing;
			for (const auto& line : c.closing)
			{
				closing.push_back(Filled(line, work.Path()));
			}
			EXPECT_EQ(ClosingLines(result.out), closing) << result.out;

			const auto defaultLog = s_checkout->Path() / "build/velmorand.log";
			const auto log = c.log.empty() ? fs::path() : fs::path(Filled(c.log, work.Path()));
			if (!log.empty())
			{
				// This run's lines alone: the file held none before.
				const auto text = fs::exists(log) ? ReadText(log) : std::string();
				const auto begins = text.find("A new run of velmorand begins");
				EXPECT_TRUE(begins != std::string::npos && begins == text.rfind("A new run of velmorand begins"))
				    << log << ": " << text;
			}
			EXPECT_EQ(fs::exists(defaultLog), log == defaultLog);
			EXPECT_EQ(ReadText(work / "earlier.log"), "the earlier log\n");

			const auto screenshot = c.screenshot.empty() ? fs::path() : fs::path(Filled(c.screenshot, work.Path()));
			if (!screenshot.empty())
			{
				EXPECT_EQ(PictureSize(screenshot), "320x200");
			}
			for (const auto& other : { s_checkout->Path() / "build/sample-game.png", work / "mine.png" })
			{
				EXPECT_EQ(fs::exists(other), other == screenshot) << other;
			}
		}
	}

	static inline std::unique_ptr<TempDir> s_checkout;
};
} // namespace

// Without a screenshot: the game path, the renderer and the log given by the user, and
// runs that write no log file or none at all.
TEST_F(RunScript, TheUsersGamePathRendererAndLogAreTheOnesPassed)
{
	const std::string exited0 = "velmorand exited with code 0";
	const std::string exited1 = "velmorand exited with code 1";
	const std::string defaultLog = "{checkout}/build/velmorand.log";
	const std::vector<Case> cases = {
		{ { "-b", "Noop" }, 0, "", { exited0, "log: " + defaultLog }, defaultLog, "" },
		{ { "--backend-type=Noop", "-g", "{work}/missing" },
		  1,
		  "Failed to find the GameDir: {work}/missing\n",
		  { exited1, "log: " + defaultLog },
		  defaultLog,
		  "" },
		{ { "-bNoop", "--game-path={work}/missing" },
		  1,
		  "Failed to find the GameDir: {work}/missing\n",
		  { exited1, "log: " + defaultLog },
		  defaultLog,
		  "" },
		{ { "-V", "--backend-type", "Noop", "-lmine.log" },
		  0,
		  "",
		  { exited0, "log: mine.log" },
		  "{work}/mine.log",
		  "" },
		{ { "-b", "Noop", "--log-file={work}/mine.log" },
		  0,
		  "",
		  { exited0, "log: {work}/mine.log" },
		  "{work}/mine.log",
		  "" },
		{ { "-b", "Noop", "-Vl", "stdout" }, 0, "", { exited0 }, "", "" },
		// Refused before anything is written: the earlier log is not named.
		{ { "--log-file", "earlier.log", "-b", "Noop", "-b", "Noop" },
		  1,
		  "Option \xE2\x80\x98"
		  "backend-type\xE2\x80\x99 was given 2 times, but it takes one value\n",
		  { exited1 },
		  "",
		  "" },
		// No option's spelling: passed on as it is, for the program to refuse.
		{ { "-b", "Noop", "--=5" },
		  1,
		  "Argument \xE2\x80\x98--=5\xE2\x80\x99 starts with a - but has incorrect syntax\n",
		  { exited1 },
		  "",
		  "" },
	};
	Check(cases);
}

// The frame count and the screenshot: the script's screenshot is asked for only in a
// run that reaches its frame, and its path fills in for a frame the user asks for.
TEST_F(RunScript, TheUsersFramesAndScreenshotAreTheOnesPassed)
{
	const std::string exited0 = "velmorand exited with code 0";
	const std::string defaultLog = "{checkout}/build/velmorand.log";
	const std::vector<Case> cases = {
		{ { "-n", "3", "-W", "320", "-H", "200" }, 0, "", { exited0, "log: " + defaultLog }, defaultLog, "" },
		{ { "-Vn3", "-W", "320", "-H", "200", "--screenshot-frame=1" },
		  0,
		  "",
		  { exited0, "log: " + defaultLog, "screenshot: {checkout}/build/sample-game.png" },
		  defaultLog,
		  "{checkout}/build/sample-game.png" },
		{ { "--num-frames-to-simulate=3", "-W320", "-H200", "--screenshot-frame", "1", "--screenshot-path",
		    "mine.png" },
		  0,
		  "",
		  { exited0, "log: " + defaultLog, "screenshot: mine.png" },
		  defaultLog,
		  "{work}/mine.png" },
	};
	Check(cases);
}
