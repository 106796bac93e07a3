// Throughput of the format readers over bytes already in memory, next to a memcpy
// of the same bytes in the same run.
#include "fixtures/LNDBuilder.h"
#include "fixtures/PackBuilder.h"
#include "fixtures/Y3DBuilder.h"
#include "velmorand/lnd/LNDFile.h"
#include "velmorand/pack/PackFile.h"
#include "velmorand/y3d/Y3DFile.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

// A mesh of two submeshes, four primitives of 1000 vertices and 1000 triangles
// each, bones and vertex groups, and one skin: about 300 KiB.
std::vector<uint8_t> BuildMesh(uint32_t seed)
{
	Y3DSpec spec;
	// The seed goes into the skin entry and into every vertex value, so meshes built from
	// different seeds differ in their bytes.
	spec.skins = { { seed, static_cast<uint16_t>(seed) } };
	for (int s = 0; s < 2; ++s)
	{
		Y3DSubmeshSpec submesh;
		for (int p = 0; p < 2; ++p)
		{
			Y3DPrimitiveSpec primitive;
			for (uint32_t v = 0; v < 1000; ++v)
			{
				// With seed 3, vertex 10 gives f = 13, so its first three values are 13, 14, 15
				// and the next two 1.3 and 2.6.
				const float f = static_cast<float>(v + seed);
				primitive.vertices.push_back({ { f, f + 1, f + 2 }, { f * 0.1f, f * 0.2f }, { 0, 1, 0 } });
			}
			for (uint32_t t = 0; t < 3000; ++t)
			{
				// 3000 indices make 1000 triangles. The modulo keeps each index below the 1000
				// vertices and within 16 bits; triangle 333 wraps around as 999, 0, 1.
				primitive.indices.push_back(static_cast<uint16_t>(t % 1000));
			}
			// The two counts of 500 add up to the primitive's 1000 vertices, so they must change
			// together with the vertex loop above.
			primitive.vertexGroups = { { 500, 0 }, { 500, 1 } };
			submesh.primitives.push_back(primitive);
		}
		submesh.bones.resize(8);
		spec.submeshes.push_back(submesh);
	}
	return BuildY3D(spec).bytes;
}

// A pack of 200 meshes, seeds 0 to 199, built on the first call and kept until exit. Callers hold
// references to it, so the bytes must stay unmodified.
const std::vector<uint8_t>& MeshPack()
{
	static const std::vector<uint8_t> bytes = []
	{
		std::vector<std::vector<uint8_t>> meshes;
		for (uint32_t i = 0; i < 200; ++i)
		{
			meshes.push_back(BuildMesh(i));
		}
		return BuildPack(MeshPackBlocks({}, meshes));
	}();
	return bytes;
}

// The mesh pack written to a file of its own for the run, removed at exit.
const std::filesystem::path& MeshPackFile()
{
	static const struct File
	{
		// The process id in the name keeps two runs at the same time from overwriting or removing
		// each other's file.
		std::filesystem::path path =
		    std::filesystem::temp_directory_path() / ("velmorand-formats-bench-" + std::to_string(getpid()) + ".g3d");
		File()
		{
			const auto& bytes = MeshPack();
			// The stream is a temporary, so it is flushed and closed at the end of this statement,
			// before any benchmark opens the path.
			std::ofstream(path, std::ios::binary)
			    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		}
		~File() { std::filesystem::remove(path); }
	} file;
	return file.path;
}

// The floor of any read that must copy into memory of its own: fresh memory on
// huge pages (as the pack reader asks for large blocks), one memcpy, then unmapped.
void MemcpyFreshHuge(benchmark::State& state, const std::vector<uint8_t>& source)
{
	constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
	// Rounds up to whole huge pages: 5,000,000 bytes become 3 pages, 6,291,456 bytes.
	const std::size_t length = (source.size() + kHugePage - 1) / kHugePage * kHugePage;
	for (auto _ : state)
	{
		// One huge page more than needed, because mmap aligns only to the base page size. Moving
		// the start up to a 2 MiB boundary skips less than that page, so length bytes still fit
		// behind it.
		void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (raw == MAP_FAILED)
		{
			state.SkipWithError("no memory");
			break;
		}
		// Rounds the address up to a multiple of 2 MiB: a mapping that starts at 3 MiB is used
		// from 4 MiB on.
		auto* destination =
		    reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHugePage - 1) / kHugePage * kHugePage);
		// This has to come before the copy, since the first write to a page decides how it is
		// backed. It is only a hint: if the kernel declines it, the copy still works on ordinary
		// pages.
		madvise(destination, length, MADV_HUGEPAGE);
		std::memcpy(destination, source.data(), source.size());
		benchmark::DoNotOptimize(destination);
		// Together with DoNotOptimize this makes the copied bytes count as observed; otherwise the
		// compiler could drop a copy that nobody reads.
		benchmark::ClobberMemory();
		// Unmaps from the raw address with the full length, not from the aligned one, or the
		// margins would leak on every iteration.
		munmap(raw, length + kHugePage);
	}
	// Counts the source bytes, not the rounded length, so the rate compares directly with the
	// other benchmarks over the same data.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

// Built once on the first call, like the mesh pack, and shared by the land benchmarks.
const std::vector<uint8_t>& FullLand()
{
	static const std::vector<uint8_t> bytes =
	    BuildLND({ .blockRecords = 255, .countries = 16, .materials = 64, .lowResolutionTexelBytes = { 65660 } });
	return bytes;
}

// The lowest floor: the vector is allocated and zero-filled before the loop, so its pages are
// already present and only the copy is timed.
void Memcpy(benchmark::State& state, const std::vector<uint8_t>& source)
{
	std::vector<uint8_t> destination(source.size());
	for (auto _ : state)
	{
		std::memcpy(destination.data(), source.data(), source.size());
		benchmark::DoNotOptimize(destination.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

// The readers copy into memory they allocate; this baseline pays for that too.
void MemcpyFresh(benchmark::State& state, const std::vector<uint8_t>& source)
{
	for (auto _ : state)
	{
		// Plain new leaves the bytes uninitialised, so the copy is the first to write them.
		// std::make_unique would zero them first and add a second pass over the memory to the
		// baseline.
		std::unique_ptr<uint8_t[]> destination(new uint8_t[source.size()]);
		std::memcpy(destination.get(), source.data(), source.size());
		benchmark::DoNotOptimize(destination.get());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void BM_MemcpyMeshPack(benchmark::State& state)
{
	Memcpy(state, MeshPack());
}

void BM_MemcpyFreshMeshPack(benchmark::State& state)
{
	MemcpyFresh(state, MeshPack());
}

void BM_MemcpyFreshHugeMeshPack(benchmark::State& state)
{
	MemcpyFreshHuge(state, MeshPack());
}

void BM_ReadMeshPack(benchmark::State& state)
{
	// Fetched before the loop, so building the pack on first use stays out of the timing.
	const auto& bytes = MeshPack();
	for (auto _ : state)
	{
		// A new object each iteration, so allocating and releasing its memory is part of the
		// measured time.
		pack::PackFile file;
		if (file.OpenFromBuffer(bytes) != pack::PackResult::Success)
		{
			state.SkipWithError("pack did not read");
		}
		benchmark::DoNotOptimize(file.GetMeshes().data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// The same pack read by path: the file's bytes are in the page cache after the first read.
void BM_OpenMeshPackFile(benchmark::State& state)
{
	// The first call builds the pack and writes the file, which is why it happens ahead of the
	// timed loop.
	const auto& path = MeshPackFile();
	for (auto _ : state)
	{
		pack::PackFile file;
		if (file.Open(path) != pack::PackResult::Success)
		{
			state.SkipWithError("pack did not read");
		}
		benchmark::DoNotOptimize(file.GetMeshes().data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MeshPack().size()));
}

// Reads the pack, then parses each mesh found in it; the difference from BM_ReadMeshPack is the
// cost of the mesh parsing.
void BM_ReadMeshPackAndMeshes(benchmark::State& state)
{
	const auto& bytes = MeshPack();
	for (auto _ : state)
	{
		pack::PackFile file;
		if (file.OpenFromBuffer(bytes) != pack::PackResult::Success)
		{
			state.SkipWithError("pack did not read");
		}
		for (const auto& image : file.GetMeshes())
		{
			y3d::Y3DFile mesh;
			if (mesh.OpenFromBuffer(image) != y3d::Y3DResult::Success)
			{
				state.SkipWithError("mesh did not read");
			}
			benchmark::DoNotOptimize(mesh.GetVertices().data());
		}
	}
	// The pack's bytes count once per iteration although the meshes are gone through again after
	// the pack is read, which keeps the rate comparable with the plain pack read.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_MemcpyLand(benchmark::State& state)
{
	Memcpy(state, FullLand());
}

void BM_MemcpyFreshLand(benchmark::State& state)
{
	MemcpyFresh(state, FullLand());
}

void BM_ReadLand(benchmark::State& state)
{
	const auto& bytes = FullLand();
	for (auto _ : state)
	{
		// The file object is allocated and destroyed inside the loop, so both are timed along with
		// the read.
		auto file = std::make_unique<lnd::LNDFile>();
		if (file->OpenFromBuffer(bytes) != lnd::LNDResult::Success)
		{
			state.SkipWithError("landscape did not read");
		}
		benchmark::DoNotOptimize(file->GetMaterials().data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

} // namespace

// Benchmarks run in the order registered here, which puts the copies of each data set ahead of its
// readers in the report. The unit changes only how times are shown, not the bytes per second.
BENCHMARK(BM_MemcpyMeshPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFreshMeshPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFreshHugeMeshPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshPackFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshPackAndMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyLand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFreshLand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLand)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
