// Writes the seed images of the cvvm_image, cvvm_run and cvvm_natives corpora into
// the folder given on the command line (fuzz/corpus). Native ids follow cvvm_run's table.
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/HostileImages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

// Assembles small programs instruction by instruction, builds them into image bytes and writes
// them to the folders of the targets that read or run them. Variables are numbered from 1, globals
// first and then the script's locals, and scripts are numbered from 1 in the order they are added.
// Jumps and handlers take absolute instruction indexes, which Emit returns. Increment is the
// shared building block: it adds 1 to a variable in four instructions and leaves the stack as it
// found it, so callers with fixed indexes depend on its length.
void Increment(CVVMImageBuilder& b, uint32_t global)
{
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, global));
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
	b.Emit(Op(Opcode::ADD, 0, DataType::FLOAT));
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, global));
}

// A loop calling natives, an async RUN and a helper that stops itself.
CVVMImageBuilder Sample()
{
	CVVMImageBuilder b;
	b.globals = { "Count", "Result" };
	const uint32_t helperName = b.AddString("Helper");
	// Script 2 is Helper, added second below; the order of the AddScript calls fixes this number.
	b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));
	const uint32_t loop = b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	// The native call before this pushes three components, half of what a vector ADD takes.
	b.Emit(Op(Opcode::ADD, 0, DataType::VECTOR));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 7u));
	Increment(b, 1);
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 1u));
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 3.0f));
	b.Emit(Op(Opcode::LT, 0, DataType::FLOAT));
	// Skips the jump back once the comparison fails. This JZ sits at index 11, so its target is
	// 13, the push after the JMP. Counting from 0, variable 1 reaches 3 on the third pass and the
	// loop ends.
	b.Emit(Op(Opcode::JZ, 1, DataType::NONE, b.Here() + 2));
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, loop));
	// Strings are passed as the integer AddString returned; native 4 pops it and stops the scripts
	// of that name.
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, static_cast<int32_t>(helperName)));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 4u));
	b.Emit(Op(Opcode::END));
	const uint32_t helper = b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 9u));
	// With two globals, variable 3 is the helper's first local, "o".
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 3u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 5u));
	b.Emit(Op(Opcode::END));
	b.AddScript("Main", 0);
	b.AddScript("Helper", helper, { "o" });
	b.autostart = { 1 };
	return b;
}

// Nested handlers with fail, return, break and a yield inside a handler.
CVVMImageBuilder Handlers()
{
	CVVMImageBuilder b;
	b.globals = { "Outer", "Inner", "Main" };
	// The targets 7 and 13 are counted by hand: two EXCEPTs, four instructions of Increment and
	// the JMP fill 0 to 6, and the first handler fills 7 to 12. Adding or removing an instruction
	// means recounting both.
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 7u));
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 13u));
	Increment(b, 3);
	// Loops over the increment at 2 to 5, so straight-line execution does not run into the handler
	// code below.
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 2u));
	Increment(b, 1); // 7
	b.Emit(Op(Opcode::ENDEXCEPT, 1));
	b.Emit(Op(Opcode::FAILEXCEPT));
	Increment(b, 2); // 13
	b.Emit(Op(Opcode::FAILEXCEPT));
	b.Emit(Op(Opcode::BRKEXCEPT));
	b.Emit(Op(Opcode::RETEXCEPT));
	b.Emit(Op(Opcode::END));
	b.AddScript("Guarded", 0);
	b.autostart = { 1 };
	return b;
}

// Every arithmetic, logic and comparison opcode over every type, then SLEEP, CAST and SWAP.
CVVMImageBuilder Arithmetic()
{
	CVVMImageBuilder b;
	b.globals = { "G" };
	const Opcode ops[] = { Opcode::ADD, Opcode::SUB, Opcode::NEG, Opcode::MUL, Opcode::DIV,
		                   Opcode::MOD, Opcode::NOT, Opcode::AND, Opcode::OR,  Opcode::EQ,
		                   Opcode::NE,  Opcode::GE,  Opcode::LE,  Opcode::GT,  Opcode::LT };
	for (const uint32_t type : { 0, 1, 2, 3, 4, 6, 9 })
	{
		for (const auto op : ops)
		{
			// Three operands: the six a vector needs underflow, which is exercised too.
			for (int i = 0; i < 3; ++i)
			{
				// Pushes 1, 2 and then 0, so the top operand is zero and DIV and MOD meet a zero
				// divisor.
				b.Emit(Op(Opcode::PUSH, 0, static_cast<DataType>(type), i == 2 ? 0 : i + 1));
			}
			b.Emit(Op(op, 0, static_cast<DataType>(type)));
			b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u));
		}
	}
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 0.5f));
	b.Emit(Op(Opcode::SLEEP));
	b.Emit(Op(Opcode::CAST, 0, DataType::INT));
	b.Emit(Op(Opcode::SWAP, 0, DataType::INT));
	b.Emit(Op(Opcode::SWAP, 1, DataType::FLOAT, 3));
	b.Emit(Op(Opcode::SWAP, 0, DataType::FLOAT, 30));
	b.Emit(Op(Opcode::CAST, 1, DataType::NONE, 1u));
	b.Emit(Op(Opcode::LINE));
	// Starts over from the first instruction. The program has no END, so a runner needs its own
	// limit on ticks.
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("Arithmetic", 0);
	return b;
}

// RUN with waiting and parameters, a natives row without a function, a bad script id.
CVVMImageBuilder RunWait()
{
	CVVMImageBuilder b;
	const uint32_t childName = b.AddString("Child");
	// The child pops in reverse order: object 5 goes to its variable 1 and the float 1.0 to
	// variable 2.
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 5u));
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 2u));
	// Only scripts 1 and 2 exist, so 7 names none.
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 7u));
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, static_cast<int32_t>(childName)));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 6u));
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 8u));
	b.Emit(Op(Opcode::END));
	const uint32_t child = b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u));
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 2u));
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 0.2f));
	b.Emit(Op(Opcode::SLEEP));
	// Goes back to the push of 0.2, two instructions into the child, and sleeps again for as long
	// as the popped value is zero.
	b.Emit(Op(Opcode::JZ, 0, DataType::NONE, child + 2));
	b.Emit(Op(Opcode::END));
	b.AddScript("Parent", 0);
	b.AddScript("Child", child, { "a", "b" }, 2);
	// Script 1 is real, while 0 and 3 lie just outside the valid range of 1 to 2.
	b.autostart = { 1, 0, 3 };
	return b;
}

// Adds a saved run to the Sample program, so the reader also has to parse stacks, variable values
// and a suspended task.
CVVMImageBuilder WithState()
{
	auto b = Sample();
	auto& s = b.State();
	s.globalStack.Push(VMValue(1.5f), DataType::FLOAT);
	// The count is stored apart from the stack and has to match the single push above.
	s.globalStackCount = 1;
	s.variableValues = { { DataType::FLOAT, VMValue(0.0f), "Null variable" },
		                 { DataType::OBJECT, VMValue(3u), "Count" } };
	SavedTask t;
	t.taskId = 1;
	// Must be a script of Sample: 2 is Helper, whose one local "o" matches the names given below.
	t.scriptId = 2;
	t.locals = { { DataType::INT, VMValue(4) } };
	t.localNames = { "o" };
	t.stack.Push(VMValue(2), DataType::INT);
	t.exceptionHandlerIps = { 3 };
	s.tasks = { t };
	s.ticks = 10;
	// Both maxima equal the ids used by the only task and by the last script.
	s.highestTaskId = 1;
	s.highestScriptId = 2;
	return b;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
	// The path includes a corpus subfolder, which may not exist on a first run.
	std::filesystem::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: cvvm_corpus <corpus folder>\n");
		return 1;
	}
	const std::filesystem::path root = argv[1];
	const std::pair<const char*, CVVMImageBuilder> programs[] = {
		{ "sample", Sample() }, { "handlers", Handlers() }, { "arithmetic", Arithmetic() }, { "run_wait", RunWait() }
	};
	// Each program is built once, and the same bytes seed all three targets.
	for (const auto& [name, builder] : programs)
	{
		const auto bytes = builder.Build();
		Write(root / "cvvm_run" / (std::string(name) + ".chl"), bytes);
		Write(root / "cvvm_natives" / (std::string(name) + ".chl"), bytes);
		Write(root / "cvvm_image" / (std::string(name) + ".chl"), bytes);
	}
	// Images that try to keep a tick from ending, for the targets that run images.
	for (const auto& hostile : velmorand::testing::HostileImages())
	{
		const auto bytes = hostile.image.Build();
		Write(root / "cvvm_run" / ("hostile_" + hostile.name + ".chl"), bytes);
		Write(root / "cvvm_natives" / ("hostile_" + hostile.name + ".chl"), bytes);
	}
	const auto state = WithState().Build();
	Write(root / "cvvm_image" / "saved_state.chl", state);
	Write(root / "cvvm_run" / "saved_state.chl", state);
	Write(root / "cvvm_natives" / "saved_state.chl", state);
	// Dropping the last 7 bytes makes the input end before the image does, which leads the fuzzer
	// to the reader's truncation handling.
	auto cut = state;
	cut.resize(cut.size() - 7);
	Write(root / "cvvm_image" / "cut_state.chl", cut);
	// An image with no code or scripts gives the running targets nothing to do, so only the reader
	// gets it.
	Write(root / "cvvm_image" / "empty.chl", CVVMImageBuilder().Build());
	return 0;
}
