/*
 * Gives each test a full set of Locator services for script natives to work on, and takes it away
 * again afterwards. SetUp fills the Locator and then initialises the machine with the api's
 * function table, so that a test can push arguments, run a row with Call and pop what it left.
 * What the machine reports goes to errors, and what is logged on the scripting logger goes to
 * sink. A derived fixture that overrides SetUp or TearDown has to call the ones here as well.
 */
#pragma once
// The services the natives reach, as small stand-ins: the real camera and registry,
// a machine bound to the real table with an error recorder, an island that answers
// heights, fixed hands, a recording temple interior and an empty object-information
// image for the archetypes. A recording sink on "scripting" keeps each record with
// its call site.

#include "3D/TempleInteriorInterface.h"
#include "CHLApi/CHLApi.h"
#include "CHLApi/NativeSupport.h"
#include "Camera/Camera.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "core/Recorders.h"
#include "cvscriptx/RecordingIsland.h"
#include "fixtures/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>
#include <vector>
#include <velmorand/cvvm/CVVM.h>

namespace velmorand::testing
{

struct LogRecord
{
	spdlog::level::level_enum level;
	std::string text;
	std::string file;
	std::string function;
};

class RecordingSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
	std::vector<LogRecord> records;

protected:
	void sink_it_(const spdlog::details::log_msg& msg) override
	{
		// The message only refers to its text during the log call, so the record keeps copies. A
		// line logged without a source location has null pointers there, which become empty
		// strings.
		records.push_back({ msg.level, std::string(msg.payload.data(), msg.payload.size()),
		                    msg.source.filename != nullptr ? msg.source.filename : "",
		                    msg.source.funcname != nullptr ? msg.source.funcname : "" });
	}
	void flush_() override {}
};

class RecordingTemple final : public TempleInteriorInterface
{
public:
	bool active = false;
	// Gets an entry for each Activate or Deactivate, even when the state does not change, so
	// repeats and order can be checked.
	std::vector<std::string> calls;

	[[nodiscard]] bool Active() const override { return active; }
	[[nodiscard]] glm::vec3 GetPosition() const override { return {}; }
	void Activate() override
	{
		calls.emplace_back("Activate");
		active = true;
	}
	void Deactivate() override
	{
		calls.emplace_back("Deactivate");
		active = false;
	}
};

struct StackError
{
	cvvm::ErrorCode code;
	std::string text;
};

class NativeWorld : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		scripting = spdlog::get("scripting");
		sink = std::make_shared<RecordingSink>();
		scripting->sinks().push_back(sink);
		// Read before the level is changed, as TearDown puts it back on a logger that outlives the
		// test.
		previousLevel = scripting->level();
		scripting->set_level(spdlog::level::trace);

		Locator::camera.emplace(glm::vec3(0.0f));
		registry = &Locator::ecsRegistry.emplace();
		Locator::infoConstants.set(std::make_shared<const v120::InfoConstants>());
		island = std::make_shared<RecordingIsland>();
		Locator::landIsland.set(island);
		hands = &Locator::handSystem.emplace<FixedHands>();
		temple = &Locator::templeInterior.emplace<RecordingTemple>();
		api = &Locator::chlApi.emplace();
		vm = &Locator::cvvm.emplace();
		// This state is not held by the Locator, so renewing the services alone would not clear
		// it.
		chlapi::ForgetScriptState();
		vm->Initialise(api->GetFunctions(), {}, {}, {},
		               [this](cvvm::ErrorCode code, const std::string& text, uint32_t) {
			               errors.push_back({ code, text });
		               },
		               {}, {});
	}

	void TearDown() override
	{
		// The exact reverse of the order in SetUp, so that a service goes before the ones that
		// were there when it was made.
		Locator::cvvm.reset();
		Locator::chlApi.reset();
		Locator::templeInterior.reset();
		Locator::handSystem.reset();
		Locator::landIsland.reset();
		Locator::infoConstants.reset();
		Locator::ecsRegistry.reset();
		Locator::camera.reset();
		auto& sinks = scripting->sinks();
		sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
		scripting->set_level(previousLevel);
	}

	// Calls the row as SYS would: on the current (here the global) stack.
	void Call(uint32_t row) { api->GetFunctions().at(row).impl(); }

	std::vector<cvvm::VMTypedValue> StackValues() const
	{
		const auto& stack = vm->GetGlobalStack();
		std::vector<cvvm::VMTypedValue> values;
		// Copies from index 0 up to count and pops nothing, so a test can look at the stack and
		// still use it.
		for (uint32_t i = 0; i < stack.count; ++i)
		{
			values.push_back({ stack.values[i], stack.types[i] });
		}
		return values;
	}
	void ClearStack()
	{
		while (vm->GetGlobalStack().count > 0)
		{
			vm->PopWithType();
		}
	}
	void PushPosition(float x, float y, float z)
	{
		vm->PushFloat(x);
		vm->PushFloat(y);
		vm->PushFloat(z);
	}
	glm::vec3 PopVector()
	{
		// The last component pushed is on top, so z comes off first. A wrong type fails the test,
		// but the values are still returned.
		const auto z = vm->PopWithType();
		const auto y = vm->PopWithType();
		const auto x = vm->PopWithType();
		EXPECT_EQ(z.type, cvvm::DataType::VECTOR);
		EXPECT_EQ(y.type, cvvm::DataType::VECTOR);
		EXPECT_EQ(x.type, cvvm::DataType::VECTOR);
		return { x.value.floatVal, y.value.floatVal, z.value.floatVal };
	}

	std::shared_ptr<spdlog::logger> scripting;
	std::shared_ptr<RecordingSink> sink;
	spdlog::level::level_enum previousLevel = spdlog::level::info;
	// The raw pointers here and below borrow objects the Locator owns, and dangle once TearDown
	// has reset it.
	ecs::Registry* registry = nullptr;
	std::shared_ptr<RecordingIsland> island;
	FixedHands* hands = nullptr;
	RecordingTemple* temple = nullptr;
	chlapi::CHLApi* api = nullptr;
	cvvm::CVVM* vm = nullptr;
	std::vector<StackError> errors;
};

} // namespace velmorand::testing
