// The MP3 and WAV decoders over files made in the test.
#include "Audio/MpegAudioDecoder.h"
#include "Audio/SoundDecoding.h"
#include "Audio/WavAudioDecoder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <sndfile.h>
#include <stdexcept>
#include <string>

namespace velmorand::audio
{
namespace
{
using namespace velmorand::testing;

// Encodes short sounds in memory, runs the MP3 and WAV decoders over them, and checks who opens a
// file, how many frames come out, which layout is reported and, by zero crossings, whether the
// tone survived. The table of cases goes through one helper that opens, decodes and then asks for
// the layout, so a refused file yields no samples. The remaining tests cover limits and state: a
// data chunk larger than its file, the ten-minute ceiling for one stream and for a whole sound,
// and decoders that are reopened or never opened. For whole sounds, the expected samples are put
// together from what the single decoders give.
constexpr double kTone = 440.0;

enum class Taker
{
	None,
	Mpeg,
	Wav,
};

struct DecodedFile
{
	bool opened = false;
	std::vector<int16_t> pcm;
	std::optional<ChannelLayout> layout; // empty when asking for it throws
	std::string layoutError;
};

// A refused file comes back with no samples and no layout. Decode runs before GetChannelLayout, so
// the samples are kept even when the layout throws, as the three-channel case needs. Only
// std::runtime_error is turned into text; another exception type fails the test.
DecodedFile DecodeWith(AudioDecoderInterface& decoder, const std::vector<uint8_t>& bytes)
{
	DecodedFile result;
	result.opened = decoder.Open(bytes);
	if (!result.opened)
	{
		return result;
	}
	decoder.Decode(result.pcm);
	try
	{
		result.layout = decoder.GetChannelLayout();
	}
	catch (const std::runtime_error& e)
	{
		result.layoutError = e.what();
	}
	return result;
}

struct Case
{
	std::string name;
	std::vector<uint8_t> bytes;
	Taker taker;
	int channels = 1;
	size_t frames = 0;      // expected decoded frames (at least)
	size_t extraFrames = 0; // allowed beyond them (encoder delay, block padding)
	int rate = 22050;
};

// The default half second at 22050 Hz is 11025 frames, the count many rows of Cases expect; at
// 44100 Hz it is 22050.
std::vector<uint8_t> Wav(int format, int channels = 1, int rate = 22050, double seconds = 0.5)
{
	return EncodeWithSndfile(SineTone(kTone, rate, channels, seconds), channels, rate, format);
}

// The minimum keeps resize from growing the vector: a size past the end leaves the bytes as they
// are instead of padding them with zeros. Taking the vector by value leaves the caller's copy
// whole for other rows.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
	bytes.resize(std::min(bytes.size(), size));
	return bytes;
}

std::vector<Case> Cases()
{
	const int wav = SF_FORMAT_WAV;
	const auto mp3Mono = EncodeMp3(SineTone(kTone, 44100, 1, 1.0), 1, 44100);
	const auto mp3Stereo = EncodeMp3(SineTone(kTone, 44100, 2, 1.0), 2, 44100);
	const auto pcm16 = Wav(wav | SF_FORMAT_PCM_16);
	const std::string text = "This is a text file and no sound at all, whichever decoder looks at it. ";
	// Twenty repeats make 1440 bytes, so this file cannot be refused merely for being short, as
	// the empty and header-only ones could be.
	std::vector<uint8_t> garbage;
	for (int i = 0; i < 20; ++i)
	{
		garbage.insert(garbage.end(), text.begin(), text.end());
	}
	// Decoder delay and padding of MP3: up to a few frames of 1152 samples.
	constexpr size_t mp3Slack = 3 * 1152;
	// Fields left out of a row take the defaults of Case. The cut WAV keeps its 44-byte header and
	// 10000 bytes, which are 5000 mono frames of 16 bits, with nothing extra allowed. The cut MP3
	// keeps half the bytes of 44100 frames: at least 22050 - 2304 = 19746 frames and at most 19746
	// + 4608 = 24354. The ADPCM rows allow 1024 more frames, as these formats store whole blocks.
	return {
		{ "wav_pcm_u8", Wav(wav | SF_FORMAT_PCM_U8), Taker::Wav, 1, 11025 },
		{ "wav_pcm_16", pcm16, Taker::Wav, 1, 11025 },
		{ "wav_pcm_24", Wav(wav | SF_FORMAT_PCM_24), Taker::Wav, 1, 11025 },
		{ "wav_pcm_16_stereo", Wav(wav | SF_FORMAT_PCM_16, 2, 44100), Taker::Wav, 2, 22050, 0, 44100 },
		{ "wav_float", Wav(wav | SF_FORMAT_FLOAT), Taker::Wav, 1, 11025 },
		{ "wav_alaw", Wav(wav | SF_FORMAT_ALAW), Taker::Wav, 1, 11025 },
		{ "wav_ulaw", Wav(wav | SF_FORMAT_ULAW), Taker::Wav, 1, 11025 },
		{ "wav_ima_adpcm", Wav(wav | SF_FORMAT_IMA_ADPCM), Taker::Wav, 1, 11025, 1024 },
		{ "wav_ms_adpcm", Wav(wav | SF_FORMAT_MS_ADPCM), Taker::Wav, 1, 11025, 1024 },
		{ "wavex_pcm_16", Wav(SF_FORMAT_WAVEX | SF_FORMAT_PCM_16), Taker::Wav, 1, 11025 },
		{ "rf64_pcm_16", Wav(SF_FORMAT_RF64 | SF_FORMAT_PCM_16), Taker::Wav, 1, 11025 },
		{ "rifx_pcm_16", Wav(wav | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG), Taker::Wav, 1, 11025 },
		{ "wav_three_channels", Wav(wav | SF_FORMAT_PCM_16, 3), Taker::Wav, 3, 11025 },
		{ "wav_truncated_data", Cut(pcm16, 44 + 2 * 5000), Taker::Wav, 1, 5000 },
		{ "mp3_mono", mp3Mono, Taker::Mpeg, 1, 44100, mp3Slack, 44100 },
		{ "mp3_stereo", mp3Stereo, Taker::Mpeg, 2, 44100, mp3Slack, 44100 },
		{ "mp3_truncated", Cut(mp3Mono, mp3Mono.size() / 2), Taker::Mpeg, 1, 44100 / 2 - 2 * 1152, 4 * 1152, 44100 },
		{ "aiff", Wav(SF_FORMAT_AIFF | SF_FORMAT_PCM_16), Taker::None },
		{ "wav_header_only", Cut(pcm16, 20), Taker::None },
		{ "mp3_header_only", Cut(mp3Mono, 3), Taker::None },
		{ "empty", {}, Taker::None },
		{ "garbage", garbage, Taker::None },
	};
}

TEST(AudioDecoderTest, EachDecoderTakesItsOwnFormatsAndDecodesTheTone)
{
	for (const auto& c : Cases())
	{
		SCOPED_TRACE(c.name);
		// Empty bytes in a row that names a taker mean the fixture encoded nothing, so the test
		// stops here rather than blaming a decoder.
		ASSERT_TRUE(c.taker == Taker::None || !c.bytes.empty());
		MpegAudioDecoder mpeg;
		WavAudioDecoder wav;
		// Both decoders get every case: a file opened by the wrong one fails the test even if the
		// right one also reads it.
		const auto fromMpeg = DecodeWith(mpeg, c.bytes);
		const auto fromWav = DecodeWith(wav, c.bytes);
		EXPECT_EQ(fromMpeg.opened, c.taker == Taker::Mpeg);
		EXPECT_EQ(fromWav.opened, c.taker == Taker::Wav);
		if (c.taker == Taker::None)
		{
			continue;
		}
		const auto& decoded = c.taker == Taker::Mpeg ? fromMpeg : fromWav;
		// The samples are interleaved, so a remainder would be a broken last frame and the
		// division below would hide it.
		ASSERT_EQ(decoded.pcm.size() % static_cast<size_t>(c.channels), 0u);
		const size_t frames = decoded.pcm.size() / static_cast<size_t>(c.channels);
		EXPECT_GE(frames, c.frames);
		EXPECT_LE(frames, c.frames + c.extraFrames);
		// More than two channels still open and decode; it is the layout query alone that throws,
		// since such a file has no matching ChannelLayout.
		if (c.channels <= 2)
		{
			EXPECT_EQ(decoded.layout, c.channels == 1 ? ChannelLayout::Mono : ChannelLayout::Stereo);
		}
		else
		{
			EXPECT_FALSE(decoded.layout.has_value());
			EXPECT_EQ(decoded.layoutError, "Unsupported channel layout");
		}
		// Each channel is measured by itself, so one bad channel cannot hide behind a good one.
		// Two percent of 440 Hz lets 431.2 to 448.8 Hz pass.
		for (int channel = 0; channel < c.channels; ++channel)
		{
			EXPECT_NEAR(ZeroCrossingFrequency(decoded.pcm, c.channels, channel, c.rate), kTone, kTone * 0.02)
			    << "channel " << channel;
		}
	}
}

TEST(AudioDecoderTest, AHugeDataChunkInASmallFileDecodesOnlyWhatIsThere)
{
	// 500 frames of 16-bit mono, its data chunk claiming nearly 4 GiB.
	auto bytes = Wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 500.0 / 22050);
	// Pins the plain 44-byte header in front of 500 * 2 data bytes. The patches below rely on it:
	// the RIFF size stands at offset 4 and the data chunk size at offset 40.
	ASSERT_EQ(bytes.size(), 44u + 1000u);
	PatchU32(bytes, 4, 0xFFFFFFF0u);
	PatchU32(bytes, 40, 0xFFFFFFE0u);
	WavAudioDecoder wav;
	std::vector<int16_t> pcm;
	ASSERT_TRUE(wav.Open(bytes));
	wav.Decode(pcm);
	EXPECT_EQ(pcm.size(), 500u);
	// The size alone would not show a buffer reserved from the claimed length, which would be over
	// two billion samples.
	EXPECT_LT(pcm.capacity(), 100000u);
}

// Free-format frames of 36 bytes hold 2304 samples each (64 per byte): a stream
// past ten minutes at its own rate is refused before anything is decoded.
TEST(AudioDecoderTest, FreeFormatFramesDecodeUpToTenMinutes)
{
	MpegAudioDecoder decoder;
	const auto shortStream = BuildFreeFormatMp3(100);
	ASSERT_TRUE(decoder.Open(shortStream));
	EXPECT_EQ(decoder.GetChannelLayout(), ChannelLayout::Stereo);
	std::vector<int16_t> pcm;
	decoder.Decode(pcm);
	EXPECT_EQ(pcm.size(), 100u * 2304u);

	// 22,970 frames of 1,152 sample frames: 26,461,440, past 600 s x 44100 Hz.
	const auto longStream = BuildFreeFormatMp3(22970);
	// Opening succeeds even for a stream that is too long; the refusal comes from Decode.
	ASSERT_TRUE(decoder.Open(longStream));
	try
	{
		decoder.Decode(pcm);
		ADD_FAILURE() << "decoded " << pcm.size() << " samples";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "The sound is longer than 600 seconds");
	}
	// The vector still held the 230,400 samples of the short stream. A refused Decode empties it
	// and gives its memory back too, where a plain clear() would keep the capacity.
	EXPECT_TRUE(pcm.empty());
	EXPECT_EQ(pcm.capacity(), 0u);
}

// A sound's files go into its one buffer in order: a file named again gives the
// same samples again, and one that does not decode is logged once however often
// it is named. Ten minutes at the files' rate and channels is the most the
// files hold together, and the buffer is made once at its final size.
TEST(SoundDecodingTest, FilesAppendInOrderUpToTenMinutesInAll)
{
	EnsureLoggers();
	// At 8000 Hz in mono ten minutes are 4,800,000 samples.
	constexpr size_t kTenMinutes = 4800000;
	const auto tone = EncodeMp3(SineTone(kTone, 8000, 1, 1.0), 1, 8000, 8);
	const auto wav = Wav(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 0.5);
	// 2,400,000 samples at 8000 Hz, so two of these files fill the ten minutes to the last sample.
	const auto fiveMinutes =
	    EncodeWithSndfile(std::vector<int16_t>(kTenMinutes / 2, 1000), 1, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
	// 3,472 and 8,000 frames of 576 samples: 250 and 576 seconds; 8,334 frames
	// are 600.048 seconds.
	const auto partOfTen = BuildFreeFormatMp3(3472, FreeFormat::Mono8kHz);
	const auto longStream = BuildFreeFormatMp3(8000, FreeFormat::Mono8kHz);
	const auto tooLong = BuildFreeFormatMp3(8334, FreeFormat::Mono8kHz);
	const std::vector<uint8_t> junk(300, 'x');
	// The reference result for one file: MP3 is tried first, then WAV, and a file neither opens
	// gives no samples. Exceptions from Decode are not caught, so it suits files known to decode.
	const auto decoded = [](const std::vector<uint8_t>& file)
	{
		MpegAudioDecoder mpeg;
		WavAudioDecoder wav;
		std::vector<int16_t> pcm;
		if (mpeg.Open(file))
		{
			mpeg.Decode(pcm);
		}
		else if (wav.Open(file))
		{
			wav.Decode(pcm);
		}
		return pcm;
	};
	const auto joined = [](std::initializer_list<std::vector<int16_t>> parts)
	{
		std::vector<int16_t> pcm;
		for (const auto& part : parts)
		{
			pcm.insert(pcm.end(), part.begin(), part.end());
		}
		return pcm;
	};
	const auto toneSamples = decoded(tone);
	const auto wavSamples = decoded(wav);
	ASSERT_GE(toneSamples.size(), 8000u);
	ASSERT_EQ(wavSamples.size(), 4000u);

	struct Row
	{
		const char* name;
		std::vector<const std::vector<uint8_t>*> files;
		std::vector<int16_t> pcm;
		// The expected return value: the zero-based index of the file at which the ten minutes run
		// out, or empty when all fit. The log counts entries from 1 instead.
		std::optional<size_t> cut;
		const char* log;
	};
	const std::vector<int16_t> silence(kTenMinutes, 0);
	// 8-bit samples keep the top byte of 1000.
	const std::vector<int16_t> level(kTenMinutes / 2, (1000 >> 8) << 8);
	// A file over the limit by itself is dropped whole and logged, and the files after it still go
	// in. Files that fit singly but not together are cut without a log line: two of 1,999,872
	// samples leave room for 800,256 of the third.
	const Row rows[] = {
		{ "a file named again", { &tone, &wav, &tone }, joined({ toneSamples, wavSamples, toneSamples }), {}, "" },
		{ "junk named twice",
		  { &junk, &tone, &junk },
		  toneSamples,
		  {},
		  "[error] Unable to decode sound: fx.sad/s.wav, entry 1 of 3: neither MP3 nor WAV data\n" },
		{ "one file too long by itself",
		  { &tone, &tooLong, &tone, &tooLong },
		  joined({ toneSamples, toneSamples }),
		  {},
		  "[error] Unable to decode sound: fx.sad/s.wav, entry 2 of 4: The sound is longer than 600 seconds\n" },
		{ "one long stream", { &longStream }, std::vector<int16_t>(8000 * 576, 0), {}, "" },
		{ "three files of 250 seconds", { &partOfTen, &partOfTen, &partOfTen }, silence, 2, "" },
		{ "exactly ten minutes", { &fiveMinutes, &fiveMinutes }, joined({ level, level }), {}, "" },
		{ "anything past it", { &fiveMinutes, &fiveMinutes, &wav }, joined({ level, level }), 2, "" },
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		std::vector<std::span<const uint8_t>> files;
		for (const auto* file : row.files)
		{
			files.emplace_back(*file);
		}
		std::vector<int16_t> pcm;
		// Starts as the wrong answer, so the Mono check below proves that the call wrote it.
		ChannelLayout layout = ChannelLayout::Stereo;
		LogCapture log("audio");
		EXPECT_EQ(DecodeSoundFiles(files, pcm, layout, "fx.sad/s.wav"), row.cut);
		EXPECT_EQ(log.Text(), row.log);
		EXPECT_EQ(layout, ChannelLayout::Mono);
		ASSERT_EQ(pcm.size(), row.pcm.size());
		EXPECT_TRUE(pcm == row.pcm);
		// Made once at its size: decoding never held more than it keeps.
		EXPECT_EQ(pcm.capacity(), pcm.size());
	}
}

TEST(AudioDecoderTest, ReopeningReplacesTheStreamAndDecodingUnopenedGivesNothing)
{
	MpegAudioDecoder mpeg;
	WavAudioDecoder wav;
	// Old content in the vector shows that Decode without an open stream clears its output rather
	// than leaving it alone.
	std::vector<int16_t> pcm(7, 1);
	mpeg.Decode(pcm);
	EXPECT_TRUE(pcm.empty());
	pcm.assign(7, 1);
	wav.Decode(pcm);
	EXPECT_TRUE(pcm.empty());

	const auto mono = EncodeMp3(SineTone(kTone, 44100, 1, 0.2), 1, 44100);
	const auto stereo = EncodeMp3(SineTone(kTone, 44100, 2, 0.2), 2, 44100);
	ASSERT_TRUE(mpeg.Open(mono));
	ASSERT_TRUE(mpeg.Open(stereo));
	EXPECT_EQ(mpeg.GetChannelLayout(), ChannelLayout::Stereo);
	// A failed Open also drops the stream opened before it: the layout query then throws instead
	// of still answering Stereo.
	EXPECT_FALSE(mpeg.Open({}));
	EXPECT_THROW((void)mpeg.GetChannelLayout(), std::runtime_error);
}

} // namespace
} // namespace velmorand::audio
