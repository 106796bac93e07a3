#include "Audio/MusicStream.h"

#include "Audio/AudioPlayerInterface.h"
#include "Audio/SoundDecoding.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace velmorand::audio
{
namespace
{
// The file is read in pieces of this size: the decoders ask for a few hundred bytes
// at a time.
constexpr size_t kReadBlock = 65536;
} // namespace

class MusicStream::PackReader
{
public:
	explicit PackReader(const std::filesystem::path& path) : _file(path, std::ios::binary) {}

	// Up to count bytes from the file's offset on; fewer at its end or on an error.
	size_t ReadAt(uint64_t offset, void* out, size_t count)
	{
		auto* to = static_cast<uint8_t*>(out);
		size_t done = 0;
		while (done < count)
		{
			const uint64_t at = offset + done;
			if (at < _start || at >= _start + _held)
			{
				if (!Fill(at))
				{
					break;
				}
			}
			const auto inBlock = static_cast<size_t>(at - _start);
			const size_t n = std::min(count - done, _held - inBlock);
			std::copy_n(_block.data() + inBlock, n, to + done);
			done += n;
		}
		return done;
	}

	[[nodiscard]] static constexpr size_t BytesHeld() { return kReadBlock; }

private:
	bool Fill(uint64_t at)
	{
		_held = 0;
		_start = at;
		_file.clear();
		_file.seekg(static_cast<std::streamoff>(at));
		_file.read(reinterpret_cast<char*>(_block.data()), static_cast<std::streamsize>(_block.size()));
		_held = static_cast<size_t>(std::max<std::streamsize>(_file.gcount(), 0));
		return _held > 0;
	}

	std::ifstream _file;
	std::array<uint8_t, kReadBlock> _block {};
	uint64_t _start = 0;
	size_t _held = 0;
};

// One entry's bytes, read from the file as the decoder asks for them.
class MusicStream::EntrySource final : public ByteSource
{
public:
	EntrySource(PackReader& reader, const MusicEntry& entry)
	    : ByteSource(entry.size), _reader(reader), _offset(entry.offset)
	{
	}

	size_t Read(void* out, size_t count) override
	{
		const auto want = static_cast<size_t>(std::min<uint64_t>(count, _size - _position));
		const size_t got = want == 0 ? 0 : _reader.ReadAt(_offset + _position, out, want);
		_position += got;
		return got;
	}

private:
	PackReader& _reader;
	uint64_t _offset;
};

MusicStream::MusicStream(const std::filesystem::path& path, std::vector<MusicEntry> entries, int sampleRate,
                         bool repeat, std::string name)
    : _reader(std::make_unique<PackReader>(path)), _entries(std::move(entries)), _sampleRate(sampleRate),
      _repeat(repeat), _name(std::move(name))
{
	for (const auto& entry : _entries)
	{
		_totalBytes += entry.size;
	}
	_pcm.reserve(kMusicBufferSamples);
	_decoded.reserve(kMusicBufferSamples);
}

MusicStream::~MusicStream() = default;

uint64_t MusicStream::BytesHeld() const
{
	return _buffers.size() * kMusicBufferSamples * sizeof(int16_t) +
	       (_pcm.capacity() + _decoded.capacity()) * sizeof(int16_t) + PackReader::BytesHeld() +
	       _entries.capacity() * sizeof(MusicEntry) + _logged.size() * (sizeof(MusicEntry) + 4 * sizeof(void*));
}

float MusicStream::BytesPlayed() const
{
	if (_totalBytes == 0)
	{
		return 1.0f;
	}
	const uint64_t within = _source ? std::min(_source->Tell(), _source->Size()) : 0;
	return static_cast<float>(static_cast<double>(_bytesBefore + within) / static_cast<double>(_totalBytes));
}

void MusicStream::Start(AudioPlayerInterface& player, uint32_t source)
{
	for (size_t i = 0; i < kMusicBuffers; ++i)
	{
		const uint32_t buffer = player.NewBuffer();
		if (buffer == 0)
		{
			break;
		}
		_buffers.push_back(buffer);
		_free.push_back(buffer);
	}
	if (_buffers.empty())
	{
		_finished = true;
	}
	Update(player, source);
}

void MusicStream::Release(AudioPlayerInterface& player)
{
	for (const uint32_t buffer : _buffers)
	{
		player.DeleteBuffer(buffer);
	}
	_buffers.clear();
	_free.clear();
	_queued.clear();
}

void MusicStream::TakePlayed(AudioPlayerInterface& player, uint32_t source, size_t most)
{
	std::array<uint32_t, kMusicBuffers> played {};
	const size_t count = player.UnqueuePlayed(source, std::span(played).first(std::min(most, played.size())));
	for (size_t i = 0; i < count; ++i)
	{
		const auto it =
		    std::find_if(_queued.begin(), _queued.end(), [&](const auto& queued) { return queued.first == played[i]; });
		if (it != _queued.end())
		{
			_progress = it->second;
			_queued.erase(it);
			_free.push_back(played[i]);
		}
	}
}

bool MusicStream::Update(AudioPlayerInterface& player, uint32_t source)
{
	if (_stopped)
	{
		return false;
	}
	TakePlayed(player, source, kMusicBuffers);
	const size_t earlier = _queued.size();
	size_t opened = 0;
	while (!_free.empty() && !_finished)
	{
		Decode(opened);
		if (_pcm.empty())
		{
			break;
		}
		const uint32_t buffer = _free.back();
		if (!player.FillBuffer(buffer, *_layout, _pcm, _sampleRate))
		{
			// OpenAL refuses the track's rate or layout: it would refuse every buffer.
			_finished = true;
			break;
		}
		player.QueueBuffer(source, buffer);
		_free.pop_back();
		_queued.emplace_back(buffer, BytesPlayed());
		if (_pcm.size() < kMusicBufferSamples && !_finished)
		{
			// This update's entries are used up; the next goes on from here.
			break;
		}
	}
	// Asked once this update's buffers are queued: a source that played all it had
	// before more came stops, and a stopped source counts every buffer on its queue as
	// played, even those queued after it stopped. It stopped before this ask, so it
	// played all that was queued before this update's: those are taken off, and it
	// plays again what was queued since.
	if (player.GetAudioStatus(source) != AudioStatus::Stopped)
	{
		return false;
	}
	TakePlayed(player, source, earlier);
	return !_queued.empty();
}

void MusicStream::Decode(size_t& opened)
{
	_pcm.clear();
	while (_pcm.size() < kMusicBufferSamples)
	{
		if (_decoder == nullptr && !OpenNext(opened))
		{
			return;
		}
		const auto channels = static_cast<size_t>(_decoderChannels);
		const auto trackChannels = static_cast<size_t>(*_layout == ChannelLayout::Stereo ? 2 : 1);
		size_t got = 0;
		if (channels == trackChannels)
		{
			const size_t used = _pcm.size();
			const size_t room = kMusicBufferSamples - used;
			_pcm.resize(kMusicBufferSamples);
			got = _decoder->Read(_pcm.data() + used, room - room % channels);
			_pcm.resize(used + got);
		}
		else
		{
			// So many frames as the buffer has room for in the track's layout.
			const size_t frames = (kMusicBufferSamples - _pcm.size()) / trackChannels;
			_decoded.resize(std::min(frames * channels, kMusicBufferSamples - kMusicBufferSamples % channels));
			got = _decoder->Read(_decoded.data(), _decoded.size());
			AppendConverted(_decoded.data(), got, static_cast<int>(channels));
		}
		if (got == 0)
		{
			_decoder = nullptr;
			_mpeg.Close();
			_wav.Close();
			_bytesBefore += _entries[*_current].size;
			_current.reset();
			_source.reset();
		}
		else
		{
			_passPlayed = true;
		}
	}
}

void MusicStream::AppendConverted(const int16_t* samples, size_t count, int channels)
{
	if (channels == 1)
	{
		// A mono entry in a stereo track sounds on both sides.
		for (size_t i = 0; i < count; ++i)
		{
			_pcm.push_back(samples[i]);
			_pcm.push_back(samples[i]);
		}
		return;
	}
	// A stereo entry in a mono track: the two sides together.
	for (size_t i = 0; i + 1 < count; i += 2)
	{
		_pcm.push_back(static_cast<int16_t>((static_cast<int32_t>(samples[i]) + samples[i + 1]) / 2));
	}
}

bool MusicStream::OpenNext(size_t& opened)
{
	while (!_finished)
	{
		if (_next == _entries.size())
		{
			// The end of the pack: once more from the start when the track repeats
			// and this pass played anything, else the end of the track.
			if (!_repeat || !_passPlayed)
			{
				_finished = true;
				return false;
			}
			_next = 0;
			_bytesBefore = 0;
			_passPlayed = false;
		}
		if (opened == kMusicEntriesPerUpdate)
		{
			return false;
		}
		++opened;
		const size_t index = _next++;
		const MusicEntry& entry = _entries[index];
		_source = std::make_unique<EntrySource>(*_reader, entry);
		std::string refusal;
		AudioDecoderInterface* decoder = OpenStreamDecoder(*_source, _mpeg, _wav, refusal);
		if (decoder != nullptr)
		{
			try
			{
				const ChannelLayout layout = decoder->GetChannelLayout();
				_layout = _layout.value_or(layout);
				_decoder = decoder;
				_decoderChannels = layout == ChannelLayout::Stereo ? 2 : 1;
				_current = index;
				return true;
			}
			catch (const std::runtime_error& error)
			{
				refusal = error.what();
			}
		}
		if (_logged.insert(entry).second)
		{
			LogUndecodedFile(_name, index, _entries.size(), refusal);
		}
		_mpeg.Close();
		_wav.Close();
		_source.reset();
		_bytesBefore += entry.size;
	}
	return false;
}

} // namespace velmorand::audio
