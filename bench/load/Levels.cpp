// Crafted 16 MB level files, loaded as a level load loads them, against the plain read
// of their bytes: a level script of lines of a command that is not carried out (each
// logged once, then counted) and one of tokens that make no statement, run against the
// game's command table; a landscape of 6,400 copies of one block record that the
// look-up table does not name, built on the Noop device; and a footpath file of as
// many nodes as a file may hold, padded to 16 MB with null entries, made into
// entities.

#include "3D/LandIsland.h"
#include "CVScriptX/Script.h"
#include "Common/FileLines.h"
#include "ECS/Archetypes/FootpathArchetype.h"
#include "ECS/Registry.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "LoadBench.h"
#include "Locator.h"
#include "fixtures/FootpathBuilder.h"
#include "fixtures/HeightOnlyIsland.h"
#include "fixtures/IslandBuilder.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string_view>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
// 16 MiB, or 16,777,216 bytes.
constexpr std::size_t k_FileSize = 16u << 20;

void Write(const fs::path& path, std::string_view bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Repeats whole lines and stops before passing the file size, so the text can end a little short.
// The 24-byte CREATE_PATH line fits 699,050 times, leaving 16 bytes unused, while "1\n" fills the
// size exactly. The line must not be empty, since only its length ends the loop.
std::string Lines(const std::string& line)
{
	std::string text;
	text.reserve(k_FileSize);
	while (text.size() + line.size() <= k_FileSize)
	{
		text += line;
	}
	return text;
}

std::vector<uint8_t> CopiedBlocks()
{
	IslandSpec spec;
	spec.countries = { MakeIslandCountry() };
	spec.blocks.assign(6400, MakeIslandBlock(0, 0, 10));
	// Of the 1024 look-up entries only the first is set, while the block list holds 6400 records.
	spec.lookUp = std::array<uint8_t, 1024> {};
	(*spec.lookUp)[0] = 1;
	return BuildIsland(spec);
}

// 262,000 nodes of one footpath, then null entries of the footpath list to 16 MB.
std::vector<uint8_t> ManyNodes()
{
	constexpr uint32_t kNodes = 262000;
	// Allows 34 bytes a node and 64 for the other fields, then fills the rest with 4-byte nulls:
	// 16,777,216 - 8,908,000 - 64 leaves 7,869,152 bytes, or 1,967,288 entries.
	const uint32_t nulls = static_cast<uint32_t>((k_FileSize - 34u * kNodes - 64) / 4);
	FootpathWriter writer;
	// The list count is the one footpath plus the nulls, so it must agree with the number of zeros
	// written at the end. The node count goes last, directly before the nodes.
	writer.U32(0).U32(1 + nulls).NewThing(1, FootpathWriter::kFootpath).U32(0).U8(0).U32(kNodes);
	for (uint32_t i = 0; i < kNodes; ++i)
	{
		// The footpath took index 1, so the nodes are numbered from 2. The first coordinate
		// repeats after 5000 nodes.
		writer.Node(i + 2, 196605 + i % 5000, 196605, 0.5f);
	}
	writer.U32(0);
	for (uint32_t i = 0; i < nulls; ++i)
	{
		writer.U32(0);
	}
	return writer.Bytes();
}

// Gives the same height everywhere, so footpaths can be loaded with an island present but without
// building a height map.
class FlatIsland final : public HeightOnlyIsland
{
public:
	[[nodiscard]] float GetHeightAt(glm::vec2 /*position*/) const override { return 1.0f; }
};

struct Files
{
	// Members are initialised in declaration order, so the folder has to stay ahead of the paths
	// built from it.
	fs::path folder = fs::temp_directory_path() / "velmorand_load_bench_levels";
	fs::path notCarriedOut = folder / "notcarriedout.txt";
	fs::path tokens = folder / "tokens.txt";
	fs::path landscape = folder / "copied.lnd";
	fs::path footpaths = folder / "nodes.fot";
	std::unique_ptr<graphics::RendererInterface> renderer;

	// Writes all four files before setting up the services, whichever benchmark asks first.
	Files()
	{
		fs::create_directories(folder);
		Write(notCarriedOut, Lines("CREATE_PATH(1, 2, 3, 4)\n"));
		Write(tokens, Lines("1\n"));
		Write(landscape, CopiedBlocks());
		Write(footpaths, ManyNodes());
		renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		Locator::ecsRegistry.emplace();
		Locator::landIsland.emplace<FlatIsland>();
	}
	~Files()
	{
		// Services go in the reverse of the order in which they were set up, with the renderer
		// last.
		Locator::landIsland.reset();
		Locator::ecsRegistry.reset();
		Locator::fileSystem.reset();
		renderer.reset();
		fs::remove_all(folder);
	}
};

const Files& TheFiles()
{
	// Built on the first call, which the benchmarks make before their timed loops, and destroyed
	// at exit, when the folder is removed.
	static const Files files;
	return files;
}

void RunLevel(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		// The read is inside the loop, so Load minus PlainRead is roughly the cost of the script
		// itself.
		const auto bytes = bench::PlainRead(file);
		// New for each iteration, so lines counted in one load do not carry over to the next. It
		// is declared before the scope that uses it and therefore outlives it.
		FileLines lines(file);
		const FileLinesScope scope(lines);
		cvscriptx::Script script;
		// The copy of the bytes into a string is timed as part of the load.
		script.Load(std::string(bytes.begin(), bytes.end()));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

void BM_NotCarriedOutPlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().notCarriedOut);
}
void BM_NotCarriedOutLoad(benchmark::State& state)
{
	RunLevel(state, TheFiles().notCarriedOut);
}
void BM_TokensPlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().tokens);
}
void BM_TokensLoad(benchmark::State& state)
{
	RunLevel(state, TheFiles().tokens);
}
void BM_LandscapePlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().landscape);
}
void BM_LandscapeLoad(benchmark::State& state)
{
	const auto& file = TheFiles().landscape;
	for (auto _ : state)
	{
		// The island opens the file itself, so there is no separate PlainRead here. It is also
		// destroyed within the iteration.
		const LandIsland island(file);
		benchmark::DoNotOptimize(island.GetBlocks().size());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}
void BM_FootpathsPlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().footpaths);
}
void BM_FootpathsLoad(benchmark::State& state)
{
	const auto& file = TheFiles().footpaths;
	for (auto _ : state)
	{
		// Without the reset, entities would pile up from one iteration to the next. It is timed,
		// so each load after the first also pays for clearing the previous one.
		Locator::ecsRegistry.value().Reset();
		ecs::archetypes::FootpathArchetype::CreateFromFile(file);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

} // namespace

// Each pair shares a name up to its last part, so a load is listed beside the plain read of the
// same file.
BENCHMARK(BM_NotCarriedOutPlainRead)->Name("Levels/LinesNotCarriedOut/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotCarriedOutLoad)->Name("Levels/LinesNotCarriedOut/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokensPlainRead)->Name("Levels/TokensWithoutAStatement/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokensLoad)->Name("Levels/TokensWithoutAStatement/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapePlainRead)->Name("Landscapes/CopiedBlocks/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandscapeLoad)->Name("Landscapes/CopiedBlocks/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootpathsPlainRead)->Name("Footpaths/ManyNodes/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootpathsLoad)->Name("Footpaths/ManyNodes/Load")->Unit(benchmark::kMillisecond);
