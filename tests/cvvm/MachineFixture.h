/*
 * Runs one script machine for a test and keeps what it reports. AddNative fills the native table,
 * Init hands that table and the recording callbacks to the machine, and Load then gives it a built
 * image, so the tests call them in that order. Each callback adds a line to events; stops and
 * errors also go into lists of their own, for checks that need the id or the text.
 */
#pragma once
// A machine bound to a small native table that records every callback, for the
// machine's own tests.

#include "fixtures/CVVMImageBuilder.h"
#include "velmorand/cvvm/CVVM.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::testing
{

struct Machine
{
	using CVVM = cvvm::CVVM;
	using ErrorCode = cvvm::ErrorCode;
	using NativeFunction = cvvm::NativeFunction;
	using VMVar = cvvm::VMVar;

	CVVM vm;
	std::vector<NativeFunction> natives;
	std::vector<std::string> events;

	struct Error
	{
		ErrorCode code;
		std::string text;
		uint32_t datum;
		bool operator==(const Error&) const = default;
	};
	std::vector<Error> errors;
	std::vector<uint32_t> stopped;

	// Takes index 0, so the first AddNative returns 1, the operand a SYS instruction needs to call
	// that native.
	Machine() { natives.emplace_back(nullptr, 0, 0, "NONE"); }

	uint32_t AddNative(std::function<void()> impl, int32_t in, uint32_t out, std::string name)
	{
		natives.emplace_back(std::move(impl), in, out, std::move(name));
		return static_cast<uint32_t>(natives.size() - 1);
	}

	// The callbacks capture this, so a Machine must stay at its address from here on.
	void Init()
	{
		vm.Initialise(
		    natives, [this](uint32_t id) { events.push_back("enter " + std::to_string(id)); },
		    [this](uint32_t id) { events.push_back("exit " + std::to_string(id)); },
		    [this](uint32_t id)
		    {
			    events.push_back("stop " + std::to_string(id));
			    stopped.push_back(id);
		    },
		    [this](ErrorCode code, const std::string& text, uint32_t datum)
		    {
			    events.push_back("error " + std::to_string(static_cast<int>(code)));
			    errors.push_back({ code, text, datum });
		    },
		    [this](uint32_t id) { events.push_back("add " + std::to_string(id)); },
		    [this](uint32_t id) { events.push_back("remove " + std::to_string(id)); });
	}

	// A failed ASSERT leaves only this function; the calling test goes on.
	void Load(const CVVMImageBuilder& b) { ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u); }

	const VMVar& Global(uint32_t id) const { return vm.GetVariables().at(id); }
	float GlobalFloat(uint32_t id) const { return Global(id).value.floatVal; }
};

// Adds 1.0 to a global: four instructions.
inline void Increment(CVVMImageBuilder& b, uint32_t global)
{
	using cvvm::DataType;
	using cvvm::Opcode;
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, global));
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
	b.Emit(Op(Opcode::ADD, 0, DataType::FLOAT));
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, global));
}

} // namespace velmorand::testing
