// The baseline every crafted file's load is measured against: reading its bytes.

#include "LoadBench.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>

namespace velmorand::bench
{

std::vector<uint8_t> PlainRead(const std::filesystem::path& file)
{
	std::ifstream stream(file, std::ios::binary);
	return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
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
