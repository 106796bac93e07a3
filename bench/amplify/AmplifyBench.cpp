// Files that name one stretch of their bytes many times, each valid to its reader:
// an ANM whose frame table names one keyframe body again and again, a Y3D whose
// skin table repeats one skin, a sound pack whose samples all cover one wave block,
// a footpath file of back-references and free-format MP3 frames. For each, the
// heap bytes the load leaves held per byte of the file, and the load time against
// a baseline of the same run: start-up over the unchanged game folder for the
// start-up shapes, a footpath file of as many bytes without repeats, and a LAME MP3
// of as many bytes. Music packs of many entries over one MP3 are played through
// the audio manager, against one entry of that LAME MP3 played the same way.
//
// Heap bytes are counted by this program's own operator new, so the figures do
// not depend on how the loaders lay out what they keep.

#include "3D/LandIslandInterface.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioManagerNoOp.h"
#include "Audio/MpegAudioDecoder.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Registry.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Resources/StartUpLoading.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/AmplificationBuilder.h"
#include "fixtures/HeightOnlyIsland.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/SoundBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <new>
#include <spdlog/spdlog.h>
#include <string>
#include <utility>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
std::atomic<int64_t> g_live { 0 };
std::atomic<int64_t> g_peak { 0 };

void* Allocate(std::size_t size)
{
	void* p = std::malloc(size == 0 ? 1 : size);
	if (p == nullptr)
	{
		throw std::bad_alloc();
	}
	const auto live = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
	                  static_cast<int64_t>(malloc_usable_size(p));
	if (live > g_peak.load(std::memory_order_relaxed))
	{
		g_peak.store(live, std::memory_order_relaxed);
	}
	return p;
}

void Release(void* p) noexcept
{
	if (p != nullptr)
	{
		g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
		std::free(p);
	}
}
} // namespace

void* operator new(std::size_t size)
{
	return Allocate(size);
}
void* operator new[](std::size_t size)
{
	return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	try
	{
		return Allocate(size);
	}
	catch (...)
	{
		return nullptr;
	}
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
	return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
	Release(p);
}
void operator delete[](void* p) noexcept
{
	Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
	Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
	Release(p);
}

namespace
{
void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	fs::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary)
	    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
	std::vector<uint8_t> bytes(size);
	for (auto& b : bytes)
	{
		seed = seed * 1664525u + 1013904223u;
		b = static_cast<uint8_t>(seed >> 24);
	}
	return bytes;
}

// The shapes at sizes the unchanged loaders survive (they hold a few hundred MB),
// and at about 1 MB for the goal.
struct Shape
{
	std::string name;
	fs::path file; // relative to the game folder, or empty for files loaded alone
	std::vector<uint8_t> bytes;
};

std::vector<uint8_t> AnmOfSize(size_t size)
{
	// Frame table of size / 8 entries, one body of size / 96 bones: the product is largest.
	return BuildSharedBodyANM(static_cast<uint32_t>(size / 8), static_cast<uint32_t>(size / 96));
}

std::vector<uint8_t> Y3dOfSize(size_t size)
{
	const size_t skin = 131076 + 76;
	return BuildRepeatedSkinY3D(static_cast<uint32_t>((size - skin) / 4));
}

std::vector<uint8_t> SadOfSize(size_t size)
{
	// Half the file in sample headers, half in the one wave block they all cover.
	return BuildOverlappingSoundPack(static_cast<uint32_t>(size / 1280), Noise(size / 2, 7), 0);
}

std::vector<uint8_t> FootpathOfSize(size_t size)
{
	// 34 bytes a node, 4 a back-reference: nodes x references is largest at half each.
	return BuildBackReferenceFootpaths(static_cast<uint32_t>(size / 68), static_cast<uint32_t>(size / 8), 1, 1);
}

const fs::path& Root()
{
	static const fs::path root = fs::temp_directory_path() / "velmorand-amplify-bench";
	return root;
}

// The smallest game folder start-up accepts.
void WriteGameFolder(const fs::path& root)
{
	fs::remove_all(root);
	Y3DSpec mesh;
	Y3DSubmeshSpec submesh;
	Y3DPrimitiveSpec primitive;
	primitive.vertices = { {}, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
	primitive.indices = { 0, 1, 2 };
	submesh.primitives = { primitive };
	mesh.submeshes = { submesh };
	const auto meshBytes = BuildY3D(mesh).bytes;
	Write(root / "Data/AllMeshes.g3d", BuildPack(MeshPackBlocks({}, { meshBytes })));
	ANMSpec animation;
	animation.keyframes = { { 0, std::vector<std::array<float, 12>>(4) } };
	Write(root / "Data/AllAnims.anm", BuildPack(AnimationPackBlocks({ BuildANM(animation).bytes })));
	Write(root / "Data/Misc/coffre.anm", BuildANM(animation).bytes);
	for (const char* file : { "Data/CreatureMesh/Hand_Boned_Base2.y3d", "Data/Misc/coffre.y3d", "Data/cone.y3d",
	                          "Data/marker.y3d", "Data/river.y3d", "Data/river2.y3d", "Data/metre_sphere.y3d" })
	{
		Write(root / file, meshBytes);
	}
	for (const char* folder :
	     { "Data/Citadel/OutsideMeshes", "Data/Citadel/engine", "Scripts/Playgrounds", "Audio", "Data/Textures" })
	{
		fs::create_directories(root / folder);
	}
}

class FlatIsland final : public HeightOnlyIsland
{
public:
	[[nodiscard]] float GetHeightAt(glm::vec2 position) const override { return position.x * 0.01f; }
};

struct Figures
{
	double fileBytes = 0;
	double heldBytes = 0;
	double peakBytes = 0; // the most held at once while loading
	// Music: the process's resident memory after playing and at its peak while
	// playing, against before, as the kernel counts it (OpenAL's copy included).
	double residentGrowth = 0;
	double residentPeak = 0;
	std::string outcome;
};
std::map<std::string, Figures> g_figures;

Figures& Record(const std::string& name, int64_t held, int64_t peak, std::string outcome)
{
	auto& figures = g_figures[name];
	figures.heldBytes = static_cast<double>(held);
	figures.peakBytes = static_cast<double>(peak);
	figures.outcome = std::move(outcome);
	return figures;
}

void StartUp(benchmark::State& state, const std::string& name, const fs::path& root)
{
	spdlog::drop_all();
	spdlog::set_level(spdlog::level::off);
	rhi::Init init;
	init.type = rhi::RendererType::Noop;
	rhi::init(init);
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>().SetGamePath(root);
	Locator::audioManager.emplace<audio::AudioManagerNoOp>();
	int64_t held = 0;
	int64_t peak = 0;
	bool loaded = false;
	for (auto _ : state)
	{
		const int64_t before = g_live.load();
		g_peak.store(before);
		Locator::resources.emplace<resources::Resources>();
		loaded = LoadGameResources();
		state.PauseTiming();
		held = g_live.load() - before;
		peak = g_peak.load() - before;
		Locator::resources.reset();
		rhi::frame();
		state.ResumeTiming();
	}
	Locator::audioManager.reset();
	Locator::fileSystem.reset();
	rhi::shutdown();
	Record(name, held, peak, loaded ? "loaded" : "start-up failed");
}

void Footpaths(benchmark::State& state, const std::string& name, const fs::path& file)
{
	spdlog::set_level(spdlog::level::off);
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
	Locator::landIsland.emplace<FlatIsland>();
	int64_t held = 0;
	int64_t peak = 0;
	std::string outcome = "loaded";
	for (auto _ : state)
	{
		const int64_t before = g_live.load();
		g_peak.store(before);
		Locator::ecsRegistry.emplace();
		try
		{
			ecs::archetypes::FootpathArchetype::CreateFromFile(file);
		}
		catch (const std::exception& error)
		{
			outcome = std::string("refused: ") + error.what();
		}
		state.PauseTiming();
		held = g_live.load() - before;
		peak = g_peak.load() - before;
		Locator::ecsRegistry.reset();
		state.ResumeTiming();
	}
	Locator::landIsland.reset();
	Locator::fileSystem.reset();
	Record(name, held, peak, outcome);
}

void Mp3(benchmark::State& state, const std::string& name, const std::vector<uint8_t>* file)
{
	spdlog::set_level(spdlog::level::off);
	int64_t held = 0;
	int64_t peak = 0;
	std::string outcome = "decoded";
	for (auto _ : state)
	{
		const int64_t before = g_live.load();
		g_peak.store(before);
		std::vector<int16_t> pcm;
		audio::MpegAudioDecoder decoder;
		try
		{
			if (decoder.Open(*file))
			{
				decoder.Decode(pcm);
			}
		}
		catch (const std::exception& error)
		{
			outcome = std::string("refused: ") + error.what();
		}
		state.PauseTiming();
		held = g_live.load() - before;
		peak = g_peak.load() - before;
		pcm = {};
		state.ResumeTiming();
	}
	Record(name, held, peak, outcome);
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& key)
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
	{
		if (line.starts_with(key + ":"))
		{
			return std::stod(line.substr(key.size() + 1)) * 1024;
		}
	}
	return 0;
}

// A music pack played through the audio manager on the null device. OpenAL keeps
// the decoded track outside operator new, so its buffer (the track's decoded
// bytes) is added to what operator new counts: held after playing, and at the
// peak, since alBufferData copies the samples while the decoded vector lives.
void Music(benchmark::State& state, const std::string& name, const fs::path& pack)
{
	spdlog::set_level(spdlog::level::off);
	Locator::resources.emplace<resources::Resources>();
	Locator::ecsRegistry.emplace();
	int64_t held = 0;
	int64_t peak = 0;
	double residentGrowth = 0;
	double residentPeak = 0;
	std::string outcome = "played";
	{
		audio::AudioManager manager;
		const auto key = resources::MakeResourceId(pack.string());
		for (auto _ : state)
		{
			state.PauseTiming();
			// The kernel's peak starts again from what is resident now.
			std::ofstream("/proc/self/clear_refs") << "5";
			const double resident = StatusBytes("VmRSS");
			state.ResumeTiming();
			const int64_t before = g_live.load();
			g_peak.store(before);
			manager.PlayMusic(pack.string(), audio::PlayType::Once);
			state.PauseTiming();
			residentGrowth = StatusBytes("VmRSS") - resident;
			residentPeak = StatusBytes("VmHWM") - resident;
			const auto track = Locator::resources.value().GetSounds().Handle(key);
			const auto buffer = track ? static_cast<int64_t>(track->pcmSize) : 0;
			held = g_live.load() - before + buffer;
			peak = g_peak.load() - before + buffer;
			if (!track || track->pcmSize == 0)
			{
				outcome = "not played";
			}
			manager.StopMusic();
			state.ResumeTiming();
		}
	}
	Locator::ecsRegistry.reset();
	Locator::resources.reset();
	auto& figures = Record(name, held, peak, outcome);
	figures.residentGrowth = residentGrowth;
	figures.residentPeak = residentPeak;
}

// Remembers each benchmark's time per iteration for the table after the run.
class Reporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const auto& run : runs)
		{
			times[run.benchmark_name()] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}
	std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
	// Sizes: small ones the unchanged loaders survive, 1 MB for the goal; --small-only
	// skips the 1 MB shapes (but the MP3) that the unchanged loaders cannot hold.
	bool smallOnly = false;
	std::vector<char*> args;
	for (int i = 0; i < argc; ++i)
	{
		if (std::string(argv[i]) == "--small-only")
		{
			smallOnly = true;
			continue;
		}
		args.push_back(argv[i]);
	}
	// The music shapes play on OpenAL's null device unless another is asked for.
	setenv("ALSOFT_DRIVERS", "null", 0);
	int count = static_cast<int>(args.size());
	benchmark::Initialize(&count, args.data());

	const fs::path unchanged = Root() / "unchanged";
	WriteGameFolder(unchanged);
	struct StartUpShape
	{
		std::string name;
		fs::path file;
		std::vector<uint8_t> bytes;
	};
	std::vector<StartUpShape> startUp = {
		{ "anm/64KB", "Data/Misc/coffre.anm", AnmOfSize(64 << 10) },
		{ "y3d/140KB", "Data/CreatureMesh/c_cow_base.y3d", Y3dOfSize(140 << 10) },
		{ "sad/512KB", "Audio/overlap.sad", SadOfSize(512 << 10) },
	};
	if (!smallOnly)
	{
		startUp.push_back({ "anm/1MB", "Data/Misc/coffre.anm", AnmOfSize(1 << 20) });
		startUp.push_back({ "y3d/1MB", "Data/CreatureMesh/c_cow_base.y3d", Y3dOfSize(1 << 20) });
		startUp.push_back({ "sad/1MB", "Audio/overlap.sad", SadOfSize(1 << 20) });
	}
	benchmark::RegisterBenchmark("StartUp/unchanged", StartUp, std::string("unchanged"), unchanged)
	    ->Unit(benchmark::kMillisecond);
	for (const auto& shape : startUp)
	{
		const auto root = Root() / shape.name;
		WriteGameFolder(root);
		Write(root / shape.file, shape.bytes);
		g_figures[shape.name].fileBytes = static_cast<double>(shape.bytes.size());
		benchmark::RegisterBenchmark(("StartUp/" + shape.name).c_str(), StartUp, shape.name, root)
		    ->Unit(benchmark::kMillisecond)
		    ->Iterations(1);
	}

	struct FileShape
	{
		std::string name;
		std::string baseline;
		std::vector<uint8_t> bytes;
	};
	std::vector<FileShape> footpaths;
	for (const size_t size : { size_t { 64 << 10 }, size_t { 1 << 20 } })
	{
		if (smallOnly && size == (1 << 20))
		{
			continue;
		}
		const std::string tag = size == (64 << 10) ? "64KB" : "1MB";
		// As many bytes of footpaths of 100 nodes each, each its own record.
		const auto plain = BuildDistinctFootpaths(static_cast<uint32_t>(size / (100 * 34 + 13)), 100);
		footpaths.push_back({ "fot-plain/" + tag, "", plain });
		footpaths.push_back({ "fot/" + tag, "fot-plain/" + tag, FootpathOfSize(size) });
	}
	for (const auto& shape : footpaths)
	{
		const auto path = Root() / "footpaths" / (shape.name + ".fot");
		Write(path, shape.bytes);
		g_figures[shape.name].fileBytes = static_cast<double>(shape.bytes.size());
		benchmark::RegisterBenchmark(("Footpath/" + shape.name).c_str(), Footpaths, shape.name, path)
		    ->Unit(benchmark::kMillisecond);
	}

	// A LAME file (128 kbit/s) and free-format frames of about 1 MB each.
	static const auto lame = EncodeMp3(SineTone(440.0, 44100, 2, 65.0), 2, 44100);
	static const auto freeFormat = BuildFreeFormatMp3(static_cast<uint32_t>(lame.size() / 36));
	g_figures["mp3-lame/1MB"].fileBytes = static_cast<double>(lame.size());
	g_figures["mp3/1MB"].fileBytes = static_cast<double>(freeFormat.size());
	benchmark::RegisterBenchmark("Mp3/mp3-lame/1MB", Mp3, std::string("mp3-lame/1MB"), &lame)
	    ->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark("Mp3/mp3/1MB", Mp3, std::string("mp3/1MB"), &freeFormat)
	    ->Unit(benchmark::kMillisecond);

	// Music packs as they were measured: 2,000 entries over one LAME MP3 of 25 KB,
	// 8 entries over one free-format MP3 of 864 KB (576 s at 48 kHz) and that MP3
	// alone; the baseline plays one entry of the LAME file above.
	struct MusicShape
	{
		std::string name;
		std::vector<uint8_t> bytes;
	};
	const auto shortLame = EncodeMp3(SineTone(440.0, 44100, 2, 1.56), 2, 44100);
	const auto longFreeFormat = BuildFreeFormatMp3(24000, FreeFormat::Stereo48kHz);
	const std::vector<MusicShape> music = {
		{ "music-lame/1MB", BuildOverlappingSoundPack(1, lame, 0) },
		{ "music/2000x25KB", BuildOverlappingSoundPack(2000, shortLame, 0) },
		{ "music/8x864KB", BuildOverlappingSoundPack(8, longFreeFormat, 0) },
		{ "music/1x864KB", BuildOverlappingSoundPack(1, longFreeFormat, 0) },
	};
	for (const auto& shape : music)
	{
		const auto path = Root() / "music" / (shape.name + ".sad");
		Write(path, shape.bytes);
		g_figures[shape.name].fileBytes = static_cast<double>(shape.bytes.size());
		benchmark::RegisterBenchmark(("Music/" + shape.name).c_str(), Music, shape.name, path)
		    ->Unit(benchmark::kMillisecond)
		    ->Iterations(3);
	}

	Reporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	const auto time = [&](const std::string& name)
	{
		for (const auto& [key, value] : reporter.times)
		{
			if (key == name || key.starts_with(name + "/"))
			{
				return value;
			}
		}
		return 0.0;
	};
	std::printf("\n%-14s %9s %10s %10s %10s %10s  %s\n", "shape", "file KB", "held MB", "held/file", "peak/file",
	            "time/base", "outcome");
	const double baseHeld = g_figures["unchanged"].heldBytes;
	const double baseTime = time("StartUp/unchanged");
	for (const auto& shape : startUp)
	{
		const auto& f = g_figures[shape.name];
		const double held = f.heldBytes - baseHeld;
		std::printf("%-14s %9.0f %10.2f %10.2f %10.2f %10.2f  %s\n", shape.name.c_str(), f.fileBytes / 1024, held / 1e6,
		            held / f.fileBytes, (f.peakBytes - g_figures["unchanged"].peakBytes) / f.fileBytes,
		            time("StartUp/" + shape.name) / baseTime, f.outcome.c_str());
	}
	for (const auto& shape : footpaths)
	{
		if (shape.baseline.empty())
		{
			continue;
		}
		const auto& f = g_figures[shape.name];
		std::printf("%-14s %9.0f %10.2f %10.2f %10.2f %10.2f  %s (baseline: held/file %.2f)\n", shape.name.c_str(),
		            f.fileBytes / 1024, f.heldBytes / 1e6, f.heldBytes / f.fileBytes, f.peakBytes / f.fileBytes,
		            time("Footpath/" + shape.name) / time("Footpath/" + shape.baseline), f.outcome.c_str(),
		            g_figures[shape.baseline].heldBytes / g_figures[shape.baseline].fileBytes);
	}
	const auto& mp3 = g_figures["mp3/1MB"];
	std::printf("%-14s %9.0f %10.2f %10.2f %10.2f %10.2f  %s (baseline: held/file %.2f)\n", "mp3/1MB",
	            mp3.fileBytes / 1024, mp3.heldBytes / 1e6, mp3.heldBytes / mp3.fileBytes, mp3.peakBytes / mp3.fileBytes,
	            time("Mp3/mp3/1MB") / time("Mp3/mp3-lame/1MB"), mp3.outcome.c_str(),
	            g_figures["mp3-lame/1MB"].heldBytes / g_figures["mp3-lame/1MB"].fileBytes);
	const auto& musicBase = g_figures["music-lame/1MB"];
	for (const auto& shape : music)
	{
		if (shape.name == "music-lame/1MB")
		{
			continue;
		}
		const auto& f = g_figures[shape.name];
		std::printf("%-14s %9.0f %10.2f %10.2f %10.2f %10.2f  %s, resident +%.0f MB, at the peak +%.0f MB "
		            "(baseline: held/file %.2f, peak/file %.2f)\n",
		            shape.name.c_str(), f.fileBytes / 1024, f.heldBytes / 1e6, f.heldBytes / f.fileBytes,
		            f.peakBytes / f.fileBytes, time("Music/" + shape.name) / time("Music/music-lame/1MB"),
		            f.outcome.c_str(), f.residentGrowth / 1e6, f.residentPeak / 1e6,
		            musicBase.heldBytes / musicBase.fileBytes, musicBase.peakBytes / musicBase.fileBytes);
	}
	fs::remove_all(Root());
	benchmark::Shutdown();
	return 0;
}
