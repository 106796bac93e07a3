#include "velmorand/cvvm/CVVMFile.h"

#include "velmorand/EchoText.h"
#include "velmorand/FileInput.h"
#include "velmorand/HeapHeld.h"
#include "velmorand/LoadWork.h"
#include "velmorand/MemoryStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace velmorand::cvvm
{

namespace
{

// Smallest encodings, used to check a count against the bytes that remain before
// anything is sized from it.
constexpr uint64_t MinStringSize = 1;
constexpr uint64_t InstructionSize = 20;
constexpr uint64_t MinScriptSize = 2 * MinStringSize + 4 + 4 + 4 + 4 + 4 + 4;
constexpr uint64_t MinVariableSize = 1 + 4 + MinStringSize;
constexpr uint64_t MinStackSize = 3 * 4;
constexpr uint64_t MinTaskSize = 4 + 9 * 4 + 4 + MinStackSize + 4;
// Fixed-size items are read in pieces of this many, so a long list neither needs a
// second copy of its bytes nor holds off a quit.
constexpr uint32_t PieceItems = 4096;
constexpr std::string_view QuitText = "a quit was asked for";

// What each item costs once the machine holds it (see ImageCost): its place in its
// list, and beside it, in a list of its own, what the machine builds for it; each list
// as the allocator holds it.
struct ItemCost
{
	uint64_t place;
	uint64_t beside = 0;
};
constexpr ItemCost GlobalNameCost { sizeof(std::string), sizeof(VMVar) };      // and its variable
constexpr ItemCost InstructionCost { sizeof(VMInstruction), sizeof(uint8_t) }; // and its dispatch code
constexpr ItemCost ScriptCost { sizeof(VMScript), sizeof(uint64_t) };          // and its tick share
constexpr ItemCost LocalNameCost { sizeof(std::string) };
constexpr ItemCost SavedValueCost { sizeof(NamedVariable) };
constexpr ItemCost SavedTaskCost { sizeof(SavedTask) };
constexpr ItemCost SavedLocalCost { sizeof(VMVar), sizeof(std::string) }; // a local and its name
constexpr ItemCost AddressCost { sizeof(uint32_t) };                      // an auto-start entry, a handler
constexpr ItemCost DataByteCost { 1 };

uint64_t Held(uint64_t count, ItemCost each)
{
	return load::ListHeld(count, each.place) + load::ListHeld(count, each.beside);
}

// Reads little-endian fields, tracking how many bytes remain so that counts can be
// checked before they size anything. The first fault is kept as the reason the
// read stopped, with the part of the image and the byte it was at.
class Reader
{
public:
	Reader(std::istream& stream, uint64_t size, load::BuiltCost& cost)
	    : _stream(stream), _size(size), _remaining(size), _cost(cost)
	{
	}

	[[nodiscard]] uint64_t Remaining() const { return _remaining; }
	[[nodiscard]] uint64_t Offset() const { return _size - _remaining; }
	[[nodiscard]] const std::string& Failure() const { return _failure; }

	// The part of the image read next, as the reason of a fault names it.
	void Part(std::string part) { _part = std::move(part); }
	[[nodiscard]] const std::string& CurrentPart() const { return _part; }

	// Keeps the first reason only: later ones follow from it.
	bool Fail(std::string reason)
	{
		if (_failure.empty())
		{
			_failure = std::move(reason);
		}
		return false;
	}

	// Charges the work; a quit asked for ends the read as a fault that says so.
	bool Work(uint64_t units)
	{
		if (!load::Charge(units))
		{
			return true;
		}
		_interrupted = true;
		return Fail(std::string(QuitText));
	}
	[[nodiscard]] bool Interrupted() const { return _interrupted; }

	// Charges what `count` items cost once built, counted at `at`; past the game's
	// account the read stops, naming the count and the bound.
	bool Build(uint64_t count, ItemCost each, uint64_t at) { return Build(count, Held(count, each), at); }
	bool Build(uint64_t count, uint64_t bytes, uint64_t at)
	{
		if (_cost.TryAdd(bytes))
		{
			return true;
		}
		return Refuse("the count " + std::to_string(count) + " at byte " + std::to_string(at) + ", in the " + _part);
	}
	// Whether the read stopped at the account rather than at a fault of the image.
	[[nodiscard]] bool Refused() const { return _refused; }

	bool Bytes(void* out, uint64_t size)
	{
		if (size > _remaining)
		{
			return Ends();
		}
		_stream.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
		if (static_cast<uint64_t>(_stream.gcount()) != size)
		{
			return Fail("the image could not be read past byte " + std::to_string(Offset()) + ", in the " + _part);
		}
		_remaining -= size;
		return true;
	}

	bool U8(uint8_t& out) { return Bytes(&out, 1); }

	bool U32(uint32_t& out)
	{
		std::array<uint8_t, 4> b {};
		if (!Bytes(b.data(), b.size()))
		{
			return false;
		}
		out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
		      static_cast<uint32_t>(b[3]) << 24;
		return true;
	}

	bool I32(int32_t& out)
	{
		uint32_t u = 0;
		if (!U32(u))
		{
			return false;
		}
		out = static_cast<int32_t>(u);
		return true;
	}

	// A signed count: zero or less is an empty list. The count must fit the bytes
	// that remain at minSize bytes per item.
	bool Count(uint32_t& out, uint64_t minSize)
	{
		const uint64_t at = Offset();
		int32_t n = 0;
		if (!I32(n))
		{
			return false;
		}
		out = n > 0 ? static_cast<uint32_t>(n) : 0;
		return Fits(out, minSize, at);
	}

	bool UnsignedCount(uint32_t& out, uint64_t minSize)
	{
		const uint64_t at = Offset();
		return U32(out) && Fits(out, minSize, at);
	}

	// Up to and including the NUL, at most 255 bytes before it; its block is charged,
	// and it is made at its length, so that it holds no more than that.
	bool String(std::string& out)
	{
		const uint64_t at = Offset();
		std::array<char, MaxImageStringLength> text {};
		size_t length = 0;
		for (;;)
		{
			uint8_t c = 0;
			if (!U8(c))
			{
				return false;
			}
			if (c == 0)
			{
				break;
			}
			if (length == MaxImageStringLength)
			{
				return Fail("the string at byte " + std::to_string(at) + ", in the " + _part + ", runs past " +
				            std::to_string(MaxImageStringLength) + " bytes without its NUL");
			}
			text[length++] = static_cast<char>(c);
		}
		if (!_cost.TryAdd(load::StringHeld(length)))
		{
			return Refuse("the string at byte " + std::to_string(at) + ", in the " + _part);
		}
		out = std::string(text.data(), length);
		return true;
	}

	// A list of strings, each costing `each` once built and charged as an entry.
	bool Strings(std::vector<std::string>& out, ItemCost each)
	{
		const uint64_t at = Offset();
		uint32_t n = 0;
		if (!Count(n, MinStringSize) || !Build(n, each, at))
		{
			return false;
		}
		out.reserve(n);
		for (uint32_t i = 0; i < n; ++i)
		{
			std::string s;
			if (!Work(1) || !String(s))
			{
				return false;
			}
			out.push_back(std::move(s));
		}
		return true;
	}

	// `count` fixed-size items of `itemSize` bytes, handed to `take` a piece at a time.
	template <typename Take> bool Pieces(uint32_t count, uint32_t itemSize, Take&& take)
	{
		std::vector<uint8_t> piece(static_cast<size_t>(std::min(count, PieceItems)) * itemSize);
		for (uint32_t done = 0; done < count;)
		{
			const uint32_t items = std::min(count - done, PieceItems);
			const size_t bytes = static_cast<size_t>(items) * itemSize;
			if (!Work(load::BytesWork(bytes)) || !Bytes(piece.data(), bytes))
			{
				return false;
			}
			for (uint32_t i = 0; i < items; ++i)
			{
				take(piece.data() + static_cast<size_t>(i) * itemSize);
			}
			done += items;
		}
		return true;
	}

	bool Stack(VMStack& stack)
	{
		const uint64_t at = Offset();
		uint32_t count = 0;
		if (!U32(count))
		{
			return false;
		}
		if (count > VMStack::Capacity)
		{
			return Fail("the stack at byte " + std::to_string(at) + ", in the " + _part + ", holds " +
			            std::to_string(count) + " values, more than " + std::to_string(VMStack::Capacity));
		}
		if (!U32(stack.pushCount) || !U32(stack.popCount))
		{
			return false;
		}
		std::array<uint32_t, VMStack::Capacity> words {};
		for (uint32_t i = 0; i < count; ++i)
		{
			if (!U32(words[i]))
			{
				return false;
			}
		}
		for (uint32_t i = 0; i < count; ++i)
		{
			uint32_t type = 0;
			if (!U32(type))
			{
				return false;
			}
			stack.values[i] = VMValue(words[i]);
			stack.types[i] = static_cast<DataType>(type);
		}
		stack.count = count;
		return true;
	}

	// A variable list, each entry costing `each` once built and handed to `take` with
	// its name.
	template <typename Take> bool Variables(ItemCost each, Take&& take)
	{
		const uint64_t at = Offset();
		uint32_t n = 0;
		if (!UnsignedCount(n, MinVariableSize) || !Build(n, each, at))
		{
			return false;
		}
		std::string name;
		for (uint32_t i = 0; i < n; ++i)
		{
			uint8_t type = 0;
			uint32_t value = 0;
			if (!Work(1) || !U8(type) || !U32(value) || !String(name))
			{
				return false;
			}
			take(n, VMVar { static_cast<DataType>(type), VMValue(value) }, std::move(name));
		}
		return true;
	}

private:
	// What passed the account, and its bound: no fault of the image, which may be whole.
	bool Refuse(const std::string& what)
	{
		_refused = _failure.empty();
		return Fail(load::OverBudget(what).what());
	}

	bool Ends() { return Fail("the image ends at byte " + std::to_string(_size) + ", in the " + _part); }

	bool Fits(uint32_t count, uint64_t minSize, uint64_t at)
	{
		if (static_cast<uint64_t>(count) * minSize <= _remaining)
		{
			return true;
		}
		return Fail("the count " + std::to_string(count) + " at byte " + std::to_string(at) + ", in the " + _part +
		            ", needs more than the " + std::to_string(_remaining) + " bytes that remain");
	}

	std::istream& _stream;
	uint64_t _size;
	uint64_t _remaining;
	load::BuiltCost& _cost;
	std::string _part = "header";
	std::string _failure;
	bool _interrupted = false;
	bool _refused = false;
};

uint32_t LoadU32(const uint8_t* p)
{
	return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
	       static_cast<uint32_t>(p[3]) << 24;
}

bool ReadScript(Reader& in, VMScript& script)
{
	const uint64_t at = in.Offset();
	uint32_t type = 0;
	if (!in.Work(1) || !in.String(script.name) || !in.String(script.filename) || !in.U32(type) ||
	    !in.U32(script.variablesOffset) || !in.Strings(script.localNames, LocalNameCost) ||
	    !in.U32(script.instructionAddress) || !in.U32(script.parameterCount) || !in.U32(script.scriptId))
	{
		return false;
	}
	script.type = static_cast<ScriptType>(type);
	// The parameters are the first local names: a larger count is corrupt, and
	// starting such a script would pop that many values.
	if (script.parameterCount > script.localNames.size())
	{
		return in.Fail("the script " + EchoText(script.name) + " at byte " + std::to_string(at) + " has " +
		               std::to_string(script.parameterCount) + " parameters but " +
		               std::to_string(script.localNames.size()) + " local names");
	}
	return true;
}

bool ReadTask(Reader& in, SavedTask& task, const std::vector<VMScript>& scripts)
{
	const uint64_t at = in.Offset();
	uint32_t type = 0;
	uint8_t inHandler = 0;
	uint8_t stop = 0;
	uint8_t yield = 0;
	uint8_t sleeping = 0;
	const auto local = [&](uint32_t n, VMVar var, std::string&& name)
	{
		if (task.locals.empty())
		{
			task.locals.reserve(n);
			task.localNames.reserve(n);
		}
		task.locals.push_back(var);
		task.localNames.push_back(std::move(name));
	};
	if (!in.Variables(SavedLocalCost, local) || !in.U32(task.taskId) || !in.U32(task.instructionAddress) ||
	    !in.U32(task.prevInstructionAddress) || !in.U32(task.waitingTaskId) || !in.U32(task.variablesOffset) ||
	    !in.I32(task.currentExceptionHandlerIndex) || !in.U32(task.ticks) || !in.U32(task.scriptId) || !in.U32(type) ||
	    !in.U8(inHandler) || !in.U8(stop) || !in.U8(yield) || !in.U8(sleeping) || !in.Stack(task.stack))
	{
		return false;
	}
	task.type = static_cast<ScriptType>(type);
	task.inExceptionHandler = inHandler != 0;
	task.stop = stop != 0;
	task.yield = yield != 0;
	task.sleeping = sleeping != 0;
	const uint64_t handlersAt = in.Offset();
	uint32_t handlers = 0;
	if (!in.UnsignedCount(handlers, 4) || !in.Build(handlers, AddressCost, handlersAt))
	{
		return false;
	}
	task.exceptionHandlerIps.reserve(handlers);
	for (uint32_t i = 0; i < handlers; ++i)
	{
		uint32_t ip = 0;
		if (!in.U32(ip))
		{
			return false;
		}
		task.exceptionHandlerIps.push_back(ip);
	}
	if (task.scriptId == 0 || task.scriptId > scripts.size())
	{
		const std::string have = scripts.empty() ? std::string("the image has no scripts")
		                                         : "the scripts are numbered 1 to " + std::to_string(scripts.size());
		return in.Fail("the task at byte " + std::to_string(at) + " runs script " + std::to_string(task.scriptId) +
		               ", but " + have);
	}
	const auto& script = scripts[task.scriptId - 1];
	if (!in.Build(1, load::StringHeld(script.name.size()) + load::StringHeld(script.filename.size()), at))
	{
		return false;
	}
	task.name = std::string(script.name);
	task.filename = std::string(script.filename);
	return true;
}

// Everything after the size check; the reader keeps why it stopped.
bool ReadImage(Reader& in, CVVMFile& image)
{
	std::array<uint8_t, 4> magic {};
	if (!in.Bytes(magic.data(), magic.size()))
	{
		return false;
	}
	if (std::memcmp(magic.data(), "CVVM", 4) != 0)
	{
		static constexpr char hex[] = "0123456789abcdef";
		std::string bytes;
		for (const uint8_t b : magic)
		{
			bytes += bytes.empty() ? "" : " ";
			bytes += hex[b >> 4];
			bytes += hex[b & 0xf];
		}
		return in.Fail("it begins with the bytes " + bytes + ", not \"CVVM\"");
	}
	if (!in.U32(image.version))
	{
		return false;
	}
	if (image.version != ImageVersion)
	{
		return in.Fail("version " + std::to_string(image.version) + ", expected " + std::to_string(ImageVersion));
	}

	in.Part("global variable names");
	if (!in.Strings(image.globalNames, GlobalNameCost))
	{
		return false;
	}

	in.Part("code");
	uint64_t at = in.Offset();
	uint32_t n = 0;
	if (!in.Count(n, InstructionSize) || !in.Build(n, InstructionCost, at))
	{
		return false;
	}
	image.code.reserve(n);
	if (!in.Pieces(n, InstructionSize,
	               [&](const uint8_t* p)
	               {
		               VMInstruction instruction;
		               instruction.code = static_cast<Opcode>(LoadU32(p));
		               instruction.mode = LoadU32(p + 4);
		               instruction.type = static_cast<DataType>(LoadU32(p + 8));
		               instruction.data = VMValue(LoadU32(p + 12));
		               instruction.line = LoadU32(p + 16);
		               image.code.push_back(instruction);
	               }))
	{
		return false;
	}

	in.Part("auto-start list");
	at = in.Offset();
	if (!in.Count(n, 4) || !in.Build(n, AddressCost, at))
	{
		return false;
	}
	image.autostart.reserve(n);
	if (!in.Pieces(n, 4, [&](const uint8_t* p) { image.autostart.push_back(LoadU32(p)); }))
	{
		return false;
	}

	in.Part("scripts");
	at = in.Offset();
	if (!in.Count(n, MinScriptSize) || !in.Build(n, ScriptCost, at))
	{
		return false;
	}
	image.scripts.reserve(n);
	for (uint32_t i = 0; i < n; ++i)
	{
		VMScript script;
		if (!ReadScript(in, script))
		{
			return false;
		}
		image.scripts.push_back(std::move(script));
	}

	in.Part("data section");
	at = in.Offset();
	if (!in.Count(n, 1) || !in.Build(n, DataByteCost, at) || !in.Work(load::BytesWork(n)))
	{
		return false;
	}
	image.data.resize(n);
	if (!in.Bytes(image.data.data(), image.data.size()))
	{
		image.data.clear();
		return false;
	}

	// A saved state follows only when at least its first field does.
	if (in.Remaining() < 4)
	{
		image.valid = true;
		return true;
	}
	in.Part("saved global stack");
	if (!in.Stack(image.globalStack))
	{
		return false;
	}
	in.Part("saved global variable values");
	if (!in.Variables(SavedValueCost,
	                  [&](uint32_t count, VMVar var, std::string&& name)
	                  {
		                  if (image.variableValues.empty())
		                  {
			                  image.variableValues.reserve(count);
		                  }
		                  NamedVariable named;
		                  static_cast<VMVar&>(named) = var;
		                  named.name = std::move(name);
		                  image.variableValues.push_back(std::move(named));
	                  }))
	{
		return false;
	}
	in.Part("saved tasks");
	at = in.Offset();
	if (!in.UnsignedCount(n, MinTaskSize) || !in.Build(n, SavedTaskCost, at))
	{
		return false;
	}
	image.tasks.reserve(n);
	for (uint32_t i = 0; i < n; ++i)
	{
		SavedTask task;
		if (!in.Work(1) || !ReadTask(in, task, image.scripts))
		{
			return false;
		}
		image.tasks.push_back(std::move(task));
	}
	in.Part("saved counters");
	if (!in.U32(image.ticks) || !in.U32(image.currentLine) || !in.U32(image.highestTaskId) ||
	    !in.U32(image.highestScriptId) || !in.U32(image.executedInstructions))
	{
		return false;
	}
	image.hasStatus = true;
	image.valid = true;
	return true;
}

} // namespace

ReadResult CVVMFile::ReadFromBuffer(std::span<const uint8_t> buffer)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream);
}

ReadResult CVVMFile::Open(const std::filesystem::path& path)
{
	*this = CVVMFile();
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		failure = OpenFailedText;
		return result = ReadResult::OpenFailed;
	}
	return ReadFile(stream);
}

ReadResult CVVMFile::ReadFile(std::istream& stream)
{
	*this = CVVMFile();

	stream.clear();
	stream.seekg(0, std::ios::end);
	const auto end = stream.tellg();
	stream.seekg(0, std::ios::beg);
	if (!stream || end < 0)
	{
		failure = "not a valid CVVM image: its size cannot be measured";
		return result;
	}
	const auto size = static_cast<uint64_t>(end);
	if (size < 8)
	{
		failure = "not a valid CVVM image: it is " + std::to_string(size) + " bytes, shorter than its 8-byte header";
		return result;
	}
	Reader in(stream, size, cost.Cost());
	if (ReadImage(in, *this))
	{
		return result = ReadResult::Success;
	}
	if (in.Interrupted())
	{
		failure = QuitText;
		return result = ReadResult::Interrupted;
	}
	if (in.Refused())
	{
		failure = in.Failure();
		return result = ReadResult::Refused;
	}
	failure = "not a valid CVVM image: " + in.Failure();
	return result;
}

} // namespace velmorand::cvvm
