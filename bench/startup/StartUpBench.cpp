// Start-up loading over a large generated game folder (a 100 MB mesh pack of 600
// meshes and 200 block-compressed textures, 300 single meshes of which 200 are
// compressed, 200 raw textures, 50 sound packs) on the Noop device, next to plain
// reads of the same files and zlib's uncompress of the compressed meshes, in one
// run. The page cache is warmed first. The shares of frame submissions, hull
// building and copies are measured apart and printed against the start-up time.

#include "Audio/AudioManagerNoOp.h"
#include "Common/Zlib.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Resources/StartUpLoading.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spdlog/spdlog.h>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/y3d/Y3DFile.h>
#include <zlib.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
// Seeds of the generated meshes stay in separate ranges: 0 to 599 here, 1000 to 1199 for the
// compressed ones and 2000 to 2099 for the single creature meshes.
constexpr int k_PackMeshes = 600;
constexpr int k_PackTextures = 200;
constexpr int k_CompressedMeshes = 200;
// Must stay at or below 119: the file names combine 17 species with 7 looks, and a higher count
// would index past the end of the looks.
constexpr int k_SingleMeshes = 100;
constexpr int k_RawTextures = 200;
constexpr int k_SoundPacks = 50;

// One skin and one submesh of 1200 vertices: about 170 KB. Every fourth is a
// physics mesh, so hulls are built too.
std::vector<uint8_t> Mesh(uint32_t seed)
{
	Y3DSpec spec;
	spec.skins = { { seed, static_cast<uint16_t>(seed) } };
	Y3DSubmeshSpec submesh;
	submesh.flags = seed % 4 == 0 ? 0x2000 : 0;
	Y3DPrimitiveSpec primitive;
	for (uint32_t v = 0; v < 1200; ++v)
	{
		// 7919 shares no factor with 1000, so the first 1000 vertices get 1000 different x values.
		// With seed 7, vertex 1 gives 7926 % 1000 = 926, hence the position (926, 463, 1).
		// Vertices from 1000 on repeat an x but differ in z, so no two points coincide.
		const float f = static_cast<float>((v * 7919 + seed) % 1000);
		primitive.vertices.push_back({ { f, f * 0.5f, static_cast<float>(v % 13) }, { 0.1f, 0.2f }, { 0, 1, 0 } });
	}
	for (uint32_t t = 0; t < 3600; ++t)
	{
		// 31 shares no factor with 1200, so each run of 1200 indices visits every vertex once in
		// scattered order, and the 3600 indices make three such passes. The largest is 1199, which
		// fits 16 bits.
		primitive.indices.push_back(static_cast<uint16_t>((t * 31) % 1200));
	}
	submesh.primitives = { primitive };
	spec.submeshes = { submesh };
	return BuildY3D(spec).bytes;
}

// The result is a 4-byte uncompressed size in host byte order, followed by the zlib stream.
// CompressedReadsAndUncompress takes apart this same layout, so the two must change together.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& bytes)
{
	// The buffer starts at zlib's worst-case size. compress then overwrites size with the bytes
	// really produced, and the resize below cuts the unused tail.
	uLongf size = compressBound(static_cast<uLong>(bytes.size()));
	std::vector<uint8_t> out(4 + size);
	const auto stated = static_cast<uint32_t>(bytes.size());
	std::memcpy(out.data(), &stated, 4);
	compress(out.data() + 4, &size, bytes.data(), static_cast<uLong>(bytes.size()));
	out.resize(4 + size);
	return out;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	fs::create_directories(path.parent_path());
	// The stream is a temporary, closed and flushed when the statement ends, so the file is
	// complete on disk before the directory scan and the reads that follow.
	std::ofstream(path, std::ios::binary)
	    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Read(const fs::path& path)
{
	std::vector<uint8_t> bytes(fs::file_size(path));
	std::ifstream(path, std::ios::binary)
	    .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	return bytes;
}

// Owns the generated game folder on disk for the whole run: the constructor writes it and the
// destructor deletes it. The lists it keeps are inputs for the baselines, gathered once so that no
// benchmark pays for finding or generating them.
struct Folder
{
	fs::path root = fs::temp_directory_path() / "velmorand-startup-bench";
	std::vector<fs::path> files;
	std::vector<fs::path> compressed;
	std::vector<std::vector<uint8_t>> physicsVertices; // positions of every physics submesh, for the hull share

	Folder()
	{
		// The path is the same in every run, so leftovers of an interrupted run are cleared first;
		// otherwise the scan below would list them too.
		fs::remove_all(root);
		std::vector<std::vector<uint8_t>> meshes;
		for (int i = 0; i < k_PackMeshes; ++i)
		{
			meshes.push_back(Mesh(static_cast<uint32_t>(i)));
		}
		std::vector<PackTextureSpec> textures;
		for (int i = 0; i < k_PackTextures; ++i)
		{
			// Ids run from 1 to 200, with the block header carrying the same id as its texture.
			// 32768 bytes for 256 x 256 pixels is half a byte a pixel.
			textures.push_back({ .id = static_cast<uint32_t>(i + 1),
			                     .blockHeaderId = static_cast<uint32_t>(i + 1),
			                     .width = 256,
			                     .height = 256,
			                     .pixels = std::vector<uint8_t>(32768, uint8_t(i)) });
		}
		Write(root / "Data/AllMeshes.g3d", BuildPack(MeshPackBlocks(textures, meshes)));
		ANMSpec animation;
		animation.keyframes = { { 0, std::vector<std::array<float, 12>>(20) },
			                    { 10, std::vector<std::array<float, 12>>(20) } };
		animation.duration = 20;
		// The pack holds 50 copies of one animation image, which is also written below as a file
		// of its own.
		Write(root / "Data/AllAnims.anm", BuildPack(AnimationPackBlocks(std::vector(50, BuildANM(animation).bytes))));
		Write(root / "Data/Misc/coffre.anm", BuildANM(animation).bytes);
		for (const char* file : { "Data/CreatureMesh/Hand_Boned_Base2.y3d", "Data/Misc/coffre.y3d", "Data/cone.y3d",
		                          "Data/marker.y3d", "Data/river.y3d", "Data/river2.y3d", "Data/metre_sphere.y3d" })
		{
			// Seed 7 is not a multiple of four, so none of these seven is a physics mesh.
			Write(root / file, Mesh(7));
		}
		for (int i = 0; i < k_CompressedMeshes; ++i)
		{
			// Even numbers go to one folder and odd ones to the other, 100 files each.
			const auto path = root / (i % 2 == 0 ? "Data/Citadel/OutsideMeshes" : "Data/Citadel/engine") /
			                  ("mesh" + std::to_string(i) + ".zzz");
			Write(path, Compress(Mesh(static_cast<uint32_t>(1000 + i))));
			compressed.push_back(path);
		}
		// Distinct species and appearances, so no two share an id.
		const char* species[] { "c_cow",           "a_tiger2",   "c_leopard",     "c_wolf",           "c_lion",
			                    "a_horse",         "c_tortoise", "c_zebra",       "a_bear_boned",     "c_polar_bear",
			                    "c_sheep",         "c_chimp",    "a_greek_boned", "c_mandrill_boned", "c_rhino",
			                    "c_gorilla_boned", "c_ape_boned" };
		const char* looks[] { "base", "good", "evil", "strong", "weak", "fat", "thin" };
		for (int i = 0; i < k_SingleMeshes; ++i)
		{
			// The remainder picks the species and the quotient the look, so a pair never repeats.
			// For i = 99, 99 % 17 = 14 and 99 / 17 = 5 give c_rhino_fat.y3d.
			Write(root / "Data/CreatureMesh" / (std::string(species[i % 17]) + "_" + looks[i / 17] + ".y3d"),
			      Mesh(static_cast<uint32_t>(2000 + i)));
		}
		for (int i = 0; i < k_RawTextures; ++i)
		{
			Write(root / "Data/Textures" / ("t" + std::to_string(i) + ".raw"),
			      std::vector<uint8_t>(196608, uint8_t(i)));
		}
		for (int p = 0; p < k_SoundPacks; ++p)
		{
			std::vector<SoundSampleSpec> samples;
			for (int s = 0; s < 10; ++s)
			{
				samples.push_back({ .name = "s" + std::to_string(s) + ".wav",
				                    .unknown260 = static_cast<uint32_t>(s),
				                    .data = std::vector<uint8_t>(20000, uint8_t(s)) });
			}
			Write(root / "Audio" / ("pack" + std::to_string(p) + ".sad"), BuildPack(SoundPackBlocks(samples)));
		}
		fs::create_directories(root / "Scripts/Playgrounds");
		// Runs after the last write, so the list covers everything generated. Directories are
		// skipped, as only regular files can be read back.
		for (const auto& entry : fs::recursive_directory_iterator(root))
		{
			if (entry.is_regular_file())
			{
				files.push_back(entry.path());
			}
		}
		// The step of four follows the seed % 4 test in Mesh, since pack meshes use their index as
		// seed: 600 / 4 = 150 entries, all from the pack.
		for (int i = 0; i < k_PackMeshes; i += 4)
		{
			y3d::Y3DFile file;
			file.OpenFromBuffer(meshes[static_cast<size_t>(i)]);
			const auto vertices = file.GetSubmeshVertices(0);
			// Whole vertex records are copied out as bytes, because the file object they come from
			// is destroyed at the end of each pass.
			physicsVertices.emplace_back(reinterpret_cast<const uint8_t*>(vertices.data()),
			                             reinterpret_cast<const uint8_t*>(vertices.data() + vertices.size()));
		}
		// Warm the page cache.
		uint64_t total = 0;
		for (const auto& file : files)
		{
			total += Read(file).size();
		}
		std::printf("generated %zu files, %.1f MB\n", files.size(), static_cast<double>(total) / 1e6);
	}
	~Folder() { fs::remove_all(root); }
};

// Built on the first call and removed at program exit. main makes that first call before any
// benchmark runs, which keeps the generation out of the measured times.
Folder& TheFolder()
{
	static Folder folder;
	return folder;
}

// Sets up the services a load needs and takes them down again. Benchmarks create it ahead of their
// loop, so neither step is timed.
struct Engine
{
	Engine()
	{
		spdlog::drop_all();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		rhi::init(init);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>().SetGamePath(TheFolder().root);
		Locator::audioManager.emplace<audio::AudioManagerNoOp>();
	}
	~Engine()
	{
		// Resources go before the device is shut down, because they hold handles that belong to
		// it.
		Locator::resources.reset();
		Locator::audioManager.reset();
		Locator::fileSystem.reset();
		rhi::shutdown();
	}
	// Needs a live Engine, whose file system it uses. Emplacing new Resources makes every call
	// start from empty caches; without that, later iterations would not repeat the work of the
	// first.
	static void Load()
	{
		Locator::resources.emplace<resources::Resources>();
		// As start-up does before its first load: the bound is known from the first file.
		Locator::fileSystem.value().MeasureGame({});
		LoadGameResources();
		LoadRawTextures();
	}
	static void Release()
	{
		Locator::resources.reset();
		rhi::frame(); // handles released at the frame's end
	}
};

void StartUpLoading(benchmark::State& state)
{
	Engine engine;
	for (auto _ : state)
	{
		Engine::Load();
		state.PauseTiming();
		// Dropping the caches is kept out of the time, yet must happen in every iteration so that
		// meshes and handles do not pile up.
		Engine::Release();
		state.ResumeTiming();
	}
}

void PlainReads(benchmark::State& state)
{
	for (auto _ : state)
	{
		for (const auto& file : TheFolder().files)
		{
			auto bytes = Read(file);
			benchmark::DoNotOptimize(bytes.data());
		}
	}
}

void CompressedMeshes(benchmark::State& state)
{
	Engine engine;
	resources::MeshLoader loader;
	for (auto _ : state)
	{
		for (const auto& path : TheFolder().compressed)
		{
			// The loader is called directly, with no cache in between, so each path is read and
			// decoded afresh in every iteration. The mesh dies at the end of each pass.
			auto mesh = loader(resources::FromDiskTag {}, path);
			benchmark::DoNotOptimize(mesh.get());
		}
		state.PauseTiming();
		rhi::frame();
		state.ResumeTiming();
	}
}

// The floor for CompressedMeshes: the same files read and inflated, with no mesh parsed or created
// from them.
void CompressedReadsAndUncompress(benchmark::State& state)
{
	for (auto _ : state)
	{
		for (const auto& path : TheFolder().compressed)
		{
			const auto bytes = Read(path);
			uint32_t stated = 0;
			std::memcpy(&stated, bytes.data(), 4);
			std::vector<uint8_t> out(stated);
			uLongf size = stated;
			uncompress(out.data(), &size, bytes.data() + 4, static_cast<uLong>(bytes.size() - 4));
			benchmark::DoNotOptimize(out.data());
		}
	}
}

// The parts measured apart: as many Noop frames as one start-up submits, the hulls
// of its physics submeshes, and a copy of as many bytes as the files hold.
uint64_t g_frames = 0;
uint64_t g_refused = 0;
uint64_t g_bytes = 0;

// Must run once, before the benchmarks: FrameSubmissions and CopyOfTheBytes take their amount of
// work from the totals gathered here. The counters only add up, so a second call would double
// them.
void CountStartUp()
{
	Engine engine;
	rhi::setRecorder(
	    [](std::string_view call, std::string_view args)
	    {
		    // The comparison adds 1 for a frame call and 0 for others. The line below counts
		    // create calls whose arguments mention "invalid".
		    g_frames += call == "frame";
		    g_refused += args.find("invalid") != std::string_view::npos && call.starts_with("create");
	    });
	Engine::Load();
	// Removed before Release, whose own frame would otherwise be counted as part of the start-up.
	rhi::setRecorder({});
	auto& resources = Locator::resources.value();
	std::printf("cached: %zu meshes, %zu textures, %zu animations, %zu sounds\n", resources.GetMeshes().Size(),
	            resources.GetTextures().Size(), resources.GetAnimations().Size(), resources.GetSounds().Size());
	Engine::Release();
	for (const auto& file : TheFolder().files)
	{
		g_bytes += fs::file_size(file);
	}
	std::printf("one start-up submits %llu frames; the layer refused %llu creations\n",
	            static_cast<unsigned long long>(g_frames), static_cast<unsigned long long>(g_refused));
}

void FrameSubmissions(benchmark::State& state)
{
	Engine engine;
	for (auto _ : state)
	{
		for (uint64_t i = 0; i < g_frames; ++i)
		{
			rhi::frame();
		}
	}
}

void HullBuilding(benchmark::State& state)
{
	for (auto _ : state)
	{
		for (const auto& bytes : TheFolder().physicsVertices)
		{
			btConvexHullShape hull;
			// Steps by whole vertices and copies just the first three floats, the position. The
			// condition leaves out a partial record at the end.
			for (size_t at = 0; at + sizeof(y3d::Y3DVertex) <= bytes.size(); at += sizeof(y3d::Y3DVertex))
			{
				float p[3];
				std::memcpy(p, bytes.data() + at, sizeof(p));
				// Passing false puts off the bounding box update, which would otherwise be redone
				// for each of the 1200 points; recalcLocalAabb does it once after the loop.
				hull.addPoint(btVector3(p[0], p[1], p[2]), false);
			}
			hull.recalcLocalAabb();
			hull.optimizeConvexHull();
			benchmark::DoNotOptimize(hull.getNumPoints());
		}
	}
}

void CopyOfTheBytes(benchmark::State& state)
{
	// Both buffers are filled here, so their memory is already in place when timing starts.
	// Together they take twice the size of the generated files.
	std::vector<uint8_t> from(g_bytes, 1);
	std::vector<uint8_t> to(g_bytes);
	for (auto _ : state)
	{
		std::memcpy(to.data(), from.data(), from.size());
		benchmark::ClobberMemory();
	}
}
} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	TheFolder();
	// Comes before the registrations and the run because two of the benchmarks depend on its
	// totals; with zero frames counted, FrameSubmissions would time an empty loop.
	CountStartUp();
	benchmark::RegisterBenchmark("StartUpLoading", StartUpLoading)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RegisterBenchmark("PlainReads", PlainReads)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RegisterBenchmark("CompressedMeshes", CompressedMeshes)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RegisterBenchmark("CompressedReadsAndUncompress", CompressedReadsAndUncompress)
	    ->Unit(benchmark::kMillisecond)
	    ->Iterations(5);
	benchmark::RegisterBenchmark("FrameSubmissions", FrameSubmissions)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RegisterBenchmark("HullBuilding", HullBuilding)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RegisterBenchmark("CopyOfTheBytes", CopyOfTheBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
