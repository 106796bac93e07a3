// What scripts can make through the real natives, run through real ticks: the objects
// the creating natives make stay within their cap, the natives' work counts against the
// tick, and a line a script causes again and again, on any logger, is written once and
// counted, with the lines remembered bounded in all.
#include "3D/TempleInterior.h"
#include "ECS/Components/TempleInteriorPart.h"
#include "ECS/Components/Transform.h"
#include "ECS/Systems/RenderingSystem.h"
#include "EngineConfig.h"
#include "Graphics/Texture2D.h"
#include "NativeWorld.h"
#include "Resources/Resources.h"
#include "fixtures/HostileImages.h"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::CVVM;

namespace
{

constexpr uint32_t TickBound = CVVM::MaxTickInstructions + CVVM::MaxRunInstructions;

class ScriptLimits : public NativeWorld
{
protected:
	// Binds the machine again, now counting native calls and refusals.
	void Load(const CVVMImageBuilder& image)
	{
		vm->Initialise(
		    api->GetFunctions(), [this](uint32_t) { ++calls; }, {}, {},
		    [this](cvvm::ErrorCode, const std::string& text, uint32_t)
		    {
			    if (const auto* refusal = vm->GetRefusal(); refusal != nullptr)
			    {
				    refusals.push_back(vm->RefusalMessage(*refusal));
			    }
			    else
			    {
				    otherErrors.push_back(text);
			    }
		    },
		    {}, {});
		ASSERT_EQ(vm->LoadFromBuffer(image.Build()), 0u);
		ASSERT_EQ(vm->StartScript("LandControlAll", cvvm::AllScriptTypes), 1u);
	}
	void Tick()
	{
		const uint32_t before = vm->GetExecutedInstructions();
		vm->RunTick(cvvm::AllScriptTypes);
		EXPECT_LT(vm->GetExecutedInstructions() - before, TickBound);
	}
	[[nodiscard]] size_t Count(const std::vector<std::string>& lines, const std::string& line) const
	{
		return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
	}

	uint64_t calls = 0;
	std::vector<std::string> refusals;
	std::vector<std::string> otherErrors;
};

// Tasks that loop on CREATE: without a yield each run stops at its limit, the creation
// weighing on it whether made or refused; with yields they go on for ticks. Either way
// the scripts' objects stop at their room, and every creation past it gives the null object.
TEST_F(ScriptLimits, CreateLoopsStayWithinTheObjectCap)
{
	const std::string runWithoutEnd =
	    "Script Loop: run without end (4194304 instructions without a yield); the task is stopped";
	const std::string tooMany = "Script Loop: too many objects (room for 4096 made by scripts, a larger one taking "
	                            "its scale squared); creations past the cap are refused";
	{
		SCOPED_TRACE("four tasks looping CREATE without a yield");
		const auto objectsBefore = registry->Count<ecs::components::Transform>();
		Load(CreateLoopImage(4, 0));
		Tick();
		Tick();
		EXPECT_EQ(registry->Count<ecs::components::Transform>() - objectsBefore, CVVM::MaxObjects);
		// Eight instructions, the call and the object weigh on each round; the sweep of
		// the room once in each tick.
		const uint64_t perRun = CVVM::MaxRunInstructions / (8 + CVVM::NativeCallWork + CVVM::ObjectWork) + 1;
		EXPECT_LE(calls, 4 * perRun);
		EXPECT_GE(calls, 4 * (perRun - 2) - 2 * CVVM::MaxObjects / (8 + CVVM::NativeCallWork + CVVM::ObjectWork));
		EXPECT_EQ(vm->GetTasks().size(), 1u); // the four were stopped at their runs' limit
		EXPECT_EQ(Count(refusals, runWithoutEnd), 4u);
		EXPECT_GT(Count(refusals, tooMany), 0u);
	}
	{
		SCOPED_TRACE("eight tasks looping CREATE, yielding every 8192 calls");
		chlapi::ForgetScriptState();
		refusals.clear();
		const auto objectsBefore = registry->Count<ecs::components::Transform>();
		Load(CreateLoopImage(8, 8192));
		for (int tick = 0; tick < 4; ++tick)
		{
			Tick();
		}
		EXPECT_EQ(registry->Count<ecs::components::Transform>() - objectsBefore, CVVM::MaxObjects);
		EXPECT_EQ(vm->GetTasks().size(), 9u);
		EXPECT_GT(Count(refusals, tooMany), 0u);
		EXPECT_EQ(Count(refusals, runWithoutEnd), 0u);
	}
	EXPECT_TRUE(otherErrors.empty());
	// None of it reached the registry's own limit.
	for (const auto& record : sink->records)
	{
		EXPECT_EQ(record.text.find("no entity index left"), std::string::npos) << record.text;
	}
}

// An object takes room by its scale: one place up to scale 1, else its scale squared,
// so larger objects fill the room sooner; a destroyed one gives its room back.
TEST_F(ScriptLimits, ObjectsTakeRoomByTheirScale)
{
	struct Case
	{
		const char* name;
		float scale;
		size_t made;
	};
	const Case cases[] = {
		{ "scale 0.5 takes one place", 0.5f, CVVM::MaxObjects },
		{ "scale 2 takes four", 2.0f, CVVM::MaxObjects / 4 },
		{ "scale 8 takes 64", 8.0f, CVVM::MaxObjects / 64 },
		{ "the largest scale takes the whole room", CVVM::MaxObjectScale, 1 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		chlapi::ForgetScriptState();
		registry->Reset();
		refusals.clear();
		Load(CreateLoopImage(8, 1024, { .native = CreateWithAngleAndScaleNative, .angle = 1.5f, .scale = c.scale }));
		Tick();
		Tick();
		EXPECT_EQ(registry->Count<ecs::components::Transform>(), c.made);
		EXPECT_FALSE(refusals.empty());
		registry->View<ecs::components::Transform>().Each([&](const ecs::components::Transform& transform)
		                                                  { EXPECT_EQ(transform.scale, glm::vec3(c.scale)); });
	}
	// The largest object gone, the next tick's sweep gives its room to the next one.
	registry->Reset();
	Tick();
	EXPECT_EQ(registry->Count<ecs::components::Transform>(), 1u);
	EXPECT_TRUE(otherErrors.empty());
}

// What no object may be made of, through real ticks: positions that are not numbers or
// lie beyond the world's reach, angles that are not finite, scales of 0 or below, above
// the largest or not numbers. Each loop makes nothing and says why once, as SET_POSITION
// does; every later refusal is counted, none of them reaches the room of objects.
TEST_F(ScriptLimits, CreationsOfWhatNoObjectMayBeAreRefusedAndSaidOnce)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	constexpr uint32_t plain = CreateNative;
	constexpr uint32_t scaled = CreateWithAngleAndScaleNative;
	struct Case
	{
		CreateCall call;
		std::string line;
	};
	const std::string noObject = " no object is created";
	const Case cases[] = {
		{ { plain, 0, 1, { nan, 20, 50 } }, "CREATE: position (nan, 20, 50) is not within 65536 of the origin;" },
		{ { plain, 0, 1, { 100, 20, -inf } }, "CREATE: position (100, 20, -inf) is not within 65536 of the origin;" },
		{ { plain, 0, 1, { 100, 3e38f, 50 } }, "CREATE: position (100, 3e+38, 50) is not within 65536 of the origin;" },
		{ { scaled, 0, 1, { -3e38f, 20, 50 } },
		  "CREATE_WITH_ANGLE_AND_SCALE: position (-3e+38, 20, 50) is not within 65536 of the origin;" },
		{ { scaled, 0, 1, { 100, 20, 65536.5f } },
		  "CREATE_WITH_ANGLE_AND_SCALE: position (100, 20, 65536.5) is not within 65536 of the origin;" },
		{ { scaled, nan, 1 }, "CREATE_WITH_ANGLE_AND_SCALE: angle nan is not finite;" },
		{ { scaled, inf, 1 }, "CREATE_WITH_ANGLE_AND_SCALE: angle inf is not finite;" },
		{ { scaled, 0, nan }, "CREATE_WITH_ANGLE_AND_SCALE: scale nan is not within (0, 64];" },
		{ { scaled, 0, inf }, "CREATE_WITH_ANGLE_AND_SCALE: scale inf is not within (0, 64];" },
		{ { scaled, 0, -1 }, "CREATE_WITH_ANGLE_AND_SCALE: scale -1 is not within (0, 64];" },
		{ { scaled, 0, 0 }, "CREATE_WITH_ANGLE_AND_SCALE: scale 0 is not within (0, 64];" },
		{ { scaled, 0, 1000 }, "CREATE_WITH_ANGLE_AND_SCALE: scale 1000 is not within (0, 64];" },
		{ { scaled, 0, 64.01f }, "CREATE_WITH_ANGLE_AND_SCALE: scale 64.01 is not within (0, 64];" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.line);
		chlapi::ForgetScriptState();
		sink->records.clear();
		refusals.clear();
		calls = 0;
		const auto objectsBefore = registry->Count<ecs::components::Transform>();
		Load(CreateLoopImage(8, 1024, c.call));
		Tick();
		Tick();
		EXPECT_EQ(registry->Count<ecs::components::Transform>(), objectsBefore);
		EXPECT_GE(calls, 8u * 1024);
		ASSERT_EQ(sink->records.size(), 1u);
		EXPECT_EQ(sink->records[0].level, spdlog::level::warn);
		EXPECT_EQ(sink->records[0].text, c.line + noObject);
		chlapi::SayRepeatedLines();
		ASSERT_EQ(sink->records.size(), 2u);
		EXPECT_EQ(sink->records[1].text, "Script Loop: " + std::to_string(calls - 1) + " more lines \"" + c.line +
		                                     noObject + "\" were left out of the log");
		EXPECT_TRUE(refusals.empty()) << refusals.front();
	}
	// The same loop with a sound position, at the reach itself, makes its objects.
	chlapi::ForgetScriptState();
	sink->records.clear();
	const auto objectsBefore = registry->Count<ecs::components::Transform>();
	Load(CreateLoopImage(1, 16, { .native = scaled, .position = { -65536.0f, 20.0f, 65536.0f } }));
	Tick();
	EXPECT_EQ(registry->Count<ecs::components::Transform>() - objectsBefore, 16u);
	EXPECT_TRUE(sink->records.empty());
	EXPECT_TRUE(otherErrors.empty());
}

// Eight tasks that loop on an unimplemented native: the first call writes its line as
// it stands, the others are counted, and the count is said once.
TEST_F(ScriptLimits, AnUnimplementedNativeInALoopWritesOneLine)
{
	Load(NativeLoopImage(8, SpiritEjectNative, 1, 0, 0));
	Tick();
	Tick();
	EXPECT_EQ(vm->GetTasks().size(), 1u);
	EXPECT_GT(calls, 400000u); // four runs a tick
	const std::string line = "CHLApi Function SpiritEject() not implemented.";
	ASSERT_EQ(sink->records.size(), 1u);
	EXPECT_EQ(sink->records[0].text, line);
	EXPECT_EQ(sink->records[0].level, spdlog::level::err);
	EXPECT_EQ(sink->records[0].function, "SpiritEject");

	chlapi::SayRepeatedLines();
	ASSERT_EQ(sink->records.size(), 2u);
	EXPECT_EQ(sink->records[1].text,
	          "Script Loop: " + std::to_string(calls - 1) + " more lines \"" + line + "\" were left out of the log");
	EXPECT_EQ(sink->records[1].level, spdlog::level::err);
	chlapi::SayRepeatedLines(); // said once
	EXPECT_EQ(sink->records.size(), 2u);

	// Outside a task, as the game or a tool calls a native, every call still writes.
	for (int i = 0; i < 2; ++i)
	{
		vm->PushInt(0);
		Call(SpiritEjectNative);
	}
	ASSERT_EQ(sink->records.size(), 4u);
	EXPECT_EQ(sink->records[3].text, line);
}

// The game's filter in front of the recording sink, on "game" as on "scripting", and
// the real temple interior in a game whose challenge room has no glows: each other
// room has one light, so entering makes 20 room meshes and 12 glow sprites.
class CountedLines : public ScriptLimits
{
protected:
	static constexpr uint32_t EntitiesPerEntry = 32;

	void SetUp() override
	{
		ScriptLimits::SetUp();
		game = spdlog::get("game");
		previousGameLevel = game->level();
		game->set_level(spdlog::level::trace);
		filter = std::make_shared<chlapi::ScriptLineSink>(sink);
		for (auto* logger : { scripting.get(), game.get() })
		{
			auto& sinks = logger->sinks();
			sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
			sinks.push_back(filter);
		}

		Locator::engineConfig.emplace();
		Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
		auto& cache = Locator::resources.emplace<resources::Resources>();
		auto glow = std::make_shared<graphics::Texture2D>("raw/ATMOS");
		glow->AttachFrameBufferTexture(rhi::TextureHandle { 1 }, 256, 256, rhi::TextureFormat::BGR5A1, false);
		cache.GetTextures().Insert(resources::MakeResourceId("raw/ATMOS"), glow);
		for (const auto& [room, name] : TempleInterior::RoomNames)
		{
			if (room != TempleRoom::Challenge)
			{
				cache.GetLights().Insert(
				    resources::MakeResourceId(fmt::format("temple/interior/glow/{}", name)),
				    std::make_shared<Lights>(1, Light { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, 2.0f, 3.0f, { 4, 5, 6 } }));
			}
		}
		Locator::templeInterior.emplace<TempleInterior>();
	}
	void TearDown() override
	{
		for (auto* logger : { scripting.get(), game.get() })
		{
			auto& sinks = logger->sinks();
			sinks.erase(std::remove(sinks.begin(), sinks.end(), filter), sinks.end());
		}
		game->set_level(previousGameLevel);
		Locator::templeInterior.reset();
		Locator::resources.reset();
		Locator::renderingSystem.reset();
		Locator::engineConfig.reset();
		ScriptLimits::TearDown();
	}

	std::shared_ptr<spdlog::logger> game;
	spdlog::level::level_enum previousGameLevel = spdlog::level::info;
	std::shared_ptr<chlapi::ScriptLineSink> filter;
};

// Each entry into the temple warns on "game" of the room without glows: the line is
// written once and counted after that, and the rooms' entities weigh on the run.
TEST_F(CountedLines, TheTempleToggledInAGameWithoutARoomsGlows)
{
	const std::string line = "Temple interior: no glows for room challenge: missing temple/interior/glow/challenge";
	{
		SCOPED_TRACE("100 entries and exits a run");
		Load(TempleToggleImage(100));
		for (int tick = 0; tick < 3; ++tick)
		{
			Tick();
		}
		ASSERT_GE(calls, 400u);
		EXPECT_EQ(calls % 200, 0u);
		EXPECT_TRUE(refusals.empty());
		EXPECT_EQ(registry->Count<ecs::components::TempleInteriorPart>(), 0u);
		ASSERT_EQ(sink->records.size(), 1u);
		EXPECT_EQ(sink->records[0].text, line);
		EXPECT_EQ(sink->records[0].level, spdlog::level::warn);
		chlapi::SayRepeatedLines();
		ASSERT_EQ(sink->records.size(), 2u);
		EXPECT_EQ(sink->records[1].text, "Script Loop: " + std::to_string(calls / 2 - 1) + " more lines \"" + line +
		                                     "\" were left out of the log");
		EXPECT_EQ(sink->records[1].level, spdlog::level::warn);
	}
	{
		SCOPED_TRACE("entries and exits without a yield");
		chlapi::ForgetScriptState();
		sink->records.clear();
		refusals.clear();
		calls = 0;
		Load(TempleToggleImage(0));
		Tick();
		// An entry and an exit weigh the entities made and destroyed and the two
		// rendering systems put in place, so the run's limit stops the loop early.
		constexpr uint64_t pairWork = 2 * (EntitiesPerEntry + 1) * uint64_t { CVVM::ObjectWork };
		EXPECT_LE(calls, 2 * (CVVM::MaxRunInstructions / pairWork + 1));
		EXPECT_GE(calls, 2 * (CVVM::MaxRunInstructions / (pairWork + 2 * CVVM::NativeCallWork + CVVM::LineWork + 16)));
		EXPECT_EQ(
		    Count(refusals, "Script Loop: run without end (4194304 instructions without a yield); the task is stopped"),
		    1u);
		ASSERT_EQ(sink->records.size(), 1u);
		EXPECT_EQ(sink->records[0].text, line);
	}
	EXPECT_TRUE(otherErrors.empty());
}

// Scripts sharing one block that calls every native that is not implemented: each
// script's lines are its own, so past the bound they are only counted, and one line
// says how many were left out.
TEST_F(CountedLines, ManyScriptsCallingEveryUnimplementedNative)
{
	// The rows that say they are not implemented, found by calling each outside a task.
	std::vector<NativeRow> rows;
	const auto& functions = api->GetFunctions();
	for (uint32_t row = 0; row < functions.size(); ++row)
	{
		const auto arguments = static_cast<uint32_t>(std::max(functions[row].stackIn, 0));
		for (uint32_t i = 0; i < arguments; ++i)
		{
			vm->PushInt(0);
		}
		sink->records.clear();
		Call(row);
		ClearStack();
		if (!sink->records.empty() && sink->records.back().text.ends_with("() not implemented."))
		{
			rows.push_back({ row, arguments, functions[row].stackOut });
		}
	}
	sink->records.clear();
	ASSERT_GT(rows.size(), 400u);

	constexpr uint32_t scripts = 100;
	const uint64_t caused = uint64_t { scripts } * rows.size();
	ASSERT_GT(caused, chlapi::MaxScriptLines);
	Load(NativeCallersImage(scripts, rows));
	for (int tick = 0; tick < 3; ++tick)
	{
		Tick();
	}
	EXPECT_EQ(vm->GetTasks().size(), 1u); // every caller ran to its end
	EXPECT_EQ(calls, caused);
	// Lines written: the first scripts' lines, each once, up to the bound.
	ASSERT_EQ(sink->records.size(), chlapi::MaxScriptLines);
	EXPECT_EQ(sink->records[0].text, sink->records[rows.size()].text); // Caller1's, then Caller2's
	chlapi::SayRepeatedLines();
	ASSERT_EQ(sink->records.size(), chlapi::MaxScriptLines + 1);
	EXPECT_EQ(sink->records.back().text,
	          "Scripts: " + std::to_string(caused - chlapi::MaxScriptLines) +
	              " more lines were left out of the log, past the 4096 different lines remembered");
	EXPECT_EQ(sink->records.back().level, spdlog::level::err);

	// Said once and forgotten: the next lines are written again.
	Load(NativeCallersImage(1, { rows.front() }));
	Tick();
	Tick();
	ASSERT_EQ(sink->records.size(), chlapi::MaxScriptLines + 2);
	EXPECT_EQ(sink->records.back().text, sink->records[0].text);
	EXPECT_TRUE(otherErrors.empty());
}

} // namespace
