// Writes the seed files of the sound corpus from the test fixture builders:
// audio_corpus <fuzz/corpus/audio folder>.
#include "fixtures/SoundBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <vector>

using namespace velmorand::testing;

namespace
{
// Synthesises short tones, encodes them in memory and writes each result as one named file, so a
// decoder fuzzer starts from well-formed sounds. The table in main drives the WAV-family and AIFF
// seeds through a single loop, while the MP3 seeds are built one by one after it. All of them pass
// through Write, which replaces a file of the same name.
void Write(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
	// An output stream does not create missing folders, so this has to come first; an existing
	// folder is fine.
	std::filesystem::create_directories(folder);
	std::ofstream out(folder / name, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::fprintf(stderr, "usage: audio_corpus <folder>\n");
		return 1;
	}
	const std::filesystem::path folder = argv[1];
	const auto tone = [](int channels, int rate) { return SineTone(440.0, rate, channels, 0.03); };
	// Each format joins a container with a sample encoding, and the RIFX row also forces
	// big-endian order.
	const struct
	{
		const char* name;
		int format;
		int channels;
	} wavs[] = {
		{ "pcm_u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1 },
		{ "pcm_16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2 },
		{ "pcm_24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1 },
		{ "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1 },
		{ "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1 },
		{ "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1 },
		{ "ima_adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2 },
		{ "ms_adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1 },
		{ "wavex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1 },
		{ "rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1 },
		{ "rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1 },
		{ "three_channels.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3 },
		{ "aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1 },
	};
	for (const auto& wav : wavs)
	{
		// The channel count and rate go to both the tone and the encoder, and must agree for the
		// samples to be split into frames correctly.
		Write(folder, wav.name, EncodeWithSndfile(tone(wav.channels, 8000), wav.channels, 8000, wav.format));
	}
	Write(folder, "mono.mp3", EncodeMp3(tone(1, 22050), 1, 22050, 32));
	Write(folder, "stereo.mp3", EncodeMp3(tone(2, 22050), 2, 22050, 32));
	// Free-format frames: the most samples per byte an MP3 holds.
	Write(folder, "free-format.mp3", BuildFreeFormatMp3(64));
	return 0;
}
