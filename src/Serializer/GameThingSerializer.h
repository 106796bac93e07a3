#pragma once
// Reads footpath files (.fot): a serialisation of game things that refer to each
// other by 1-based index, each new thing preceded by a checksum over every byte
// field read before it.

#include "velmorand/SharedList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmorand
{
class FileLines;
}

namespace velmorand::load
{
// The entries of a footpath file's lists, in all its lists together (a record named
// again counts each time): nodes, one for each cell of the 512 x 512 island; footpaths
// (the file's list and its links' lists) and saved links, far more than an island
// has room for.
inline constexpr uint64_t MaxFootpathNodes = 512 * 512;
inline constexpr uint64_t MaxFootpaths = 65536;
inline constexpr uint64_t MaxFootpathLinks = 65536;
} // namespace velmorand::load
namespace velmorand::filesystem
{
class Stream;
}

namespace velmorand::serializer
{

class GameThingSerializer
{
public:
	// Type ids of the file.
	enum class Type : uint32_t
	{
		Footpath = 1,
		FootpathLink = 2,
		FootpathNode = 3,
		FootpathLinkSave = 4,
	};

	// Fixed-point map coordinate to world units: 65535 units span one 10-unit cell.
	static float FixedToWorld(uint32_t value);

	class GameThing
	{
	public:
		virtual ~GameThing();
		// Reads the record's body; true when the record is complete.
		virtual bool Deserialize(GameThingSerializer& serializer);

		uint32_t word = 0; // neither is interpreted
		uint8_t byte = 0;
	};

	class FootpathNode : public GameThing
	{
	public:
		bool Deserialize(GameThingSerializer& serializer) override;

		uint32_t x = 0; // fixed point
		uint32_t z = 0; // fixed point
		float y = 0.0f; // world units
		uint8_t flag = 0;
	};

	class Footpath : public GameThing
	{
	public:
		bool Deserialize(GameThingSerializer& serializer) override;
		bool operator==(const Footpath& other) const;

		// Shared by every list that names this footpath again.
		SharedList<FootpathNode> nodes;
		uint32_t trailing = 0;
	};

	class FootpathLink : public GameThing
	{
	public:
		bool Deserialize(GameThingSerializer& serializer) override;

		// Shared by every saved link that names this link again.
		SharedList<Footpath> footpaths;
	};

	class FootpathLinkSave : public GameThing
	{
	public:
		bool Deserialize(GameThingSerializer& serializer) override;

		uint32_t x = 0; // fixed point
		uint32_t z = 0; // fixed point
		float y = 0.0f; // world units
		FootpathLink link;
	};

	// With `lines`, a line the file causes again and again (a failed checksum) is
	// logged once and then counted there.
	explicit GameThingSerializer(filesystem::Stream& stream, FileLines* lines = nullptr);

	std::vector<FootpathLinkSave> ReadFootpathLinkSaves();
	std::vector<Footpath> ReadFootpaths();
	std::vector<FootpathNode> ReadFootpathNodes();
	// One thing reference: null for index 0, an index beyond the next new one, or
	// a new thing whose body is incomplete. Throws std::runtime_error when a new
	// thing's type differs from the expected one, and load::Interrupted once a quit
	// was asked for.
	std::shared_ptr<GameThing> ReadGameThing(Type expected);
	// Reads one checksum field and logs a mismatch on "game"; reading goes on.
	void ReadChecksum();

	// Field reads; each adds its first byte plus its size to the checksum.
	uint32_t ReadUInt32();
	uint8_t ReadUInt8();
	struct Position
	{
		uint32_t x;
		uint32_t z;
		float y;
	};
	Position ReadPosition();

	[[nodiscard]] uint32_t GetChecksum() const { return _checksum; }
	// Things read so far: one per new thing of the file, however often it is named.
	[[nodiscard]] size_t GetThingCount() const { return _things.size(); }
	// The entries of the node lists, of the footpath lists and of the saved links read
	// so far, each against its bound (above; the bound table in velmorand/LoadBounds.h): past one the file is
	// refused with a runtime error.
	[[nodiscard]] uint64_t GetNodeEntries() const { return _entries[0]; }
	[[nodiscard]] uint64_t GetFootpathEntries() const { return _entries[1]; }
	[[nodiscard]] uint64_t GetSaveEntries() const { return _entries[2]; }

private:
	void Read(void* buffer, size_t length);
	template <typename Record> std::vector<Record> ReadList(Type type);

	filesystem::Stream& _stream;
	FileLines* _lines;
	uint32_t _checksum = 0;
	uint64_t _entries[3] {};                         // nodes, footpaths, saved links
	std::vector<std::shared_ptr<GameThing>> _things; // entry k holds index k + 1
};

} // namespace velmorand::serializer
