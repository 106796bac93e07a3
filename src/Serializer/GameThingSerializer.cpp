/*
 * Turns a footpath file's byte stream into records by recursive descent. The public list readers
 * go through ReadList to ReadGameThing, which resolves an index or builds a new record, whose
 * Deserialize calls back into the serializer for its fields and nested lists. The stream position,
 * the running checksum, the table of things and the entry counts are shared by the whole descent,
 * so fields must be read in exactly the file's order.
 */
#include "Serializer/GameThingSerializer.h"

#include "Common/FileLines.h"
#include "Common/Log.h"
#include "FileSystem/Stream.h"

#include <array>
#include <fmt/format.h>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <velmorand/LoadWork.h>

namespace velmorand::serializer
{

// Scales linearly: 65535 gives 10.0 and 131070 gives 20.0, so a value may span many cells.
float GameThingSerializer::FixedToWorld(uint32_t value)
{
	return static_cast<float>(value) * 10.0f / 65535.0f;
}

GameThingSerializer::GameThing::~GameThing() = default;

// The five bytes every record starts with; each override calls this before reading its own fields.
bool GameThingSerializer::GameThing::Deserialize(GameThingSerializer& serializer)
{
	word = serializer.ReadUInt32();
	byte = serializer.ReadUInt8();
	return true;
}

bool GameThingSerializer::FootpathNode::Deserialize(GameThingSerializer& serializer)
{
	GameThing::Deserialize(serializer);
	const auto position = serializer.ReadPosition();
	x = position.x;
	z = position.z;
	y = position.y;
	flag = serializer.ReadUInt8();
	return true;
}

bool GameThingSerializer::Footpath::Deserialize(GameThingSerializer& serializer)
{
	GameThing::Deserialize(serializer);
	nodes = serializer.ReadFootpathNodes();
	trailing = serializer.ReadUInt32();
	return true;
}

// Nodes are compared field by field in list order, so the same nodes in another order are unequal.
// A NaN height makes a path unequal even to its own copy.
bool GameThingSerializer::Footpath::operator==(const Footpath& other) const
{
	if (word != other.word || byte != other.byte || nodes.size() != other.nodes.size() || trailing != other.trailing)
	{
		return false;
	}
	for (size_t i = 0; i < nodes.size(); ++i)
	{
		const auto& a = nodes[i];
		const auto& b = other.nodes[i];
		if (a.word != b.word || a.byte != b.byte || a.x != b.x || a.z != b.z || !(a.y == b.y) || a.flag != b.flag)
		{
			return false;
		}
	}
	return true;
}

bool GameThingSerializer::FootpathLink::Deserialize(GameThingSerializer& serializer)
{
	GameThing::Deserialize(serializer);
	footpaths = serializer.ReadFootpaths();
	return true;
}

bool GameThingSerializer::FootpathLinkSave::Deserialize(GameThingSerializer& serializer)
{
	GameThing::Deserialize(serializer);
	const auto position = serializer.ReadPosition();
	x = position.x;
	z = position.z;
	y = position.y;
	const auto thing = serializer.ReadGameThing(Type::FootpathLink);
	const auto* found = dynamic_cast<const FootpathLink*>(thing.get());
	// Null covers both an unresolved reference and an index naming a thing of another type, since
	// repeated indices are not type-checked. The false return makes ReadGameThing give null, so
	// the list drops this saved link.
	if (found == nullptr)
	{
		return false;
	}
	link.word = found->word;
	link.byte = found->byte;
	link.footpaths = found->footpaths;
	return true;
}

GameThingSerializer::GameThingSerializer(filesystem::Stream& stream, FileLines* lines) : _stream(stream), _lines(lines)
{
}

// The length must be at least 1, because the first byte is always read back for the sum. Bytes 05
// 00 00 00 add 5 + 4 = 9; the sum wraps at 32 bits.
void GameThingSerializer::Read(void* buffer, size_t length)
{
	_stream.Read(buffer, length);
	_checksum += static_cast<uint32_t>(*static_cast<const uint8_t*>(buffer)) + static_cast<uint32_t>(length);
}

uint32_t GameThingSerializer::ReadUInt32()
{
	uint8_t bytes[4] {};
	Read(bytes, sizeof(bytes));
	// Little-endian whatever the host: bytes 34 12 00 00 give 0x1234.
	return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
	       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint8_t GameThingSerializer::ReadUInt8()
{
	uint8_t value = 0;
	Read(&value, sizeof(value));
	return value;
}

GameThingSerializer::Position GameThingSerializer::ReadPosition()
{
	static_assert(sizeof(Position) == 12);
	Position position {};
	// One 12-byte field, not three: the checksum gains the first byte of x plus 12. Reading the
	// members separately would give another sum.
	Read(&position, sizeof(position));
	return position;
}

void GameThingSerializer::ReadChecksum()
{
	// Taken before the read, because reading the stored value adds that field to the running sum
	// too, which is never reset.
	const uint32_t expected = _checksum;
	const uint32_t read = ReadUInt32();
	if (read != expected && (_lines == nullptr || _lines->First(spdlog::level::err, "Failed checksum")))
	{
		if (auto logger = Log("game"))
		{
			SPDLOG_LOGGER_ERROR(logger, "Failed checksum (expected={:08X}, read={:08X}) at {:08X}", expected, read,
			                    _stream.Position());
		}
	}
}

std::shared_ptr<GameThingSerializer::GameThing> GameThingSerializer::ReadGameThing(Type expected)
{
	// An entry is a few bytes whatever it names: each is charged, so a quit is
	// obeyed inside a file of millions of them.
	load::ChargeOrStop();
	const uint32_t index = ReadUInt32();
	if (index == 0)
	{
		return nullptr;
	}
	// With three things in the table, 1 to 3 name those, 4 introduces a new one and 5 gives null.
	if (index <= _things.size())
	{
		return _things[index - 1];
	}
	if (index != _things.size() + 1)
	{
		return nullptr;
	}

	const uint32_t type = ReadUInt32();
	if (type != static_cast<uint32_t>(expected))
	{
		// The type field is already consumed, so stepping back four bytes reports where it starts.
		throw std::runtime_error(
		    fmt::format("Type mismatch while parsing GameThing: got {} but expected {} at 0x{:08x}", type,
		                static_cast<uint32_t>(expected), _stream.Position() - 4));
	}
	// Still has to be read: it moves the stream on to the checksum field and counts in the sum.
	ReadUInt32(); // not interpreted
	ReadChecksum();

	std::shared_ptr<GameThing> thing;
	switch (expected)
	{
	case Type::Footpath:
		thing = std::make_shared<Footpath>();
		break;
	case Type::FootpathLink:
		thing = std::make_shared<FootpathLink>();
		break;
	case Type::FootpathNode:
		thing = std::make_shared<FootpathNode>();
		break;
	case Type::FootpathLinkSave:
		thing = std::make_shared<FootpathLinkSave>();
		break;
	}
	// In the table before its body, so references inside the body count on from it.
	_things.push_back(thing);
	// A body that fails gives null here but keeps its table slot, so the numbering of later things
	// is unchanged.
	return thing->Deserialize(*this) ? thing : nullptr;
}

namespace
{
// What one kind of list may hold in all the lists of a file, as its entries, and the
// words its refusal names them by.
struct EntryBound
{
	uint64_t most;
	std::string_view what;
};
// In the order of _entries, as ReadList uses one index for both.
constexpr std::array<EntryBound, 3> k_EntryBounds { {
	{ load::MaxFootpathNodes, "footpath nodes" },
	{ load::MaxFootpaths, "footpaths" },
	{ load::MaxFootpathLinks, "saved footpath links" },
} };
} // namespace

template <typename Record> std::vector<Record> GameThingSerializer::ReadList(Type type)
{
	// Entries that name one record again are a few bytes each but copies in the
	// lists: each kind is bounded by what a real file holds.
	size_t kind = 0;
	if constexpr (std::is_same_v<Record, Footpath>)
	{
		kind = 1;
	}
	else if constexpr (std::is_same_v<Record, FootpathLinkSave>)
	{
		kind = 2;
	}
	// The count is not trusted for reserving: a damaged file ends at its last byte instead.
	const uint32_t count = ReadUInt32();
	std::vector<Record> records;
	for (uint32_t i = 0; i < count; ++i)
	{
		const auto thing = ReadGameThing(type);
		// Null references and things of another type are skipped, so the result can be shorter
		// than the stored count.
		if (const auto* record = dynamic_cast<const Record*>(thing.get()))
		{
			// Counted before comparing: the 65536th footpath is still accepted and the 65537th
			// throws.
			if (++_entries[kind] > k_EntryBounds[kind].most)
			{
				throw std::runtime_error(fmt::format("More {} than a footpath file can have ({}) at 0x{:08x}",
				                                     k_EntryBounds[kind].what, k_EntryBounds[kind].most,
				                                     _stream.Position()));
			}
			records.push_back(*record);
		}
	}
	return records;
}

std::vector<GameThingSerializer::FootpathLinkSave> GameThingSerializer::ReadFootpathLinkSaves()
{
	return ReadList<FootpathLinkSave>(Type::FootpathLinkSave);
}

std::vector<GameThingSerializer::Footpath> GameThingSerializer::ReadFootpaths()
{
	return ReadList<Footpath>(Type::Footpath);
}

std::vector<GameThingSerializer::FootpathNode> GameThingSerializer::ReadFootpathNodes()
{
	return ReadList<FootpathNode>(Type::FootpathNode);
}

} // namespace velmorand::serializer
