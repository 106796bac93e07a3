#pragma once
// What the natives share: the machine they work on, the "scripting" logger, and
// the stack traffic of positions and of natives that only honour their row.

#include "CHLApi/ScriptLines.h"
#include "Locator.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <spdlog/spdlog.h>
#include <string>
#include <velmorand/cvvm/CVVM.h>

namespace velmorand::chlapi
{

inline cvvm::CVVM& Vm()
{
	return Locator::cvvm.value();
}

extern std::weak_ptr<spdlog::logger> g_scriptingLogger;
extern spdlog::logger* g_scriptingLoggerRaw;
spdlog::logger* FetchScriptingLogger();

// The "scripting" logger. Scripts call natives every turn, so the registry's locked
// look-up happens once per registered logger, not once per call: the cache is
// dropped when the registry lets go of the logger it holds (the game re-creates its
// loggers at start-up).
inline spdlog::logger* ScriptingLogger()
{
	if (!g_scriptingLogger.expired()) [[likely]]
	{
		return g_scriptingLoggerRaw;
	}
	return FetchScriptingLogger();
}

// Forgets the lines and the objects of the scripts of an earlier game.
void ForgetScriptState();

// Writes a line on the "scripting" logger at the call site, once per script (ScriptLines.h).
#define VELMORAND_SCRIPT_LINE(LEVEL, native, ...)                                                                      \
	do                                                                                                                 \
	{                                                                                                                  \
		auto* velmorandLogger = ::velmorand::chlapi::ScriptingLogger();                                                \
		if (velmorandLogger->should_log(LEVEL) &&                                                                      \
		    ::velmorand::chlapi::FirstScriptLine(LEVEL, VELMORAND_FIRST_ARGUMENT(__VA_ARGS__), native,                 \
		                                         [&] { return fmt::format(__VA_ARGS__); })) [[unlikely]]               \
		{                                                                                                              \
			const ::velmorand::chlapi::DecidedScriptLine velmorandDecided;                                             \
			SPDLOG_LOGGER_CALL(velmorandLogger, LEVEL, __VA_ARGS__);                                                   \
			::velmorand::chlapi::Vm().ChargeWork(::velmorand::cvvm::CVVM::LineWork);                                   \
		}                                                                                                              \
	} while (false)
#define VELMORAND_FIRST_ARGUMENT(first, ...) first

// Objects the creating natives make for scripts, held to a room of cvvm::CVVM::MaxObjects:
// an object takes ObjectRoom of its scale. True when one more of that scale may be made;
// false after the refusal has been reported.
bool MayCreateObject(float scale);
// Counts an object made for a script.
void NoteCreatedObject(uint32_t object, float scale);
// One place for an object at a scale of at most 1, else its scale squared: what it may
// cover of a view grows so.
float ObjectRoom(float scale);

enum class Result : uint8_t
{
	None,
	Float,
	Boolean,
	Object,
	Int,
	Position, // three VECTOR values x, y, z
};

// A count of -1 (or any negative) takes nothing.
inline void DiscardArguments(int32_t count)
{
	auto& vm = Vm();
	for (int32_t i = 0; i < count; ++i)
	{
		vm.PopWithType();
	}
}

inline void PushZeros(uint32_t count, Result result)
{
	static constexpr cvvm::DataType types[] = { cvvm::DataType::NONE,   cvvm::DataType::FLOAT, cvvm::DataType::BOOLEAN,
		                                        cvvm::DataType::OBJECT, cvvm::DataType::INT,   cvvm::DataType::VECTOR };
	auto& vm = Vm();
	for (uint32_t i = 0; i < count; ++i)
	{
		vm.Push(cvvm::VMValue(0u), types[static_cast<uint8_t>(result)]);
	}
}

// Pops z, then y, then x.
inline glm::vec3 PopPosition()
{
	auto& vm = Vm();
	const float z = vm.PopFloat();
	const float y = vm.PopFloat();
	const float x = vm.PopFloat();
	return { x, y, z };
}

// Pushes x, then y, then z, so that z is on top.
inline void PushPosition(const glm::vec3& position)
{
	auto& vm = Vm();
	vm.PushVectorComponent(position.x);
	vm.PushVectorComponent(position.y);
	vm.PushVectorComponent(position.z);
}

} // namespace velmorand::chlapi
