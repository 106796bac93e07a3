#pragma once
// A file's bytes read a piece at a time, each piece charged as load work
// (LoadWork.h) as it comes, so that a quit is asked inside the read of a file of tens
// of MB and not only once it is whole. The one loop every reader and loader reads
// whole files and long sections with.

#include "velmorand/LoadWork.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>

namespace velmorand::load
{

// Bytes read between two charges.
inline constexpr uint64_t ReadPiece = uint64_t { 1 } << 20;

struct ReadOutcome
{
	uint64_t got = 0;         // bytes read
	bool interrupted = false; // a quit was asked for: the read stopped there
};

// Reads up to `size` bytes with `readSome(offset, bytes)`, which reads at most that
// many bytes for that offset and returns how many it read, a piece at a time. It
// stops at a piece that comes short (the source ended) and once a quit was asked for.
template <typename ReadSome> ReadOutcome ReadPieces(uint64_t size, ReadSome&& readSome)
{
	ReadOutcome outcome;
	while (outcome.got < size)
	{
		const uint64_t want = std::min(ReadPiece, size - outcome.got);
		const uint64_t read = readSome(outcome.got, want);
		outcome.got += read;
		if (Charge(BytesWork(read)))
		{
			outcome.interrupted = true;
			break;
		}
		if (read < want)
		{
			break;
		}
	}
	return outcome;
}

// Reads from the stream's position into `destination`; what the stream does not hold
// is left as it was.
inline ReadOutcome ReadCharged(std::istream& stream, uint8_t* destination, uint64_t size)
{
	return ReadPieces(size,
	                  [&stream, destination](uint64_t offset, uint64_t bytes)
	                  {
		                  stream.read(reinterpret_cast<char*>(destination + offset),
		                              static_cast<std::streamsize>(bytes));
		                  return static_cast<uint64_t>(stream.gcount());
	                  });
}

// Appends up to `size` bytes of the stream to `bytes` (a vector or string of bytes),
// grown a piece at a time as they come rather than by `size` at once: a stream may
// measure more than it holds.
template <typename Bytes> ReadOutcome AppendCharged(std::istream& stream, Bytes& bytes, uint64_t size)
{
	return ReadPieces(size,
	                  [&stream, &bytes](uint64_t, uint64_t want)
	                  {
		                  const auto had = bytes.size();
		                  bytes.resize(had + static_cast<std::size_t>(want));
		                  stream.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(want));
		                  const auto read = static_cast<std::size_t>(stream.gcount());
		                  bytes.resize(had + read);
		                  return static_cast<uint64_t>(read);
	                  });
}

} // namespace velmorand::load
