#include "CHLApi/NativeSupport.h"

#include "Common/Log.h"
#include "ECS/Registry.h"

#include <algorithm>
#include <unordered_map>
#include <vector>
#include <velmorand/EchoText.h>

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

struct LineKey
{
	uint32_t scriptId;
	const char* site;
	const char* native;
	bool operator==(const LineKey&) const = default;
};

struct LineKeyHash
{
	size_t operator()(const LineKey& key) const noexcept
	{
		const auto mix = [](size_t seed, size_t value) { return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6)); };
		return mix(mix(std::hash<uint32_t>()(key.scriptId), std::hash<const void*>()(key.site)),
		           std::hash<const void*>()(key.native));
	}
};

struct RepeatedLine
{
	spdlog::level::level_enum level;
	std::string script; // echoed
	std::string text;   // the line as first written
	uint64_t repeats = 0;
};

// In the order first written, so the counts come out in that order.
std::unordered_map<LineKey, size_t, LineKeyHash> g_lineIndex;
std::vector<RepeatedLine> g_lines;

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

bool FirstScriptLine(spdlog::level::level_enum level, const char* site, const char* native,
                     const std::function<std::string()>& text)
{
	auto& vm = Vm();
	const cvvm::VMTask* task = vm.GetCurrentTask();
	if (task == nullptr)
	{
		return true;
	}
	const auto [at, first] = g_lineIndex.try_emplace(LineKey { task->scriptId, site, native }, g_lines.size());
	if (!first)
	{
		++g_lines[at->second].repeats;
		return false;
	}
	const auto& scripts = vm.GetScripts();
	const bool known = task->scriptId >= 1 && task->scriptId <= scripts.size();
	g_lines.push_back({ level, known ? EchoText(scripts[task->scriptId - 1].name) : EchoText(task->name), text() });
	return true;
}

void SayRepeatedLines()
{
	auto* logger = ScriptingLogger();
	for (const auto& line : g_lines)
	{
		if (line.repeats == 1)
		{
			SPDLOG_LOGGER_CALL(logger, line.level, "Script {}: 1 more line \"{}\" was left out of the log", line.script,
			                   line.text);
		}
		else if (line.repeats > 1)
		{
			SPDLOG_LOGGER_CALL(logger, line.level, "Script {}: {} more lines \"{}\" were left out of the log",
			                   line.script, line.repeats, line.text);
		}
	}
	g_lines.clear();
	g_lineIndex.clear();
}

void ForgetScriptState()
{
	g_lines.clear();
	g_lineIndex.clear();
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
