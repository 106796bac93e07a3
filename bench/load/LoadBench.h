#pragma once
// Shared by the load benchmarks: the plain read of a file's bytes, each kind's
// baseline, registered beside that kind's load as "<Kind>/PlainRead".

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace velmorand::bench
{

std::vector<uint8_t> PlainRead(const std::filesystem::path& file);
void PlainReadBench(benchmark::State& state, const std::filesystem::path& file);

} // namespace velmorand::bench
