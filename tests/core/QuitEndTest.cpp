// A quit ends the process as main runs the game, whatever the game loaded: the game's
// end does what is seen outside the process (the sound device closed, the log's last
// lines with the quit line last, the log ended) and frees none of what only its memory
// holds, which the system frees at once when the process ends. Its own program, since
// the quit signals are caught for the whole process here as main catches them.

#include "Game.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"

#include <SDL.h>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

TEST(QuitEnd, AQuitLeavesWhatTheGameBuiltToTheSystemAndEndsItsLogAndSound)
{
	unsetenv("DISPLAY");
	QuitRequest::CatchForTheProcess();
	TempDir dir;
	const auto game = dir / "game";
	fs::create_directories(game / "Scripts/Quests");
	WriteText(game / "Scripts/Land1.txt", "");
	WriteText(game / "Scripts/Quests/challenge.chl", "");
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode, 0);
	// As many parts as a folder's files may build: each takes a vertex and an index
	// buffer of the rendering layer's tables, of which a folder leaves half to the rest.
	constexpr int k_Meshes = 8;
	constexpr int k_Parts = 250;
	const auto mesh = TempleMeshOfParts(k_Parts);
	for (int i = 0; i < k_Meshes; ++i)
	{
		WriteBytes(game / ("Data/Citadel/OutsideMeshes/many" + std::to_string(i) + ".zzz"), mesh);
	}

	Arguments args;
	args.gamePath = game.string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::Noop;
	args.logFile = (dir / "velmorand.log").string();
	args.logLevels.fill(spdlog::level::info);
	auto engine = std::make_unique<Game>(std::move(args));
	ASSERT_TRUE(engine->Initialize());
	auto& meshes = Locator::resources.value().GetMeshes();
	std::size_t parts = 0;
	for (const auto& [id, loaded] : meshes)
	{
		parts += loaded->GetSubMeshes().size();
	}
	ASSERT_GE(parts, std::size_t { k_Meshes } * k_Parts) << "the temple meshes were built whole";
	const auto built = meshes.Size();

	raise(SIGTERM);
	ASSERT_TRUE(engine->IsQuitRequested());
	engine.reset();

	// Nothing the game built was freed: every mesh is where it was, and every service.
	EXPECT_TRUE(Game::LeftToTheSystem());
	ASSERT_TRUE(Locator::resources);
	EXPECT_EQ(Locator::resources.value().GetMeshes().Size(), built);
	EXPECT_TRUE(Locator::renderer);
	// What is seen outside the process was done: the sound device is closed, and the log
	// says the quit last.
	EXPECT_FALSE(Locator::audioManager);
	const auto log = ReadText(dir / "velmorand.log");
	EXPECT_TRUE(log.ends_with("] Quitting on SIGTERM\n"))
	    << log.substr(log.size() - std::min<std::size_t>(log.size(), 2000));

	// This program goes on, so it frees what the game left, as a game's end in full does.
	EXPECT_TRUE(ShutDownServices());
	EXPECT_FALSE(Locator::resources);
}

// Without its quick end (a program that exits after the quit as main returns) the
// process still ends soundly: what the game left is torn down in full as the process
// exits, in order and while SDL stands, before any static object goes. In a process of
// its own, where no quit came before; the sanitizers watch that teardown, and the exit's
// status is the program's own: 0, or 2 when the game left nothing to the exit.
namespace
{
[[noreturn]] void QuitThenExit()
{
	unsetenv("DISPLAY");
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	QuitRequest::CatchForTheProcess();
	TempDir dir;
	const auto game = dir / "game";
	fs::create_directories(game / "Scripts/Quests");
	WriteText(game / "Scripts/Land1.txt", "");
	WriteText(game / "Scripts/Quests/challenge.chl", "");
	if (RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode != 0)
	{
		std::exit(3);
	}
	const auto mesh = TempleMeshOfParts(50);
	for (int i = 0; i < 4; ++i)
	{
		WriteBytes(game / ("Data/Citadel/OutsideMeshes/many" + std::to_string(i) + ".zzz"), mesh);
	}
	Arguments args;
	args.gamePath = game.string();
	args.startLevel = "Land1.txt";
	args.rendererType = rhi::RendererType::OpenGL;
	args.windowWidth = 160;
	args.windowHeight = 120;
	args.logFile = (dir / "velmorand.log").string();
	args.logLevels.fill(spdlog::level::info);
	auto engine = std::make_unique<Game>(std::move(args));
	const bool loaded = engine->Initialize() && Locator::resources.value().GetMeshes().Size() > 0;
	raise(SIGTERM);
	engine.reset();
	// Left for the process's end: the meshes' GPU objects, the renderer, the window.
	const bool left = Game::LeftToTheSystem() && Locator::renderer && Locator::windowing;
	std::exit(loaded && left ? 0 : 2);
}
} // namespace

TEST(QuitEnd, WhatAQuitLeftIsTornDownInFullWhenTheProcessExitsWithoutItsQuickEnd)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(QuitThenExit(), ::testing::ExitedWithCode(0), "");
}

// A quit's end on both threads at once, each in a child process of its own: the main
// thread's end waits while the watch does its end, which then ends the process with its
// status; and a watch that finds the main thread ending, its flush stuck on a full pipe,
// ends the process within its second with the main thread's status, not 0.
namespace
{
std::atomic<bool> s_working = false;
std::atomic<bool> s_ending = false;

void Say(const char* line)
{
	[[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, std::strlen(line));
}

[[noreturn]] void EndWhileTheWatchEnds()
{
	QuitRequest::CatchForTheProcess();
	QuitRequest::WatchTheEnd();
	QuitRequest::SetEndWork(
	    [](QuitRequest::Clock::time_point)
	    {
		    s_working = true;
		    while (!s_ending)
		    {
			    std::this_thread::sleep_for(std::chrono::milliseconds(1));
		    }
		    // Long for a thread that ends the process at once.
		    std::this_thread::sleep_for(std::chrono::milliseconds(100));
		    Say("the watch's end is whole\n");
		    return 3;
	    });
	raise(SIGTERM);
	while (!s_working)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	s_ending = true;
	QuitRequest::EndProcess(0);
}

[[noreturn]] void EndIntoAFullPipe()
{
	QuitRequest::CatchForTheProcess();
	QuitRequest::WatchTheEnd();
	std::array<int, 2> ends {};
	if (::pipe(ends.data()) != 0)
	{
		std::_Exit(5);
	}
	::fcntl(ends[1], F_SETFL, O_NONBLOCK);
	const std::vector<char> filling(4096, 'x');
	while (::write(ends[1], filling.data(), filling.size()) > 0)
	{
	}
	::fcntl(ends[1], F_SETFL, 0);
	std::fflush(stdout);
	::dup2(ends[1], STDOUT_FILENO);
	std::fputs("the last words, never taken", stdout);
	raise(SIGTERM);
	QuitRequest::EndProcess(1);
}
} // namespace

TEST(QuitEnd, TheProcessEndsOnceWithTheStatusOfTheEndUnderWay)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(EndWhileTheWatchEnds(), ::testing::ExitedWithCode(3), "the watch's end is whole");
	EXPECT_EXIT(EndIntoAFullPipe(), ::testing::ExitedWithCode(1), "");
}

// The watch still stands while the exit destroys the statics (a program that returns
// from main after the quit, a teardown that takes its time): the end work it runs then
// is whole, and so is what it holds.
namespace
{
std::atomic<bool> s_slowExit = false;

struct SlowLastTeardown
{
	~SlowLastTeardown()
	{
		if (s_slowExit)
		{
			std::this_thread::sleep_for(std::chrono::seconds(3));
		}
	}
};
// Made before any other static object of the program, so destroyed after them all.
__attribute__((init_priority(101))) SlowLastTeardown s_slowLastTeardown;

[[noreturn]] void QuitThenReturn()
{
	QuitRequest::CatchForTheProcess();
	QuitRequest::WatchTheEnd();
	// Held past the end work's own room, as a game's capture would be.
	QuitRequest::SetEndWork(
	    [line = std::string("the end work ran after the statics went\n")](QuitRequest::Clock::time_point)
	    {
		    Say(line.c_str());
		    return 4;
	    });
	raise(SIGTERM);
	s_slowExit = true;
	std::exit(0);
}
} // namespace

TEST(QuitEnd, TheWatchOutlivesTheStaticObjects)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(QuitThenReturn(), ::testing::ExitedWithCode(4), "the end work ran after the statics went");
}
