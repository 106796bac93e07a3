// What scripts can make through the real natives, run through real ticks: the objects
// the creating natives make stay within their cap, the natives' work counts against the
// tick, and a line a script causes again and again is written once and counted.
#include "ECS/Components/Transform.h"
#include "NativeWorld.h"
#include "fixtures/HostileImages.h"

#include <algorithm>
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

// Tasks that loop on CREATE: without a yield each run stops at its limit after a few
// thousand objects, the creation weighing on it; with yields they go on for ticks until
// the scripts' objects reach their cap, and every creation past it gives the null object.
TEST_F(ScriptLimits, CreateLoopsStayWithinTheObjectCap)
{
	const std::string runWithoutEnd =
	    "Script Loop: run without end (4194304 instructions without a yield); the task is stopped";
	const std::string tooMany =
	    "Script Loop: too many objects (65536 made by scripts); creations past the cap are refused";
	{
		SCOPED_TRACE("four tasks looping CREATE without a yield");
		const auto objectsBefore = registry->Count<ecs::components::Transform>();
		Load(CreateLoopImage(4, 0));
		Tick();
		Tick();
		const auto made = registry->Count<ecs::components::Transform>() - objectsBefore;
		// Eight instructions, the call and the object weigh on each round.
		const uint64_t perRun = CVVM::MaxRunInstructions / (8 + CVVM::NativeCallWork + CVVM::ObjectWork) + 1;
		EXPECT_LE(made, 4 * perRun);
		EXPECT_GE(made, 4 * (perRun - 2));
		EXPECT_EQ(vm->GetTasks().size(), 1u); // the four were stopped at their runs' limit
		EXPECT_EQ(Count(refusals, runWithoutEnd), 4u);
		EXPECT_EQ(Count(refusals, tooMany), 0u);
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

} // namespace
