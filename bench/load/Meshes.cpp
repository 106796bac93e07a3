// Crafted 16 MB meshes, loaded as the game loads them (read, parsed, built on the Noop
// device), against the plain read of their bytes: a mesh whose submesh table has 4M
// entries naming one submesh header, one at the bound of 4096 such entries padded to
// 16 MB with vertices, and a compressed mesh whose 16 MB stream inflates to 64 MiB.

#include "Common/Zlib.h"
#include "Graphics/Y3DMesh.h"
#include "LoadBench.h"
#include "fixtures/Y3DBuilder.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/y3d/Y3DFile.h>
#include <zlib.h>

using namespace velmorand;
using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{
constexpr std::size_t k_FileSize = 16u << 20;

// Copies the value in the machine's byte order, and memcpy allows any alignment. The caller must
// have sized the vector to at least at + 4 bytes.
void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
	std::memcpy(bytes.data() + at, &value, sizeof(value));
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small mesh whose submesh table holds `entries` entries naming one empty header,
// padded to 16 MB.
std::vector<uint8_t> TableNamingOneHeader(uint32_t entries)
{
	// The parts are appended to a mesh without submeshes: 20 zero bytes as the one header, then
	// the table. Both places are kept as offsets, which stay right when resize moves the bytes.
	auto bytes = BuildY3D({}).bytes;
	const auto header = static_cast<uint32_t>(bytes.size());
	bytes.resize(bytes.size() + 20, 0);
	const auto table = static_cast<uint32_t>(bytes.size());
	// The larger size wins. 4,194,304 entries take 16 MiB by themselves, so that file runs
	// slightly past the file size, while 4096 entries take 16,384 bytes and the rest is zero
	// padding.
	bytes.resize(std::max<std::size_t>(k_FileSize, table + std::size_t { entries } * 4), 0);
	for (uint32_t i = 0; i < entries; ++i)
	{
		PutU32(bytes, table + std::size_t { i } * 4, header);
	}
	// The finished mesh already has these two fields, so they are overwritten with the new entry
	// count and table offset.
	PutU32(bytes, 12, entries);
	PutU32(bytes, 16, table);
	return bytes;
}

// A 16 MB zlib stream (incompressible bytes, then zeros) stating 64 MiB.
std::vector<uint8_t> CompressedMesh()
{
	std::vector<uint8_t> plain(64u << 20, 0);
	std::mt19937 random(7);
	// The first 15 MiB are random and hardly compress, while the 49 MiB of zeros after them shrink
	// to very little. This keeps the stream near 16 MB though it inflates to 64 MiB. The fixed
	// seed makes the file the same in every run.
	for (std::size_t i = 0; i < k_FileSize - (1u << 20); ++i)
	{
		plain[i] = static_cast<uint8_t>(random());
	}
	// compress needs room for the worst case and then sets size to the bytes it wrote, so the
	// buffer is cut to that length afterwards. The four bytes in front hold the inflated size.
	uLongf size = compressBound(static_cast<uLong>(plain.size()));
	std::vector<uint8_t> out(4 + size);
	PutU32(out, 0, static_cast<uint32_t>(plain.size()));
	compress(out.data() + 4, &size, plain.data(), static_cast<uLong>(plain.size()));
	out.resize(4 + size);
	return out;
}

struct Files
{
	fs::path folder = fs::temp_directory_path() / "velmorand_load_bench_meshes";
	fs::path table = folder / "table.y3d";
	fs::path bound = folder / "bound.y3d";
	fs::path compressed = folder / "compressed.zzz";

	Files()
	{
		fs::create_directories(folder);
		Write(table, TableNamingOneHeader(4u << 20));
		Write(bound, TableNamingOneHeader(y3d::kMaxSubmeshes));
		Write(compressed, CompressedMesh());
		// The meshes are built on the Noop device, which needs no graphics hardware. It has to be
		// up before the first load and is shut down at exit.
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		rhi::init(init);
	}
	~Files()
	{
		rhi::shutdown();
		fs::remove_all(folder);
	}
};

const Files& TheFiles()
{
	static const Files files;
	return files;
}

void LoadMesh(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		const auto bytes = bench::PlainRead(file);
		// A new mesh for each iteration, so its construction and destruction are timed too.
		graphics::Y3DMesh mesh("bench");
		std::string failure;
		// The result is kept from being optimised away but not tested, so a mesh that is refused
		// is timed in the same way as one that loads.
		benchmark::DoNotOptimize(mesh.LoadFromBuffer(bytes, &failure));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

void LoadCompressed(benchmark::State& state, const fs::path& file)
{
	for (auto _ : state)
	{
		const auto bytes = bench::PlainRead(file);
		// Reads back the size that CompressedMesh put in front, and the zlib stream starts right
		// after it, at byte 4.
		uint32_t stated = 0;
		std::memcpy(&stated, bytes.data(), 4);
		auto inflated = Inflate(std::span<const uint8_t>(bytes).subspan(4), stated);
		graphics::Y3DMesh mesh("bench");
		std::string failure;
		benchmark::DoNotOptimize(mesh.LoadFromBuffer(inflated, &failure));
	}
	// Counts the compressed bytes of the file, not the 64 MiB they become, so the rate can be set
	// against the plain read.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
}

void BM_TablePlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().table);
}
void BM_TableLoad(benchmark::State& state)
{
	LoadMesh(state, TheFiles().table);
}
void BM_BoundPlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().bound);
}
void BM_BoundLoad(benchmark::State& state)
{
	LoadMesh(state, TheFiles().bound);
}
void BM_CompressedPlainRead(benchmark::State& state)
{
	bench::PlainReadBench(state, TheFiles().compressed);
}
void BM_CompressedLoad(benchmark::State& state)
{
	LoadCompressed(state, TheFiles().compressed);
}

} // namespace

// The first pair has a table far above the submesh bound and the second has one exactly at it, in
// files of nearly the same size.
BENCHMARK(BM_TablePlainRead)->Name("Meshes/SubmeshTable4M/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableLoad)->Name("Meshes/SubmeshTable4M/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundPlainRead)->Name("Meshes/SubmeshTable4096/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundLoad)->Name("Meshes/SubmeshTable4096/Load")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedPlainRead)->Name("Meshes/Compressed64MiB/PlainRead")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressedLoad)->Name("Meshes/Compressed64MiB/Load")->Unit(benchmark::kMillisecond);
