#pragma once
// A parsed compiled-script image ("CVVM", version 7), with or without the saved
// state of a running machine. The reader never throws: the caller tests `valid`
// and `hasStatus`. A refused image keeps what was read up to the fault, and
// `failure` says what the fault was and where the read stopped.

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
	// succeeded.
	std::string failure;

	CVVMFile() = default;

	// Parses the bytes in place; they need to outlive the call only.
	void ReadFromBuffer(std::span<const uint8_t> buffer);
	// Parses an image from the stream's start.
	void ReadFile(std::istream& stream);
	// Opens the file and parses it; a file that does not open leaves the image empty and not valid.
	void Open(const std::filesystem::path& path);
};

} // namespace velmorand::cvvm
