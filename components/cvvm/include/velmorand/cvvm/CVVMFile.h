#pragma once
// A parsed compiled-script image ("CVVM", version 7), with or without the saved
// state of a running machine. The reader never throws: the caller tests `valid`
// and `hasStatus`. A refused image keeps what was read up to the fault, and
// `failure` says what the fault was and where the read stopped.
//
// What an image makes the reader hold is bounded by what a real image holds (the
// counts below; LoadBounds.h lists them with the rest), and the reader charges its
// work as it goes (LoadWork.h), so a quit asked for during a read ends it.

#include "velmorand/cvvm/VMInstruction.h"
#include "velmorand/cvvm/VMScript.h"
#include "velmorand/cvvm/VMStack.h"
#include "velmorand/cvvm/VMTask.h"
#include "velmorand/cvvm/VMVar.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace velmorand::cvvm
{

inline constexpr uint32_t ImageVersion = 7;
inline constexpr uint32_t MaxImageStringLength = 255; // bytes before the NUL

// What a real image holds, with room to spare: a challenge names some thousands of
// globals and scripts and starts a handful of them at load. Each name is a string of
// its own, so a count past these would make a few bytes stand for far more.
inline constexpr uint32_t MaxGlobalNames = 1u << 16;
inline constexpr uint32_t MaxScripts = 1u << 16;
// The local names of all the scripts together: room for a script of a million locals,
// half of what the machine lets its live tasks hold.
inline constexpr uint32_t MaxLocalNames = 1u << 21;
// Past the machine's live tasks every start is refused, so a longer list is no image
// a game was built with.
inline constexpr uint32_t MaxAutostart = 1u << 17;
// A saved state holds what a machine can: its live tasks, their locals and handlers
// (the machine's own bounds), and a value for each global and the null variable.
inline constexpr uint32_t MaxSavedTasks = 1u << 16;
inline constexpr uint32_t MaxSavedLocals = 1u << 22;
inline constexpr uint32_t MaxSavedHandlers = 32;
inline constexpr uint32_t MaxSavedValues = MaxGlobalNames + 1;

// How the last read ended.
enum class ReadResult : uint8_t
{
	Success,
	OpenFailed,  // "Could not open file."
	Malformed,   // "not a valid CVVM image: ..."
	Interrupted, // "a quit was asked for": the host's quit check answered yes
};

// A task as a saved state stores it, with the names its locals were saved under.
struct SavedTask : VMTask
{
	std::vector<std::string> localNames;
};

class CVVMFile
{
public:
	bool valid = false;
	uint32_t version = ImageVersion;
	std::vector<std::string> globalNames;
	std::vector<VMInstruction> code;
	std::vector<uint32_t> autostart; // script ids, 1-based
	std::vector<VMScript> scripts;   // script id n is entry n - 1
	std::vector<uint8_t> data;       // NUL-terminated strings addressed by byte offset

	// The saved state, present when hasStatus is set.
	bool hasStatus = false;
	VMStack globalStack;
	std::vector<NamedVariable> variableValues;
	std::vector<SavedTask> tasks;
	uint32_t ticks = 0;
	uint32_t currentLine = 0;
	uint32_t highestTaskId = 0;
	uint32_t highestScriptId = 0;
	uint32_t executedInstructions = 0;

	// Why the last read failed, for a message: "Could not open file." for a file
	// that did not open, else "not a valid CVVM image: " and the fault, with the part
	// of the image and the byte offset where it stopped. Empty after a read that
	// succeeded; "a quit was asked for" after a read that a quit ended.
	std::string failure;
	ReadResult result = ReadResult::Malformed;

	CVVMFile() = default;

	// Parses the bytes in place; they need to outlive the call only.
	ReadResult ReadFromBuffer(std::span<const uint8_t> buffer);
	// Parses an image from the stream's start.
	ReadResult ReadFile(std::istream& stream);
	// Opens the file and parses it; a file that does not open leaves the image empty and not valid.
	ReadResult Open(const std::filesystem::path& path);
};

} // namespace velmorand::cvvm
