// Loads an image into the machine and runs a bounded number of ticks against a
// small native table whose rows push, pop, read strings, start scripts and stop
// tasks (the running one included). The tick budget lives here, not in the machine.
#include "CVVMRunImage.h"
#include "velmorand/cvvm/CVVM.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace
{

using namespace velmorand::cvvm;

constexpr int TickBudget = 24;
constexpr size_t MaxTasks = 256;

CVVM* g_vm = nullptr;

std::vector<NativeFunction> MakeNatives()
{
	std::vector<NativeFunction> natives;
	natives.emplace_back(nullptr, 0, 0, "NONE");
	natives.emplace_back(
	    []
	    {
		    g_vm->PushVectorComponent(1.0f);
		    g_vm->PushVectorComponent(2.0f);
		    g_vm->PushVectorComponent(3.0f);
	    },
	    0, 3, "PUSH_POSITION");
	natives.emplace_back(
	    []
	    {
		    g_vm->PopFloat();
		    g_vm->Pop();
	    },
	    2, 0, "POP_TWO");
	natives.emplace_back([] { g_vm->PushBool(!g_vm->GetString(g_vm->Pop()).empty()); }, 1, 1, "HAS_TEXT");
	natives.emplace_back(
	    []
	    {
		    const auto name = g_vm->GetString(g_vm->Pop());
		    g_vm->StopScripts([&](const std::string& script, const std::string&) { return script == name; });
	    },
	    1, 0, "STOP_SCRIPT");
	natives.emplace_back(
	    []
	    {
		    const uint32_t self = g_vm->GetCurrentTask() != nullptr ? g_vm->GetCurrentTask()->taskId : 0;
		    g_vm->StopTask(self - 1);
		    g_vm->StopTask(self);
		    g_vm->StopTask(self + 1);
		    g_vm->PushInt(1); // lands on the global stack once the task is gone
	    },
	    0, 0, "STOP_NEIGHBOURS");
	natives.emplace_back(
	    []
	    {
		    // Capped, so that the runs stay short.
		    const auto name = g_vm->GetString(g_vm->Pop());
		    const bool room = g_vm->GetTasks().size() < 64;
		    g_vm->PushInt(room ? static_cast<int32_t>(g_vm->StartScript(name, 1)) : 0);
	    },
	    1, 1, "START_SCRIPT");
	natives.emplace_back(nullptr, 2, 1, "UNBOUND");
	natives.emplace_back(nullptr, -1, 0, "UNBOUND_NONE");
	return natives;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const std::vector<NativeFunction> natives = MakeNatives();

	CVVMFile file;
	file.ReadFromBuffer({ data, size });
	if (!file.valid)
	{
		return 0;
	}
	velmorand::fuzzing::PrepareImageForRun(file);

	CVVM vm;
	g_vm = &vm;
	uint32_t references = 0;
	vm.Initialise(
	    natives, [](uint32_t) {}, [](uint32_t) {}, [](uint32_t) {}, [](ErrorCode, const std::string&, uint32_t) {},
	    [&](uint32_t) { ++references; }, [&](uint32_t) { --references; });
	if (vm.Load(file) != 0)
	{
		std::abort();
	}
	for (size_t i = 0; i < vm.GetScripts().size() && i < 4; ++i)
	{
		vm.PushFloat(static_cast<float>(i));
		vm.PushObject(static_cast<uint32_t>(i + 1));
		const auto name = vm.GetScripts()[i].name;
		vm.StartScript(name, AllScriptTypes);
	}
	const std::array<uint32_t, 3> masks = { AllScriptTypes, 1u, 2u };
	// Tasks that start tasks every tick double each tick: stop before they swamp the run.
	for (int tick = 0; tick < TickBudget && !vm.GetTasks().empty() && vm.GetTasks().size() < MaxTasks; ++tick)
	{
		vm.RunTick(masks[static_cast<size_t>(tick) % masks.size()]);
	}
	vm.StopAllTasks();
	g_vm = nullptr;
	return 0;
}
