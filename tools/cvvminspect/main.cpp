// cvvminspect: prints the contents of a compiled-script image: header counts,
// globals, auto-start list, scripts, data, a code listing with generated labels
// and, when the image carries one, its saved state.

#include "velmorand/cvvm/CVVMFile.h"
#include "velmorand/cvvm/Names.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
namespace tools = velmorand::tools;

// Printed in place of what the image names but does not hold.
constexpr const char* UnknownName = velmorand::cvvm::UnknownName.data();

// One run performs one action on one image. ParseArguments fills this in and Run acts on it.
struct Arguments
{
	enum class Action
	{
		Info,
		All,
		Header,
		Globals,
		Code,
		Autostart,
		Scripts,
		Data,
		Stack,
		Values,
		Tasks,
		RtInfo,
	};
	Action action = Action::Info;
	std::filesystem::path path;
	// Empty means no filter: the code and script actions then cover the whole image. With a name
	// they are limited to that script.
	std::string filter;
};

bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	cxxopts::Options options("cvvminspect", "Inspect and extract files from Corvalis Virtual Machine files.");
	tools::AddHelpAndSubcommand(options, "[read] [OPTION...]");
	// Each action option takes the image path as its own value, while `name` only narrows an
	// action: `read -C image -n Main` yields the action Code, the path "image" and the filter
	// "Main".
	options.add_options("read")                                                    //
	    ("I,info", "Print info.", cxxopts::value<std::string>())                   //
	    ("A,all", "Print all relevant data.", cxxopts::value<std::string>())       //
	    ("H,header", "Print header contents.", cxxopts::value<std::string>())      //
	    ("G,globals", "Print global var names.", cxxopts::value<std::string>())    //
	    ("C,code", "Print asm code.", cxxopts::value<std::string>())               //
	    ("a,autostart", "Print autostart scripts.", cxxopts::value<std::string>()) //
	    ("S,scripts", "Print scripts.", cxxopts::value<std::string>())             //
	    ("D,data", "Print data.", cxxopts::value<std::string>())                   //
	    ("s,stack", "Print global stack.", cxxopts::value<std::string>())          //
	    ("V,values", "Print global var values.", cxxopts::value<std::string>())    //
	    ("T,tasks", "Print active tasks.", cxxopts::value<std::string>())          //
	    ("R,rtinfo", "Print runtime info.", cxxopts::value<std::string>())         //
	    ("n,name", "Object name", cxxopts::value<std::string>());                  //

	// The first action present in this order wins.
	constexpr tools::OptionChoice<Arguments::Action> actions[] = {
		{ "info", Arguments::Action::Info },       { "all", Arguments::Action::All },
		{ "header", Arguments::Action::Header },   { "globals", Arguments::Action::Globals },
		{ "code", Arguments::Action::Code },       { "autostart", Arguments::Action::Autostart },
		{ "scripts", Arguments::Action::Scripts }, { "data", Arguments::Action::Data },
		{ "stack", Arguments::Action::Stack },     { "values", Arguments::Action::Values },
		{ "tasks", Arguments::Action::Tasks },     { "rtinfo", Arguments::Action::RtInfo },
	};
	// Handles the `read` subcommand: it picks the action, then takes the path from the value of
	// the option that chose it. It captures by reference, so the results land directly in args.
	const auto read = [&](const cxxopts::ParseResult& result)
	{
		// A null choice means there is no action to carry out, and false passes that on to the
		// parser.
		const auto* choice = tools::RequireView(options, result, actions);
		if (choice == nullptr)
		{
			return false;
		}
		args.action = choice->value;
		args.path = tools::PathOption(result, choice->option);
		// Only these two actions use a name. With the others it is accepted but ignored, and the
		// filter stays empty.
		if ((args.action == Arguments::Action::Code || args.action == Arguments::Action::Scripts) &&
		    result.count("name") != 0)
		{
			args.filter = result["name"].as<std::string>();
		}
		return true;
	};
	return tools::ParseSubcommandLine(options, argc, argv, { { "read", read } }, exitCode);
}

// ---- names ----------------------------------------------------------------------------

const char* ScriptName(const CVVMFile& file, uint32_t id)
{
	// Script ids count from 1: with three scripts, id 3 is scripts[2], while 0 and 4 give
	// UnknownName. The pointer returned for a known id belongs to the file's string, so it must
	// not outlive the file.
	return id >= 1 && id <= file.scripts.size() ? file.scripts[id - 1].name.c_str() : UnknownName;
}

const char* Bool(bool value)
{
	return value ? "true" : "false";
}

// "%f" of a float, whatever its size.
std::string FormatFloat(float value)
{
	const auto v = static_cast<double>(value);
	// The first call only measures, the second writes. A fixed buffer would have to allow for the
	// largest float, which takes 46 characters in this format. The extra byte passed to the second
	// call is for the terminator, which lands on the string's own.
	const int length = std::snprintf(nullptr, 0, "%f", v);
	std::string text(static_cast<size_t>(length), '\0');
	std::snprintf(text.data(), text.size() + 1, "%f", v);
	return text;
}

// The type decides which member of the value is read and how it is marked: a float 1.5 becomes
// "1.500000f", object 7 becomes "7 (object)". A vector value is a single float here. A type not
// listed is shown as a signed integer with a note, so that damaged or unfamiliar data still
// prints.
std::string ValueToString(VMValue value, DataType type)
{
	switch (type)
	{
	case DataType::INT:
		return std::to_string(value.intVal);
	case DataType::FLOAT:
	case DataType::VECTOR:
		return FormatFloat(value.floatVal) + "f";
	case DataType::OBJECT:
		return std::to_string(value.uintVal) + " (object)";
	case DataType::BOOLEAN:
		return Bool(value.uintVal != 0);
	default:
		return std::to_string(value.intVal) + " (unk type)";
	}
}

// Builds text such as "type name(a, b)". The type name is taken by pointer alone, so it has to be
// null-terminated.
std::string ScriptSignature(const VMScript& script)
{
	std::string text = ScriptTypeName(script.type).data();
	text += ' ';
	text += script.name;
	text += '(';
	// Parameters are the first entries of localNames. The count is a separate field and may exceed
	// the names present, so it is clamped: a count of 5 with two names lists two.
	const size_t parameters = std::min<size_t>(script.parameterCount, script.localNames.size());
	for (size_t i = 0; i < parameters; ++i)
	{
		if (i != 0)
		{
			text += ", ";
		}
		text += script.localNames[i];
	}
	text += ')';
	return text;
}

// Local names after the parameters.
std::vector<std::string> LocalsAfterParameters(const VMScript& script)
{
	// The same clamp as in ScriptSignature keeps the start within the vector. When every name is a
	// parameter the result is empty.
	const size_t parameters = std::min<size_t>(script.parameterCount, script.localNames.size());
	return { script.localNames.begin() + static_cast<std::ptrdiff_t>(parameters), script.localNames.end() };
}

// ---- printers -------------------------------------------------------------------------

void PrintRuntimeBlock(const CVVMFile& file)
{
	// Prints without testing hasStatus, so callers have to do that first.
	std::printf("Ticks count: %u\n", file.ticks);
	std::printf("Current line number: %u\n", file.currentLine);
	std::printf("Highest task ID: %u\n", file.highestTaskId);
	std::printf("Highest script ID: %u\n", file.highestScriptId);
	std::printf("Executed instructions: %u\n", file.executedInstructions);
	std::printf("\n");
}

// The counts are the sizes of the lists held in memory. The status block depends on hasStatus, and
// its absence is stated so that the reader does not take it for zeros.
void PrintHeader(const CVVMFile& file)
{
	std::printf("CVVM Version: %u\n", file.version);
	std::printf("Global vars count: %zu\n", file.globalNames.size());
	std::printf("Scripts count: %zu\n", file.scripts.size());
	std::printf("Instructions count: %zu\n", file.code.size());
	std::printf("Autostart count: %zu\n", file.autostart.size());
	std::printf("Data size: %zu\n", file.data.size());
	std::printf("\n");
	if (file.hasStatus)
	{
		std::printf("--- Status data ---\n");
		std::printf("Tasks count: %zu\n", file.tasks.size());
		std::printf("Ticks count: %u\n", file.ticks);
		std::printf("Current line number: %u\n", file.currentLine);
		std::printf("Highest task ID: %u\n", file.highestTaskId);
		std::printf("Highest script ID: %u\n", file.highestScriptId);
		std::printf("Executed instructions: %u\n", file.executedInstructions);
	}
	else
	{
		std::printf("--- No status data ---\n");
	}
	std::printf("\n");
}

void PrintAutostart(const CVVMFile& file)
{
	std::printf("Autostart scripts:\n");
	for (const uint32_t id : file.autostart)
	{
		// An id that matches no script prints as UnknownName, and the list goes on.
		std::printf("%s\n", ScriptName(file, id));
	}
	std::printf("\n");
}

void PrintGlobals(const CVVMFile& file)
{
	std::printf("Global variables:\n");
	for (size_t i = 0; i < file.globalNames.size(); ++i)
	{
		// Numbered from 1 to agree with the ids that instructions use: VariableName resolves
		// global id 1 to globalNames[0].
		std::printf("%i: %s\n", static_cast<int>(i + 1), file.globalNames[i].c_str());
	}
	std::printf("\n");
}

void PrintScripts(const CVVMFile& file)
{
	std::printf("Scripts:\n");
	for (const auto& script : file.scripts)
	{
		// The address is an index into the file's instruction list, which is where WalkScript
		// starts.
		std::printf("%s = 0x%04x\n", ScriptSignature(script).c_str(), script.instructionAddress);
	}
	std::printf("\n");
}

// Exact, case-sensitive search; the first of several equal names wins. The result points into
// file.scripts and is null when nothing matches.
const VMScript* FindScript(const CVVMFile& file, const std::string& name)
{
	for (const auto& script : file.scripts)
	{
		if (script.name == name)
		{
			return &script;
		}
	}
	return nullptr;
}

// Returns the exit code for Run to merge in: an unknown name is a failure, although the message
// goes to standard output.
int PrintScript(const CVVMFile& file, const std::string& name)
{
	const VMScript* script = FindScript(file, name);
	if (script == nullptr)
	{
		std::printf("Script not found\n");
		return tools::Failure;
	}
	std::printf("%s\n", ScriptSignature(*script).c_str());
	std::printf("Source:      %s\n", script->filename.c_str());
	std::printf("ID:          %u\n", script->scriptId);
	std::printf("Address:     0x%04x\n", script->instructionAddress);
	std::printf("Vars offset: 0x%04x\n", script->variablesOffset);
	std::printf("Local vars:\n");
	// The parameters are left out because the signature line above already shows them.
	for (const auto& local : LocalsAfterParameters(*script))
	{
		std::printf("\tlocal %s\n", local.c_str());
	}
	return tools::Success;
}

// Treats the data as consecutive null-terminated strings and prints each after its byte offset.
// The bytes "ab", null, "c", null give "0: ab" and "3: c". Two nulls in a row produce an entry
// with empty text.
void PrintData(const CVVMFile& file)
{
	std::printf("Data:\n");
	const auto* bytes = reinterpret_cast<const char*>(file.data.data());
	size_t offset = 0;
	while (offset < file.data.size())
	{
		size_t end = offset;
		while (end < file.data.size() && bytes[end] != '\0')
		{
			++end;
		}
		// Built from an explicit length because the last string may run to the end of the data
		// without a null.
		const std::string text(bytes + offset, end - offset);
		std::printf("%zu: %s\n", offset, text.c_str());
		// Steps over the terminator. If there was none, the offset passes the size and the loop
		// ends.
		offset = end + 1;
	}
	std::printf("\n");
}

// Serves both the global stack and each task's own. It knows nothing of hasStatus, so Run checks
// that before passing the global stack.
void PrintStack(const VMStack& stack)
{
	std::printf("Stack:\n");
	// The count comes with the stack and may be larger than the stack can hold, so Capacity bounds
	// the walk as well.
	for (uint32_t i = 0; i < stack.count && i < VMStack::Capacity; ++i)
	{
		std::printf("%u: %s\n", i, ValueToString(stack.values[i], stack.types[i]).c_str());
	}
	std::printf("\n");
}

// Tests hasStatus itself, so Run can call it directly, as it can PrintTasks.
void PrintValues(const CVVMFile& file)
{
	if (!file.hasStatus)
	{
		std::printf("This file hasn't status data\n");
		return;
	}
	std::printf("Global variables values:\n");
	for (size_t i = 0; i < file.variableValues.size(); ++i)
	{
		const auto& var = file.variableValues[i];
		// The index here starts at 0, unlike the numbering in PrintGlobals.
		std::printf("%u, %s = %s\n", static_cast<unsigned>(i), var.name.c_str(),
		            ValueToString(var.value, var.type).c_str());
	}
	std::printf("\n");
}

void PrintTasks(const CVVMFile& file)
{
	if (!file.hasStatus)
	{
		std::printf("This file hasn't status data\n");
		return;
	}
	std::printf("Active tasks:\n");
	for (const auto& task : file.tasks)
	{
		std::printf("Task number: %u\n", task.taskId);
		std::printf("Type: %s\n", ScriptTypeName(task.type).data());
		std::printf("Script ID: %u\n", task.scriptId);
		std::printf("Script name: %s\n", task.name.c_str());
		std::printf("Filename: %s\n", task.filename.c_str());
		std::printf("Instruction address: 0x%04x\n", task.instructionAddress);
		std::printf("Prev instruction address: 0x%04x\n", task.prevInstructionAddress);
		std::printf("Ticks: %u\n", task.ticks);
		std::printf("Sleeping: %s\n", Bool(task.sleeping));
		std::printf("Waiting task number: %u\n", task.waitingTaskId);
		std::printf("Stop: %s\n", Bool(task.stop));
		std::printf("Yield: %s\n", Bool(task.yield));
		std::printf("In exception handler: %s\n", Bool(task.inExceptionHandler));
		std::printf("Current exception handler index: %d\n", task.currentExceptionHandlerIndex);
		std::printf("Exception handlers instructions pointers:\n");
		for (const uint32_t ip : task.exceptionHandlerIps)
		{
			std::printf("0x%04x\n", ip);
		}
		std::printf("\n");
		std::printf("Local variables offset: 0x%04x\n", task.variablesOffset);
		std::printf("Variables:\n");
		// The names are looked up with the index of the locals, so a task needs at least as many
		// localNames as locals.
		for (size_t i = 0; i < task.locals.size(); ++i)
		{
			const auto& var = task.locals[i];
			// Shows the id by which instructions refer to the local. Locals start one past the
			// offset, as in VariableName: with offset 10 the first is 0x000b.
			std::printf("0x%04x, %s = %s\n", static_cast<unsigned>(task.variablesOffset + 1 + i),
			            task.localNames[i].c_str(), ValueToString(var.value, var.type).c_str());
		}
		std::printf("\n");
		PrintStack(task.stack);
		std::printf("----------------------------------------\n");
		std::printf("\n");
	}
	std::printf("\n");
}

// ---- code listing ---------------------------------------------------------------------

using Labels = std::map<uint32_t, std::string>;

// These opcodes carry a code address in their operand. BuildLabels names those addresses and
// PrintInstruction prints the names, so its jump cases have to list the same opcodes.
bool IsJump(Opcode code)
{
	return code == Opcode::JZ || code == Opcode::JMP || code == Opcode::EXCEPT;
}

// Walks a script from its first instruction to its END (or the end of the code).
template <typename Visit> void WalkScript(const CVVMFile& file, const VMScript& script, Visit&& visit)
{
	// The index is 64 bits wide so that it cannot wrap before reaching the code size. A start
	// address beyond the code visits nothing.
	for (uint64_t address = script.instructionAddress; address < file.code.size(); ++address)
	{
		const auto& instruction = file.code[static_cast<size_t>(address)];
		// The visit comes before the END test, so END itself is listed too.
		visit(static_cast<uint32_t>(address), instruction);
		if (instruction.code == Opcode::END)
		{
			break;
		}
	}
}

// Runs over the whole image before anything is listed, because a forward jump is printed before
// its target is reached. The map is keyed by code address and shared by all scripts.
Labels BuildLabels(const CVVMFile& file)
{
	Labels labels;
	for (const auto& script : file.scripts)
	{
		// Numbering restarts with each script; the script name at the front of the label tells
		// them apart.
		int32_t k = 0;
		WalkScript(file, script,
		           [&](uint32_t address, const VMInstruction& instruction)
		           {
			           if (!IsJump(instruction.code))
			           {
				           return;
			           }
			           const uint32_t target = instruction.data.uintVal;
			           // EXCEPT is tested first, so a handler is named as one wherever it lies.
			           // Otherwise the direction decides: in script Main, a jump at 20 to 12 gives
			           // "Main_loop_0" and the next, at 25 to 30, gives "Main_skip_1". A jump to
			           // its own address counts as a skip.
			           const char* kind = instruction.code == Opcode::EXCEPT ? "_exception_handler_"
			                              : target < address                 ? "_loop_"
			                                                                 : "_skip_";
			           // An address keeps the first label it gets, so later jumps to it share that
			           // name. The counter advances even then, which can leave gaps in the
			           // numbers.
			           labels.try_emplace(target, script.name + kind + std::to_string(k));
			           ++k;
		           });
	}
	return labels;
}

std::string VariableName(const CVVMFile& file, const VMScript& script, uint32_t id)
{
	// Ids up to the script's offset are globals, those above it are locals. With offset 10, id 10
	// is globalNames[9] and id 11 is the script's first local name, which may be a parameter. Id 0
	// belongs to neither list and prints as UnknownName.
	if (id <= script.variablesOffset)
	{
		return std::string("global ") +
		       (id >= 1 && id <= file.globalNames.size() ? file.globalNames[id - 1].c_str() : UnknownName);
	}
	// The id is above the offset here, so the subtraction cannot go below zero.
	const uint64_t local = static_cast<uint64_t>(id) - script.variablesOffset - 1;
	return std::string("local ") + (local < script.localNames.size() ? script.localNames[local].c_str() : UnknownName);
}

// Unlike ValueToString it adds no marks to the number, since PrintInstruction already puts the
// type suffix on the mnemonic. Booleans fall to the default and print as integers.
std::string Immediate(const VMInstruction& instruction)
{
	switch (instruction.type)
	{
	case DataType::FLOAT:
	case DataType::VECTOR:
		return FormatFloat(instruction.data.floatVal);
	case DataType::OBJECT:
		return std::to_string(instruction.data.uintVal);
	default:
		return std::to_string(instruction.data.intVal);
	}
}

// Prints one line per instruction. The opcode decides whether the operand is an address, a
// variable id, a literal, a script id or not shown at all. The labels must come from the same
// file, or jump targets will not be found.
void PrintInstruction(const CVVMFile& file, const VMScript& script, const Labels& labels,
                      const VMInstruction& instruction)
{
	const char* mnemonic = Mnemonic(instruction.code).data();
	switch (instruction.code)
	{
	case Opcode::JZ:
	case Opcode::JMP:
	case Opcode::EXCEPT:
	{
		const auto it = labels.find(instruction.data.uintVal);
		std::printf("\t%s %s\n", mnemonic, it != labels.end() ? it->second.c_str() : UnknownName);
		break;
	}
	case Opcode::PUSH:
	case Opcode::POP:
	{
		// In reference mode the operand is a variable id to be named; in any other mode it is the
		// value itself.
		const std::string operand = instruction.mode == mode::Reference
		                                ? VariableName(file, script, instruction.data.uintVal)
		                                : Immediate(instruction);
		std::printf("\t%s%s %s\n", mnemonic, Suffix(instruction.type).data(), operand.c_str());
		break;
	}
	// These act on a type but show no operand, so the suffix is all that is added.
	case Opcode::ADD:
	case Opcode::SUB:
	case Opcode::CAST:
		std::printf("\t%s%s\n", mnemonic, Suffix(instruction.type).data());
		break;
	// Listed as CALL with the bare number from the operand; no name is looked up.
	case Opcode::SYS:
		std::printf("\tCALL %u\n", instruction.data.uintVal);
		break;
	case Opcode::RUN:
		std::printf("\tRUN %s%s\n", instruction.mode == mode::Async ? "async " : "",
		            ScriptName(file, instruction.data.uintVal));
		break;
	case Opcode::ENDEXCEPT:
		// One opcode stands for two listings, told apart by the mode: EndBlock prints ENDEXCEPT
		// and any other mode prints YIELD.
		std::printf(instruction.mode != mode::EndBlock ? "\tYIELD\n" : "\tENDEXCEPT\n");
		break;
	case Opcode::SWAP:
		// The INT form is a plain swap. For other types the opcode is listed as a copy, with the
		// direction taken from the mode and the number from the operand.
		if (instruction.type == DataType::INT)
		{
			std::printf("\tSWAP\n");
		}
		else
		{
			std::printf(instruction.mode == mode::CopyFrom ? "\tCOPY from %i\n" : "\tCOPY to %i\n",
			            instruction.data.intVal);
		}
		break;
	default:
		std::printf("\t%s\n", mnemonic);
		break;
	}
}

int PrintCode(const CVVMFile& file, const std::string& filter)
{
	// Built from all scripts even when a filter is set, so that an address has the same label in a
	// filtered listing as in the full one.
	const Labels labels = BuildLabels(file);
	std::printf("Code:\n");
	for (const auto& script : file.scripts)
	{
		if (!filter.empty() && script.name != filter)
		{
			continue;
		}
		std::printf("begin %s\n", ScriptSignature(script).c_str());
		for (const auto& local : LocalsAfterParameters(script))
		{
			std::printf("\tLocal %s\n", local.c_str());
		}
		WalkScript(file, script,
		           [&](uint32_t address, const VMInstruction& instruction)
		           {
			           // A label stands on its own line above the instruction it names. The lookup
			           // is by address, so a label made by a jump in another script shows here
			           // too.
			           if (const auto it = labels.find(address); it != labels.end())
			           {
				           std::printf("%s:\n", it->second.c_str());
			           }
			           PrintInstruction(file, script, labels, instruction);
		           });
		std::printf("\n");
		if (!filter.empty())
		{
			// With a filter the first script of that name ends the listing, which is why reaching
			// the end with a filter set means that none matched.
			return tools::Success;
		}
	}
	if (!filter.empty())
	{
		std::printf("Script not found\n");
		return tools::Failure;
	}
	std::printf("\n");
	return tools::Success;
}

int Run(const Arguments& args)
{
	// Has to come before the first printf, so that a refusal leaves standard output untouched.
	if (!tools::StandardOutputIsNoInput({ args.path }))
	{
		return tools::Failure;
	}
	std::printf("Filename: %s\n", args.path.string().c_str());
	// Failures are merged in with OR, so an image that was read badly still ends in failure when
	// the printing that follows succeeds.
	int exitCode = tools::Success;
	CVVMFile file;
	// Open's result is not taken from a return value: `valid` tells whether it worked and
	// `failure` holds the reason.
	file.Open(args.path);
	if (!file.valid)
	{
		// Shown as far as it was read (an unread image as an empty one); the failure,
		// with where the read stopped, goes to standard error and the exit code.
		exitCode |= tools::ReportFileFailure(args.path, file.failure);
	}

	switch (args.action)
	{
	case Arguments::Action::Info:
		PrintHeader(file);
		break;
	case Arguments::Action::All:
		PrintHeader(file);
		PrintAutostart(file);
		PrintGlobals(file);
		PrintScripts(file);
		PrintData(file);
		// Checked once for the whole group, because PrintRuntimeBlock and PrintStack do not check
		// for themselves. The code listing is not part of this action and has to be asked for
		// separately.
		if (file.hasStatus)
		{
			PrintRuntimeBlock(file);
			PrintValues(file);
			PrintStack(file.globalStack);
			PrintTasks(file);
		}
		break;
	// Prints the version alone; the counts belong to Info.
	case Arguments::Action::Header:
		std::printf("Version: %u\n", file.version);
		std::printf("\n");
		break;
	case Arguments::Action::Globals:
		PrintGlobals(file);
		break;
	case Arguments::Action::Code:
		exitCode |= PrintCode(file, args.filter);
		break;
	case Arguments::Action::Autostart:
		PrintAutostart(file);
		break;
	case Arguments::Action::Scripts:
		// Without a name every signature is listed. With one, the details of that script are
		// shown, and a missing script makes the run fail.
		if (args.filter.empty())
		{
			PrintScripts(file);
		}
		else
		{
			exitCode |= PrintScript(file, args.filter);
		}
		break;
	case Arguments::Action::Data:
		PrintData(file);
		break;
	case Arguments::Action::Stack:
		// PrintStack takes only a stack and cannot tell whether the image has saved state, so the
		// test is made here.
		if (file.hasStatus)
		{
			PrintStack(file.globalStack);
		}
		else
		{
			std::printf("This file hasn't status data\n");
		}
		break;
	case Arguments::Action::Values:
		PrintValues(file);
		break;
	case Arguments::Action::Tasks:
		PrintTasks(file);
		break;
	case Arguments::Action::RtInfo:
		// The same test is needed here, since PrintRuntimeBlock prints its fields unconditionally.
		if (file.hasStatus)
		{
			PrintRuntimeBlock(file);
		}
		else
		{
			std::printf("This file hasn't status data\n");
		}
		break;
	}
	return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
	return tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
