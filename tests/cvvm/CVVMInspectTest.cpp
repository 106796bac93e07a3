/*
 * Builds small CVVM images in memory, writes them to a temporary directory, runs the cvvminspect
 * program on them and compares exit code, standard output and standard error with exact text.
 * ListingImage supplies the code, scripts, globals and data; StatusImage takes that same image and
 * adds a saved state, so tests of the two share their listing part. The fixture's Write and
 * Inspect helpers carry an image from bytes to a captured run. Because expected texts hold
 * addresses, ids, byte offsets and counts, a change to either builder shifts results in several
 * tests at once.
 */
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace velmorand::cvvm;
using namespace velmorand::testing;

// Two scripts that use every listing form, a third whose type has no name, and
// names and ids that resolve to nothing.
CVVMImageBuilder ListingImage()
{
	CVVMImageBuilder b;
	// Two globals take ids 1 and 2, so a script's own variables start at 3. That is why operand 3
	// below lists as local x, and why id 0 names nothing.
	b.globals = { "Counter", "Flag" };
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.5f));                       // 0
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u));                          // 1 global Counter
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 3u));                         // 2 local x
	// A label is a skip when its target lies ahead and a loop when it lies behind: 6 is after
	// instruction 3, 0 is before instruction 4. The number advances with each labelled jump, even
	// one that reuses a label: this JZ takes 0, the two JMPs take 1 and 2, and the EXCEPT at 20
	// therefore gets 3.
	b.Emit(Op(Opcode::JZ, 1, DataType::NONE, 6u));                            // 3 skip_0
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));                           // 4 loop_1
	b.Emit(Op(Opcode::JMP, 1, DataType::NONE, 0u));                           // 5 same target: no new label
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 12u));                          // 6
	b.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));                           // 7
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 2u));                           // 8
	// SWAP prints in three forms: a zero operand gives plain SWAP, a nonzero one gives COPY from
	// when the second argument is 1 and COPY to when it is 0.
	b.Emit(Op(Opcode::SWAP, 0, DataType::INT, 0u));                           // 9
	b.Emit(Op(Opcode::SWAP, 1, DataType::FLOAT, 2));                          // 10
	b.Emit(Op(Opcode::SWAP, 0, DataType::NONE, 1));                           // 11
	// The second argument alone picks the mnemonic here: 1 lists as YIELD, 0 as ENDEXCEPT.
	b.Emit(Op(Opcode::ENDEXCEPT, 1));                                         // 12
	b.Emit(Op(Opcode::ENDEXCEPT, 0));                                         // 13
	b.Emit(Op(Opcode::ADD, 0, DataType::INT));                                // 14
	b.Emit(Op(Opcode::CAST, 0, DataType::OBJECT));                            // 15
	b.Emit(Op(Opcode::NEG, 0, DataType::VECTOR));                             // 16
	b.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 42u));                       // 17
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, -5));                           // 18
	b.Emit(Op(Opcode::PUSH, 0, DataType::NONE, 3));                           // 19
	b.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 21u));                       // 20 exception_handler_3
	b.Emit(Op(Opcode::RETEXCEPT));                                            // 21
	b.Emit(Op(Opcode::END));                                                  // 22
	const uint32_t helper = b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 0u)); // 23 global id 0 names nothing
	b.Emit(Op(Opcode::POP, 1, DataType::INT, 99u));                           // 24 no such local
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 23u));                          // 25 Helper_loop_0
	b.Emit(Op(static_cast<Opcode>(31)));                                      // 26
	b.Emit(Op(Opcode::RUN, 0, DataType::NONE, 9u));                           // 27 no such script
	b.Emit(Op(Opcode::PUSH, 0, static_cast<DataType>(9), 1));                 // 28 no such type
	b.Emit(Op(Opcode::END));                                                  // 29
	// The number after the variable names says how many of them are parameters. Here it is 0, so x
	// is listed as a Local; Helper has 2, so a and b go in its parentheses and tmp becomes a
	// Local.
	b.AddScript("LandControlAll", 0, { "x" }, 0, 1, "land.txt");
	b.AddScript("Helper", helper, { "a", "b", "tmp" }, 2, 2, "help.txt");
	// Starts at instruction 29, which is also Helper's END. A listing runs from a script's address
	// to the first END, so that one instruction shows under both scripts. Type 32 has no name and
	// prints as unknown.
	b.AddScript("Odd", 29, {}, 0, 32, "odd.txt");
	// Script ids count from 1: id 1 is LandControlAll, while 7 is past the three scripts and
	// prints "?".
	b.autostart = { 1, 7 };
	// The data listing shows the offset at which each string starts. "hello" and its terminator
	// fill 0 to 5, the empty string is the single byte at 6, and "world" starts at 7. It is added
	// without a terminator, so the listing must also stop at the end of the data, 12 bytes in all.
	b.AddString("hello");
	b.AddString("");
	b.data.insert(b.data.end(), { 'w', 'o', 'r', 'l', 'd' });
	return b;
}

CVVMImageBuilder StatusImage()
{
	auto b = ListingImage();
	// Asking for the state is what separates this image from the plain one, which prints "No
	// status data". The reference must refer into b, since the edits below have to be there when b
	// is returned and built.
	auto& s = b.State();
	// One cell for each way a stack value can print. The cells hold raw bits, and the type decides
	// the text: all bits set reads as -1 for INT, a VECTOR cell prints as a float, OBJECT adds
	// "(object)", and NONE prints the number with "(unk type)".
	const std::pair<uint32_t, DataType> cells[] = { { static_cast<uint32_t>(-1), DataType::INT },
		                                            { std::bit_cast<uint32_t>(1.5f), DataType::FLOAT },
		                                            { std::bit_cast<uint32_t>(2.0f), DataType::VECTOR },
		                                            { 7u, DataType::OBJECT },
		                                            { 1u, DataType::BOOLEAN },
		                                            { 3u, DataType::NONE } };
	for (const auto& [bits, type] : cells)
	{
		s.globalStack.Push(VMValue(bits), type);
	}
	// The saved count is a field separate from the stack's own, so it has to be copied after the
	// pushes; taken before the loop it would miss the six cells.
	s.globalStackCount = s.globalStack.count;
	// Entry 0 is the null variable, which keeps the list index equal to the global's id: Counter
	// is 1 and Flag is 2, as in the image's globals.
	s.variableValues = { { DataType::FLOAT, VMValue(0.0f), "Null variable" },
		                 { DataType::OBJECT, VMValue(5u), "Counter" },
		                 { DataType::BOOLEAN, VMValue(0u), "Flag" } };
	SavedTask t;
	t.taskId = 3;
	t.scriptId = 2;
	t.type = static_cast<ScriptType>(2);
	t.instructionAddress = 25;
	t.prevInstructionAddress = 24;
	t.waitingTaskId = 4;
	// Locals are numbered from one past this offset, so with 2 the first two print as 0x0003 and
	// 0x0004.
	t.variablesOffset = 2;
	t.currentExceptionHandlerIndex = -1;
	t.ticks = 11;
	t.sleeping = true;
	t.yield = true;
	// Handler addresses print as stored, without a check against the code: 21 appears as 0x0015,
	// and 0x1234 appears although the image has 30 instructions.
	t.exceptionHandlerIps = { 21, 0x1234 };
	t.locals = { { DataType::FLOAT, VMValue(0.25f) }, { DataType::INT, VMValue(-2) } };
	t.localNames = { "a", "b" };
	t.stack.Push(VMValue(0u), DataType::BOOLEAN);
	// Sets just the ids and a type without a name, so the expected text for this task also pins
	// SavedTask's defaults, including a tick count of 1 and an exception handler index of 0.
	SavedTask odd;
	odd.taskId = 4;
	odd.scriptId = 3;
	odd.type = static_cast<ScriptType>(3);
	s.tasks = { t, odd };
	s.ticks = 100;
	s.currentLine = 3;
	s.highestTaskId = 4;
	s.highestScriptId = 3;
	s.executedInstructions = 4567;
	return b;
}

class CVVMInspect : public ::testing::Test
{
protected:
	// GoogleTest constructs a new fixture object for each test, so tests can reuse names such as
	// plain.chl.
	TempDir dir;

	std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
	{
		const auto path = dir / name;
		WriteBytes(path, bytes);
		return path.string();
	}

	// Arguments go as a list and not as one command line, so a path with a space, such as "status
	// image.chl", stays a single argument.
	static RunResult Inspect(const std::vector<std::string>& args)
	{
		return RunProgram(ProgramPath("cvvminspect"), args);
	}
};

// The listing of every form, labels included; unresolvable names print "?".
TEST_F(CVVMInspect, CodeListing)
{
	const auto path = Write("plain.chl", ListingImage().Build());
	const auto r = Inspect({ "read", "--code", path });
	EXPECT_EQ(r.exitCode, 0);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.out, "Filename: " + path + "\n" + R"(Code:
begin script LandControlAll()
	Local x
LandControlAll_loop_1:
	PUSHF 1.500000
	POPF global Counter
	PUSHF local x
	JZ LandControlAll_skip_0
	JMP LandControlAll_loop_1
	JMP LandControlAll_loop_1
LandControlAll_skip_0:
	CALL 12
	RUN async Helper
	RUN Helper
	SWAP
	COPY from 2
	COPY to 1
	YIELD
	ENDEXCEPT
	ADDI
	CASTO
	NEG
	PUSHO 42
	PUSHI -5
	PUSH 3
	EXCEPT LandControlAll_exception_handler_3
LandControlAll_exception_handler_3:
	RETEXCEPT
	END

begin help script Helper(a, b)
	Local tmp
Helper_loop_0:
	PUSHF global ?
	POPI local ?
	JMP Helper_loop_0
	UNKNOWN
	RUN ?
	PUSH? 1
	END

begin unknown Odd()
	END


)");
}

TEST_F(CVVMInspect, CodeOfOneScript)
{
	const auto path = Write("plain.chl", ListingImage().Build());
	// Label numbers restart in each script, so Helper's loop is 0 here just as in the full
	// listing. The filtered output ends with one blank line; the full one adds another after the
	// last script.
	const auto r = Inspect({ "read", "-C", path, "-n", "Helper" });
	EXPECT_EQ(r.exitCode, 0);
	EXPECT_EQ(r.out, "Filename: " + path + "\n" + R"(Code:
begin help script Helper(a, b)
	Local tmp
Helper_loop_0:
	PUSHF global ?
	POPI local ?
	JMP Helper_loop_0
	UNKNOWN
	RUN ?
	PUSH? 1
	END

)");
}

TEST_F(CVVMInspect, AllWithSavedState)
{
	const auto path = Write("status image.chl", StatusImage().Build());
	// The --all report leaves out the code listing, and it prints the tick, line, id and
	// instruction counters twice: once in the status summary and again after the data.
	const auto r = Inspect({ "read", "--all", path });
	EXPECT_EQ(r.exitCode, 0);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.out, "Filename: " + path + "\n" + R"(CVVM Version: 7
Global vars count: 2
Scripts count: 3
Instructions count: 30
Autostart count: 2
Data size: 12

--- Status data ---
Tasks count: 2
Ticks count: 100
Current line number: 3
Highest task ID: 4
Highest script ID: 3
Executed instructions: 4567

Autostart scripts:
LandControlAll
?

Global variables:
1: Counter
2: Flag

Scripts:
script LandControlAll() = 0x0000
help script Helper(a, b) = 0x0017
unknown Odd() = 0x001d

Data:
0: hello
6: 
7: world

Ticks count: 100
Current line number: 3
Highest task ID: 4
Highest script ID: 3
Executed instructions: 4567

Global variables values:
0, Null variable = 0.000000f
1, Counter = 5 (object)
2, Flag = false

Stack:
0: -1
1: 1.500000f
2: 2.000000f
3: 7 (object)
4: true
5: 3 (unk type)

Active tasks:
Task number: 3
Type: help script
Script ID: 2
Script name: Helper
Filename: help.txt
Instruction address: 0x0019
Prev instruction address: 0x0018
Ticks: 11
Sleeping: true
Waiting task number: 4
Stop: false
Yield: true
In exception handler: false
Current exception handler index: -1
Exception handlers instructions pointers:
0x0015
0x1234

Local variables offset: 0x0002
Variables:
0x0003, a = 0.250000f
0x0004, b = -2

Stack:
0: false

----------------------------------------

Task number: 4
Type: unknown
Script ID: 3
Script name: Odd
Filename: odd.txt
Instruction address: 0x0000
Prev instruction address: 0x0000
Ticks: 1
Sleeping: false
Waiting task number: 0
Stop: false
Yield: false
In exception handler: false
Current exception handler index: 0
Exception handlers instructions pointers:

Local variables offset: 0x0000
Variables:

Stack:

----------------------------------------


)");
}

TEST_F(CVVMInspect, AllWithoutSavedStateStopsAfterTheData)
{
	const auto path = Write("plain.chl", ListingImage().Build());
	// Without a state, the report replaces the status summary with one line and simply omits the
	// later sections; it does not print the message that --stack or --tasks gives. The exit code
	// stays 0.
	const auto r = Inspect({ "read", "--all", path });
	EXPECT_EQ(r.exitCode, 0);
	EXPECT_EQ(r.out, "Filename: " + path + "\n" + R"(CVVM Version: 7
Global vars count: 2
Scripts count: 3
Instructions count: 30
Autostart count: 2
Data size: 12

--- No status data ---

Autostart scripts:
LandControlAll
?

Global variables:
1: Counter
2: Flag

Scripts:
script LandControlAll() = 0x0000
help script Helper(a, b) = 0x0017
unknown Odd() = 0x001d

Data:
0: hello
6: 
7: world

)");
}

TEST_F(CVVMInspect, ScriptByName)
{
	const auto path = Write("plain.chl", ListingImage().Build());
	// With a name, --scripts switches from one line per script to a detailed block. Its local
	// variables exclude the parameters, so only tmp of a, b and tmp is listed.
	const auto r = Inspect({ "read", "--scripts", path, "--name", "Helper" });
	EXPECT_EQ(r.exitCode, 0);
	EXPECT_EQ(r.out, "Filename: " + path + "\n" + R"(help script Helper(a, b)
Source:      help.txt
ID:          2
Address:     0x0017
Vars offset: 0x0002
Local vars:
	local tmp
)");
}

TEST_F(CVVMInspect, AMissedNameFilterFails)
{
	const auto path = Write("plain.chl", ListingImage().Build());
	// The miss is reported on standard output, not standard error, and only the exit code marks it
	// as a failure. The --code form has already printed its "Code:" heading by then; the --scripts
	// form prints no heading.
	const auto code = Inspect({ "read", "--code", path, "--name", "Missing" });
	EXPECT_EQ(code.exitCode, 1);
	EXPECT_EQ(code.out, "Filename: " + path + "\nCode:\nScript not found\n");
	const auto scripts = Inspect({ "read", "--scripts", path, "--name", "Missing" });
	EXPECT_EQ(scripts.exitCode, 1);
	EXPECT_EQ(scripts.out, "Filename: " + path + "\nScript not found\n");
}

TEST_F(CVVMInspect, SmallPrinters)
{
	const auto plain = Write("plain.chl", ListingImage().Build());
	const auto status = Write("status.chl", StatusImage().Build());
	const std::string noStatus = "This file hasn't status data\n";
	// Asking for saved state that an image lacks is not an error: the message goes to standard
	// output with exit code 0. The last case gives two actions and expects the output of just one
	// of them.
	const struct
	{
		std::vector<std::string> args;
		std::string path;
		std::string out;
	} cases[] = {
		{ { "--stack", plain }, plain, noStatus },
		{ { "--rtinfo", plain }, plain, noStatus },
		{ { "--values", plain }, plain, noStatus },
		{ { "--tasks", plain }, plain, noStatus },
		{ { "-R", status },
		  status,
		  "Ticks count: 100\nCurrent line number: 3\nHighest task ID: 4\nHighest script ID: 3\n"
		  "Executed instructions: 4567\n\n" },
		{ { "-s", status },
		  status,
		  "Stack:\n0: -1\n1: 1.500000f\n2: 2.000000f\n3: 7 (object)\n4: true\n5: 3 (unk type)\n\n" },
		{ { "--header", plain }, plain, "Version: 7\n\n" },
		{ { "--globals", plain }, plain, "Global variables:\n1: Counter\n2: Flag\n\n" },
		{ { "--autostart", plain }, plain, "Autostart scripts:\nLandControlAll\n?\n\n" },
		{ { "--data", plain }, plain, "Data:\n0: hello\n6: \n7: world\n\n" },
		// info comes first in the order of the actions, whatever the order on the line
		{ { "--code", plain, "--info", plain },
		  plain,
		  "CVVM Version: 7\nGlobal vars count: 2\nScripts count: 3\nInstructions count: 30\nAutostart count: 2\n"
		  "Data size: 12\n\n--- No status data ---\n\n" },
	};
	for (const auto& c : cases)
	{
		auto args = c.args;
		// Once "read" is in front, args[1] is the action, which names the failing case in the
		// trace.
		args.insert(args.begin(), "read");
		SCOPED_TRACE(args[1]);
		const auto r = Inspect(args);
		EXPECT_EQ(r.exitCode, 0);
		EXPECT_EQ(r.out, "Filename: " + c.path + "\n" + c.out);
		EXPECT_EQ(r.err, "");
	}
}

// An image the reader refuses is shown as far as it was read (an unread one as an
// empty image); one line on standard error names the file and says where and why
// the read stopped, and the exit code is 1.
TEST_F(CVVMInspect, UnreadableInputsAreShownAsFarAsRead)
{
	auto old = ListingImage();
	old.version = 6;
	const auto v6 = Write("v6.chl", old.Build());
	// The whole image is 795 bytes, and the offsets in the expected errors follow from that. Two
	// thirds is 530: the code's count sits at byte 25 and ends at 29, leaving 501. Cutting 12 + 4
	// + 28 bytes from the end leaves 751, where the scripts break off. Any change to ListingImage
	// that alters its size means working these out again.
	const auto whole = ListingImage().Build();
	const auto twoThirds =
	    Write("two thirds.chl", { whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3) });
	// Cut inside the third script's file name.
	const auto inScripts = Write("scripts.chl", { whole.begin(), whole.end() - 12 - 4 - 28 });
	auto badTask = StatusImage();
	// Script 9 does not exist, so reading fails at the second task, after the first one was
	// accepted. The expected output still shows no state at all, which pins that a partly read
	// state is dropped.
	badTask.State().tasks[1].scriptId = 9;
	const auto task = Write("task.chl", badTask.Build());
	const auto missing = (dir / "missing.chl").string();
	// The version is fixed at 7 because an image that could not be opened also reports 7, not 0.
	const auto emptyHeader = [](const std::string& counts)
	{ return "CVVM Version: 7\n" + counts + "\n--- No status data ---\n\n"; };

	struct Case
	{
		std::vector<std::string> args;
		std::string out; // after the file-name line
		std::string err;
	};
	const Case cases[] = {
		{ { "--header", v6 }, "Version: 6\n\n", v6 + ": not a valid CVVM image: version 6, expected 7\n" },
		// The two global names before the break; the code's count is refused.
		{ { "--all", twoThirds },
		  emptyHeader("Global vars count: 2\nScripts count: 0\nInstructions count: 0\nAutostart count: 0\n"
		              "Data size: 0\n") +
		      "Autostart scripts:\n\nGlobal variables:\n1: Counter\n2: Flag\n\nScripts:\n\nData:\n\n",
		  twoThirds + ": not a valid CVVM image: the count 30 at byte 25, in the code, needs more than the 501 bytes "
		              "that remain\n" },
		// The two whole scripts before the break.
		{ { "--scripts", inScripts },
		  "Scripts:\nscript LandControlAll() = 0x0000\nhelp script Helper(a, b) = 0x0017\n\n",
		  inScripts + ": not a valid CVVM image: the image ends at byte 751, in the scripts\n" },
		// A saved state that did not read whole is no saved state.
		{ { "--tasks", task },
		  "This file hasn't status data\n",
		  task +
		      ": not a valid CVVM image: the task at byte 995 runs script 9, but the scripts are numbered 1 to 3\n" },
		{ { "--info", missing },
		  emptyHeader("Global vars count: 0\nScripts count: 0\nInstructions count: 0\nAutostart count: 0\n"
		              "Data size: 0\n"),
		  missing + ": Could not open file. (No such file or directory)\n" },
		{ { "--globals", dir.Path().string() },
		  "Global variables:\n\n",
		  dir.Path().string() + ": Could not open file. (Is a directory)\n" },
	};
	// Each case is an action followed by a path, so after the insertion args[2] is the path. The
	// file-name line is expected even when the file could not be opened.
	for (const auto& c : cases)
	{
		auto args = c.args;
		args.insert(args.begin(), "read");
		SCOPED_TRACE(args[2]);
		const auto r = Inspect(args);
		EXPECT_EQ(r.exitCode, 1);
		EXPECT_EQ(r.out, "Filename: " + args[2] + "\n" + c.out);
		EXPECT_EQ(r.err, c.err);
	}
}

TEST_F(CVVMInspect, OptionErrors)
{
	const auto plain = Write("plain.chl", ListingImage().Build());
	// The help text is kept because the usage errors below must end with exactly this text.
	// Requested help goes to standard output with exit code 0; after an error it goes to standard
	// error with exit code 1.
	const auto help = Inspect({ "-h" });
	EXPECT_EQ(help.exitCode, 0);
	EXPECT_NE(help.out.find("Inspect and extract files from Corvalis Virtual Machine files."), std::string::npos);
	EXPECT_NE(help.out.find("[read] [OPTION...]"), std::string::npos);
	EXPECT_NE(help.out.find("Print global var values."), std::string::npos);
	EXPECT_EQ(help.err, "");

	// What is wrong, when there is a subcommand, then the help.
	const std::string noAction = "The read subcommand needs one of --info, --all, --header, --globals, --code, "
	                             "--autostart, --scripts, --data, --stack, --values, --tasks or --rtinfo.\n";
	// An explanation precedes the help only when a subcommand was given. With no arguments, or
	// with --code but no "read", the help stands alone. A --name by itself is a filter and not an
	// action, so it gets the same message as a bare "read".
	for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>> {
	         { {}, "" },
	         { { "read" }, noAction },
	         { { "write", "--code", plain }, "Unknown subcommand \"write\": expected read.\n" },
	         { { "--code", plain }, "" },
	         { { "read", "--name", "X" }, noAction } })
	{
		const auto r = Inspect(args);
		EXPECT_EQ(r.exitCode, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, error + help.out);
	}
	// An unknown option and an action without its file name are checked loosely: there must be
	// some error text, but its wording is not pinned.
	for (const auto& args :
	     std::vector<std::vector<std::string>> { { "read", "--bogus", plain }, { "read", "--code" } })
	{
		const auto r = Inspect(args);
		EXPECT_EQ(r.exitCode, 1);
		EXPECT_EQ(r.out, "");
		EXPECT_NE(r.err, "");
	}
}

} // namespace
