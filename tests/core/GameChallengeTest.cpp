// Challenge scripts through the game's real turns: the native table they run against,
// and the limits that hold whatever an image asks.

#include "CHLApi/ScriptLines.h"
#include "Camera/Camera.h"
#include "Common/Log.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "GameFixture.h"
#include "fixtures/BoundedTables.h"
#include "fixtures/HostileImages.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <string_view>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/cvvm/CVVMFile.h>

using namespace velmorand;
using velmorand::testing::GameTest;
using velmorand::testing::ProgramPath;
using velmorand::testing::RunProgram;

TEST_F(GameTest, ChallengeScriptRunsAgainstTheNativeTable)
{
	using velmorand::cvvm::DataType;
	using velmorand::cvvm::Opcode;
	velmorand::testing::CVVMImageBuilder image;
	image.Emit(velmorand::testing::Op(Opcode::PUSH, 0, DataType::FLOAT, 11.0f));
	image.Emit(velmorand::testing::Op(Opcode::PUSH, 0, DataType::FLOAT, 22.0f));
	image.Emit(velmorand::testing::Op(Opcode::PUSH, 0, DataType::FLOAT, 33.0f));
	image.Emit(velmorand::testing::Op(Opcode::SYS, 0, DataType::NONE, 1u)); // SET_CAMERA_POSITION
	image.Emit(velmorand::testing::Op(Opcode::END));
	image.AddScript("LandControlAll", 0);
	auto& game = RunChallengeTurns(image, 1);
	EXPECT_EQ(game.GetTurnCount(), 2u);
	EXPECT_EQ(Locator::camera.value().GetOrigin(Camera::Interpolation::Current), glm::vec3(11, 22, 33));
	const auto log = LogText();
	EXPECT_EQ(log.find("could not be loaded"), std::string::npos);
	EXPECT_EQ(log.find("was not started"), std::string::npos);
}

TEST_F(GameTest, ChallengeWithoutTheStartScriptOrRejectedIsLogged)
{
	const auto challenge = _dir / "game/Scripts/Quests/challenge.chl";
	velmorand::testing::CVVMImageBuilder image;
	image.Emit(velmorand::testing::Op(velmorand::cvvm::Opcode::END));
	image.AddScript("SomethingElse", 0);
	velmorand::testing::WriteBytes(challenge, image.Build());
	auto& game = Start();
	EXPECT_TRUE(game.Run());
	auto log = LogText();
	EXPECT_EQ(log.find("could not be loaded"), std::string::npos);
	EXPECT_NE(log.find("[game] [error] [GameLevelLoad.cpp"), std::string::npos);
	EXPECT_NE(log.find("Script LandControlAll was not started"), std::string::npos);

	// The set-up's empty file is no image at all.
	velmorand::testing::WriteText(challenge, "");
	_args = Arguments {};
	_args.gamePath = (_dir / "game").string();
	_args.startLevel = "Land1.txt";
	_args.rendererType = rhi::RendererType::Noop;
	_args.windowWidth = 640;
	_args.windowHeight = 480;
	_args.logFile = LogPath().string();
	_args.logLevels.fill(spdlog::level::trace);
	auto& second = Start();
	EXPECT_TRUE(second.Run());
	log = LogText();
	EXPECT_NE(log.find("Challenge file at " + challenge.string() + " could not be loaded"), std::string::npos);
	EXPECT_NE(log.find("Script LandControlAll was not started"), std::string::npos);
}

namespace
{
size_t Occurrences(const std::string& text, const std::string& what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
	{
		++count;
	}
	return count;
}

// The whole line of the log that holds the text, empty when none does.
std::string LineHolding(const std::string& log, const std::string& text)
{
	const auto at = log.find(text);
	if (at == std::string::npos)
	{
		return {};
	}
	const auto begin = log.rfind('\n', at);
	const auto start = begin == std::string::npos ? 0 : begin + 1;
	return log.substr(start, log.find('\n', at) - start);
}
} // namespace

// The script machine's refusals reach the "scripting" log once per script and limit,
// however many tasks and turns meet them; its other errors stay silent.
TEST_F(GameTest, ScriptLimitRefusalsAreLoggedOncePerScript)
{
	using velmorand::cvvm::DataType;
	using velmorand::cvvm::Opcode;
	using velmorand::testing::Op;
	// Pops an empty stack (an ordinary error), starts two copies of itself and spins:
	// each run meets the run's limit, and each turn from the second the tick's budget.
	velmorand::testing::CVVMImageBuilder image;
	image.Emit(Op(Opcode::POP));
	image.Emit(Op(Opcode::RUN, 1, DataType::NONE, 1u));
	image.Emit(Op(Opcode::RUN, 1, DataType::NONE, 1u));
	image.Emit(Op(Opcode::JMP, 1, DataType::NONE, 3u));
	image.AddScript("LandControlAll", 0);
	auto& game = RunChallengeTurns(image, 3);
	EXPECT_GE(game.GetTurnCount(), 3u);
	const auto log = LogText();
	EXPECT_EQ(Occurrences(log, "[scripting] [warning] [GameLevelLoad.cpp:"), 2u) << log;
	EXPECT_EQ(Occurrences(log, "Script LandControlAll: run without end (4194304 instructions without a yield); "
	                           "the task is stopped\n"),
	          1u);
	EXPECT_EQ(Occurrences(log, "Script LandControlAll: tick budget spent (16777216 instructions in one tick); the "
	                           "tasks not reached take their turns in the next ticks\n"),
	          1u);
	EXPECT_EQ(log.find("Attempting to pop"), std::string::npos);
}

// Eight tasks loop on CREATE through the game's turns, yielding every 8192 objects: the
// scripts' objects stop at their cap, the refusal and the spent budget are logged once
// each, and the log stays a few lines long however many creations were refused.
TEST_F(GameTest, CreateLoopsStopAtTheObjectCapAndLogOnce)
{
	const auto image = velmorand::testing::CreateLoopImage(8, 8192);
	auto& game = RunChallengeTurns(image, 4);
	EXPECT_GE(game.GetTurnCount(), 3u);
	const auto objects = Locator::ecsRegistry.value().Count<velmorand::ecs::components::Transform>();
	EXPECT_GE(objects, velmorand::cvvm::CVVM::MaxObjects);
	EXPECT_LT(objects, velmorand::cvvm::CVVM::MaxObjects + 64); // the level's own few
	const auto log = LogText();
	EXPECT_EQ(Occurrences(log, "[scripting] [warning] [GameLevelLoad.cpp:"), 2u) << log;
	EXPECT_EQ(Occurrences(log, "Script Loop: too many objects (room for 4096 made by scripts, a larger one taking its "
	                           "scale squared); creations past the cap are refused\n"),
	          1u);
	EXPECT_EQ(Occurrences(log, "Script Loop: tick budget spent (16777216 instructions in one tick); the tasks not "
	                           "reached take their turns in the next ticks\n"),
	          1u);
	EXPECT_EQ(Occurrences(log, "[scripting]"), 2u);
	EXPECT_LT(log.size(), size_t { 1 } << 20);
}

// A script enters and leaves the temple 100 times a turn in a game without the rooms'
// glows: each warning the interior writes on "game" is written once and counted, as
// every line a task causes is, and the count goes out on "game" at the warning's level,
// so it is filtered as its line is, whatever "scripting" lets through. Lines whose keys
// meet stay apart: with one hash for every line, each room still has its own line and
// count.
TEST_F(GameTest, TheTempleToggledByAScriptWarnsOnceAndCounts)
{
	struct Case
	{
		const char* name;
		spdlog::level::level_enum scripting;
		chlapi::LineHash hash;
	};
	const Case cases[] {
		{ "every logger at trace", spdlog::level::trace, nullptr },
		{ "scripting at error", spdlog::level::err, nullptr },
		{ "every key the same", spdlog::level::err,
		  [](std::string_view, spdlog::level::level_enum, std::string_view) -> uint64_t { return 42; } },
	};
	const auto scripting =
	    static_cast<size_t>(std::find(LoggerNames.begin(), LoggerNames.end(), "scripting") - LoggerNames.begin());
	const Arguments args = _args;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::filesystem::remove(LogPath());
		_args = args;
		_args.logLevels[scripting] = c.scripting;
		chlapi::SetLineHash(c.hash);
		auto& game = RunChallengeTurns(velmorand::testing::TempleToggleImage(100), 3);
		const uint32_t turns = game.GetTurnCount();
		EXPECT_GE(turns, 3u);
		const auto log = LogText();
		chlapi::SetLineHash(nullptr);
		EXPECT_EQ(Occurrences(log, "] [game] [warning] [TempleInterior.cpp:"), 7u) << log;
		EXPECT_EQ(Occurrences(log, "] [game] [warning] [ScriptLines.cpp:"), 7u) << log;
		EXPECT_EQ(Occurrences(log, "] [scripting] [warning] [ScriptLines.cpp:"), 0u) << log;
		for (const auto* room : { "challenge", "creature", "credits", "main", "multi", "options", "savegame" })
		{
			const auto line =
			    fmt::format("Temple interior: no glows for room {0}: missing temple/interior/glow/{0}", room);
			EXPECT_EQ(Occurrences(log, "] " + line + "\n"), 1u) << room;
			// The loop runs from the first turn: one line written of 100 each turn.
			const auto count =
			    fmt::format("] Script Loop: {} more lines \"{}\" were left out of the log\n", 100 * turns - 1, line);
			EXPECT_EQ(Occurrences(log, count), 1u) << room;
			EXPECT_NE(LineHolding(log, count).find("] [game] [warning] [ScriptLines.cpp:"), std::string::npos) << room;
		}
	}
}

// Callers that each enter and leave the temple (seven warnings on "game") and then
// eject the spirit (one error on "scripting"), more of them than the lines remembered
// hold: the lines past the bound are said on each logger that lost some, at the highest
// level among its own, so "game" says how many of its warnings went unsaid.
TEST_F(GameTest, LinesPastTheBoundAreSaidOnEachLoggerThatLostThem)
{
	using velmorand::cvvm::DataType;
	using velmorand::cvvm::Opcode;
	using velmorand::testing::Op;
	constexpr uint32_t linesEach = 8;
	constexpr uint32_t callers = chlapi::MaxScriptLines / linesEach + 8;
	const auto image = velmorand::testing::CallersImage(
	    callers,
	    [](velmorand::testing::CVVMImageBuilder& b)
	    {
		    for (const uint32_t enter : { 1u, 0u })
		    {
			    b.Emit(Op(Opcode::PUSH, velmorand::cvvm::mode::Immediate, DataType::INT, enter));
			    b.Emit(Op(Opcode::SYS, 0, DataType::NONE, velmorand::testing::EnterExitCitadelNative));
		    }
		    b.Emit(Op(Opcode::PUSH, velmorand::cvvm::mode::Immediate, DataType::INT, 0u));
		    b.Emit(Op(Opcode::SYS, 0, DataType::NONE, velmorand::testing::SpiritEjectNative));
	    });
	auto& game = RunChallengeTurns(image, 3);
	EXPECT_GE(game.GetTurnCount(), 3u);
	EXPECT_EQ(Locator::cvvm.value().GetTasks().size(), 1u); // every caller ran to its end
	const auto log = LogText();
	// The first 512 callers' lines fill the table; the last eight lose all of theirs.
	EXPECT_EQ(Occurrences(log, "] [game] [warning] [TempleInterior.cpp:"), 7u * (callers - 8)) << log.substr(0, 4096);
	const std::pair<const char*, std::string> saidOn[] {
		{ "] [game] [warning] [ScriptLines.cpp:", "] Scripts: 56 more lines were left out of the log, past the 4096 "
		                                          "different lines remembered\n" },
		{ "] [scripting] [error] [ScriptLines.cpp:", "] Scripts: 8 more lines were left out of the log, past the "
		                                             "4096 different lines remembered\n" },
	};
	for (const auto& [logger, line] : saidOn)
	{
		EXPECT_EQ(Occurrences(log, logger), 1u) << logger;
		EXPECT_EQ(Occurrences(log, line), 1u) << line;
		EXPECT_NE(LineHolding(log, line).find(logger), std::string::npos) << line;
	}
}

// The sample game's challenge beside an auto-started script that starts six tasks which
// count to just under the run's limit and yield, so that every turn spends its budget:
// the LandControlHelper that the sample's LandControlAll starts in the first turn still
// has its turn a few turns later, and the statue it makes stands.
TEST_F(GameTest, TheSampleChallengesHelperRunsBesideHeavyYieldingTasks)
{
	const auto sample = _dir / "sample";
	ASSERT_EQ(RunProgram(ProgramPath("samplegame"), { sample.string() }).exitCode, 0);
	velmorand::cvvm::CVVMFile file;
	file.Open(sample / "Scripts/Quests/challenge.chl");
	ASSERT_TRUE(file.valid) << file.failure;
	velmorand::testing::CVVMImageBuilder image;
	image.globals = file.globalNames;
	image.code = file.code;
	image.autostart = file.autostart;
	image.scripts = file.scripts;
	image.data = file.data;
	image.autostart.push_back(velmorand::testing::AddHeavyYield(image, "HeavyStarter", 6, 0));
	const auto valid = std::find(file.globalNames.begin(), file.globalNames.end(), "HelperStatueValid");
	ASSERT_NE(valid, file.globalNames.end());

	auto& game = RunChallengeTurns(image, 3);
	EXPECT_GE(game.GetTurnCount(), 4u);
	const auto& vm = Locator::cvvm.value();
	EXPECT_EQ(vm.GetTasks().size(), 8u); // the starter, the six and LandControlAll; the helper ended
	const auto& helperValid = vm.GetVariables().at(static_cast<size_t>(valid - file.globalNames.begin()) + 1);
	EXPECT_EQ(helperValid.type, velmorand::cvvm::DataType::BOOLEAN);
	EXPECT_EQ(helperValid.value.uintVal, 1u);
	// The helper's statue is the one scaled by 2.
	size_t helperStatues = 0;
	Locator::ecsRegistry.value().View<ecs::components::MobileStatic, ecs::components::Transform>().Each(
	    [&](auto, auto&, const ecs::components::Transform& transform) { helperStatues += transform.scale.x == 2.0f; });
	EXPECT_EQ(helperStatues, 1u);
}

// An auto-start list past the cap of live tasks fills the machine: the game's own
// start of LandControlAll is refused, and the log says why.
TEST_F(GameTest, AnAutostartListPastTheTaskCapShowsTheLimit)
{
	const auto image = velmorand::testing::AutostartImage(velmorand::cvvm::CVVM::MaxTasks + 1);
	velmorand::testing::WriteBytes(_dir / "game/Scripts/Quests/challenge.chl", image.Build());
	auto& game = Start();
	EXPECT_TRUE(game.Run());
	const auto log = LogText();
	EXPECT_EQ(Occurrences(log, "[scripting] [warning] [GameLevelLoad.cpp:"), 1u) << log;
	EXPECT_EQ(Occurrences(log, "Script LandControlAll: too many tasks (65536 live); starts past the cap are refused\n"),
	          1u);
	EXPECT_NE(log.find("Script LandControlAll was not started"), std::string::npos);
}

// Each table a challenge can make the game keep from one turn to the next, driven past
// its bound through the game's challenge loading and turns: the table stays within it,
// the log says so once in a line that names the script and the bound (a full stack is an
// error of the script, which stays silent), and the turns and the other tasks go on.
TEST_F(GameTest, EachTableAChallengeGrowsStopsAtItsBound)
{
	using velmorand::cvvm::CVVM;
	using velmorand::testing::GrowingTable;
	for (const auto& row : velmorand::testing::BoundedTables())
	{
		SCOPED_TRACE(row.name);
		std::filesystem::remove(LogPath());
		DefaultArguments();
		auto& game = RunChallengeTurns(row.image, row.ticks);
		const uint32_t turns = game.GetTurnCount();
		EXPECT_GE(turns, row.ticks);
		const auto& vm = Locator::cvvm.value();
		// LandControlAll counted every turn.
		EXPECT_EQ(vm.GetVariables().at(velmorand::testing::TurnsGlobal).value.floatVal, static_cast<float>(turns));
		const auto& tasks = vm.GetTasks();
		const auto ofScript = static_cast<size_t>(std::count_if(
		    tasks.begin(), tasks.end(), [&](const auto& entry) { return entry.second.name == row.script; }));
		switch (row.table)
		{
		case GrowingTable::ExceptionHandlers:
			EXPECT_EQ(ofScript, 0u);
			EXPECT_EQ(tasks.size(), 1u); // LandControlAll
			break;
		case GrowingTable::StoppedInTick:
			// LandControlAll, and the warmers that stay under the bound between them.
			EXPECT_EQ(ofScript, 0u);
			EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
			                        [](const auto& entry) { return entry.second.name != "Warmer"; }),
			          1);
			break;
		case GrowingTable::Tasks:
			EXPECT_EQ(tasks.size(), CVVM::MaxTasks);
			break;
		case GrowingTable::Locals:
			EXPECT_GT(ofScript, 0u);
			EXPECT_LE(vm.GetLiveLocals(), CVVM::MaxLocals);
			EXPECT_GT(vm.GetLiveLocals() + velmorand::testing::ForkLocals, CVVM::MaxLocals);
			break;
		case GrowingTable::Stack:
			ASSERT_EQ(ofScript, 1u);
			EXPECT_EQ(tasks.at(2).stack.count, velmorand::cvvm::VMStack::Capacity);
			break;
		case GrowingTable::Objects:
		{
			const auto objects = Locator::ecsRegistry.value().Count<ecs::components::Transform>();
			EXPECT_GE(objects, CVVM::MaxObjects);
			EXPECT_LT(objects, CVVM::MaxObjects + 64); // the level's own few
			break;
		}
		case GrowingTable::Lines:
			EXPECT_EQ(tasks.size(), 1u); // the talkers ended
			break;
		}
		const auto log = LogText();
		const size_t refusalLines = Occurrences(log, "[scripting] [warning] [GameLevelLoad.cpp:");
		if (row.table == GrowingTable::Lines)
		{
			EXPECT_EQ(refusalLines, 0u);
			EXPECT_EQ(Occurrences(log, "] CHLApi Function SpiritEject() not implemented.\n"),
			          velmorand::chlapi::MaxScriptLines);
			EXPECT_EQ(Occurrences(log, "[scripting] [error] [ScriptLines.cpp:"), 1u);
			EXPECT_EQ(Occurrences(log, "] " + row.line + "\n"), 1u)
			    << log.substr(log.size() - std::min<size_t>(log.size(), 2000));
		}
		else if (row.line.empty())
		{
			EXPECT_EQ(refusalLines, 0u) << log;
		}
		else
		{
			EXPECT_EQ(refusalLines, 1u) << log;
			EXPECT_EQ(Occurrences(log, "] " + row.line + "\n"), 1u) << log;
		}
	}
}
