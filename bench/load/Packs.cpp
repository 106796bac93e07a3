// Crafted 16 MB packs, read as the game reads them (a stream read whole, its blocks
// walked and sorted, its tables resolved), against the plain read of their bytes: a
// mesh pack, a sound pack and info.dat each of 16 MB of empty blocks after their own,
// a sound pack of 26,000 samples naming one range of wave bytes, and an animation pack
// of 64 animations of 65,536 frame table entries naming one keyframe, each made an
// animation.

#include "3D/Y3DAnim.h"
#include "Audio/Sound.h"
#include "LoadBench.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <velmorand/anm/ANMFile.h>
#include <velmorand/pack/PackFile.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
constexpr std::size_t k_FileSize = 16u << 20;

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pack of the blocks, then empty blocks (a name each) up to 16 MB.
std::vector<uint8_t> WithEmptyBlocks(const std::vector<PackBlockSpec>& blocks)
{
	auto pack = BuildPack(blocks);
	char name[16];
	for (std::size_t i = 0; pack.size() + 36 <= k_FileSize; ++i)
	{
		std::snprintf(name, sizeof(name), "e%07zx", i);
		const auto block = BuildPackBlock({ name, {} });
		pack.insert(pack.end(), block.begin(), block.end());
	}
	return pack;
}

// Samples of 640-byte headers that all name the same 1 KB of wave bytes, to 16 MB.
std::vector<uint8_t> SamplesNamingOneRange()
{
	auto blocks = SoundPackBlocks({ { "one.wav", 22050, 0, 0, std::vector<uint8_t>(1024, 7) } });
	auto& table = blocks.front().data; // the count, then the one header
	const std::vector<uint8_t> header(table.begin() + 4, table.end());
	const auto count = static_cast<uint16_t>(k_FileSize / header.size());
	for (uint16_t i = 1; i < count; ++i)
	{
		table.insert(table.end(), header.begin(), header.end());
	}
	table[0] = static_cast<uint8_t>(count & 0xFF);
	table[1] = static_cast<uint8_t>(count >> 8);
	return BuildPack(blocks);
}

std::vector<uint8_t> AnimationsOfLongFrameTables()
{
	const auto animation = BuildANMNamingOneKeyframe(65536);
	return BuildPack(AnimationPackBlocks(std::vector<std::vector<uint8_t>>(k_FileSize / animation.size(), animation)));
}

struct Files
{
	fs::path folder = fs::temp_directory_path() / "velmorand_load_bench_packs";
	fs::path meshPack = folder / "AllMeshes.g3d";
	fs::path soundPack = folder / "Sfx.sad";
	fs::path info = folder / "info.dat";
	fs::path samples = folder / "Samples.sad";
	fs::path animations = folder / "AllAnims.anm";

	Files()
	{
		fs::create_directories(folder);
		Write(meshPack, WithEmptyBlocks(MeshPackBlocks({}, { BuildY3D({}).bytes })));
		Write(soundPack, WithEmptyBlocks(SoundPackBlocks({ { "a.wav", 22050, 0, 0, { 1, 2, 3, 4 } } })));
		Write(info, WithEmptyBlocks({ { "Info", std::vector<uint8_t>(4096) } }));
		Write(samples, SamplesNamingOneRange());
		Write(animations, AnimationsOfLongFrameTables());
	}
	~Files() { fs::remove_all(folder); }
};

const Files& TheFiles()
{
	static const Files files;
	return files;
}

void SetBytes(benchmark::State& state, const fs::path& file)
{
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

// The pack read from a stream, as the game's file system gives it.
void ReadPack(pack::PackFile& pack, const fs::path& file)
{
	std::ifstream stream(file, std::ios::binary);
	if (pack.ReadFile(stream) != pack::PackResult::Success)
	{
		throw std::runtime_error("the crafted pack did not read");
	}
}

void LoadPack(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		pack::PackFile pack;
		ReadPack(pack, file);
		benchmark::DoNotOptimize(pack.GetBlocks().size());
	}
	SetBytes(state, file);
}

// The samples made sounds sharing one copy of the wave bytes, as the game does.
void LoadSamples(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		pack::PackFile pack;
		ReadPack(pack, file);
		const auto shared =
		    audio::SampleFiles::CopyWithin(pack.GetBlock("CVAudioWaveData"), pack.GetAudioSamplesData());
		std::vector<audio::Sound> sounds(pack.GetAudioSampleHeaders().size());
		for (std::size_t i = 0; i < sounds.size(); ++i)
		{
			sounds[i].name = std::string(pack.GetAudioSampleHeaders()[i].Name());
			sounds[i].sampleData = { shared.files[i] };
			sounds[i].sampleBytes = shared.bytes;
		}
		benchmark::DoNotOptimize(sounds.data());
	}
	SetBytes(state, file);
}

void LoadAnimations(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		pack::PackFile pack;
		ReadPack(pack, file);
		std::vector<Y3DAnim> animations(pack.GetAnimations().size());
		for (std::size_t i = 0; i < animations.size(); ++i)
		{
			benchmark::DoNotOptimize(animations[i].LoadFromBuffer(pack.GetAnimations()[i]));
		}
	}
	SetBytes(state, file);
}

// Each file's plain read and load, registered under "Packs/<file>/".
const bool k_Registered = []
{
	using Load = void (*)(benchmark::State&, const fs::path&);
	const std::tuple<const char*, fs::path Files::*, Load> rows[] {
		{ "MeshPackEmptyBlocks", &Files::meshPack, LoadPack },
		{ "SoundPackEmptyBlocks", &Files::soundPack, LoadPack },
		{ "InfoDatEmptyBlocks", &Files::info, LoadPack },
		{ "SamplesNamingOneRange", &Files::samples, LoadSamples },
		{ "AnimationFrameTables", &Files::animations, LoadAnimations },
	};
	for (const auto& [name, file, load] : rows)
	{
		benchmark::RegisterBenchmark((std::string("Packs/") + name + "/PlainRead").c_str(),
		                             [file](benchmark::State& state)
		                             { bench::PlainReadBench(state, TheFiles().*file); })
		    ->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark((std::string("Packs/") + name + "/Load").c_str(),
		                             [file, load](benchmark::State& state) { load(state, TheFiles().*file); })
		    ->Unit(benchmark::kMillisecond);
	}
	return true;
}();

} // namespace
