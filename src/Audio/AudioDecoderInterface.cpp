/*
 * Drives a decoder's Read until its stream ends and gathers the samples, keeping a sound within
 * the longest length allowed. Open wraps the bytes in a cursor for OpenSource; the values given to
 * SetStream then decide how much room Append makes and where it stops. Decode is Append on an
 * emptied buffer.
 */
#include "Audio/AudioDecoderInterface.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velmorand::audio
{
namespace
{
constexpr size_t kBlockSamples = 65536;
// Enough to tell whether a stream goes on past the room made for it.
constexpr size_t kProbeSamples = 2304;
constexpr long kHighestRate = 48000;

std::runtime_error TooLong()
{
	return std::runtime_error("The sound is longer than " + std::to_string(kLongestSoundSeconds) + " seconds");
}
} // namespace

size_t LongestSoundSamples(long rate, int channels)
{
	// Stereo at 44100 Hz gives 600 * 44100 * 2 = 52920000 samples; a negative rate gives 0.
	return kLongestSoundSeconds * static_cast<size_t>(std::clamp(rate, 0L, kHighestRate)) *
	       static_cast<size_t>(std::max(channels, 1));
}

void ReserveSamples(std::vector<int16_t>& pcm, size_t samples, size_t bound)
{
	if (samples > pcm.capacity())
	{
		// The bound limits just the extra growth, so `samples` always fits: 1000 held, 1100 wanted
		// and a bound of 5000 reserve 1500.
		pcm.reserve(std::min(std::max(samples, pcm.size() + pcm.size() / 2), std::max(bound, samples)));
	}
}

size_t MemoryCursor::Read(void* out, size_t count)
{
	// Seek keeps the position within the size, so this subtraction cannot wrap.
	const auto n = static_cast<size_t>(std::min<uint64_t>(count, _size - _position));
	if (n > 0)
	{
		std::memcpy(out, _bytes.data() + _position, n);
	}
	_position += n;
	return n;
}

int64_t ByteSource::Seek(int64_t offset, int whence)
{
	const auto size = static_cast<int64_t>(_size);
	int64_t base = 0;
	switch (whence)
	{
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = static_cast<int64_t>(_position);
		break;
	case SEEK_END:
		base = size;
		break;
	default:
		return -1;
	}
	// Compared by subtraction, so that a huge offset cannot overflow the sum. At position 40 of
	// 100, SEEK_CUR takes -40 to 60; the end itself is a valid place.
	if (offset < -base || offset > size - base)
	{
		return -1;
	}
	_position = static_cast<uint64_t>(base + offset);
	return static_cast<int64_t>(_position);
}

bool StartsWithMagic(std::span<const uint8_t> bytes, std::span<const char* const> magics)
{
	return bytes.size() >= 4 &&
	       std::any_of(magics.begin(), magics.end(),
	                   [&](const char* magic) { return std::memcmp(bytes.data(), magic, 4) == 0; });
}

bool StartsWithMagic(ByteSource& source, std::span<const char* const> magics)
{
	std::array<uint8_t, 4> first {};
	// A source of under four bytes leaves a short span, which the size check turns down before
	// memcmp.
	const size_t got = source.Seek(0, SEEK_SET) == 0 ? source.Read(first.data(), first.size()) : 0;
	source.Seek(0, SEEK_SET);
	return StartsWithMagic(std::span<const uint8_t>(first.data(), got), magics);
}

bool AudioDecoderInterface::Open(std::span<const uint8_t> buffer)
{
	_memory = MemoryCursor(buffer);
	return OpenSource(_memory, true);
}

void AudioDecoderInterface::SetStream(int channels, long rate, size_t announced)
{
	_channels = channels;
	_rate = rate;
	_announced = announced;
}

void AudioDecoderInterface::Decode(std::vector<int16_t>& out)
{
	out.clear();
	try
	{
		// The result can be ignored: from an empty buffer, passing the bound throws and never
		// cuts.
		Append(out);
	}
	catch (const std::runtime_error&)
	{
		// Swapped, since clear would keep the memory.
		std::vector<int16_t>().swap(out);
		throw;
	}
}

bool AudioDecoderInterface::Append(std::vector<int16_t>& out)
{
	if (_channels <= 0)
	{
		// Also keeps the remainders below from dividing by zero.
		return true;
	}
	const auto channels = static_cast<size_t>(_channels);
	const size_t start = out.size();
	const size_t longest = LongestSamples();
	// The headers give the length without decoding: a stream known to be too long
	// is refused before anything is decoded.
	if (_announced > longest)
	{
		throw TooLong();
	}
	// Minimal free-format MP3 frames carry 64 samples per byte, so a file of a few
	// megabytes could stand for hours: out never passes the longest sound.
	const size_t bound = std::max(start, longest);
	ReserveSamples(out, std::min(start + _announced, bound), bound);
	std::array<int16_t, kProbeSamples> probe {};
	for (;;)
	{
		const size_t used = out.size();
		// Staying within the capacity means the resize below never moves the samples. The room is
		// cut to whole frames, so a stereo remainder of 5 becomes 4.
		size_t room = std::min({ kBlockSamples, out.capacity() - used, bound - used });
		room -= room % channels;
		if (room > 0)
		{
			out.resize(used + room);
			const size_t got = Read(out.data() + used, room);
			out.resize(used + got);
			if (got == 0)
			{
				break;
			}
			continue;
		}
		// The room made is full: a little more tells whether the stream goes on,
		// before any more is made.
		const size_t got = Read(probe.data(), kProbeSamples - kProbeSamples % channels);
		if (got == 0)
		{
			break;
		}
		if (used + got > bound)
		{
			// With a longest of 1000 and 100 samples probed at 1000, a start of 600 gives 500 and
			// is cut; a start of 0 gives 1100 and throws.
			if (used + got - start > longest)
			{
				out.resize(start);
				throw TooLong();
			}
			const size_t keep = (bound - used) - (bound - used) % channels;
			ReserveSamples(out, used + keep, bound);
			out.insert(out.end(), probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(keep));
			return false;
		}
		ReserveSamples(out, used + got, bound);
		// The probed samples have already left the decoder, so they must be kept here.
		out.insert(out.end(), probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(got));
	}
	// Whole frames only.
	out.resize(out.size() - (out.size() - start) % channels);
	return true;
}

ChannelLayout AudioDecoderInterface::GetChannelLayout() const
{
	return ChannelLayoutFromCount(_channels);
}

ChannelLayout ChannelLayoutFromCount(int channels)
{
	switch (channels)
	{
	case 1:
		return ChannelLayout::Mono;
	case 2:
		return ChannelLayout::Stereo;
	default:
		throw std::runtime_error("Unsupported channel layout");
	}
}

} // namespace velmorand::audio
