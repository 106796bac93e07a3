// Crafted challenge images of 16 MB: the read of the bytes into an image and its load
// into the machine, as the game does them, against the plain read of the same file.

#include "LoadBench.h"
#include "fixtures/CVVMImageBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/cvvm/CVVMFile.h>

namespace velmorand::bench
{

namespace
{

using testing::CVVMImageBuilder;

constexpr size_t FileBytes = size_t { 16 } << 20;

// 16M empty global names: refused at its count, which would build past the account.
CVVMImageBuilder EmptyGlobalNames()
{
	CVVMImageBuilder image;
	image.globals.assign(FileBytes, "");
	image.Emit(testing::Op(cvvm::Opcode::END));
	image.AddScript("LandControlAll", 0);
	return image;
}

// 2M local names, all empty, with a data section for the rest.
CVVMImageBuilder EmptyLocalNames()
{
	constexpr std::size_t names = std::size_t { 1 } << 21;
	CVVMImageBuilder image;
	image.Emit(testing::Op(cvvm::Opcode::END));
	image.AddScript("LandControlAll", 0, std::vector<std::string>(names, ""));
	image.data.assign(FileBytes - names, 'd');
	return image;
}

const std::filesystem::path& Written(const std::string& name, CVVMImageBuilder (*make)())
{
	// Removed at exit with the program's files.
	static std::map<std::string, std::filesystem::path> files;
	auto [it, made] =
	    files.try_emplace(name, std::filesystem::temp_directory_path() /
	                                ("velmorand-load-" + std::to_string(::getpid()) + "-" + name + ".chl"));
	if (made)
	{
		const auto bytes = make().Build();
		std::ofstream(it->second, std::ios::binary)
		    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		static const bool removedAtExit = std::atexit(
		                                      []
		                                      {
			                                      for (const auto& [_, file] : files)
			                                      {
				                                      std::filesystem::remove(file);
			                                      }
		                                      }) == 0;
		(void)removedAtExit;
	}
	return it->second;
}

void LoadBench(benchmark::State& state, const std::filesystem::path& file)
{
	cvvm::CVVM vm;
	vm.Initialise(std::vector<cvvm::NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	for (auto _ : state)
	{
		cvvm::CVVMFile image;
		{
			const auto bytes = PlainRead(file);
			image.ReadFromBuffer(bytes);
		}
		benchmark::DoNotOptimize(vm.Load(std::move(image)));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
	                        static_cast<int64_t>(std::filesystem::file_size(file)));
}

void Register(const std::string& name, CVVMImageBuilder (*make)())
{
	benchmark::RegisterBenchmark(("Challenge/" + name + "/PlainRead").c_str(),
	                             [name, make](benchmark::State& state) { PlainReadBench(state, Written(name, make)); })
	    ->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark(("Challenge/" + name + "/Load").c_str(),
	                             [name, make](benchmark::State& state) { LoadBench(state, Written(name, make)); })
	    ->Unit(benchmark::kMillisecond);
}

const bool Registered = []
{
	Register("EmptyGlobalNames", EmptyGlobalNames);
	Register("EmptyLocalNames", EmptyLocalNames);
	return true;
}();

} // namespace

} // namespace velmorand::bench
