// The script machine against Lua 5.4 on the same work. Each loop benchmark runs N
// iterations per benchmark iteration and reports "per_iter", the time of one loop
// iteration; the tick benchmarks report the time of one tick (one yield and
// resume per task).
#include "fixtures/CVVMImageBuilder.h"
#include "velmorand/cvvm/CVVM.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

// Both loop kinds use this bound. 100000 is below 2^24, so a 32-bit float counter stepping by 1
// holds every value exactly and stops after as many iterations as the integer one.
constexpr int32_t LoopCount = 100000;
constexpr int TaskCount = 1000;

// Seconds per loop iteration (or per task tick), shown with an SI prefix ("35.2n" is 35.2 ns).
void ReportPerIteration(benchmark::State& state, int64_t iterationsPerRun)
{
	// With these flags the library computes time / (value * iterations). For example, 10 runs of
	// 100000 iterations taking 0.035 s give 0.035 / 1000000, shown as 35n.
	state.counters["per_iter"] =
	    benchmark::Counter(static_cast<double>(iterationsPerRun),
	                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- CVVM -----------------------------------------------------------------------------

struct Machine
{
	CVVM vm;
	std::vector<NativeFunction> natives;

	Machine()
	{
		// Row 0 has no callable and only fills the slot, so that ADD_ONE gets index 1, the number
		// the counting loop passes to SYS.
		natives.emplace_back(nullptr, 0, 0, "NONE");
		// The callable captures this, so a Machine has to stay at the address where it was
		// constructed; a copied or moved one would still work on the old object's stack.
		natives.emplace_back(
		    [this]
		    {
			    const VMTypedValue v = vm.PopWithType();
			    // The result goes back tagged INT whatever type was popped, so the native variant
			    // of the loop is only meaningful with an INT counter.
			    vm.Push(VMValue(v.value.intVal + 1), DataType::INT);
		    },
		    1, 1, "ADD_ONE");
		vm.Initialise(natives, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	}

	void Load(const CVVMImageBuilder& b)
	{
		if (vm.LoadFromBuffer(b.Build()) != 0)
		{
			throw std::runtime_error("image refused");
		}
	}
};

// while i < n: i = i + 1, with i a local: the loop a compiler emits, eight
// instructions an iteration.
CVVMImageBuilder CountingLoop(DataType type, bool nativeCall)
{
	// Literals must be built in the loop's own type: an integer 1 stored in a VMValue does not
	// have the bits of 1.0f, which FLOAT instructions expect.
	const auto value = [type](int32_t n)
	{ return type == DataType::FLOAT ? VMValue(static_cast<float>(n)) : VMValue(n); };
	CVVMImageBuilder b;
	const uint32_t local = 1; // no globals: local 0 has id 1
	// Taken before anything is emitted for the body, so the JZ at the end jumps back to the first
	// instruction of the iteration.
	const uint32_t loop = b.Here();
	if (nativeCall)
	{
		// One SYS stands in for the pushed 1 and the ADD, so this variant runs seven instructions
		// an iteration, not eight.
		b.Emit(Op(Opcode::PUSH, 1, type, local));
		b.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
		b.Emit(Op(Opcode::POP, 1, type, local));
	}
	else
	{
		b.Emit(Op(Opcode::PUSH, 1, type, local));
		b.Emit(Op(Opcode::PUSH, 0, type, value(1)));
		b.Emit(Op(Opcode::ADD, 0, type));
		b.Emit(Op(Opcode::POP, 1, type, local));
	}
	// The test sits at the bottom and is inverted: GE gives zero while i < n, and JZ then jumps
	// back. When i reaches 100000 the result is nonzero and control falls through to END, after
	// 100000 passes.
	b.Emit(Op(Opcode::PUSH, 1, type, local));
	b.Emit(Op(Opcode::PUSH, 0, type, value(LoopCount)));
	b.Emit(Op(Opcode::GE, 0, type));
	b.Emit(Op(Opcode::JZ, 1, DataType::NONE, loop));
	b.Emit(Op(Opcode::END));
	b.AddScript("Count", 0, { "i" });
	b.scripts[0].variablesOffset = 0;
	return b;
}

void RunLoop(benchmark::State& state, DataType type, bool nativeCall)
{
	Machine m;
	m.Load(CountingLoop(type, nativeCall));
	for (auto _ : state)
	{
		// Each run starts a fresh task, and its one tick has to carry it to END. If the script
		// stopped earlier, dividing by LoopCount would give a wrong time per iteration.
		m.vm.StartScript("Count", AllScriptTypes);
		m.vm.RunTick(AllScriptTypes);
	}
	ReportPerIteration(state, LoopCount);
}

void CVVM_CountInt(benchmark::State& state)
{
	RunLoop(state, DataType::INT, false);
}
void CVVM_CountFloat(benchmark::State& state)
{
	RunLoop(state, DataType::FLOAT, false);
}
void CVVM_CountNativeCall(benchmark::State& state)
{
	RunLoop(state, DataType::INT, true);
}

// loop: i = i + 1; yield
CVVMImageBuilder YieldLoop()
{
	CVVMImageBuilder b;
	b.Emit(Op(Opcode::PUSH, 1, DataType::INT, 1u));
	b.Emit(Op(Opcode::PUSH, 0, DataType::INT, 1));
	b.Emit(Op(Opcode::ADD, 0, DataType::INT));
	b.Emit(Op(Opcode::POP, 1, DataType::INT, 1u));
	// The jump back to instruction 0 is also where the task yields, so one tick advances each task
	// by one increment.
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));
	b.AddScript("Yielder", 0, { "i" });
	b.scripts[0].variablesOffset = 0;
	return b;
}

void RunTasks(benchmark::State& state, int tasks)
{
	Machine m;
	m.Load(YieldLoop());
	// The tasks are started once, outside the timed loop, and never end, so every timed tick
	// resumes the same set. The tick's time is then divided by the number of tasks.
	for (int i = 0; i < tasks; ++i)
	{
		m.vm.StartScript("Yielder", AllScriptTypes);
	}
	for (auto _ : state)
	{
		m.vm.RunTick(AllScriptTypes);
	}
	ReportPerIteration(state, tasks);
}

void CVVM_YieldPerTick(benchmark::State& state)
{
	RunTasks(state, 1);
}
void CVVM_ThousandTasksPerTick(benchmark::State& state)
{
	RunTasks(state, TaskCount);
}

// ---- Lua ------------------------------------------------------------------------------

struct Lua
{
	lua_State* L = luaL_newstate();

	Lua()
	{
		luaL_openlibs(L);
		lua_pushcfunction(L,
		                  [](lua_State* s)
		                  {
			                  lua_pushinteger(s, lua_tointeger(s, 1) + 1);
			                  return 1;
		                  });
		lua_setglobal(L, "add_one");
		// The float version uses 0.0 and 1.0 so that its counter stays a Lua float. count_native
		// copies add_one into a local first, which keeps a global lookup out of every iteration.
		const char* source = R"(
			function count_int(n)
				local i = 0
				while i < n do i = i + 1 end
				return i
			end
			function count_float(n)
				local i = 0.0
				while i < n do i = i + 1.0 end
				return i
			end
			function count_native(n)
				local add_one = add_one
				local i = 0
				while i < n do i = add_one(i) end
				return i
			end
			function yielder()
				local i = 0
				while true do
					i = i + 1
					coroutine.yield()
				end
			end
		)";
		if (luaL_dostring(L, source) != LUA_OK)
		{
			throw std::runtime_error(lua_tostring(L, -1));
		}
	}
	~Lua() { lua_close(L); }

	// n is pushed as a float, so this suits count_float; the integer loops push their own bound.
	// The result is popped at the end, so repeated calls leave the stack at its former height.
	void Call(const char* function, lua_Number n)
	{
		lua_getglobal(L, function);
		lua_pushnumber(L, n);
		if (lua_pcall(L, 1, 1, 0) != LUA_OK)
		{
			throw std::runtime_error(lua_tostring(L, -1));
		}
		benchmark::DoNotOptimize(lua_tonumber(L, -1));
		lua_pop(L, 1);
	}
};

void RunLuaLoop(benchmark::State& state, const char* function, bool integer)
{
	Lua lua;
	for (auto _ : state)
	{
		// Pushing the bound as an integer keeps i < n a comparison of two integers, where Call
		// would make it integer against float.
		if (integer)
		{
			lua_getglobal(lua.L, function);
			lua_pushinteger(lua.L, LoopCount);
			lua_pcall(lua.L, 1, 1, 0);
			benchmark::DoNotOptimize(lua_tointeger(lua.L, -1));
			lua_pop(lua.L, 1);
		}
		else
		{
			lua.Call(function, LoopCount);
		}
	}
	ReportPerIteration(state, LoopCount);
}

void Lua_CountInt(benchmark::State& state)
{
	RunLuaLoop(state, "count_int", true);
}
void Lua_CountFloat(benchmark::State& state)
{
	RunLuaLoop(state, "count_float", false);
}
void Lua_CountNativeCall(benchmark::State& state)
{
	RunLuaLoop(state, "count_native", true);
}

void RunLuaCoroutines(benchmark::State& state, int count)
{
	Lua lua;
	std::vector<lua_State*> threads;
	for (int i = 0; i < count; ++i)
	{
		lua_State* thread = lua_newthread(lua.L);
		// luaL_ref pops the thread off the main stack and stores it in the registry. Without that
		// reference the collector could free a coroutine that is held only as a pointer in the
		// vector, and a thousand threads would pile up on the stack.
		luaL_ref(lua.L, LUA_REGISTRYINDEX); // keep it alive
		lua_getglobal(thread, "yielder");
		threads.push_back(thread);
	}
	for (auto _ : state)
	{
		for (lua_State* thread : threads)
		{
			int results = 0;
			// The first resume starts the function left on the thread's stack, and later ones
			// continue after the yield. The yielder loops forever, so any status but LUA_YIELD
			// means an error.
			if (lua_resume(thread, lua.L, 0, &results) != LUA_YIELD)
			{
				state.SkipWithError("coroutine did not yield");
				return;
			}
			// Yielded values stay on the coroutine's stack until popped; yielder passes none, so
			// results is 0 here.
			lua_pop(thread, results);
		}
	}
	ReportPerIteration(state, count);
}

void Lua_YieldPerTick(benchmark::State& state)
{
	RunLuaCoroutines(state, 1);
}
void Lua_ThousandTasksPerTick(benchmark::State& state)
{
	RunLuaCoroutines(state, TaskCount);
}

// A plain C++ loop of the same shape, as the floor of what any interpreter can reach.
void Native_CountInt(benchmark::State& state)
{
	for (auto _ : state)
	{
		int32_t i = 0;
		while (i < LoopCount)
		{
			// Making each new value observable stops the compiler from replacing the whole loop
			// with its final value.
			benchmark::DoNotOptimize(i = i + 1);
		}
	}
	ReportPerIteration(state, LoopCount);
}

} // namespace

// Registration order is report order, so each CVVM row is followed by the Lua row doing the same
// work.
BENCHMARK(Native_CountInt);
BENCHMARK(CVVM_CountInt);
BENCHMARK(Lua_CountInt);
BENCHMARK(CVVM_CountFloat);
BENCHMARK(Lua_CountFloat);
BENCHMARK(CVVM_CountNativeCall);
BENCHMARK(Lua_CountNativeCall);
BENCHMARK(CVVM_YieldPerTick);
BENCHMARK(Lua_YieldPerTick);
BENCHMARK(CVVM_ThousandTasksPerTick);
BENCHMARK(Lua_ThousandTasksPerTick);

BENCHMARK_MAIN();
