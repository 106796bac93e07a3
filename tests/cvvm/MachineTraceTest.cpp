// The machine's observable behaviour over a fixed set of generated images, and the
// hand-built images that try to keep a tick from ending: every
// callback with the machine state it can see at that moment, and after every tick
// the counters, stacks, variables and tasks, folded into one digest per image. The
// expected digests were recorded from the machine and are kept in
// data/machine_trace.txt, so any change to what a script or a callback can observe
// shows up here as the seeds whose digests moved.
//
// VELMORAND_TRACE_OUT=<file> writes the digests this build computes (the format of
// the expected file); VELMORAND_TRACE_DUMP=<dir> writes each differing image's
// trace as text, to compare against a dump from another build.

#include "fixtures/HostileImages.h"
#include "velmorand/cvvm/CVVM.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;

// Also the border between the two kinds of image: an index below it is a seed, one from it on is a
// hand-built image. The expected file must hold an entry for each of both.
constexpr uint32_t SeedCount = 10005;
constexpr int TickBudget = 20;
// Checked between ticks only, so a single tick may go past it.
constexpr size_t MaxTasks = 200;

// splitmix64: small, fast and the same everywhere.
struct Rng
{
	// Every draw advances this, so adding, dropping or reordering a draw changes all later ones
	// and with them the recorded digests.
	uint64_t state;
	uint64_t Next()
	{
		uint64_t z = (state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	// Gives 0 to n - 1; n must not be 0, as the remainder would divide by it.
	uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
	bool Chance(uint32_t percent) { return Below(100) < percent; }
};

// Folds values into a 64-bit FNV-1a digest and, when asked, writes them as text.
class Trace
{
public:
	explicit Trace(bool text) : _text(text) {}

	// Hashes the tag, each value as eight bytes and a newline: a three-letter tag with two values
	// makes 3 + 16 + 1 = 20 bytes. The digest is the same with text on or off, which lets a
	// differing image be run again for its text.
	void Put(const char* tag, std::initializer_list<uint64_t> values)
	{
		for (const char* c = tag; *c != '\0'; ++c)
		{
			Byte(static_cast<uint8_t>(*c));
		}
		if (_text)
		{
			_out << tag;
		}
		for (const uint64_t v : values)
		{
			for (int i = 0; i < 8; ++i)
			{
				// Lowest byte first by shifting, so the digest does not depend on the byte order
				// of the host.
				Byte(static_cast<uint8_t>(v >> (8 * i)));
			}
			if (_text)
			{
				_out << ' ' << v;
			}
		}
		Byte('\n');
		if (_text)
		{
			_out << '\n';
		}
	}
	void PutText(const char* tag, const std::string& text)
	{
		// The length goes in ahead of the characters, so the end of one text cannot blur into what
		// follows it.
		Put(tag, { text.size() });
		for (const char c : text)
		{
			Byte(static_cast<uint8_t>(c));
		}
		if (_text)
		{
			// The leading spaces make the first word of this line empty, so the coverage test does
			// not count quoted text as a tag.
			_out << "  \"" << text << "\"\n";
		}
	}

	[[nodiscard]] uint64_t Digest() const { return _hash; }
	[[nodiscard]] std::string Text() const { return _out.str(); }

private:
	void Byte(uint8_t b)
	{
		_hash ^= b;
		_hash *= 0x100000001B3ull;
	}

	uint64_t _hash = 0xCBF29CE484222325ull;
	bool _text;
	std::ostringstream _out;
};

// Compares and hashes floats by pattern: -0.0f becomes 0x80000000 and stays apart from 0.0f, and a
// NaN can be matched like any other value.
uint32_t Bits(float f)
{
	return std::bit_cast<uint32_t>(f);
}

// Raw patterns, pushed under a type drawn separately, so an integer edge may be read as a float
// and the other way round. Among them are a NaN, both infinities and both zeros.
const std::array<uint32_t, 24> InterestingValues = {
	0u,          1u,          2u,          3u,          0xFFFFFFFFu,   0x80000000u, 0x7FFFFFFFu, 7u,
	Bits(0.0f),  Bits(-0.0f), Bits(1.0f),  Bits(-1.0f), Bits(2.0f),    Bits(0.5f),  Bits(-5.5f), Bits(1e30f),
	Bits(0.05f), 0x7FC00000u, 0x7F800000u, 0xFF800000u, Bits(0x1p80f), Bits(3.0f),  100u,        Bits(-2.0f),
};

const std::array<std::string, 6> ScriptNames = { "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta" };

// An image of a few scripts whose code is drawn from the seed: mostly valid
// instructions with operands near their edges, some invalid opcodes, types and
// ids. The rules of the run fuzzer keep every tick finite: backward jumps within
// the run yield, RUN starts only scripts that begin after it, code starts with two
// ENDs for returns from no handler, and EXCEPT at or after the first handler is END.
CVVMFile Generate(uint64_t seed)
{
	// The multiplier is odd, so different seeds give different states; seed 0 starts at 1.
	Rng rng { seed * 0x2545F4914F6CDD1Dull + 1 };
	CVVMFile file;
	file.valid = true;
	const uint32_t globalCount = rng.Below(4);
	for (uint32_t i = 0; i < globalCount; ++i)
	{
		file.globalNames.push_back("G" + std::to_string(i));
	}
	std::vector<uint32_t> nameOffsets;
	for (const auto& name : ScriptNames)
	{
		// Each name is stored with its terminator, so Alpha is at 0, Beta at 6 and Gamma at 11.
		// All six are stored though an image has at most five scripts, so Zeta always names a
		// script that does not exist.
		nameOffsets.push_back(static_cast<uint32_t>(file.data.size()));
		file.data.insert(file.data.end(), name.begin(), name.end());
		file.data.push_back(0);
	}
	const uint32_t emptyOffset = static_cast<uint32_t>(file.data.size());
	file.data.push_back(0);

	file.code.resize(2); // two ENDs
	const uint32_t scriptCount = 1 + rng.Below(5);
	std::vector<uint32_t> starts;
	std::vector<uint32_t> localCounts;
	// Lays out all the scripts before any instruction is drawn, because jumps need the final code
	// size and RUN needs every start. A script gets 4 to 39 instructions.
	for (uint32_t s = 0; s < scriptCount; ++s)
	{
		starts.push_back(static_cast<uint32_t>(file.code.size()));
		localCounts.push_back(rng.Below(4));
		file.code.resize(file.code.size() + 4 + rng.Below(36));
	}
	const auto codeSize = static_cast<uint32_t>(file.code.size());
	for (uint32_t s = 0; s < scriptCount; ++s)
	{
		VMScript script;
		script.name = ScriptNames[s];
		script.filename = s % 2 == 0 ? "even.txt" : "odd.txt";
		static constexpr std::array<uint32_t, 4> types = { 1, 1, 2, 4 };
		script.type = static_cast<ScriptType>(types[rng.Below(4)]);
		for (uint32_t l = 0; l < localCounts[s]; ++l)
		{
			script.localNames.push_back("l" + std::to_string(l));
		}
		// At most the number of locals, as the parameters are counted among them.
		script.parameterCount = rng.Below(localCounts[s] + 1);
		script.variablesOffset = globalCount;
		script.instructionAddress = starts[s];
		script.scriptId = s + 1;
		file.scripts.push_back(script);
	}
	// Reaches past the last variable on purpose. With 2 globals and the most locals, 3, the ids 0
	// to 4 exist, while 5 and 6 can be drawn and name nothing.
	const uint32_t variableIds = globalCount + 5;

	for (uint32_t i = 2; i < codeSize; ++i)
	{
		VMInstruction& in = file.code[i];
		static constexpr std::array<Opcode, 40> weighted = {
			Opcode::PUSH,       Opcode::PUSH,      Opcode::PUSH, Opcode::PUSH, Opcode::PUSH,      Opcode::POP,
			Opcode::POP,        Opcode::POP,       Opcode::ADD,  Opcode::ADD,  Opcode::SUB,       Opcode::MUL,
			Opcode::DIV,        Opcode::MOD,       Opcode::MOD,  Opcode::NEG,  Opcode::NOT,       Opcode::AND,
			Opcode::OR,         Opcode::EQ,        Opcode::NE,   Opcode::GE,   Opcode::LE,        Opcode::GT,
			Opcode::LT,         Opcode::JZ,        Opcode::JZ,   Opcode::JMP,  Opcode::SYS,       Opcode::SYS,
			Opcode::SLEEP,      Opcode::EXCEPT,    Opcode::CAST, Opcode::RUN,  Opcode::ENDEXCEPT, Opcode::RETEXCEPT,
			Opcode::FAILEXCEPT, Opcode::BRKEXCEPT, Opcode::SWAP, Opcode::LINE,
		};
		in.code = rng.Chance(1) ? static_cast<Opcode>(31 + rng.Below(3)) : weighted[rng.Below(weighted.size())];
		if (rng.Chance(3))
		{
			in.code = Opcode::END;
		}
		static constexpr std::array<DataType, 12> typeWeights = {
			DataType::INT,    DataType::INT,    DataType::FLOAT,   DataType::FLOAT, DataType::FLOAT, DataType::VECTOR,
			DataType::VECTOR, DataType::OBJECT, DataType::BOOLEAN, DataType::NONE,  DataType::UNK2,  DataType::UNK4,
		};
		in.type = rng.Chance(2) ? static_cast<DataType>(8 + rng.Below(4)) : typeWeights[rng.Below(typeWeights.size())];
		in.mode = rng.Chance(5) ? 2 + rng.Below(3) : rng.Below(2);
		in.line = rng.Below(50);
		switch (in.code)
		{
		case Opcode::PUSH:
			// An immediate push is at times the offset of a name, which gives the natives that
			// take a string a real one to look up.
			in.data = VMValue(in.mode == mode::Reference ? rng.Below(variableIds)
			                  : rng.Chance(15)           ? nameOffsets[rng.Below(nameOffsets.size())]
			                                             : InterestingValues[rng.Below(InterestingValues.size())]);
			break;
		case Opcode::POP:
		case Opcode::CAST:
			in.data = VMValue(rng.Chance(5) ? 0xFFFFFF00u + rng.Below(256) : rng.Below(variableIds));
			break;
		case Opcode::JZ:
		case Opcode::JMP:
			// A few targets lie at the end of the code or up to two past it.
			in.data = VMValue(rng.Chance(3) ? codeSize + rng.Below(3) : rng.Below(codeSize));
			// A Forward jump does not yield, so one to itself or backwards would spin within a
			// single run. At instruction 10, target 10 is changed to mode 0 and target 11 is left
			// alone.
			if (in.mode == mode::Forward && in.data.uintVal <= i)
			{
				in.mode = 0;
			}
			break;
		case Opcode::SYS:
			// Natives() fills indexes 0 to 10, so 11 is just past the table. A native added there
			// would turn 11 into a valid call and move digests.
			in.data = VMValue(rng.Chance(5) ? 0xFFFFFFFFu : rng.Below(12));
			break;
		case Opcode::RUN:
		{
			// Script ids count from 1, so 0 and scriptCount + 1 name no script. An id whose script
			// starts at or before this instruction becomes 0, which keeps a chain of RUNs from
			// coming back to itself.
			uint32_t id = rng.Below(scriptCount + 2);
			if (id >= 1 && id <= scriptCount && starts[id - 1] <= i)
			{
				id = 0;
			}
			in.data = VMValue(id);
			break;
		}
		case Opcode::EXCEPT:
			// Always after this instruction, from i + 1 up to codeSize, which is one past the
			// last.
			in.data = VMValue(i + 1 + rng.Below(codeSize - i));
			break;
		case Opcode::SWAP:
			in.data = VMValue(rng.Chance(10) ? 40u : rng.Below(6));
			break;
		default:
			in.data = VMValue(rng.Chance(10) ? emptyOffset : rng.Below(4));
			break;
		}
	}
	// Needs a pass of its own, since a later EXCEPT can name the earliest handler. With an EXCEPT
	// at 5 for 20 and one at 12 for 15, the first handler is 15, so an EXCEPT at 18 is blanked and
	// the one at 12 stays. Blanking cannot move the minimum, as a blanked EXCEPT points beyond it.
	uint32_t firstHandler = UINT32_MAX;
	for (uint32_t i = 2; i < codeSize; ++i)
	{
		if (file.code[i].code == Opcode::EXCEPT)
		{
			firstHandler = std::min(firstHandler, file.code[i].data.uintVal);
		}
	}
	for (uint32_t i = 2; i < codeSize; ++i)
	{
		if (file.code[i].code == Opcode::EXCEPT && i >= firstHandler)
		{
			file.code[i] = VMInstruction {};
		}
	}
	if (rng.Chance(50))
	{
		// May be scriptCount + 1, an id without a script.
		file.autostart.push_back(1 + rng.Below(scriptCount + 1));
	}
	return file;
}

// Takes one image through a whole life of the machine: load, start, ticks with outside calls
// between them, and a final stop. Callbacks and snapshots write to the same trace, which is never
// reset, so each run needs a new Runner.
class Runner
{
public:
	// The seed is the image's index in the test, for hand-built images too, so a change in their
	// order or in SeedCount changes what Drive does to them.
	Runner(uint64_t seed, bool text) : _trace(text), _rng { seed ^ 0x5DEECE66Dull } {}

	uint64_t Run(const CVVMFile& file)
	{
		_vm.Initialise(
		    Natives(), [this](uint32_t id) { Observe("enter", id); }, [this](uint32_t id) { Observe("exit", id); },
		    [this](uint32_t id) { Observe("stop", id); },
		    [this](ErrorCode code, const std::string& text, uint32_t datum)
		    {
			    Observe("error", static_cast<uint32_t>(code), datum);
			    _trace.PutText("text", text);
		    },
		    [this](uint32_t id) { Observe("addref", id); }, [this](uint32_t id) { Observe("removeref", id); });
		// The call is evaluated before Put begins, so whatever the callbacks trace during the load
		// comes ahead of this line. The start and pop lines work the same way.
		_trace.Put("load", { _vm.Load(file) });
		Snapshot();
		for (size_t i = 0; i < _vm.GetScripts().size() && i < 3; ++i)
		{
			_vm.PushFloat(static_cast<float>(i));
			_vm.PushObject(static_cast<uint32_t>(i + 1));
			const std::string name = _vm.GetScripts()[i].name;
			_trace.Put("start", { _vm.StartScript(name, AllScriptTypes) });
		}
		// Taken in turn: tick 0 runs all types, tick 1 mask 1, tick 2 mask 2, tick 3 mask 5, and
		// tick 4 all again.
		static constexpr std::array<uint32_t, 4> masks = { AllScriptTypes, 1u, 2u, 5u };
		for (int tick = 0; tick < TickBudget && !_vm.GetTasks().empty() && _vm.GetTasks().size() < MaxTasks; ++tick)
		{
			Drive();
			_trace.Put("tick", { static_cast<uint64_t>(tick) });
			_vm.RunTick(masks[static_cast<size_t>(tick) % masks.size()]);
			Snapshot();
		}
		// Tasks left by the tick limits are ended here, so their callbacks count in the digest as
		// well.
		_vm.StopAllTasks();
		Snapshot();
		return _trace.Digest();
	}

	[[nodiscard]] std::string Text() const { return _trace.Text(); }

private:
	// What a caller may do between ticks.
	void Drive()
	{
		// Cases 4 to 7 do nothing, so about half the ticks follow the last one undisturbed.
		switch (_rng.Below(8))
		{
		case 0:
			_vm.PushInt(static_cast<int32_t>(_rng.Below(5)));
			break;
		case 1:
		{
			// Ranges from 0 to one above the highest id, so ids without a task are tried too.
			const uint32_t id = _rng.Below(_vm.GetHighestTaskId() + 2);
			_trace.Put("stoptask", { id });
			_vm.StopTask(id);
			break;
		}
		case 2:
			// Below must not be given 0, which an image without scripts would cause.
			if (!_vm.GetScripts().empty())
			{
				const std::string name = _vm.GetScripts()[_rng.Below(_vm.GetScripts().size())].name;
				_trace.Put("start", { _vm.StartScript(name, _rng.Chance(50) ? AllScriptTypes : 2u) });
			}
			break;
		case 3:
			_trace.Put("pop", { _vm.Pop() });
			break;
		default:
			break;
		}
	}

	// The position in this list is the operand of SYS, so the order is part of what the digests
	// record.
	std::vector<NativeFunction> Natives()
	{
		std::vector<NativeFunction> natives;
		natives.emplace_back(nullptr, 0, 0, "NONE");
		natives.emplace_back(
		    [this]
		    {
			    _vm.PushVectorComponent(1.0f);
			    _vm.PushVectorComponent(-0.0f);
			    _vm.PushVectorComponent(3.0f);
		    },
		    0, 3, "PUSH_POSITION");
		natives.emplace_back(
		    [this]
		    {
			    // Two statements fix the order: the top of the stack is read as a float, the value
			    // under it as raw bits.
			    const float f = _vm.PopFloat();
			    const uint32_t u = _vm.Pop();
			    _trace.Put("popped", { Bits(f), u });
		    },
		    2, 0, "POP_TWO");
		natives.emplace_back([this] { _vm.PushBool(!_vm.GetString(_vm.Pop()).empty()); }, 1, 1, "HAS_TEXT");
		natives.emplace_back(
		    [this]
		    {
			    const auto name = _vm.GetString(_vm.Pop());
			    _vm.StopScripts([&](const std::string& script, const std::string&) { return script == name; });
		    },
		    1, 0, "STOP_SCRIPT");
		natives.emplace_back(
		    [this]
		    {
			    // The id is copied first because the second StopTask ends the task it came from.
			    // The neighbours are stopped on either side of that, so the machine loses tasks
			    // around the running one in mid-tick.
			    const uint32_t self = _vm.GetCurrentTask() != nullptr ? _vm.GetCurrentTask()->taskId : 0;
			    _vm.StopTask(self - 1);
			    _vm.StopTask(self);
			    _vm.StopTask(self + 1);
			    _vm.PushInt(1); // lands on the global stack once the task is gone
		    },
		    0, 0, "STOP_NEIGHBOURS");
		natives.emplace_back(
		    [this]
		    {
			    const auto name = _vm.GetString(_vm.Pop());
			    // A script can start itself through this native, so without a limit one tick could
			    // keep adding tasks.
			    const bool room = _vm.GetTasks().size() < 48;
			    _vm.PushInt(room ? static_cast<int32_t>(_vm.StartScript(name, 1)) : 0);
		    },
		    1, 1, "START_SCRIPT");
		natives.emplace_back(nullptr, 2, 1, "UNBOUND");
		natives.emplace_back(nullptr, -1, 0, "UNBOUND_NONE");
		natives.emplace_back(
		    [this]
		    {
			    // The type travels with the value, so both copies match the original.
			    const VMTypedValue v = _vm.PopWithType();
			    _vm.Push(v.value, v.type);
			    _vm.Push(v.value, v.type);
		    },
		    1, 2, "DUPLICATE");
		natives.emplace_back([this] { _vm.StopAllTasks(); }, 0, 0, "STOP_ALL");
		return natives;
	}

	// What a callback can see of the machine.
	void Observe(const char* what, uint32_t a, uint32_t b = 0)
	{
		// The line has a fixed shape: without a current task its id and address are traced as 0,
		// and so is the top of an empty stack.
		const VMTask* task = _vm.GetCurrentTask();
		const VMStack& stack = _vm.GetCurrentStack();
		_trace.Put(what, { a, b, _vm.GetExecutedInstructions(), task != nullptr ? task->taskId : 0,
		                   task != nullptr ? task->instructionAddress : 0, stack.count, stack.pushCount, stack.popCount,
		                   stack.count > 0 ? stack.values[stack.count - 1].uintVal : 0 });
	}

	void PutStack(const VMStack& stack)
	{
		_trace.Put("stack", { stack.count, stack.pushCount, stack.popCount });
		// Only cells in use are traced, and the second bound keeps the read within the array
		// whatever count holds.
		for (uint32_t i = 0; i < stack.count && i < VMStack::Capacity; ++i)
		{
			_trace.Put("cell", { stack.values[i].uintVal, static_cast<uint32_t>(stack.types[i]) });
		}
	}

	void Snapshot()
	{
		_trace.Put("machine", { _vm.GetTicks(), _vm.GetExecutedInstructions(), _vm.GetHighestTaskId(),
		                        _vm.GetCurrentLine(), _vm.GetTasks().size() });
		PutStack(_vm.GetGlobalStack());
		for (const auto& v : _vm.GetVariables())
		{
			_trace.Put("var", { static_cast<uint32_t>(v.type), v.value.uintVal });
		}
		for (const auto& [id, task] : _vm.GetTasks())
		{
			_trace.Put("task", { id, task.scriptId, task.instructionAddress, task.prevInstructionAddress,
			                     task.waitingTaskId, static_cast<uint32_t>(task.currentExceptionHandlerIndex),
			                     task.ticks, task.inExceptionHandler, task.stop, task.yield, task.sleeping });
			// These lines, one for each address a task holds at a snapshot, are what the coverage
			// test counts as "handler".
			for (const uint32_t ip : task.exceptionHandlerIps)
			{
				_trace.Put("handler", { ip });
			}
			for (const auto& local : task.locals)
			{
				_trace.Put("local", { static_cast<uint32_t>(local.type), local.value.uintVal });
			}
			PutStack(task.stack);
		}
	}

	CVVM _vm;
	Trace _trace;
	Rng _rng;
};

// Keyed by seed, or by name for the hand-built images.
std::map<std::string, uint64_t> ReadExpected()
{
	// A file that cannot be opened leaves this empty, and the caller's size check reports it. A
	// key listed twice keeps its last digest and makes the map one short.
	std::map<std::string, uint64_t> expected;
	std::ifstream in(VELMORAND_SOURCE_DIR "/tests/cvvm/data/machine_trace.txt");
	std::string line;
	while (std::getline(in, line))
	{
		if (line.empty() || line[0] == '#')
		{
			continue;
		}
		std::istringstream fields(line);
		std::string key;
		std::string digest;
		fields >> key >> digest;
		expected[key] = std::stoull(digest, nullptr, 16);
	}
	return expected;
}

std::string Hex(uint64_t v)
{
	// Sixteen digits, padded with zeros, and the terminator.
	char buffer[17];
	std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
	return buffer;
}

TEST(CVVMTrace, GeneratedImagesBehaveAsRecorded)
{
	// The images in the order of the expected file: the seeds, then the hand-built ones.
	std::vector<std::pair<std::string, CVVMFile>> images;
	for (uint32_t seed = 0; seed < SeedCount; ++seed)
	{
		// Only the key is filled in; the image is generated when its turn comes, so thousands of
		// them are not held at once.
		images.emplace_back(std::to_string(seed), CVVMFile());
	}
	for (const auto& hostile : velmorand::testing::HostileImages())
	{
		const auto bytes = hostile.image.Build();
		CVVMFile file;
		// Hand-built images pass through the file reader, unlike generated ones, and must come out
		// valid before they can be run.
		file.ReadFromBuffer(bytes);
		ASSERT_TRUE(file.valid) << hostile.name;
		images.emplace_back(hostile.name, std::move(file));
	}
	const auto imageOf = [&](size_t i)
	{ return i < SeedCount ? Generate(static_cast<uint32_t>(i)) : images[i].second; };

	const auto expected = ReadExpected();
	const char* outPath = std::getenv("VELMORAND_TRACE_OUT");
	if (outPath == nullptr)
	{
		// Skipped when digests are written out, as the expected file may then be missing or out of
		// date. The comparison below still takes place, so such a run writes its file and yet
		// fails if any digest moved.
		ASSERT_EQ(expected.size(), images.size()) << "the expected digests did not load";
	}
	const char* dumpDir = std::getenv("VELMORAND_TRACE_DUMP");
	std::ofstream out;
	if (outPath != nullptr)
	{
		out.open(outPath);
		out << "# seed (or name of a hand-built image) and digest of the script machine's trace\n";
	}
	std::vector<std::string> moved;
	for (size_t i = 0; i < images.size(); ++i)
	{
		const std::string& key = images[i].first;
		Runner runner(i, false);
		const uint64_t digest = runner.Run(imageOf(i));
		if (out.is_open())
		{
			out << key << ' ' << Hex(digest) << '\n';
		}
		const auto it = expected.find(key);
		// A key without an expected digest counts as moved.
		if (it == expected.end() || it->second != digest)
		{
			moved.push_back(key);
			if (dumpDir != nullptr)
			{
				// The first run kept no text, so the image is run again from the same seed, which
				// repeats the same trace. The directory must exist, since opening the file does
				// not create it.
				Runner textRunner(i, true);
				textRunner.Run(imageOf(i));
				std::ofstream(std::string(dumpDir) + "/trace-" + key + ".txt") << textRunner.Text();
			}
		}
	}
	std::string list;
	for (size_t i = 0; i < moved.size() && i < 20; ++i)
	{
		list += ' ' + moved[i];
	}
	EXPECT_TRUE(moved.empty()) << moved.size() << " of " << images.size()
	                           << " images traced differently; first:" << list;
}

// The generator reaches what the trace is meant to watch: natives, errors, handlers,
// waits and tasks stopped from within a tick.
TEST(CVVMTrace, GeneratedImagesCoverTheMachine)
{
	std::map<std::string, int> seen;
	for (uint32_t seed = 0; seed < 200; ++seed)
	{
		Runner runner(seed, true);
		runner.Run(Generate(seed));
		std::istringstream lines(runner.Text());
		std::string line;
		while (std::getline(lines, line))
		{
			// The first word of a trace line is its tag, so this counts how often each kind of
			// event came up over the 200 seeds.
			++seen[line.substr(0, line.find(' '))];
		}
	}
	for (const char* what : { "enter", "exit", "error", "stop", "addref", "removeref", "handler" })
	{
		// Indexing adds a missing tag with a count of 0, so an event that never came up fails here
		// by name.
		EXPECT_GT(seen[what], 0) << what;
	}
}

} // namespace
