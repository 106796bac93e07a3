// Without an audio device: the player and the manager refuse to start, and the
// engine carries on with the silent service.
#include "Audio/AudioManager.h"
#include "Audio/AudioManagerNoOp.h"
#include "Audio/AudioPlayer.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velmorand::audio
{
namespace
{
using namespace velmorand::testing;

// Checks what happens when no audio device can be opened: constructing the player or the manager
// throws, engine start-up installs the no-op service instead, and the game program still exits
// with 0. The helper turns a default construction into the text of its exception, so an empty
// string means that nothing was thrown. Both fallback tests look for the same message prefix, one
// in the captured log and one in the log file of a child process.
template <typename T> std::string ConstructionError()
{
	try
	{
		T made;
	}
	catch (const std::runtime_error& e)
	{
		return e.what();
	}
	return "";
}

TEST(AudioNoDeviceTest, PlayerAndManagerThrowTheDeviceError)
{
	EnsureLoggers();
	EXPECT_TRUE(ConstructionError<AudioPlayer>().starts_with("Error creating audio device "))
	    << ConstructionError<AudioPlayer>();
	EXPECT_TRUE(ConstructionError<AudioManager>().starts_with("Error creating audio device "));
}

TEST(AudioNoDeviceTest, TheEngineFallsBackToTheSilentService)
{
	LogCapture log("audio");
	ASSERT_TRUE(InitializeEngine(rhi::RendererType::Noop, false));
	EXPECT_TRUE(log.Contains("[error] Falling back to no-op audio: Error creating audio device ")) << log.Text();
	// The service is held by its interface, so the pointer cast tells which implementation was
	// installed: another one gives null.
	EXPECT_NE(dynamic_cast<AudioManagerNoOp*>(&Locator::audioManager.value()), nullptr);
	ShutDownServices();
	EXPECT_FALSE(Locator::audioManager);
}

TEST(AudioNoDeviceTest, TheGameRunsWithoutSound)
{
	TempDir dir;
	const auto game = dir / "game";
	std::filesystem::create_directories(game / "Scripts/Quests");
	WriteText(game / "Scripts/Land1.txt", "");
	WriteText(game / "Scripts/Quests/challenge.chl", "");
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { "--start-up-only", game.string() }).exitCode, 0);
	RunOptions options;
	options.workingDirectory = dir.Path();
	// OpenAL Soft tries only the back ends listed here, and an unknown name leaves it none.
	options.setEnv["ALSOFT_DRIVERS"] = "nonexistent";
	const auto result = RunProgram(ProgramPath("velmorand"), { "-b", "Noop", "-n", "3", "-g", game.string() }, options);
	EXPECT_EQ(result.exitCode, 0) << result.err;
	const auto log = ReadText(dir / "velmorand.log");
	EXPECT_NE(log.find("[audio] [error] [Locator.cpp:"), std::string::npos) << log;
	EXPECT_NE(log.find("Falling back to no-op audio: Error creating audio device "), std::string::npos) << log;
}

} // namespace
} // namespace velmorand::audio
