// Sound and music packs under Audio: a pack of three short tones encoded as WAV,
// and a music pack whose one sample is an MP3 tune named with ".mpg".

#include "SampleGame.h"

#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <sndfile.h>
#include <string_view>
#include <unordered_map>

namespace fs = std::filesystem;
using namespace velmorand::testing;

namespace velmorand::samplegame
{
namespace
{
constexpr int kRate = 22050;

// The camera plays its flight sounds by these fixed ids, each the resource id of
// "{pack file name}/{sample id}" (FNV-1a 32).
constexpr std::array<uint32_t, 4> kFlightSoundIds { 0x6dc1fabd, 0x6cc1f92a, 0x5fc1e4b3, 0x5ec1e320 };
constexpr uint32_t kFnvBasis = 0x811c9dc5;
constexpr uint32_t kFnvPrime = 16777619;

uint32_t Fnv(uint32_t hash, std::string_view text)
{
	for (const char c : text)
	{
		hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime;
	}
	return hash;
}

// A pack name and four sample ids whose keys are the flight sounds' ids, found by
// meeting in the middle: every five-digit tail is unwound from each target once,
// then the heads of the ids (up to five digits) are hashed forward after
// "{name}/" until one name serves all four targets. Start-up writes the id as a
// signed 32-bit number, so only ids up to 2^31 - 1 read back as written.
std::pair<std::string, std::array<uint32_t, 4>> FlightSoundKeys()
{
	uint32_t inverse = kFnvPrime; // the prime's inverse modulo 2^32, by Newton's iteration
	for (int i = 0; i < 5; ++i)
	{
		inverse *= 2 - kFnvPrime * inverse;
	}
	constexpr uint32_t kTails = 100000;
	std::array<std::unordered_map<uint32_t, uint32_t>, 4> tails;
	for (size_t t = 0; t < kFlightSoundIds.size(); ++t)
	{
		tails[t].reserve(kTails);
		for (uint32_t tail = 0; tail < kTails; ++tail)
		{
			uint32_t state = kFlightSoundIds[t];
			uint32_t digits = tail;
			for (int d = 0; d < 5; ++d, digits /= 10)
			{
				state = (state * inverse) ^ static_cast<uint32_t>('0' + digits % 10);
			}
			tails[t].emplace(state, tail);
		}
	}
	for (uint32_t attempt = 0;; ++attempt)
	{
		const std::string name = attempt == 0 ? "Camera.sad" : "Camera" + std::to_string(attempt) + ".sad";
		const uint32_t prefix = Fnv(kFnvBasis, name + "/");
		std::array<uint32_t, 4> ids {};
		std::array<bool, 4> found {};
		for (uint64_t head = 1; head <= INT32_MAX / kTails; ++head)
		{
			const uint32_t state = Fnv(prefix, std::to_string(head));
			for (size_t t = 0; t < tails.size(); ++t)
			{
				const auto match = tails[t].find(state);
				const uint64_t id = match == tails[t].end() ? 0 : head * kTails + match->second;
				if (!found[t] && id != 0 && id <= INT32_MAX)
				{
					ids[t] = static_cast<uint32_t>(id);
					found[t] = true;
				}
			}
		}
		if (std::all_of(found.begin(), found.end(), [](bool f) { return f; }))
		{
			return { name, ids };
		}
	}
}
} // namespace

void WriteSounds(const fs::path& game, nlohmann::json& manifest)
{
	fs::create_directories(game / "Audio/Sfx");
	fs::create_directories(game / "Audio/Music");

	std::vector<SoundSampleSpec> tones;
	nlohmann::json described = nlohmann::json::array();
	uint32_t id = 1;
	for (const auto& [name, frequency] : { std::pair { "chime", 880.0 }, std::pair { "bell", 660.0 }, std::pair { "horn", 220.0 } })
	{
		SoundSampleSpec sample;
		sample.name = std::string("Audio\\Sfx\\") + name + ".wav";
		sample.sampleRate = kRate;
		sample.unknown260 = id;
		sample.data = EncodeWithSndfile(SineTone(frequency, kRate, 1, 0.25), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
		if (sample.data.empty())
		{
			throw std::runtime_error("could not encode a tone");
		}
		described.push_back({ { "name", name }, { "id", id }, { "frequency", frequency }, { "key", "Sfx.sad/" + std::to_string(id) } });
		tones.push_back(std::move(sample));
		++id;
	}
	WriteFile(game / "Audio/Sfx/Sfx.sad", BuildPack(SoundPackBlocks(tones)));

	// The camera's flight sounds: four short sweeps in a pack of their own.
	const auto [flightPack, flightIds] = FlightSoundKeys();
	std::vector<SoundSampleSpec> flights;
	nlohmann::json flightDescribed = nlohmann::json::array();
	for (size_t k = 0; k < flightIds.size(); ++k)
	{
		const double frequency = 440.0 + 110.0 * static_cast<double>(k);
		SoundSampleSpec sample;
		sample.name = "Audio\\Sfx\\flight" + std::to_string(k) + ".wav";
		sample.sampleRate = kRate;
		sample.unknown260 = flightIds[k];
		sample.data = EncodeWithSndfile(SineTone(frequency, kRate, 1, 0.4), 1, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
		flightDescribed.push_back({ { "name", "flight" + std::to_string(k) },
		                            { "id", flightIds[k] },
		                            { "frequency", frequency },
		                            { "key", flightPack + "/" + std::to_string(flightIds[k]) },
		                            { "resourceId", kFlightSoundIds[k] } });
		flights.push_back(std::move(sample));
	}
	WriteFile(game / "Audio/Sfx" / flightPack, BuildPack(SoundPackBlocks(flights)));

	// A rising three-note tune.
	std::vector<int16_t> tune;
	for (const double frequency : { 262.0, 330.0, 392.0 })
	{
		const auto note = SineTone(frequency, kRate, 2, 0.5, 0.3);
		tune.insert(tune.end(), note.begin(), note.end());
	}
	SoundSampleSpec music;
	music.name = "Audio\\Music\\theme.mpg";
	music.sampleRate = kRate;
	music.unknown260 = 1;
	music.data = EncodeMp3(tune, 2, kRate);
	if (music.data.empty())
	{
		throw std::runtime_error("could not encode the music");
	}
	WriteFile(game / "Audio/Music/Music.sad", BuildPack(SoundPackBlocks({ music })));

	manifest["sounds"] = { { "groups", { { "Sfx.sad", described }, { flightPack, flightDescribed } } },
		                   { "flight", kFlightSoundIds },
		                   { "flightPack", "Audio/Sfx/" + flightPack },
		                   { "music", { "Audio/Music/Music.sad" } } };
	manifest["caches"]["sounds"] = tones.size() + flights.size();
}

} // namespace velmorand::samplegame
