// Audio on the null device. Baselines in the same run: libmpg123 and libsndfile
// decoding the same files into a vector sized beforehand, and bare
// alGetSourcei state queries of the same sources.
#include "Audio/AudioManager.h"
#include "Camera/Camera.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/SoundBuilder.h"

#include <AL/al.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mpg123.h>
#include <sndfile.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <velmorand/pack/PackFile.h>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{
// Times the audio manager's decoding, playing and updating, with the bare libraries doing like
// work beside it. The decoding benchmarks share two encodings of one 60 s stereo tone, each made
// on first use and reported as decoded bytes a second. Benchmarks of the manager build an Audio,
// which fills the locator before it makes the manager and empties it afterwards. The initializer
// at the end runs before main, so the null device is chosen before a manager opens one.
constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;

const std::vector<uint8_t>& Mp3File()
{
	// Encoded on the first call and kept. Callers fetch it before their timed loop, so the
	// encoding stays out of the figures.
	static const auto file = EncodeMp3(SineTone(440.0, kRate, 2, kSeconds), 2, kRate);
	return file;
}

const std::vector<uint8_t>& WavFile()
{
	static const auto file =
	    EncodeWithSndfile(SineTone(440.0, kRate, 2, kSeconds), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
	return file;
}

// The services the manager reaches through the locator, and the manager itself.
struct Audio
{
	Audio()
	{
		Locator::camera.emplace(glm::vec3(0.0f));
		Locator::ecsRegistry.emplace();
		Locator::resources.emplace<resources::Resources>();
		manager = std::make_unique<audio::AudioManager>();
	}
	~Audio()
	{
		// The manager goes first, while the services it reaches still exist. Left to the member's
		// own destruction it would outlive them, since members are destroyed after this body has
		// run.
		manager.reset();
		Locator::resources.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
	}
	std::shared_ptr<audio::Sound> AddSound(audio::SoundId id, std::vector<uint8_t> file, int rate)
	{
		// Apart from the rate the header stays zero, and the whole file goes in as a single chunk.
		// The returned handle lets a benchmark change the stored sound between plays.
		pack::AudioSampleHeader header {};
		header.sampleRate = static_cast<uint32_t>(rate);
		auto& sounds = Locator::resources.value().GetSounds();
		sounds.Load(id, header, std::vector<std::vector<uint8_t>> { std::move(file) });
		return sounds.Handle(id);
	}
	std::unique_ptr<audio::AudioManager> manager;
};

void CreateBuffer(benchmark::State& state, const std::vector<uint8_t>& file)
{
	Audio audio;
	audio::Sound sound;
	sound.sampleRate = kRate;
	// The encoded bytes are copied in once, before timing starts.
	sound.sampleData = { file };
	for (auto _ : state)
	{
		audio.manager->CreateBuffer(sound);
		benchmark::DoNotOptimize(sound.bufferId);
		// Each run makes a fresh buffer; the old one goes untimed (the manager's own
		// release at the end then finds it gone, which it only logs).
		state.PauseTiming();
		alDeleteBuffers(1, &sound.bufferId);
		state.ResumeTiming();
	}
	// Read after the loop because nothing here sets pcmSize beforehand; it is there once
	// CreateBuffer has run.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sound.pcmSize));
}

void BM_CreateBufferMp3(benchmark::State& state)
{
	CreateBuffer(state, Mp3File());
}
void BM_CreateBufferWav(benchmark::State& state)
{
	CreateBuffer(state, WavFile());
}

// libmpg123 alone: the whole file fed at once, decoded into a vector made with
// room for every sample (a fresh one each run, as each buffer is new memory).
void BM_Mpg123Alone(benchmark::State& state)
{
	const auto& file = Mp3File();
	size_t decodedBytes = 0;
	for (auto _ : state)
	{
		// 44,100 x 60 x 2 is 5,292,000 samples. The 65,536 extra leave room for the padding an MP3
		// encoder adds around the tone.
		std::vector<int16_t> pcm(static_cast<size_t>(kRate * kSeconds * 2) + (1 << 16));
		mpg123_handle* handle = mpg123_new(nullptr, nullptr);
		mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
		// Clears the accepted output formats so that the next call leaves just one, 16-bit stereo
		// at 44,100 Hz.
		mpg123_format_none(handle);
		mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
		mpg123_open_feed(handle);
		mpg123_feed(handle, file.data(), file.size());
		size_t done = 0;
		decodedBytes = 0;
		for (;;)
		{
			// Sizes here are in bytes, hence the doubling of the sample count. The first read may
			// just announce the format, so MPG123_NEW_FORMAT must not end the loop; once the fed
			// bytes run out, the library asks for more and the loop stops.
			const int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(pcm.data()) + decodedBytes,
			                               pcm.size() * 2 - decodedBytes, &done);
			// Added before the result is tested, since the call that ends the loop can still
			// deliver samples.
			decodedBytes += done;
			if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
			{
				break;
			}
		}
		mpg123_delete(handle);
		benchmark::DoNotOptimize(pcm.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decodedBytes));
}

// The read cursor that libsndfile hands back to each callback. It borrows the bytes, so the vector
// must outlive the open file.
struct Memory
{
	const std::vector<uint8_t>* bytes;
	sf_count_t position;
};

// libsndfile alone over the same memory, into a fresh vector sized from the header.
void BM_SndfileAlone(benchmark::State& state)
{
	static SF_VIRTUAL_IO io {
		[](void* m) { return static_cast<sf_count_t>(static_cast<Memory*>(m)->bytes->size()); },
		[](sf_count_t offset, int whence, void* m)
		{
		    auto& memory = *static_cast<Memory*>(m);
		    const auto size = static_cast<sf_count_t>(memory.bytes->size());
		    // Any origin but SEEK_SET and SEEK_CUR counts from the end. In 1,000 bytes, offset
		    // -100 from the end gives 900, and 2,000 from the start is held to 1,000.
		    memory.position = std::clamp<sf_count_t>((whence == SEEK_SET   ? 0
		                                              : whence == SEEK_CUR ? memory.position
		                                                                   : size) +
		                                                 offset,
		                                             0, size);
		    return memory.position;
		},
		[](void* out, sf_count_t count, void* m)
		{
		    auto& memory = *static_cast<Memory*>(m);
		    // Cut to what is left, which the clamp in the seek keeps from going negative. At the
		    // end this gives 0, which libsndfile takes as the end of the file.
		    const auto n = std::min<sf_count_t>(count, static_cast<sf_count_t>(memory.bytes->size()) - memory.position);
		    std::memcpy(out, memory.bytes->data() + memory.position, static_cast<size_t>(n));
		    memory.position += n;
		    return n;
		},
		[](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
		[](void* m) { return static_cast<Memory*>(m)->position; },
	};
	const auto& file = WavFile();
	size_t decodedBytes = 0;
	for (auto _ : state)
	{
		std::vector<int16_t> pcm;
		Memory memory { &file, 0 };
		// libsndfile wants this zeroed before it opens a file for reading; the open then fills in
		// the frames and channels used below.
		SF_INFO info {};
		SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
		pcm.resize(static_cast<size_t>(info.frames * info.channels));
		// Counts frames, not samples: 2,646,000 frames of two channels fill the 5,292,000 values.
		sf_readf_short(sf, pcm.data(), info.frames);
		sf_close(sf);
		benchmark::DoNotOptimize(pcm.data());
		decodedBytes = pcm.size() * 2;
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decodedBytes));
}

// The first play decodes the sound; later plays only make a source.
void BM_FirstPlay(benchmark::State& state)
{
	Audio audio;
	const auto sound = audio.AddSound(1, WavFile(), kRate);
	for (auto _ : state)
	{
		// Makes the sound look as if it had no buffer yet. Without this, later runs would find the
		// one from the first run and skip the decoding.
		sound->bufferId = 0;
		audio.manager->PlaySound(1, audio::PlayType::Once);
		state.PauseTiming();
		audio.manager->Stop();
		state.ResumeTiming();
	}
}

void BM_SecondPlay(benchmark::State& state)
{
	Audio audio;
	audio.AddSound(1, WavFile(), kRate);
	// Decodes the sound before timing, so the loop meets it with its buffer ready.
	audio.manager->PlaySound(1, audio::PlayType::Once);
	for (auto _ : state)
	{
		audio.manager->PlaySound(1, audio::PlayType::Once);
		state.PauseTiming();
		audio.manager->Stop();
		state.ResumeTiming();
	}
}

constexpr int kEmitters = 256;

// 256 looping emitters of a short tone, all playing.
struct PlayingEmitters : Audio
{
	// The base class is built first, so the manager and the registry are ready here. Half a second
	// of sound would soon end; repeating it keeps the sources playing through a long run.
	PlayingEmitters()
	{
		AddSound(1, EncodeWithSndfile(SineTone(440.0, 22050, 1, 0.5), 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
		         22050);
		for (int i = 0; i < kEmitters; ++i)
		{
			manager->PlaySound(1, audio::PlayType::Repeat);
		}
		Locator::ecsRegistry.value().View<ecs::components::AudioEmitter>().Each(
		    [&](ecs::components::AudioEmitter& emitter) { sources.push_back(emitter.sourceId); });
	}
	std::vector<ALuint> sources;
};

void BM_Update256Emitters(benchmark::State& state)
{
	PlayingEmitters audio;
	for (auto _ : state)
	{
		audio.manager->Update();
	}
	// Emitters lost on the way would make later updates cheaper, so the result is rejected unless
	// 256 were there at the start and 256 remain.
	if (audio.sources.size() != kEmitters ||
	    Locator::ecsRegistry.value().Count<ecs::components::AudioEmitter>() != kEmitters)
	{
		state.SkipWithError("the emitters did not all keep playing");
	}
	// An inverted rate is elapsed time over the count, in seconds: 1,000 updates in 0.256 s give
	// 0.256 / 256,000, or one microsecond per emitter.
	state.counters["us_per_emitter"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEmitters,
	                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
	                                                      benchmark::Counter::OneK::kIs1000);
}

void BM_BareStateQueries256(benchmark::State& state)
{
	PlayingEmitters audio;
	for (auto _ : state)
	{
		for (const ALuint source : audio.sources)
		{
			ALint status = 0;
			alGetSourcei(source, AL_SOURCE_STATE, &status);
			benchmark::DoNotOptimize(status);
		}
	}
	state.counters["us_per_emitter"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEmitters,
	                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
	                                                      benchmark::Counter::OneK::kIs1000);
}

BENCHMARK(BM_CreateBufferMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpg123Alone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateBufferWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SndfileAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SecondPlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update256Emitters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStateQueries256)->Unit(benchmark::kMicrosecond);

// The null device, and no OpenAL chatter on the terminal: the player sets OpenAL's
// log level from the "audio" logger, here off.
const bool environment = []
{
	// The final 1 replaces a driver already named in the environment, so the benchmarks do not
	// depend on the machine's sound device.
	setenv("ALSOFT_DRIVERS", "null", 1);
	auto logger = std::make_shared<spdlog::logger>("audio", std::make_shared<spdlog::sinks::null_sink_mt>());
	logger->set_level(spdlog::level::off);
	spdlog::register_logger(logger);
	return true;
}();
} // namespace

BENCHMARK_MAIN();
