// Script loops that call natives through the game's table, each against the same
// loop bound to a copy of the table whose row has no callable (the machine then pops
// and pushes zeros itself): the cost of the native over a call that does nothing.
// "per_iter" is the time of one loop iteration.
#include "CHLApi/CHLApi.h"
#include "Camera/Camera.h"
#include "Locator.h"
#include "fixtures/CVVMImageBuilder.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <velmorand/cvvm/CVVM.h>

namespace
{

using namespace velmorand;
using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

constexpr int32_t LoopCount = 100000;
constexpr uint32_t GetDistanceRow = 25;
constexpr uint32_t CallRow = 26;
constexpr uint32_t GetCameraPositionRow = 5;

struct Services
{
	Services()
	{
		auto logger = std::make_shared<spdlog::logger>("scripting", std::make_shared<spdlog::sinks::null_sink_mt>());
		logger->set_level(spdlog::level::off);
		spdlog::drop("scripting");
		spdlog::register_logger(logger);
		Locator::camera.emplace(glm::vec3(1.0f, 2.0f, 3.0f));
		Locator::chlApi.emplace();
		Locator::cvvm.emplace();
	}
};

// i = 0; while i < n: <pushes>; SYS row; <pops>; i = i + 1
CVVMImageBuilder CallLoop(uint32_t row, int pushes, int pops)
{
	CVVMImageBuilder b;
	const uint32_t counter = 1; // local 0
	const uint32_t sink = 2;    // local 1
	const uint32_t loop = b.Here();
	for (int i = 0; i < pushes; ++i)
	{
		b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, static_cast<float>(i + 1)));
	}
	b.Emit(Op(Opcode::SYS, 0, DataType::NONE, row));
	for (int i = 0; i < pops; ++i)
	{
		b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, sink));
	}
	b.Emit(Op(Opcode::PUSH, 1, DataType::INT, counter));
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, 1));
	b.Emit(Op(Opcode::ADD, 0, DataType::INT));
	b.Emit(Op(Opcode::POP, 1, DataType::INT, counter));
	b.Emit(Op(Opcode::PUSH, 1, DataType::INT, counter));
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, LoopCount));
	b.Emit(Op(Opcode::GE, 0, DataType::INT));
	b.Emit(Op(Opcode::JZ, 1, DataType::NONE, loop));
	b.Emit(Op(Opcode::END));
	b.AddScript("Loop", 0, { "i", "sink" });
	b.scripts[0].variablesOffset = 0;
	return b;
}

void RunCallLoop(benchmark::State& state, uint32_t row, int pushes, int pops, bool noOp)
{
	static const Services services;
	const auto& table = Locator::chlApi.value().GetFunctions();
	std::vector<NativeFunction> copy;
	if (noOp)
	{
		copy = table;
		copy[row].impl = nullptr;
	}
	auto& vm = Locator::cvvm.value();
	vm.Initialise(noOp ? copy : table, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	if (vm.LoadFromBuffer(CallLoop(row, pushes, pops).Build()) != 0)
	{
		throw std::runtime_error("image refused");
	}
	for (auto _ : state)
	{
		vm.StartScript("Loop", 0xFFFFFFFF);
		vm.RunTick(0xFFFFFFFF);
	}
	state.counters["per_iter"] = benchmark::Counter(
	    static_cast<double>(LoopCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	vm.Initialise(std::vector<NativeFunction> {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Natives_GetDistance(benchmark::State& state)
{
	RunCallLoop(state, GetDistanceRow, 6, 1, false);
}
void Natives_GetDistanceNoOp(benchmark::State& state)
{
	RunCallLoop(state, GetDistanceRow, 6, 1, true);
}
void Natives_GetCameraPosition(benchmark::State& state)
{
	RunCallLoop(state, GetCameraPositionRow, 0, 3, false);
}
void Natives_GetCameraPositionNoOp(benchmark::State& state)
{
	RunCallLoop(state, GetCameraPositionRow, 0, 3, true);
}
// Unimplemented: it reports itself through the "scripting" logger, here switched off.
void Natives_CallUnimplemented(benchmark::State& state)
{
	RunCallLoop(state, CallRow, 6, 1, false);
}
void Natives_CallUnimplementedNoOp(benchmark::State& state)
{
	RunCallLoop(state, CallRow, 6, 1, true);
}

} // namespace

BENCHMARK(Natives_GetDistance);
BENCHMARK(Natives_GetDistanceNoOp);
BENCHMARK(Natives_GetCameraPosition);
BENCHMARK(Natives_GetCameraPositionNoOp);
BENCHMARK(Natives_CallUnimplemented);
BENCHMARK(Natives_CallUnimplementedNoOp);
BENCHMARK_MAIN();
