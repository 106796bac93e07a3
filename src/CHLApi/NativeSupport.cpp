#include "CHLApi/NativeSupport.h"

#include "Common/Log.h"
#include "ECS/Registry.h"

#include <algorithm>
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

// The objects made for scripts, with the room each takes and the registry they were made in.
struct ScriptObject
{
	registry::Entity entity;
	float room;
};
std::vector<ScriptObject> g_scriptObjects;
double g_roomTaken = 0.0;
const void* g_scriptObjectsRegistry = nullptr;
// Dead objects are swept out when the cap is met, at most once in a tick.
uint32_t g_sweptInTick = UINT32_MAX;

} // namespace

void ForgetScriptState()
{
	ForgetScriptLines();
	g_scriptObjects.clear();
	g_roomTaken = 0.0;
	g_scriptObjectsRegistry = nullptr;
	g_sweptInTick = UINT32_MAX;
}

float ObjectRoom(float scale)
{
	return std::max(1.0f, scale * scale);
}

bool MayCreateObject(float scale)
{
	auto& vm = Vm();
	vm.ChargeWork(cvvm::CVVM::ObjectWork);
	const auto& world = Locator::ecsRegistry.value();
	if (g_scriptObjectsRegistry != &world)
	{
		g_scriptObjects.clear();
		g_roomTaken = 0.0;
		g_scriptObjectsRegistry = &world;
	}
	constexpr auto room = static_cast<double>(cvvm::CVVM::MaxObjects);
	const double wanted = ObjectRoom(scale);
	if (g_roomTaken + wanted <= room)
	{
		return true;
	}
	if (g_sweptInTick != vm.GetTicks())
	{
		g_sweptInTick = vm.GetTicks();
		std::erase_if(g_scriptObjects, [&](const ScriptObject& object) { return !world.Valid(object.entity); });
		// Summed afresh, so that no rounding builds up over the sweeps.
		g_roomTaken = 0.0;
		for (const auto& object : g_scriptObjects)
		{
			g_roomTaken += object.room;
		}
		vm.ChargeWork(static_cast<uint32_t>(cvvm::CVVM::MaxObjects)); // one look at each
		if (g_roomTaken + wanted <= room)
		{
			return true;
		}
	}
	// Refused creations come by the million in a loop: the text is made once.
	static const std::string k_TooMany = "too many objects";
	vm.SignalRefusal(cvvm::CVVM::RefusalKind::TooManyObjects, k_TooMany);
	return false;
}

void NoteCreatedObject(uint32_t object, float scale)
{
	const float room = ObjectRoom(scale);
	g_scriptObjects.push_back({ registry::Entity { object }, room });
	g_roomTaken += room;
}

} // namespace velmorand::chlapi
