// Natives that stop scripts by name or file, run inside real ticks of the machine,
// and the arithmetic natives.
#include "CHLApi/Natives.h"
#include "NativeWorld.h"
#include "fixtures/CVVMImageBuilder.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::DataType;
using cvvm::Opcode;

namespace
{

// Indices into the table from GetFunctions, used by Call and as the operand of SYS. A number that
// does not match the table would run another native.
enum Row : uint32_t
{
	GET_DISTANCE = 25,
	RANDOM = 28,
	STOP_ALL_SCRIPTS_EXCLUDING = 153,
	STOP_ALL_SCRIPTS_IN_FILES_EXCLUDING = 154,
	STOP_SCRIPT = 155,
	STOP_SCRIPTS_IN_FILES = 172,
	STOP_SCRIPTS_IN_FILES_EXCLUDING = 352,
	SQUARE_ROOT = 397,
};

using Names = std::unordered_set<std::string_view>;

} // namespace

TEST_F(NativeWorld, AListIsCutAtSingleSpacesOnly)
{
	// Only words that are also candidates come back, so the empty name and the one with a tab are
	// here to make an empty word or an uncut tab show.
	const Names candidates = { "a", "b", "", "a\tb", "LandControlAll", "c" };
	// A space ends a word, even an empty one, but nothing after the last space adds none: " a"
	// gives "" and "a", while "a " gives only "a".
	const std::pair<std::string_view, Names> cases[] = {
		{ "a b a", { "a", "b" } },
		{ " a", { "", "a" } },
		{ "a  b", { "a", "b", "" } },
		{ "a ", { "a" } },
		{ "", {} },
		{ " ", { "" } },
		{ "a\tb", { "a\tb" } },
		{ "LandControlAll", { "LandControlAll" } },
		{ "d e LandControlAllX", {} },
	};
	for (const auto& [text, names] : cases)
	{
		// 14 is the length of LandControlAll, the longest candidate, so here the limit rules out
		// none of them.
		EXPECT_EQ(chlapi::ListedNames(text, candidates, 14), names) << '"' << text << '"';
	}
	// A name longer than every candidate is not looked for.
	EXPECT_EQ(chlapi::ListedNames("a LandControlAll", candidates, 1), (Names { "a" }));
}

namespace
{

// Scripts that wait for ever, and one stopper per case: it pushes the offsets of its
// texts, calls the native, then marks a global, which it reaches only when it
// survives its own call.
class StopWorld : public NativeWorld
{
protected:
	struct Script
	{
		std::string name;
		std::string file;
	};

	// Starts the waiting scripts in order, the stopper after the first `before` of them.
	std::set<std::string> Run(const std::vector<Script>& waiting, size_t before, const Script& stopper, uint32_t row,
	                          const std::vector<std::string>& texts)
	{
		CVVMImageBuilder b;
		b.globals = { "Mark" };
		std::vector<uint32_t> offsets;
		for (const auto& text : texts)
		{
			offsets.push_back(b.AddString(text));
		}
		// The waiting scripts all share this one instruction, which jumps to itself, so they stay
		// in the task list until something stops them.
		const uint32_t wait = b.Here();
		b.Emit(Op(Opcode::JMP, 0, DataType::NONE, wait)); // yields every tick
		const uint32_t stop = b.Here();
		for (const uint32_t offset : offsets)
		{
			b.Emit(Op(Opcode::PUSH, 0, DataType::INT, offset));
		}
		// If the native stops its own caller, the instructions after this one do not run and Mark
		// keeps its starting value.
		b.Emit(Op(Opcode::SYS, 0, DataType::NONE, row));
		b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
		b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u));
		// A stopper that survives joins the wait loop, so its name is still among the tasks when
		// they are read.
		b.Emit(Op(Opcode::JMP, 0, DataType::NONE, wait));
		for (const auto& script : waiting)
		{
			b.AddScript(script.name, wait, {}, 0, 1, script.file);
		}
		b.AddScript(stopper.name, stop, {}, 0, 1, stopper.file);
		EXPECT_EQ(vm->LoadFromBuffer(b.Build()), 0u);
		// The stopper can start between the others, which gives the native both older and newer
		// tasks to deal with.
		for (size_t i = 0; i < waiting.size(); ++i)
		{
			if (i == before)
			{
				EXPECT_NE(vm->StartScript(stopper.name, 0xFFFFFFFF), 0u);
			}
			EXPECT_NE(vm->StartScript(waiting[i].name, 0xFFFFFFFF), 0u);
		}
		// The loop never reaches an index equal to the size, so a stopper that comes last is
		// started here.
		if (before >= waiting.size())
		{
			EXPECT_NE(vm->StartScript(stopper.name, 0xFFFFFFFF), 0u);
		}
		vm->RunTick(0xFFFFFFFF);
		vm->RunTick(0xFFFFFFFF);
		// A set of names: two tasks with the same name would count as one, so the scripts of a
		// case need different names.
		std::set<std::string> left;
		for (const auto& [id, task] : vm->GetTasks())
		{
			left.insert(task.name);
		}
		// Index 1 is the variable the stopper's POP writes. It is read anew in each Run, so one
		// case does not affect the next.
		marked = vm->GetVariables().at(1).value.floatVal == 1.0f;
		return left;
	}

	bool marked = false;
};

} // namespace

TEST_F(StopWorld, StopAllExcludingStopsEveryOtherScriptAndItsCaller)
{
	// Low starts before the stopper, LandControlAll and High after it. The stopper's own name is
	// not on the list, so it goes too.
	const auto left = Run({ { "Low", "a.txt" }, { "LandControlAll", "a.txt" }, { "High", "b.txt" } }, 1,
	                      { "Stopper", "c.txt" }, STOP_ALL_SCRIPTS_EXCLUDING, { "LandControlAll" });
	EXPECT_EQ(left, (std::set<std::string> { "LandControlAll" }));
	EXPECT_FALSE(marked); // the caller ended at its SYS
	EXPECT_TRUE(errors.empty());
}

TEST_F(StopWorld, StopScriptTakesTheNameWhole)
{
	// The text holds a space but is not cut there: scripts named Two and Words survive, unlike
	// with the natives that take lists.
	const auto left = Run({ { "Two Words", "a.txt" }, { "Two", "a.txt" }, { "Words", "a.txt" } }, 3,
	                      { "Stopper", "a.txt" }, STOP_SCRIPT, { "Two Words" });
	EXPECT_EQ(left, (std::set<std::string> { "Two", "Words", "Stopper" }));
	EXPECT_TRUE(marked);
}

TEST_F(StopWorld, FileNativesSelectByFile)
{
	const std::vector<Script> waiting = { { "X", "a" }, { "Y", "a" }, { "Z", "c" }, { "W", "b" } };
	struct Case
	{
		const char* name;
		uint32_t row;
		std::vector<std::string> texts;
		std::set<std::string> left;
	};
	// In the first case files a and b hold X, Y and W. X is spared by name, so Y and W stop, while
	// Z in c and the stopper in s are not touched.
	const Case cases[] = {
		{ "in files excluding", STOP_SCRIPTS_IN_FILES_EXCLUDING, { "a b", "X" }, { "X", "Z", "Stopper" } },
		{ "in files excluding, no names", STOP_SCRIPTS_IN_FILES_EXCLUDING, { "a b", "" }, { "Z", "Stopper" } },
		{ "in files", STOP_SCRIPTS_IN_FILES, { "a c" }, { "W", "Stopper" } },
		{ "in files, no files", STOP_SCRIPTS_IN_FILES, { "" }, { "X", "Y", "Z", "W", "Stopper" } },
		{ "all in files excluding", STOP_ALL_SCRIPTS_IN_FILES_EXCLUDING, { "a s" }, { "X", "Y", "Stopper" } },
		{ "all in files excluding, none spared", STOP_ALL_SCRIPTS_IN_FILES_EXCLUDING, { "" }, {} },
		{ "all excluding, none spared", STOP_ALL_SCRIPTS_EXCLUDING, { "" }, {} },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Run(waiting, 2, { "Stopper", "s" }, c.row, c.texts), c.left);
		// The mark must agree with the task list: it is set exactly when the stopper is among
		// those left.
		EXPECT_EQ(marked, c.left.contains("Stopper"));
	}
	EXPECT_TRUE(errors.empty());
}

namespace
{

// A seed whose first draw, cut to 0..32767 as RANDOM cuts it, is the given one.
unsigned SeedForFirstDraw(int draw)
{
	// Ends only when a seed is found. It leaves the generator seeded and one draw further on, so
	// callers must seed again before they use the result.
	for (unsigned seed = 1;; ++seed)
	{
		std::srand(seed);
		if ((std::rand() & 0x7FFF) == draw)
		{
			return seed;
		}
	}
}

} // namespace

TEST_F(NativeWorld, RandomStaysInItsRangeWhicheverEndComesFirst)
{
	const auto random = [&](float min, float max)
	{
		vm->PushFloat(min);
		vm->PushFloat(max);
		Call(RANDOM);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::FLOAT);
		return result.value.floatVal;
	};
	for (const auto& [min, max] : { std::pair { 10.0f, 20.0f }, std::pair { 20.0f, 10.0f } })
	{
		SCOPED_TRACE(std::to_string(min) + " to " + std::to_string(max));
		// ASSERT ends the test at the first value outside the range instead of reporting up to
		// 2000 of them.
		for (int i = 0; i < 2000; ++i)
		{
			const float value = random(min, max);
			ASSERT_GE(value, 10.0f);
			ASSERT_LE(value, 20.0f);
		}
	}
	// With both ends equal the range has no width, so whatever is drawn the result must be that
	// very number.
	EXPECT_EQ(random(-3.5f, -3.5f), -3.5f);

	// The ends of the draw. The rounded difference of these ends would carry the
	// largest draw one step past max, in either order.
	const unsigned lowest = SeedForFirstDraw(0);
	const unsigned highest = SeedForFirstDraw(32767);
	// The hexadecimal forms fix every bit of the ends, which matters as the rounding case depends
	// on the last one. The first pair runs downwards, the second upwards.
	const std::pair<float, float> ends[] = {
		{ 0x1.c9e3b8p+9f, -0x1.60d938p+7f },
		{ -0x1.f12132p+9f, 0x1.10bd3cp+9f },
		{ 20.0f, 10.0f },
	};
	for (const auto& [min, max] : ends)
	{
		SCOPED_TRACE(std::to_string(min) + " to " + std::to_string(max));
		// The smallest draw must give the first argument and the largest the second, exactly, even
		// when the first is greater: for 20 and 10, draw 0 gives 20 and draw 32767 gives 10.
		std::srand(lowest);
		EXPECT_EQ(random(min, max), min);
		std::srand(highest);
		EXPECT_EQ(random(min, max), max);
	}
	// Each call must have taken both its arguments, or some would still be here.
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
}

TEST_F(NativeWorld, SquareRootOfPositiveNumbersOnly)
{
	// NaN is neither above nor below 0, so a check for x < 0 alone would let it through. The
	// expected 0 also keeps the comparison usable, as NaN never equals itself.
	const std::pair<float, float> cases[] = {
		{ 16.0f, 4.0f },
		{ -4.0f, 0.0f },
		{ 0.0f, 0.0f },
		{ std::numeric_limits<float>::quiet_NaN(), 0.0f },
		{ -std::numeric_limits<float>::infinity(), 0.0f },
		{ 2.0f, std::sqrt(2.0f) },
	};
	for (const auto& [x, root] : cases)
	{
		vm->PushFloat(x);
		Call(SQUARE_ROOT);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::FLOAT);
		EXPECT_EQ(result.value.floatVal, root) << x;
	}
}

TEST_F(NativeWorld, DistanceIsTheSameBothWays)
{
	for (const bool reversed : { false, true })
	{
		// The offsets 3, 4 and 12 give 9 + 16 + 144 = 169, whose root is exactly 13, so the result
		// can be compared without a tolerance. The second round swaps the two points.
		PushPosition(reversed ? 3.0f : 0.0f, reversed ? 4.0f : 0.0f, reversed ? 12.0f : 0.0f);
		PushPosition(reversed ? 0.0f : 3.0f, reversed ? 0.0f : 4.0f, reversed ? 0.0f : 12.0f);
		Call(GET_DISTANCE);
		// The six floats must be gone and one result left. ASSERT stops here otherwise, before the
		// pop.
		ASSERT_EQ(vm->GetGlobalStack().count, 1u);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::FLOAT);
		EXPECT_EQ(result.value.floatVal, 13.0f);
	}
}
