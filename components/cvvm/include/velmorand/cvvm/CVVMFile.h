#pragma once
// A parsed compiled-script image ("CVVM", version 7), with or without the saved
// state of a running machine. The reader never throws: the caller tests `valid`
// and `hasStatus`. A refused image keeps what was read up to the fault, and
// `failure` says what the fault was and where the read stopped.
//
// What an image makes the reader hold is charged to the game's account as it is made
// (ImageCost below; LoadBounds.h lists it with the rest), and the reader charges its
// work as it goes (LoadWork.h), so a quit asked for during a read ends it.

#include "velmorand/LoadAccount.h"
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

// What an image costs once the machine holds it, charged to the game's account
// (LoadAccount.h) as the reader makes it: the image's lists, which the machine takes,
// each string's own heap, and what the machine builds beside them (a variable for each
// global name, a dispatch code for each instruction, a tick share for each script). No
// count is bounded but by the bytes behind it and by that charge, so an image of any
// size a game was built with loads, and a few bytes cannot stand for gigabytes.
//
// The charge an image holds. A copy is charged again, as far as the account allows:
// `Whole` tells whether it was.
class ImageCost
{
public:
	ImageCost() = default;
	ImageCost(const ImageCost& other) : _whole(_cost.TryAdd(other._cost.Bytes())) {}
	ImageCost& operator=(const ImageCost& other)
	{
		if (this != &other)
		{
			_cost.Release();
			_whole = _cost.TryAdd(other._cost.Bytes());
		}
		return *this;
	}
	ImageCost(ImageCost&&) noexcept = default;
	ImageCost& operator=(ImageCost&&) noexcept = default;
	~ImageCost() = default;

	[[nodiscard]] load::BuiltCost& Cost() { return _cost; }
	[[nodiscard]] uint64_t Bytes() const { return _cost.Bytes(); }
	[[nodiscard]] bool Whole() const { return _whole; }

private:
	load::BuiltCost _cost;
	bool _whole = true;
};

// How the last read ended.
enum class ReadResult : uint8_t
{
	Success,
	OpenFailed,  // "Could not open file."
	Malformed,   // "not a valid CVVM image: ..."
	Interrupted, // "a quit was asked for": the host's quit check answered yes
	Refused,     // "<what>: it would build more than a game's files may (...)": the account
	             // cannot hold what the image builds, whether or not the rest of it is sound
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

	// What all of the above costs once a machine holds it; the machine takes it along.
	ImageCost cost;

	// Why the last read failed, for a message: "Could not open file." for a file
	// that did not open, the count or string the game's account refused and the
	// account's own clause for an image it cannot hold, else "not a valid CVVM image: "
	// and the fault, with the part of the image and the byte offset where it stopped.
	// Empty after a read that succeeded; "a quit was asked for" after a read that a quit
	// ended.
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
