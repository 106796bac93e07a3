#include "Audio/SoundDecoding.h"

#include "Audio/MpegAudioDecoder.h"
#include "Audio/WavAudioDecoder.h"
#include "Common/Log.h"

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <velmorand/EchoText.h>

namespace velmorand::audio
{
namespace
{
// A stretch of encoded bytes: files that name the same one decode alike.
using Range = std::pair<const uint8_t*, size_t>;

Range RangeOf(std::span<const uint8_t> file)
{
	return { file.data(), file.size() };
}

// The first decoder that takes the file, opened on it; null when none does.
AudioDecoderInterface* OpenDecoder(std::span<const uint8_t> file, MpegAudioDecoder& mpeg, WavAudioDecoder& wav)
{
	if (mpeg.Open(file))
	{
		return &mpeg;
	}
	if (wav.Open(file))
	{
		return &wav;
	}
	return nullptr;
}

// The samples a sound's files announce in all, as the bound will cut them, so its
// buffer is made once at its size rather than grown file by file.
size_t AnnouncedSamples(std::span<const std::span<const uint8_t>> files)
{
	std::map<Range, std::pair<size_t, size_t>> seen; // announced and longest
	size_t total = 0;
	for (const auto& file : files)
	{
		auto it = seen.find(RangeOf(file));
		if (it == seen.end())
		{
			MpegAudioDecoder mpeg;
			WavAudioDecoder wav;
			std::pair<size_t, size_t> values { 0, 0 };
			if (const auto* decoder = OpenDecoder(file, mpeg, wav);
			    decoder != nullptr && decoder->AnnouncedSamples() <= decoder->LongestSamples())
			{
				values = { decoder->AnnouncedSamples(), decoder->LongestSamples() };
			}
			it = seen.emplace(RangeOf(file), values).first;
		}
		const auto [announced, longest] = it->second;
		total = std::max(total, std::min(total + announced, longest));
		// The files after this one would be cut.
		if (longest > 0 && total >= longest)
		{
			break;
		}
	}
	return total;
}

// Where one file's samples went in a sound's buffer.
struct Decoded
{
	bool ok = false;
	bool whole = true; // false when the bound cut it
	size_t offset = 0;
	size_t count = 0;
	size_t longest = 0;
	ChannelLayout layout = ChannelLayout::Mono;
};

// Where a file lies, for a message: the sound and which of its files.
struct FileName
{
	std::string_view source;
	size_t entry;
	size_t entries;
};

void LogUndecoded(const FileName& name, std::string_view reason)
{
	LogUndecodedFile(name.source, name.entry, name.entries, reason);
}

// Bytes of a WAV header say what is wrong with them; any others are of no format
// taken here.
std::string_view RefusalOf(const WavAudioDecoder& wav)
{
	const auto& refusal = wav.GetOpenFailure();
	return refusal.empty() ? std::string_view("neither MP3 nor WAV data") : std::string_view(refusal);
}

// Appends one file with the first decoder that takes it; logs and leaves pcm as
// it was when none does, its channel layout is unsupported or it is too long.
Decoded DecodeFile(std::span<const uint8_t> file, std::vector<int16_t>& pcm, const FileName& name)
{
	MpegAudioDecoder mpeg;
	WavAudioDecoder wav;
	AudioDecoderInterface* decoder = OpenDecoder(file, mpeg, wav);
	if (decoder == nullptr)
	{
		LogUndecoded(name, RefusalOf(wav));
		return {};
	}
	Decoded decoded;
	decoded.offset = pcm.size();
	try
	{
		decoded.layout = decoder->GetChannelLayout();
		decoded.longest = decoder->LongestSamples();
		decoded.whole = decoder->Append(pcm);
		decoded.count = pcm.size() - decoded.offset;
		decoded.ok = true;
	}
	catch (const std::runtime_error& error)
	{
		LogUndecoded(name, error.what());
	}
	catch (const std::bad_alloc&)
	{
		// The decoders bound their output; what is left of a failed allocation is
		// this sound's, not the game's.
		LogUndecoded(name, "out of memory");
	}
	if (!decoded.ok)
	{
		pcm.resize(decoded.offset);
	}
	return decoded;
}

// Appends again what a file named before decoded to, as far as the bound allows;
// false when it cut the copy.
bool AppendAgain(const Decoded& decoded, std::vector<int16_t>& pcm)
{
	const size_t used = pcm.size();
	const size_t frame = decoded.layout == ChannelLayout::Stereo ? 2 : 1;
	size_t count = std::min(decoded.count, decoded.longest - std::min(decoded.longest, used));
	count -= count % frame;
	ReserveSamples(pcm, used + count, std::max(used, decoded.longest));
	pcm.resize(used + count);
	std::copy_n(pcm.data() + decoded.offset, count, pcm.data() + used);
	return count == decoded.count;
}

} // namespace

void LogUndecodedFile(std::string_view source, size_t entry, size_t entries, std::string_view reason)
{
	const auto where = source.empty() ? std::string() : EchoText(source) + ", ";
	SPDLOG_LOGGER_ERROR(Log("audio"), "Unable to decode sound: {}entry {} of {}: {}", where, entry + 1, entries,
	                    reason);
}

AudioDecoderInterface* OpenStreamDecoder(ByteSource& source, MpegAudioDecoder& mpeg, WavAudioDecoder& wav,
                                         std::string& refusal)
{
	if (mpeg.OpenStream(source))
	{
		return &mpeg;
	}
	if (wav.OpenStream(source))
	{
		return &wav;
	}
	refusal = RefusalOf(wav);
	return nullptr;
}

std::optional<size_t> DecodeSoundFiles(std::span<const std::span<const uint8_t>> files, std::vector<int16_t>& pcm,
                                       ChannelLayout& layout, std::string_view source)
{
	// One file makes its own room from its headers.
	if (files.size() > 1)
	{
		pcm.reserve(AnnouncedSamples(files));
	}
	std::map<Range, Decoded> decoded;
	for (size_t i = 0; i < files.size(); ++i)
	{
		auto it = decoded.find(RangeOf(files[i]));
		bool whole = true;
		if (it == decoded.end())
		{
			it = decoded.emplace(RangeOf(files[i]), DecodeFile(files[i], pcm, { source, i, files.size() })).first;
			whole = it->second.whole;
		}
		else if (it->second.ok)
		{
			whole = AppendAgain(it->second, pcm);
		}
		if (it->second.ok)
		{
			layout = it->second.layout;
		}
		if (!whole)
		{
			return i;
		}
	}
	return std::nullopt;
}

} // namespace velmorand::audio
