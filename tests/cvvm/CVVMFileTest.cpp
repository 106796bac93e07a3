#include "velmorand/cvvm/CVVMFile.h"

#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HeldHeap.h"
#include "fixtures/HostileImages.h"
#include "fixtures/TestSupport.h"
#include "velmorand/LoadAccount.h"
#include "velmorand/LoadWork.h"
#include "velmorand/cvvm/CVVM.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

using namespace velmorand;
using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

CVVMFile Read(const std::vector<uint8_t>& bytes)
{
	CVVMFile file;
	file.ReadFromBuffer(bytes);
	return file;
}

CVVMImageBuilder SampleImage()
{
	CVVMImageBuilder b;
	b.globals = { "Counter", "Flag" };
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.5f, 10));
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u, 11));
	b.Emit(Op(Opcode::END, 0, DataType::NONE, 0u, 12));
	b.AddScript("Main", 0, { "p", "l" }, 1, 1, "main.txt");
	b.AddScript("Help", 2, {}, 0, 2, "help.txt");
	b.autostart = { 1 };
	b.AddString("hello");
	b.AddString("world");
	return b;
}

TEST(CVVMFile, ReadsAnImageWithoutSavedState)
{
	const auto file = Read(SampleImage().Build());
	ASSERT_TRUE(file.valid);
	EXPECT_FALSE(file.hasStatus);
	EXPECT_EQ(file.version, 7u);
	EXPECT_EQ(file.globalNames, (std::vector<std::string> { "Counter", "Flag" }));
	ASSERT_EQ(file.code.size(), 3u);
	EXPECT_EQ(file.code[0].code, Opcode::PUSH);
	EXPECT_EQ(file.code[0].type, DataType::FLOAT);
	EXPECT_EQ(file.code[0].data.floatVal, 1.5f);
	EXPECT_EQ(file.code[1].mode, 1u);
	EXPECT_EQ(file.code[2].line, 12u);
	EXPECT_EQ(file.autostart, (std::vector<uint32_t> { 1 }));
	ASSERT_EQ(file.scripts.size(), 2u);
	const auto& main = file.scripts[0];
	EXPECT_EQ(main.name, "Main");
	EXPECT_EQ(main.filename, "main.txt");
	EXPECT_EQ(main.type, ScriptType::SCRIPT);
	EXPECT_EQ(main.variablesOffset, 2u);
	EXPECT_EQ(main.localNames, (std::vector<std::string> { "p", "l" }));
	EXPECT_EQ(main.parameterCount, 1u);
	EXPECT_EQ(main.scriptId, 1u);
	EXPECT_EQ(file.scripts[1].type, ScriptType::HELP_SCRIPT);
	EXPECT_EQ(file.scripts[1].instructionAddress, 2u);
	EXPECT_EQ(file.data.size(), 12u);
	EXPECT_EQ(std::memcmp(file.data.data(), "hello\0world\0", 12), 0);
}

TEST(CVVMFile, ReadsASavedStateAndNamesTasksFromTheScriptTable)
{
	auto b = SampleImage();
	auto& s = b.State();
	s.globalStack.Push(VMValue(7), DataType::INT);
	s.globalStack.Push(VMValue(2.5f), DataType::FLOAT);
	s.globalStack.pushCount = 9;
	s.globalStack.popCount = 4;
	s.globalStackCount = 2;
	s.variableValues = { { DataType::FLOAT, VMValue(0.0f), "Null variable" },
		                 { DataType::OBJECT, VMValue(42u), "Counter" } };
	SavedTask help; // listed before the task of script 1
	help.taskId = 5;
	help.scriptId = 2;
	help.type = ScriptType::HELP_SCRIPT;
	help.instructionAddress = 2;
	help.currentExceptionHandlerIndex = -1;
	help.exceptionHandlerIps = { 1, 2 };
	help.sleeping = true;
	help.locals = { { DataType::INT, VMValue(-3) } };
	help.localNames = { "x" };
	help.stack.Push(VMValue(true ? 1u : 0u), DataType::BOOLEAN);
	SavedTask main;
	main.taskId = 2;
	main.scriptId = 1;
	main.waitingTaskId = 5;
	main.ticks = 17;
	main.inExceptionHandler = true;
	main.stop = true;
	main.yield = true;
	s.tasks = { help, main };
	s.ticks = 100;
	s.currentLine = 3;
	s.highestTaskId = 5;
	s.highestScriptId = 2;
	s.executedInstructions = 12345;

	const auto file = Read(b.Build());
	ASSERT_TRUE(file.valid);
	ASSERT_TRUE(file.hasStatus);
	EXPECT_EQ(file.globalStack.count, 2u);
	EXPECT_EQ(file.globalStack.values[0].intVal, 7);
	EXPECT_EQ(file.globalStack.types[1], DataType::FLOAT);
	EXPECT_EQ(file.globalStack.pushCount, 9u);
	EXPECT_EQ(file.globalStack.popCount, 4u);
	ASSERT_EQ(file.variableValues.size(), 2u);
	EXPECT_EQ(file.variableValues[1].type, DataType::OBJECT);
	EXPECT_EQ(file.variableValues[1].value.uintVal, 42u);
	EXPECT_EQ(file.variableValues[1].name, "Counter");
	ASSERT_EQ(file.tasks.size(), 2u);
	const auto& t0 = file.tasks[0];
	EXPECT_EQ(t0.name, "Help");
	EXPECT_EQ(t0.filename, "help.txt");
	EXPECT_EQ(t0.taskId, 5u);
	EXPECT_EQ(t0.type, ScriptType::HELP_SCRIPT);
	EXPECT_EQ(t0.currentExceptionHandlerIndex, -1);
	EXPECT_EQ(t0.exceptionHandlerIps, (std::vector<uint32_t> { 1, 2 }));
	EXPECT_TRUE(t0.sleeping);
	EXPECT_FALSE(t0.stop);
	ASSERT_EQ(t0.locals.size(), 1u);
	EXPECT_EQ(t0.locals[0].value.intVal, -3);
	EXPECT_EQ(t0.localNames, std::vector<std::string> { "x" });
	EXPECT_EQ(t0.stack.count, 1u);
	EXPECT_EQ(t0.stack.types[0], DataType::BOOLEAN);
	const auto& t1 = file.tasks[1];
	EXPECT_EQ(t1.name, "Main");
	EXPECT_EQ(t1.filename, "main.txt");
	EXPECT_EQ(t1.waitingTaskId, 5u);
	EXPECT_EQ(t1.ticks, 17u);
	EXPECT_TRUE(t1.inExceptionHandler);
	EXPECT_TRUE(t1.stop);
	EXPECT_TRUE(t1.yield);
	EXPECT_EQ(file.ticks, 100u);
	EXPECT_EQ(file.currentLine, 3u);
	EXPECT_EQ(file.highestTaskId, 5u);
	EXPECT_EQ(file.highestScriptId, 2u);
	EXPECT_EQ(file.executedInstructions, 12345u);
}

struct MalformedCase
{
	const char* name;
	std::vector<uint8_t> bytes;
	bool valid;
	bool hasStatus;
	uint32_t version;
	std::string failure; // after "not a valid CVVM image: "; empty for a valid image
};

std::vector<uint8_t> WithTrailing(size_t n)
{
	auto b = SampleImage();
	b.trailing.assign(n, 0);
	return b.Build();
}

std::vector<uint8_t> WithTask(uint32_t scriptId)
{
	auto b = SampleImage();
	SavedTask t;
	t.taskId = 1;
	t.scriptId = scriptId;
	b.State().tasks = { t };
	return b.Build();
}

// The sample image's layout, as the reasons name it: the global names from byte 8,
// the code from 25, the auto-start list from 89, the scripts from 97 (Main at 101),
// the data section from 181 and the saved state, when there is one, from 197: its
// global stack, variable values from 209, tasks from 213 (the first at 217) and
// counters.
std::vector<MalformedCase> MalformedCases()
{
	std::vector<MalformedCase> cases;
	const auto sample = SampleImage().Build();
	cases.push_back({ "seven bytes",
	                  { 'C', 'V', 'V', 'M', 7, 0, 0 },
	                  false,
	                  false,
	                  7,
	                  "it is 7 bytes, shorter than its 8-byte header" });
	{
		auto bytes = sample;
		bytes[0] = 'X';
		cases.push_back({ "bad magic", bytes, false, false, 7, "it begins with the bytes 58 56 56 4d, not \"CVVM\"" });
	}
	{
		auto b = SampleImage();
		b.version = 6;
		cases.push_back({ "version 6 kept as read", b.Build(), false, false, 6, "version 6, expected 7" });
	}
	{
		CVVMImageBuilder b;
		for (int i = 0; i < 3; ++i)
		{
			b.Emit(Op(Opcode::LINE));
		}
		auto bytes = b.Build();
		bytes.resize(4 + 4 + 4 + 4 + 50); // cut inside the third instruction
		cases.push_back({ "truncated code", bytes, false, false, 7,
		                  "the count 3 at byte 12, in the code, needs more than the 50 bytes that remain" });
	}
	for (const auto which : { 0, 1, 2, 3, 4 })
	{
		auto b = SampleImage();
		std::optional<int32_t>* counts[] = { &b.globalCount, &b.codeCount, &b.autostartCount, &b.scriptCount,
			                                 &b.dataSize };
		*counts[which] = 0x7FFFFFFF;
		static const char* names[] = { "huge global count", "huge code count", "huge autostart count",
			                           "huge script count", "huge data size" };
		static const char* failures[] = {
			"the count 2147483647 at byte 8, in the global variable names, needs more than the 185 bytes that remain",
			"the count 2147483647 at byte 25, in the code, needs more than the 168 bytes that remain",
			"the count 2147483647 at byte 89, in the auto-start list, needs more than the 104 bytes that remain",
			"the count 2147483647 at byte 97, in the scripts, needs more than the 96 bytes that remain",
			"the count 2147483647 at byte 181, in the data section, needs more than the 12 bytes that remain",
		};
		cases.push_back({ names[which], b.Build(), false, false, 7, failures[which] });
	}
	{
		CVVMImageBuilder b;
		b.globalCount = -1;
		b.codeCount = -5;
		b.autostartCount = 0;
		b.scriptCount = -0x7FFFFFFF - 1;
		b.dataSize = -1;
		cases.push_back({ "negative counts are empty lists", b.Build(), true, false, 7 });
	}
	for (size_t n = 1; n <= 3; ++n)
	{
		cases.push_back({ "stray bytes after the data", WithTrailing(n), true, false, 7 });
	}
	// Zeros: an empty global stack (12 bytes), no values (4), no tasks (4), counters (20).
	for (size_t n = 4; n < 40; ++n)
	{
		const char* part = n < 12   ? "saved global stack"
		                   : n < 16 ? "saved global variable values"
		                   : n < 20 ? "saved tasks"
		                            : "saved counters";
		cases.push_back({ "incomplete saved state", WithTrailing(n), false, false, 7,
		                  "the image ends at byte " + std::to_string(197 + n) + ", in the " + part });
	}
	cases.push_back({ "forty zero bytes are an empty saved state", WithTrailing(40), true, true, 7 });
	{
		auto b = SampleImage();
		b.scripts[0].parameterCount = 3; // Main has two local names
		cases.push_back({ "more parameters than local names", b.Build(), false, false, 7,
		                  "the script Main at byte 101 has 3 parameters but 2 local names" });
	}
	cases.push_back({ "task of script 0", WithTask(0), false, false, 7,
	                  "the task at byte 217 runs script 0, but the scripts are numbered 1 to 2" });
	cases.push_back({ "task past the last script", WithTask(3), false, false, 7,
	                  "the task at byte 217 runs script 3, but the scripts are numbered 1 to 2" });
	cases.push_back({ "task of the last script", WithTask(2), true, true, 7 });
	{
		auto b = SampleImage();
		b.State().globalStackCount = 33;
		cases.push_back({ "global stack of 33", b.Build(), false, false, 7,
		                  "the stack at byte 197, in the saved global stack, holds 33 values, more than 32" });
	}
	{
		auto b = SampleImage();
		SavedTask t;
		t.scriptId = 1;
		t.stack.count = 33;
		b.State().tasks = { t };
		cases.push_back({ "task stack of 33", b.Build(), false, false, 7,
		                  "the stack at byte 261, in the saved tasks, holds 33 values, more than 32" });
	}
	{
		auto b = SampleImage();
		b.globals = { std::string(255, 'g') };
		cases.push_back({ "name of 255 bytes", b.Build(), true, false, 7 });
		b.globals = { std::string(256, 'g') };
		cases.push_back({ "name of 256 bytes", b.Build(), false, false, 7,
		                  "the string at byte 12, in the global variable names, runs past 255 bytes without its NUL" });
	}
	{
		CVVMImageBuilder b;
		b.globals = { "Unterminated" };
		auto bytes = b.Build();
		bytes.resize(bytes.size() - 4 * 4 - 1); // drop the NUL and the counts after it
		cases.push_back({ "unterminated name at the end", bytes, false, false, 7,
		                  "the image ends at byte 24, in the global variable names" });
	}
	return cases;
}

// Each refusal keeps its reason: what was wrong, in which part of the image and at
// which byte.
TEST(CVVMFile, MalformedImages)
{
	for (const auto& c : MalformedCases())
	{
		SCOPED_TRACE(::testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
		const auto file = Read(c.bytes);
		EXPECT_EQ(file.valid, c.valid);
		EXPECT_EQ(file.hasStatus, c.hasStatus);
		EXPECT_EQ(file.version, c.version);
		EXPECT_EQ(file.failure, c.valid ? "" : "not a valid CVVM image: " + c.failure);
	}
}

// No count is bounded but by the bytes behind it: 70,000 global names, more than a
// bound of the past let an image hold, read whole; so do more scripts, local names,
// auto-start entries, saved values, tasks and handlers than any such bound.
TEST(CVVMFile, SeventyThousandGlobalsAreRead)
{
	CVVMImageBuilder b;
	for (uint32_t i = 0; i < 70000; ++i)
	{
		b.globals.push_back("g" + std::to_string(i));
	}
	const auto file = Read(b.Build());
	ASSERT_TRUE(file.valid) << file.failure;
	ASSERT_EQ(file.globalNames.size(), 70000u);
	EXPECT_EQ(file.globalNames.back(), "g69999");
}

TEST(CVVMFile, CountsOfAnySizeTheBytesHoldAreRead)
{
	{
		CVVMImageBuilder b;
		b.autostart.assign(140000, 1);
		b.scripts.resize(70000);
		b.AddScript("A", 0, std::vector<std::string>((1u << 21) + 2, ""));
		const auto file = Read(b.Build());
		ASSERT_TRUE(file.valid) << file.failure;
		EXPECT_EQ(file.autostart.size(), 140000u);
		EXPECT_EQ(file.scripts.size(), 70001u);
		EXPECT_EQ(file.scripts.back().localNames.size(), (1u << 21) + 2);
	}
	{
		auto b = SampleImage();
		b.State().variableValues.resize(70000);
		SavedTask t;
		t.scriptId = 1;
		t.exceptionHandlerIps.assign(40, 7);
		b.State().tasks.assign(65537, t);
		b.State().tasks.back().locals.resize(1u << 16);
		const auto file = Read(b.Build());
		ASSERT_TRUE(file.valid) << file.failure;
		ASSERT_TRUE(file.hasStatus);
		EXPECT_EQ(file.variableValues.size(), 70000u);
		ASSERT_EQ(file.tasks.size(), 65537u);
		EXPECT_EQ(file.tasks.back().exceptionHandlerIps.size(), 40u);
		EXPECT_EQ(file.tasks.back().localNames.size(), 1u << 16);
		EXPECT_EQ(file.tasks.back().name, "Main");
	}
}

// What an image builds is charged to the game's account as it is read, and held while
// the image (or the machine that took it) lives: a count whose items would build past
// the account's bound is refused at the count, naming it and the bound, before anything
// is sized from it.
TEST(CVVMFile, WhatAnImageBuildsIsChargedToTheGamesAccount)
{
	const uint64_t before = load::Built();
	// 16M empty names in 16 MB: 40 bytes each once the machine holds them, 640 MiB.
	CVVMImageBuilder b;
	b.globalCount = 16 << 20;
	b.trailing.assign(16u << 20, 0);
	const auto refused = Read(b.Build());
	EXPECT_FALSE(refused.valid);
	// Refused for the account, not said to be damaged.
	EXPECT_EQ(refused.result, ReadResult::Refused);
	EXPECT_EQ(refused.failure, "the count 16777216 at byte 8, in the global variable names: " +
	                               std::string(load::OverBudget("").what()).substr(2));
	EXPECT_NE(refused.failure.find("(" + std::to_string(load::BuiltBound() >> 20) + " MiB"), std::string::npos);
	EXPECT_TRUE(refused.globalNames.empty());
	EXPECT_EQ(refused.globalNames.capacity(), 0u);
	EXPECT_EQ(load::Built(), before);

	// 70,000 names fit, charged while the image lives and then while the machine that
	// took it does, until it loads again. With the account all but full, neither a
	// copy nor another such image fits beside them.
	CVVMImageBuilder seventy;
	for (uint32_t i = 0; i < 70000; ++i)
	{
		seventy.globals.push_back("Global" + std::to_string(i));
	}
	const auto bytes = seventy.Build();
	auto file = Read(bytes);
	ASSERT_TRUE(file.valid) << file.failure;
	const uint64_t charged = load::Built() - before;
	EXPECT_GE(charged, 70000u * 40u);
	load::BuiltCost filler;
	ASSERT_TRUE(filler.TryAdd(load::BuiltBound() - load::Built() - charged / 2));
	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(vm.Load(static_cast<const CVVMFile&>(file)), 1u);
	EXPECT_TRUE(vm.GetVariables().empty());
	ASSERT_EQ(vm.Load(std::move(file)), 0u);
	EXPECT_EQ(vm.GetVariables().size(), 70001u);
	EXPECT_EQ(load::Built() - before, charged + filler.Bytes());
	const auto another = Read(bytes);
	EXPECT_FALSE(another.valid);
	EXPECT_EQ(another.result, ReadResult::Refused);
	EXPECT_TRUE(another.failure.starts_with("the count 70000 at byte 8, in the global variable names: it would build "
	                                        "more than a game's files may ("))
	    << another.failure;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(load::Built() - before, filler.Bytes());
	filler.Release();
	EXPECT_EQ(load::Built(), before);
}

// The charge is what the image really costs once the machine holds it (its lists, the
// strings' blocks, the machine's variables, dispatch codes and tick shares), measured on
// the heap as the game's allocator holds it: names short and long, scripts with their
// locals, code and data.
TEST(CVVMFile, AnImageIsChargedWhatItCostsOnceTheMachineHoldsIt)
{
	CVVMImageBuilder b;
	for (uint32_t i = 0; i < 20000; ++i)
	{
		b.globals.push_back(i % 2 == 0 ? "g" + std::to_string(i) : std::string(40, 'n') + std::to_string(i));
	}
	for (uint32_t i = 0; i < 50000; ++i)
	{
		b.Emit(Op(Opcode::END));
	}
	for (uint32_t i = 0; i < 5000; ++i)
	{
		b.AddScript("Script" + std::to_string(i), 0,
		            { "a", "b", std::string(20, 'l'), std::string(100, 'm'), "e", "f", "g", "h" }, 0, 1,
		            std::string(30, 'f'));
	}
	b.data.assign(100000, 'd');
	const auto bytes = b.Build();

	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	const auto heapBefore = HeldHeapBytes();
	const auto builtBefore = load::Built();
	{
		CVVMFile file;
		file.ReadFromBuffer(bytes);
		ASSERT_TRUE(file.valid) << file.failure;
		ASSERT_EQ(vm.Load(std::move(file)), 0u);
	}
	const double held = static_cast<double>(HeldHeapBytes() - heapBefore);
	const double charged = static_cast<double>(load::Built() - builtBefore);
	EXPECT_GE(charged, 0.995 * held) << charged << " bytes charged, " << held << " held";
	EXPECT_LE(charged, 1.01 * held) << charged << " bytes charged, " << held << " held";
}

// A saved state is charged what its image holds: its values, and its tasks, each with
// its locals and their names, its handlers and its script's names.
TEST(CVVMFile, ASavedStateIsChargedWhatItHolds)
{
	CVVMImageBuilder b;
	b.AddScript(std::string(40, 's'), 0, {}, 0, 1, std::string(30, 'f'));
	auto& state = b.State();
	for (uint32_t i = 0; i < 20000; ++i)
	{
		NamedVariable value;
		value.name = i % 2 == 0 ? "v" + std::to_string(i) : std::string(30, 'v') + std::to_string(i);
		state.variableValues.push_back(value);
	}
	SavedTask task;
	task.scriptId = 1;
	task.locals.assign(3, VMVar { DataType::FLOAT, VMValue(0.0f) });
	task.localNames = { "a", std::string(20, 'l'), std::string(60, 'm') };
	task.exceptionHandlerIps = { 1, 2 };
	state.tasks.assign(5000, task);
	const auto bytes = b.Build();

	const auto heapBefore = HeldHeapBytes();
	const auto builtBefore = load::Built();
	CVVMFile file;
	file.ReadFromBuffer(bytes);
	ASSERT_TRUE(file.valid) << file.failure;
	ASSERT_TRUE(file.hasStatus);
	ASSERT_EQ(file.tasks.size(), 5000u);
	const double held = static_cast<double>(HeldHeapBytes() - heapBefore);
	const double charged = static_cast<double>(load::Built() - builtBefore);
	EXPECT_GE(charged, 0.995 * held) << charged << " bytes charged, " << held << " held";
	EXPECT_LE(charged, 1.01 * held) << charged << " bytes charged, " << held << " held";
}

// A quit check that answers yes from its first ask on, and counts the asks.
class QuitAsked
{
public:
	QuitAsked()
	{
		load::SetQuitCheck(
		    [this]
		    {
			    ++asks;
			    return true;
		    });
	}
	~QuitAsked() { load::SetQuitCheck({}); }
	QuitAsked(const QuitAsked&) = delete;
	QuitAsked& operator=(const QuitAsked&) = delete;
	uint32_t asks = 0;
};

// Whatever part of an image holds its bulk, the read charges it as it goes and ends at
// the first ask of a quit, well before its end.
TEST(CVVMFile, AQuitEndsTheReadInsideAnyPart)
{
	struct Case
	{
		std::string name;
		CVVMImageBuilder image;
	};
	std::vector<Case> cases(5);
	cases[0].name = "global names";
	cases[0].image.globals.assign(size_t { 1 } << 16, "g");
	cases[1].name = "code";
	cases[1].image.code.assign(size_t { 1 } << 18, Op(Opcode::END));
	cases[2].name = "local names";
	cases[2].image.AddScript("S", 0, std::vector<std::string>(size_t { 1 } << 16, "l"));
	cases[3].name = "data section";
	cases[3].image.data.assign(size_t { 5 } << 20, 'd');
	cases[4].name = "saved tasks";
	cases[4].image.AddScript("S", 0);
	SavedTask task;
	task.scriptId = 1;
	cases[4].image.State().tasks.assign(8192, task);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto bytes = c.image.Build();
		ASSERT_EQ(Read(bytes).result, ReadResult::Success);
		QuitAsked quit;
		const uint64_t before = load::WorkCharged();
		CVVMFile file;
		EXPECT_EQ(file.ReadFromBuffer(bytes), ReadResult::Interrupted);
		EXPECT_EQ(quit.asks, 1u);
		EXPECT_LE(load::WorkCharged() - before, 2 * load::CheckWork);
		EXPECT_FALSE(file.valid);
		EXPECT_EQ(file.failure, "a quit was asked for");

		// The machine takes such an image as the quit it is, and stays as it was.
		CVVM vm;
		vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		EXPECT_EQ(vm.Load(file), CVVM::LoadInterrupted);
		EXPECT_TRUE(vm.GetScripts().empty());
	}
}

// The machine's load asks too, between the starts of the auto-start list.
TEST(CVVMFile, AQuitEndsTheAutostartOfALoad)
{
	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	const auto bytes = velmorand::testing::AutostartImage(8192).Build();
	QuitAsked quit;
	EXPECT_EQ(vm.LoadFromBuffer(bytes), CVVM::LoadInterrupted);
	EXPECT_EQ(quit.asks, 1u);
	EXPECT_GT(vm.GetTasks().size(), 0u);
	EXPECT_LT(vm.GetTasks().size(), 4096u);
}

// The machine takes the lists of an image it is handed to keep: the same bytes, not a
// copy beside the reader's.
TEST(CVVMFile, TheMachineTakesTheImageItIsHanded)
{
	auto b = SampleImage();
	b.globals.assign(1000, std::string(40, 'g'));
	auto file = Read(b.Build());
	const auto* names = file.globalNames.data();
	const auto* code = file.code.data();
	const auto* scripts = file.scripts.data();
	const auto* data = file.data.data();
	CVVM vm;
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	ASSERT_EQ(vm.Load(std::move(file)), 0u);
	EXPECT_EQ(vm.GetGlobalNames().data(), names);
	EXPECT_EQ(vm.GetInstructions().data(), code);
	EXPECT_EQ(vm.GetScripts().data(), scripts);
	EXPECT_EQ(vm.GetData().data(), data);
	EXPECT_EQ(vm.GetGlobalNames().size(), 1000u);
	EXPECT_EQ(vm.GetTasks().size(), 1u); // Main, from the auto-start list
}

TEST(CVVMFile, NegativeCountsGoOnWithTheNextItem)
{
	auto b = SampleImage();
	b.globals.clear();
	b.globalCount = -3;
	const auto file = Read(b.Build());
	ASSERT_TRUE(file.valid);
	EXPECT_TRUE(file.globalNames.empty());
	EXPECT_EQ(file.code.size(), 3u);
	EXPECT_EQ(file.scripts.size(), 2u);
}

// Every cut of an image with a saved state either is an image without one (cut right
// after the data, or up to three bytes later) or fails, and never reads out of bounds.
TEST(CVVMFile, EveryPrefixOfASavedStateImage)
{
	auto b = SampleImage();
	auto& s = b.State();
	s.globalStack.Push(VMValue(1), DataType::INT);
	s.globalStackCount = 1;
	s.variableValues = { { DataType::FLOAT, VMValue(0.0f), "Null variable" } };
	SavedTask t;
	t.scriptId = 1;
	t.locals = { { DataType::FLOAT, VMValue(1.0f) } };
	t.localNames = { "p" };
	t.stack.Push(VMValue(2), DataType::INT);
	t.exceptionHandlerIps = { 2 };
	s.tasks = { t, t };
	const auto full = b.Build();
	const size_t stateOffset = b.StateOffset();
	ASSERT_TRUE(Read(full).hasStatus);
	for (size_t n = 0; n < full.size(); ++n)
	{
		// A copy of exactly n bytes, so ASan sees any read past the cut.
		std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
		const auto file = Read(prefix);
		const bool expectValid = n >= stateOffset && n < stateOffset + 4;
		EXPECT_EQ(file.valid, expectValid) << n;
		EXPECT_FALSE(file.hasStatus) << n;
	}
}

TEST(CVVMFile, OpenReadsAFileAndLeavesAMissingOneEmpty)
{
	velmorand::testing::TempDir dir;
	velmorand::testing::WriteBytes(dir / "a b.chl", SampleImage().Build());
	CVVMFile file;
	file.Open(dir / "a b.chl");
	EXPECT_TRUE(file.valid);
	EXPECT_EQ(file.scripts.size(), 2u);

	CVVMFile missing;
	missing.Open(dir / "missing.chl");
	EXPECT_FALSE(missing.valid);
	EXPECT_EQ(missing.version, 7u);
	EXPECT_TRUE(missing.code.empty());
	EXPECT_EQ(missing.failure, "Could not open file.");

	// A read that succeeds leaves no reason of an earlier one behind.
	missing.Open(dir / "a b.chl");
	EXPECT_TRUE(missing.valid);
	EXPECT_EQ(missing.failure, "");
}

} // namespace
