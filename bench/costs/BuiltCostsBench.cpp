// What each object a game file builds costs once built: each kind at its worst (the
// most entries a file of it may have, each as small as it may be, or as large), read
// and built through the real loader on OpenGL (the offscreen video driver, whose
// textures and buffers are the process's memory), against what the loader charges to
// the load account. Per entry: "measured" (resident memory), "heap" (the C++ heap
// alone) and "charged"; the figures of src/Common/BuiltCosts.h come from here.
//
//   built_costs_bench --benchmark_counters_tabular=true

#include "3D/LandIsland.h"
#include "Common/FileLines.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Registry.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Windowing/WindowingInterface.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/HeightOnlyIsland.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <velmorand/LoadAccount.h>
#include <velmorand/pack/PackFile.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{

// Loads crafted files through the game's loaders and divides the growth in resident memory, heap
// and load account by the number of entries in them. The first Measure call makes the one shared
// Game, which starts the services and writes the files before a reading is taken. Each benchmark
// hands Measure a callable that builds one kind; Measure reads the counters around it, then drops
// the result and clears the caches. The benchmarks share one process, so that clean-up keeps one
// kind out of the next one's figures.
void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	fs::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Skins(uint32_t count)
{
	Y3DSpec spec;
	for (uint32_t i = 0; i < count; ++i)
	{
		// Numbers start at 1, and the multiplier is odd, so the 16-bit values differ for up to
		// 65,536 skins even after wrapping: i = 9 gives 71,271, kept as 5,735.
		spec.skins.emplace_back(i + 1, static_cast<uint16_t>(i * 7919));
	}
	return BuildY3D(spec).bytes;
}

// Every entry is the same: one triangle and side x side texels. A side of 1 brings out the fixed
// cost of an entry, a side of 512 that of its texels.
std::vector<uint8_t> Footprints(uint32_t entries, uint32_t side)
{
	Y3DSpec spec;
	Y3DFootprintSpec footprint;
	footprint.width = side;
	footprint.height = side;
	Y3DFootprintEntrySpec entry;
	entry.triangles = { { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 } };
	// Widened before multiplying, so a large side cannot overflow 32 bits.
	entry.pixels.assign(std::size_t { side } * side, 0x1234);
	footprint.entries.assign(entries, entry);
	spec.footprint = footprint;
	return BuildY3D(spec).bytes;
}

// A footpath list of `footpaths` footpaths of `nodes` nodes each, every one its own
// record, and as many saved links each naming one of them.
std::vector<uint8_t> DistinctFootpaths(uint32_t footpaths, uint32_t nodes)
{
	FootpathWriter writer;
	// One numbering runs through links, footpaths and nodes alike. With 60 nodes a footpath takes
	// 63 numbers: the first has links 1 and 2, itself 3 and nodes 4 to 63, and the next footpath
	// is 66.
	uint32_t index = 0;
	writer.U32(footpaths);
	std::vector<uint32_t> firsts;
	for (uint32_t i = 0; i < footpaths; ++i)
	{
		writer.NewThing(++index, FootpathWriter::kFootpathLinkSave).U32(0).U8(0).Position(196605, 196605, 1.0f);
		writer.NewThing(++index, FootpathWriter::kFootpathLink).U32(0).U8(0).U32(1);
		firsts.push_back(++index);
		writer.NewThing(index, FootpathWriter::kFootpath).U32(0).U8(0).U32(nodes);
		for (uint32_t n = 0; n < nodes; ++n)
		{
			// The node's place in its footpath sets one coordinate and the footpath's number the
			// other, so no two nodes share a position.
			writer.Node(++index, 196605 + n, 196605 + i, 0.5f);
		}
		writer.U32(0);
	}
	// The file's list names each footpath again: an entity each.
	writer.U32(footpaths);
	for (const uint32_t first : firsts)
	{
		// Just the number given above, such as 3 or 66, so the footpath is named again without a
		// second copy of its nodes.
		writer.U32(first);
	}
	return writer.Bytes();
}

// `count` keyframes at rising times, each its own body of `bones` bones.
std::vector<uint8_t> DistinctKeyframes(uint32_t count, uint32_t bones)
{
	ANMSpec spec;
	// Past the last keyframe, whose time is count - 1.
	spec.duration = count + 1;
	for (uint32_t i = 0; i < count; ++i)
	{
		ANMKeyframeSpec keyframe;
		keyframe.time = i;
		// Nine values form an identity matrix and the tenth is the keyframe's number, so no two
		// bodies are equal and none can stand in for another.
		keyframe.bones.assign(bones, { 1, 0, 0, 0, 1, 0, 0, 0, 1, static_cast<float>(i), 0, 0 });
		spec.keyframes.push_back(std::move(keyframe));
	}
	return BuildANM(spec).bytes;
}

// Gives the renderer the hidden window. It borrows the pointer; Game destroys the window.
class Windowing final : public windowing::WindowingInterface
{
public:
	explicit Windowing(SDL_Window* window) : _window(window) {}
	[[nodiscard]] SDL_Window* GetWindow() const override { return _window; }
	[[nodiscard]] windowing::NativeHandles GetNativeHandles() const override { return { _window, nullptr }; }
	[[nodiscard]] uint32_t GetWindowId() const override { return 1; }
	[[nodiscard]] glm::ivec2 GetSize() const override { return { 64, 64 }; }
	[[nodiscard]] float GetAspectRatio() const override { return 1.0f; }
	void SetDisplayMode(windowing::DisplayMode) override {}

private:
	SDL_Window* _window;
};

// One height everywhere, so that footpaths can be loaded without a real landscape adding its
// memory to theirs.
class FlatIsland final : public HeightOnlyIsland
{
public:
	[[nodiscard]] float GetHeightAt(glm::vec2 /*position*/) const override { return 1.0f; }
};

// The game's services as the loaders need them, on OpenGL, with a game folder of the
// crafted files.
class Game
{
public:
	Game()
	{
		// The final 0 leaves a video driver already set in the environment in force.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		SDL_InitSubSystem(SDL_INIT_VIDEO);
		// SDL reads these attributes when it creates the window, so they must be set before it.
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		_window = SDL_CreateWindow("built_costs", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		// Without a window the run goes on with the renderer that draws nothing, and the measured
		// figures then lack what OpenGL would hold.
		const auto type = _window != nullptr ? rhi::RendererType::OpenGL : rhi::RendererType::Noop;
		if (_window != nullptr)
		{
			Locator::windowing.emplace<Windowing>(_window);
		}
		Locator::renderer.set(graphics::RendererInterface::Create(type, false));
		fs::create_directories(folder);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>().SetGamePath(folder);
		Locator::resources.emplace<resources::Resources>();
		Locator::ecsRegistry.emplace();

		// The counts in these files must match the entries each benchmark divides by. The first
		// three share out the cost of a mesh: many tiny submeshes, then 65,535 vertices in each of
		// 30, then 21,845 triangles, or 65,535 indices, in each of 32.
		Write(folder / "Data/submeshes.zzz", Compressed(NamingOneSubmesh(2000, 3, 1)));
		Write(folder / "Data/vertices.zzz", Compressed(NamingOneSubmesh(30, 65535, 1)));
		Write(folder / "Data/indices.zzz", Compressed(NamingOneSubmesh(32, 3, 21845)));
		Write(folder / "Data/skins.zzz", Compressed(Skins(256)));
		for (uint32_t i = 0; i < kFootprintMeshes; ++i)
		{
			Write(folder / ("Data/footprints" + std::to_string(i) + ".zzz"), Compressed(Footprints(16, 1)));
		}
		Write(folder / "Data/footprintTexels.zzz", Compressed(Footprints(16, 512)));
		// One byte a texel for grey and three for colour, in files that hold nothing but texels.
		Write(folder / "Data/Textures/grey.raw", std::vector<uint8_t>(1024 * 1024, 0x55));
		Write(folder / "Data/Textures/colour.raw", std::vector<uint8_t>(1024 * 1024 * 3, 0x55));
		// DXT5 packs 4 x 4 texels into 16 bytes, so 1024 x 1024 texels take as many bytes.
		Write(folder / "Data/pack.g3d",
		      BuildPack(MeshPackBlocks({ { .id = 7,
		                                   .blockHeaderId = 7,
		                                   .fourCC = "DXT5",
		                                   .width = 1024,
		                                   .height = 1024,
		                                   .pixels = std::vector<uint8_t>(1024 * 1024, 0x33) } },
		                               {})));
		Write(folder / "Data/Landscape/grid.lnd", GridSpanningIsland());
		Write(folder / "Data/Landscape/paths.fot", DistinctFootpaths(4000, 60));
		Write(folder / "Data/keyframes.anm", DistinctKeyframes(20000, 4));
	}
	~Game()
	{
		// The services go before the window, because the renderer's OpenGL context belongs to it.
		ShutDownServices();
		if (_window != nullptr)
		{
			SDL_DestroyWindow(_window);
		}
		fs::remove_all(folder);
	}
	// A copy would destroy the same window and remove the same folder a second time.
	Game(const Game&) = delete;
	Game& operator=(const Game&) = delete;

	// Shared by the constructor, which writes this many files, and BM_Footprint, which loads them.
	static constexpr uint32_t kFootprintMeshes = 150;
	// The process number keeps runs at the same time out of each other's folder.
	fs::path folder = fs::temp_directory_path() / ("velmorand_built_costs_" + std::to_string(::getpid()));

private:
	SDL_Window* _window = nullptr;
};

// Made on the first call and destroyed after main returns, so the services last through all the
// benchmarks.
Game& TheGame()
{
	static Game game;
	return game;
}

int64_t Resident()
{
	long pages = 0;
	long resident = 0;
	if (FILE* statm = std::fopen("/proc/self/statm", "r"))
	{
		// The second number is the resident size in pages: 25,000 pages of 4,096 bytes are 102.4
		// MB. If the file cannot be opened or read, the result is 0.
		if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
		{
			resident = 0;
		}
		std::fclose(statm);
	}
	return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

int64_t Heap()
{
	const auto info = mallinfo2();
	// Large allocations are mapped separately and missing from uordblks, so hblkhd is added. Freed
	// blocks that the allocator still keeps count in neither, though they may stay resident.
	return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// Builds with `load`, whose result holds what was built, and reports per entry what
// it holds and what it charged.
void Measure(benchmark::State& state, double entries, const std::function<std::shared_ptr<void>()>& load)
{
	// Called before the first reading, so that starting the services and writing the files is not
	// charged to whichever kind runs first.
	auto& game = TheGame();
	(void)game;
	for (auto _ : state)
	{
		rhi::frame();
		// Gives free heap pages back to the system. Otherwise the load could reuse pages that are
		// already resident, and its growth would look too small.
		malloc_trim(0);
		const auto resident = Resident();
		const auto heap = Heap();
		// A running total, so what this load was charged is the difference from here.
		const auto charged = load::Built();
		// Keeps what was built alive until the readings below are done.
		auto held = load();
		rhi::frame();
		malloc_trim(0);
		// Growth shared out over the entries: 4,000,000 bytes more after loading 2,000 submeshes
		// would be 2,000 each.
		state.counters["measured"] = static_cast<double>(Resident() - resident) / entries;
		state.counters["heap"] = static_cast<double>(Heap() - heap) / entries;
		state.counters["charged"] = static_cast<double>(load::Built() - charged) / entries;
		// The caches hold references of their own, so dropping this one is not enough; they are
		// cleared too before the last frame.
		held.reset();
		Locator::resources.value().GetMeshes().Clear();
		Locator::resources.value().GetTextures().Clear();
		Locator::resources.value().GetAnimations().Clear();
		rhi::frame();
	}
}

std::shared_ptr<void> Mesh(const std::string& file)
{
	auto& meshes = Locator::resources.value().GetMeshes();
	// The file name serves as the key as well. The shared pointer to void still releases the mesh
	// properly, as it keeps the original deleter.
	return meshes.Load(file, "Data/" + file).first->second;
}

void BM_Submesh(benchmark::State& state)
{
	Measure(state, 2000, [] { return Mesh("submeshes.zzz"); });
}
void BM_SubmeshVertex(benchmark::State& state)
{
	// Written as a double because the entries are passed as one; 30 x 65,535 is 1,966,050
	// vertices.
	Measure(state, 30.0 * 65535, [] { return Mesh("vertices.zzz"); });
}
void BM_SubmeshIndex(benchmark::State& state)
{
	Measure(state, 32.0 * 21845 * 3, [] { return Mesh("indices.zzz"); });
}
void BM_Skin(benchmark::State& state)
{
	Measure(state, 256, [] { return Mesh("skins.zzz"); });
}
void BM_Footprint(benchmark::State& state)
{
	// 150 meshes of 16 footprints make 2,400 entries, enough to spread the rounding of resident
	// memory to whole pages thinly.
	Measure(state, Game::kFootprintMeshes * 16.0,
	        []
	        {
		        // Collects the meshes under one pointer, so that all of them are still held when
		        // Measure reads the counters.
		        auto all = std::make_shared<std::vector<std::shared_ptr<void>>>();
		        for (uint32_t i = 0; i < Game::kFootprintMeshes; ++i)
		        {
			        all->push_back(Mesh("footprints" + std::to_string(i) + ".zzz"));
		        }
		        return all;
	        });
}
void BM_FootprintTexel(benchmark::State& state)
{
	Measure(state, 16.0 * 512 * 512, [] { return Mesh("footprintTexels.zzz"); });
}
void BM_RawTextureByte(benchmark::State& state, const char* name, double bytes)
{
	// The divisor is the texel bytes of the file, so the result is the cost of one byte of it.
	Measure(
	    state, bytes,
	    [name]
	    {
		    auto& textures = Locator::resources.value().GetTextures();
		    return std::shared_ptr<void>(
		        textures.Load(std::string("raw/") + name, std::string("Data/Textures/") + name + ".raw").first->second);
	    });
}
void BM_PackTextureByte(benchmark::State& state)
{
	Measure(state, 1024.0 * 1024,
	        []
	        {
		        // Local to this callable, so the opened pack is released before the second reading
		        // and what stays is the texture. The reference into it below is valid until then.
		        auto pack = std::make_shared<pack::PackFile>();
		        if (pack->Open(TheGame().folder / "Data/pack.g3d") != pack::PackResult::Success)
		        {
			        throw std::runtime_error("the pack does not open");
		        }
		        const auto& texture = pack->GetTextures().begin()->second;
		        auto& textures = Locator::resources.value().GetTextures();
		        return std::shared_ptr<void>(textures.Load(texture.header.id, "7", texture).first->second);
	        });
}
void BM_Island(benchmark::State& state)
{
	// Counted as a single entry, so the figures are for the whole island.
	Measure(state, 1, [] { return std::make_shared<LandIsland>("Data/Landscape/grid.lnd"); });
}
void BM_FootpathNode(benchmark::State& state)
{
	Measure(state, 4000.0 * 60,
	        []
	        {
		        // The flat island must be in the locator before the footpaths load. The registry
		        // is emptied first, so that it holds just this file's entities.
		        Locator::landIsland.emplace<FlatIsland>();
		        Locator::ecsRegistry.value().Reset();
		        ecs::archetypes::FootpathArchetype::CreateFromFile("Data/Landscape/paths.fot");
		        // Held by the registry until the next reset.
		        return std::make_shared<int>(0);
	        });
	// Measure cannot free these, as the pointer it was given holds a mere placeholder; the
	// entities go here, before the next kind is measured.
	Locator::ecsRegistry.value().Reset();
}
void BM_AnimationKeyframe(benchmark::State& state)
{
	Measure(state, 20000,
	        []
	        {
		        auto& animations = Locator::resources.value().GetAnimations();
		        return std::shared_ptr<void>(animations.Load("keyframes", "Data/keyframes.anm").first->second);
	        });
}

} // namespace

// One pass each, since the results are counters of memory and not times; left alone, the library
// would repeat the load to steady the timing.
BENCHMARK(BM_Submesh)->Name("BuiltCost/Submesh3Vertices")->Iterations(1);
BENCHMARK(BM_SubmeshVertex)->Name("BuiltCost/SubmeshVertex")->Iterations(1);
BENCHMARK(BM_SubmeshIndex)->Name("BuiltCost/SubmeshIndex")->Iterations(1);
BENCHMARK(BM_Skin)->Name("BuiltCost/Skin")->Iterations(1);
BENCHMARK(BM_Footprint)->Name("BuiltCost/Footprint1x1")->Iterations(1);
BENCHMARK(BM_FootprintTexel)->Name("BuiltCost/FootprintTexel")->Iterations(1);
BENCHMARK_CAPTURE(BM_RawTextureByte, Grey, "grey", 1024.0 * 1024)->Name("BuiltCost/RawGreyTextureByte")->Iterations(1);
BENCHMARK_CAPTURE(BM_RawTextureByte, Colour, "colour", 3.0 * 1024 * 1024)
    ->Name("BuiltCost/RawColourTextureByte")
    ->Iterations(1);
BENCHMARK(BM_PackTextureByte)->Name("BuiltCost/PackDXT5TextureByte")->Iterations(1);
BENCHMARK(BM_Island)->Name("BuiltCost/GridSpanningIsland")->Iterations(1);
BENCHMARK(BM_FootpathNode)->Name("BuiltCost/FootpathNode")->Iterations(1);
BENCHMARK(BM_AnimationKeyframe)->Name("BuiltCost/AnimationKeyframe")->Iterations(1);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
