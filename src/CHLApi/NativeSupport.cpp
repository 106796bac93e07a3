#include "CHLApi/NativeSupport.h"

#include "Common/Log.h"
#include "ECS/Registry.h"

#include <vector>

namespace velmorand::chlapi
{

std::weak_ptr<spdlog::logger> g_scriptingLogger;
spdlog::logger* g_scriptingLoggerRaw = nullptr;

spdlog::logger* FetchScriptingLogger()
{
	if (auto logger = spdlog::get("scripting"))
	{
		g_scriptingLogger = logger;
		g_scriptingLoggerRaw = logger.get();
		return g_scriptingLoggerRaw;
	}
	// Not registered (yet): the silent logger, which lives as long as the program.
	return Log("scripting").get();
}

namespace
{

// The objects made for scripts, with the registry they were made in.
std::vector<registry::Entity> g_scriptObjects;
const void* g_scriptObjectsRegistry = nullptr;
// Dead objects are swept out when the cap is met, at most once in a tick.
uint32_t g_sweptInTick = UINT32_MAX;

} // namespace

void ForgetScriptState()
{
	ForgetScriptLines();
	g_scriptObjects.clear();
	g_scriptObjectsRegistry = nullptr;
	g_sweptInTick = UINT32_MAX;
}

bool MayCreateObject()
{
	auto& vm = Vm();
	vm.ChargeWork(cvvm::CVVM::ObjectWork);
	const auto& world = Locator::ecsRegistry.value();
	if (g_scriptObjectsRegistry != &world)
	{
		g_scriptObjects.clear();
		g_scriptObjectsRegistry = &world;
	}
	if (g_scriptObjects.size() < cvvm::CVVM::MaxObjects)
	{
		return true;
	}
	if (g_sweptInTick != vm.GetTicks())
	{
		g_sweptInTick = vm.GetTicks();
		std::erase_if(g_scriptObjects, [&](registry::Entity object) { return !world.Valid(object); });
		vm.ChargeWork(static_cast<uint32_t>(cvvm::CVVM::MaxObjects)); // one look at each
		if (g_scriptObjects.size() < cvvm::CVVM::MaxObjects)
		{
			return true;
		}
	}
	vm.SignalRefusal(cvvm::CVVM::RefusalKind::TooManyObjects, "too many objects");
	return false;
}

void NoteCreatedObject(uint32_t object)
{
	g_scriptObjects.push_back(registry::Entity { object });
}

} // namespace velmorand::chlapi
