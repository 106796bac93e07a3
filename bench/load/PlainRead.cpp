// The baseline every crafted file's load is measured against: reading its bytes.

#include "LoadBench.h"

#include <benchmark/benchmark.h>
#include <fstream>

namespace velmorand::bench
{

// One read into a buffer of the file's size, as a loader that knows the size reads it.
std::vector<uint8_t> PlainRead(const std::filesystem::path& file)
{
	std::vector<uint8_t> bytes(std::filesystem::file_size(file));
	std::ifstream stream(file, std::ios::binary);
	stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	bytes.resize(static_cast<std::size_t>(stream.gcount()));
	return bytes;
}

void PlainReadBench(benchmark::State& state, const std::filesystem::path& file)
{
	for (auto _ : state)
	{
		auto bytes = PlainRead(file);
		benchmark::DoNotOptimize(bytes.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
	                        static_cast<int64_t>(std::filesystem::file_size(file)));
}

} // namespace velmorand::bench
