// Each case pushes its operands with immediate PUSHes, runs one instruction and
// parks the task on a yielding jump, so the task's stack shows the result.

#include "fixtures/CVVMImageBuilder.h"
#include "velmorand/cvvm/CVVM.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace velmorand::cvvm;
using velmorand::testing::CVVMImageBuilder;
using velmorand::testing::Op;

// A stack slot as raw 32-bit contents plus its type tag. The cases build both their operands and
// their expected results from these, so a result has to match in type and in bit pattern, not just
// in value.
struct Cell
{
	uint32_t bits;
	DataType type;
	// The comparison is on bits and tag. Float rules don't apply: F(0.0f) and F(-0.0f) differ
	// (0x00000000 against 0x80000000), a NaN equals a NaN with the same bits, and I(0) differs
	// from F(0).
	bool operator==(const Cell&) const = default;
};

// Google Test finds this by argument-dependent lookup when it prints a mismatched stack, so it has
// to stay in the namespace of Cell.
std::ostream& operator<<(std::ostream& os, const Cell& c)
{
	// The modulo keeps the name lookup inside the table even if a broken instruction leaves an
	// out-of-range tag, though the name printed is then that of another type. std::hex is sticky,
	// so std::dec puts the stream back before the signed value is written.
	return os << DataTypeNames[static_cast<size_t>(c.type) % DataTypeCount] << ":0x" << std::hex << c.bits << std::dec
	          << " (" << std::bit_cast<float>(c.bits) << "f / " << static_cast<int32_t>(c.bits) << ")";
}

// The conversion to unsigned keeps the two's complement pattern, so I(-3) holds 0xFFFFFFFD.
Cell I(int32_t v)
{
	return { static_cast<uint32_t>(v), DataType::INT };
}
Cell F(float v)
{
	return { std::bit_cast<uint32_t>(v), DataType::FLOAT };
}
// Holds a single component. A whole vector takes three of these cells in a row, the first
// component lowest.
Cell V(float v)
{
	return { std::bit_cast<uint32_t>(v), DataType::VECTOR };
}
Cell B(bool v)
{
	return { v ? 1u : 0u, DataType::BOOLEAN };
}
Cell O(uint32_t v)
{
	return { v, DataType::OBJECT };
}
// Zero bits with the NONE tag, which the SWAP INT case on a single value expects in place of the
// missing operand.
const Cell None { 0, DataType::NONE };

constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
// Cases with a NaN result are still compared bit by bit, so the DIVF case computes its expectation
// as 1.0f / NaN instead of assuming which NaN comes out.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// One row of the table: the stack before, the instruction, the stack after and the errors reported
// on the way.
struct OpCase
{
	// Shown by SCOPED_TRACE when the row fails, since all rows share the same assertions.
	std::string name;
	std::vector<Cell> input; // bottom first
	VMInstruction op;
	// Bottom first like the input, and the entire stack: an operand left behind or popped in
	// excess fails the row.
	std::vector<Cell> expected;
	// Compared in order and in number. ADDI on an empty stack lists STACK_EMPTY twice, once for
	// each operand it can't pop.
	std::vector<ErrorCode> errors;
};

// Puts the type ahead of the mode, unlike Op, so that most rows can leave out both mode and data.
VMInstruction T(Opcode code, DataType type, uint32_t mode = 0, VMValue data = {})
{
	return Op(code, mode, type, data);
}

// Builds the table that StackEffectsAndResults runs row by row. Each row gets its own machine, so
// rows don't depend on each other or on their order.
std::vector<OpCase> Cases()
{
	using enum Opcode;
	const auto E = [](std::initializer_list<ErrorCode> e) { return std::vector<ErrorCode>(e); };
	// Stands in where the row isn't about the instruction's type. In the NEG, EQ and NE rows it is
	// the point of the row: a type the instruction rejects with INVALID_TYPE.
	const auto DT = DataType::NONE;
	// The operand pushed first is the left one: SUBI on 2 and 5 gives -3. MULV takes its scalar
	// from below the vector, DIVV and MODV from the top. A failed instruction still leaves a
	// result, such as 0 after a division by zero; GE of OBJECT pushes false above its two
	// untouched operands, while EQ of NONE pops both first. SWAP with a type other than INT copies
	// by depth: with 1, 2, 3 on the stack, mode 0 and depth 2 gives 1, 3, 2, 3, and mode 1 and
	// depth 2 gives 1, 2, 3, 2.
	return {
		// arithmetic
		{ "ADDI", { I(2), I(3) }, T(ADD, DataType::INT), { I(5) }, {} },
		{ "ADDI wraps", { I(IntMax), I(1) }, T(ADD, DataType::INT), { I(IntMin) }, {} },
		{ "ADDI reads float bits as INT", { F(1.0f), I(1) }, T(ADD, DataType::INT), { I(0x3F800001) }, {} },
		{ "ADDF", { F(1.5f), F(2.25f) }, T(ADD, DataType::FLOAT), { F(3.75f) }, {} },
		{ "ADDV", { V(1), V(2), V(3), V(10), V(20), V(30) }, T(ADD, DataType::VECTOR), { V(11), V(22), V(33) }, {} },
		{ "ADD of OBJECT", { I(1), I(2) }, T(ADD, DataType::OBJECT), { F(0) }, E({ ErrorCode::INVALID_TYPE }) },
		{ "ADDI on an empty stack",
		  {},
		  T(ADD, DataType::INT),
		  { I(0) },
		  E({ ErrorCode::STACK_EMPTY, ErrorCode::STACK_EMPTY }) },
		{ "SUBI", { I(2), I(5) }, T(SUB, DataType::INT), { I(-3) }, {} },
		{ "SUBI wraps", { I(IntMin), I(1) }, T(SUB, DataType::INT), { I(IntMax) }, {} },
		{ "SUBF", { F(1.0f), F(0.25f) }, T(SUB, DataType::FLOAT), { F(0.75f) }, {} },
		{ "SUBV", { V(1), V(2), V(3), V(10), V(20), V(30) }, T(SUB, DataType::VECTOR), { V(-9), V(-18), V(-27) }, {} },
		{ "NEGI", { I(5) }, T(NEG, DataType::INT), { I(-5) }, {} },
		{ "NEGI of INT_MIN", { I(IntMin) }, T(NEG, DataType::INT), { I(IntMin) }, {} },
		{ "NEGF flips the sign of zero", { F(0.0f) }, T(NEG, DataType::FLOAT), { F(-0.0f) }, {} },
		{ "NEGV", { V(1), V(-2), V(0) }, T(NEG, DataType::VECTOR), { V(-1), V(2), V(-0.0f) }, {} },
		{ "NEG of NONE", { I(1), I(2) }, T(NEG, DT), { I(1), F(0) }, E({ ErrorCode::INVALID_TYPE }) },
		{ "MULI low 32 bits", { I(65536), I(65537) }, T(MUL, DataType::INT), { I(65536) }, {} },
		{ "MULF", { F(1.5f), F(-2.0f) }, T(MUL, DataType::FLOAT), { F(-3.0f) }, {} },
		{ "MULV scalar below the vector",
		  { F(2), V(1), V(2), V(3) },
		  T(MUL, DataType::VECTOR),
		  { V(2), V(4), V(6) },
		  {} },
		{ "DIVI truncates", { I(7), I(-2) }, T(DIV, DataType::INT), { I(-3) }, {} },
		{ "DIVI INT_MIN by -1", { I(IntMin), I(-1) }, T(DIV, DataType::INT), { I(IntMin) }, {} },
		{ "DIVI by zero", { I(7), I(0) }, T(DIV, DataType::INT), { I(0) }, E({ ErrorCode::DIV_BY_ZERO }) },
		{ "DIVF", { F(1.0f), F(4.0f) }, T(DIV, DataType::FLOAT), { F(0.25f) }, {} },
		{ "DIVF by -0.0", { F(1.0f), F(-0.0f) }, T(DIV, DataType::FLOAT), { F(0) }, E({ ErrorCode::DIV_BY_ZERO }) },
		{ "DIVF by NaN divides", { F(1.0f), F(NaN) }, T(DIV, DataType::FLOAT), { F(1.0f / NaN) }, {} },
		{ "DIVV scalar on top", { V(2), V(4), V(6), F(2) }, T(DIV, DataType::VECTOR), { V(1), V(2), V(3) }, {} },
		{ "DIVV by zero",
		  { V(2), V(4), V(6), F(0) },
		  T(DIV, DataType::VECTOR),
		  { V(0), V(0), V(0) },
		  E({ ErrorCode::DIV_BY_ZERO }) },
		{ "MODI", { I(7), I(-2) }, T(MOD, DataType::INT), { I(1) }, {} },
		{ "MODI sign of the dividend", { I(-7), I(2) }, T(MOD, DataType::INT), { I(-1) }, {} },
		{ "MODI INT_MIN by -1", { I(IntMin), I(-1) }, T(MOD, DataType::INT), { I(0) }, {} },
		{ "MODI by zero", { I(7), I(0) }, T(MOD, DataType::INT), { I(0) }, E({ ErrorCode::DIV_BY_ZERO }) },
		{ "MODF", { F(5.5f), F(2.0f) }, T(MOD, DataType::FLOAT), { F(1.5f) }, {} },
		{ "MODF negative", { F(-5.5f), F(2.0f) }, T(MOD, DataType::FLOAT), { F(-1.5f) }, {} },
		{ "MODF quotient beyond 64 bits", { F(0x1p80f), F(1024.0f) }, T(MOD, DataType::FLOAT), { F(0.0f) }, {} },
		{ "MODF of -0.0 keeps the sign", { F(-0.0f), F(2.0f) }, T(MOD, DataType::FLOAT), { F(-0.0f) }, {} },
		{ "MODF of -0.0 by a negative", { F(-0.0f), F(-2.0f) }, T(MOD, DataType::FLOAT), { F(0.0f) }, {} },
		{ "MODF small negative", { F(-0.5f), F(2.0f) }, T(MOD, DataType::FLOAT), { F(-0.5f) }, {} },
		{ "MODF by zero", { F(5.5f), F(0.0f) }, T(MOD, DataType::FLOAT), { F(0) }, E({ ErrorCode::DIV_BY_ZERO }) },
		{ "MODV", { V(5.5f), V(-5.5f), V(4), F(2) }, T(MOD, DataType::VECTOR), { V(1.5f), V(-1.5f), V(0) }, {} },
		{ "MODV of -0.0",
		  { V(-0.0f), V(-0.0f), V(-4), F(2) },
		  T(MOD, DataType::VECTOR),
		  { V(-0.0f), V(-0.0f), V(0) },
		  {} },
		{ "MODV by zero",
		  { V(1), V(1), V(1), F(0) },
		  T(MOD, DataType::VECTOR),
		  { V(0), V(0), V(0) },
		  E({ ErrorCode::DIV_BY_ZERO }) },
		// logic, on raw bits
		{ "NOT zero", { I(0) }, T(NOT, DT), { B(true) }, {} },
		{ "NOT -0.0 is non-zero", { F(-0.0f) }, T(NOT, DT), { B(false) }, {} },
		{ "AND", { I(3), B(false) }, T(AND, DT), { B(false) }, {} },
		{ "AND both", { I(3), O(9) }, T(AND, DT), { B(true) }, {} },
		{ "OR", { I(0), F(-0.0f) }, T(OR, DT), { B(true) }, {} },
		{ "OR neither", { I(0), I(0) }, T(OR, DT), { B(false) }, {} },
		// comparisons
		{ "EQI", { I(4), I(4) }, T(EQ, DataType::INT), { B(true) }, {} },
		{ "EQO", { O(4), O(5) }, T(EQ, DataType::OBJECT), { B(false) }, {} },
		{ "EQB compares bits", { B(true), I(2) }, T(EQ, DataType::BOOLEAN), { B(false) }, {} },
		{ "EQF 0.0 and -0.0", { F(0.0f), F(-0.0f) }, T(EQ, DataType::FLOAT), { B(true) }, {} },
		{ "EQF NaN", { F(NaN), F(NaN) }, T(EQ, DataType::FLOAT), { B(false) }, {} },
		{ "NEF NaN", { F(NaN), F(NaN) }, T(NE, DataType::FLOAT), { B(true) }, {} },
		{ "EQV", { V(1), V(2), V(3), V(1), V(2), V(3) }, T(EQ, DataType::VECTOR), { B(true) }, {} },
		{ "NEV one component", { V(1), V(2), V(3), V(1), V(2), V(4) }, T(NE, DataType::VECTOR), { B(true) }, {} },
		{ "EQ of NONE pops both", { I(7), I(1), I(1) }, T(EQ, DT), { I(7), B(false) }, E({ ErrorCode::INVALID_TYPE }) },
		{ "NE of NONE pushes false", { I(1), I(2) }, T(NE, DT), { B(false) }, E({ ErrorCode::INVALID_TYPE }) },
		{ "LTI signed", { I(-1), I(1) }, T(LT, DataType::INT), { B(true) }, {} },
		{ "GTI", { I(-1), I(1) }, T(GT, DataType::INT), { B(false) }, {} },
		{ "GEI equal", { I(3), I(3) }, T(GE, DataType::INT), { B(true) }, {} },
		{ "LEF", { F(2.5f), F(2.0f) }, T(LE, DataType::FLOAT), { B(false) }, {} },
		{ "GEF NaN", { F(NaN), F(1.0f) }, T(GE, DataType::FLOAT), { B(false) }, {} },
		{ "LTF NaN", { F(1.0f), F(NaN) }, T(LT, DataType::FLOAT), { B(false) }, {} },
		{ "GE of OBJECT keeps both operands",
		  { O(1), O(2) },
		  T(GE, DataType::OBJECT),
		  { O(1), O(2), B(false) },
		  E({ ErrorCode::INVALID_TYPE }) },
		// retyping and stack shuffling
		{ "CAST keeps the bits",
		  { F(1.5f) },
		  T(CAST, DataType::INT),
		  { { std::bit_cast<uint32_t>(1.5f), DataType::INT } },
		  {} },
		{ "POP discards", { I(1), I(2) }, T(POP, DT), { I(1) }, {} },
		{ "SWAP INT exchanges with types", { I(1), F(2) }, T(SWAP, DataType::INT), { F(2), I(1) }, {} },
		{ "SWAP INT on one value", { O(5) }, T(SWAP, DataType::INT), { O(5), None }, E({ ErrorCode::STACK_EMPTY }) },
		{ "COPY to 1 duplicates", { I(1), I(2) }, T(SWAP, DataType::FLOAT, 0, 1), { I(1), I(2), I(2) }, {} },
		{ "COPY from 1 duplicates", { I(1), I(2) }, T(SWAP, DataType::FLOAT, 1, 1), { I(1), I(2), I(2) }, {} },
		{ "COPY to 2", { I(1), I(2), F(3) }, T(SWAP, DataType::FLOAT, 0, 2), { I(1), F(3), I(2), F(3) }, {} },
		{ "COPY from 2", { I(1), I(2), F(3) }, T(SWAP, DataType::FLOAT, 1, 2), { I(1), I(2), F(3), I(2) }, {} },
		{ "COPY from 31", { I(1) }, T(SWAP, DataType::FLOAT, 1, 31), { I(1) }, E({ ErrorCode::INVALID_OPERAND }) },
		{ "COPY to 0", { I(1) }, T(SWAP, DataType::FLOAT, 0, 0), { I(1) }, E({ ErrorCode::INVALID_OPERAND }) },
		{ "COPY to -1", { I(1) }, T(SWAP, DataType::NONE, 0, -1), { I(1) }, E({ ErrorCode::INVALID_OPERAND }) },
		{ "LINE", { I(1) }, T(LINE, DT), { I(1) }, {} },
		// SLEEP on the first tick (task ticks 1): due = seconds * 10
		{ "SLEEP 0", { F(0.0f) }, T(SLEEP, DT), { B(true) }, {} },
		{ "SLEEP 1", { F(1.0f) }, T(SLEEP, DT), { B(false) }, {} },
		{ "SLEEP -1 wraps to a huge count", { F(-1.0f) }, T(SLEEP, DT), { B(false) }, {} },
		{ "SLEEP NaN is no time", { F(NaN) }, T(SLEEP, DT), { B(true) }, {} },
		{ "SLEEP +inf saturates", { F(Inf) }, T(SLEEP, DT), { B(false) }, {} },
		{ "SLEEP huge saturates", { F(1e30f) }, T(SLEEP, DT), { B(false) }, {} },
	};
}

// Assembles a small script for each row, runs it for one tick and reads the result straight from
// the task's stack. The task has to be still alive for that, which is why the script ends in a
// jump and not in END.
TEST(CVVMOpcodes, StackEffectsAndResults)
{
	for (const auto& c : Cases())
	{
		SCOPED_TRACE(c.name);
		CVVMImageBuilder b;
		for (const auto& cell : c.input)
		{
			// Passes the raw bits with the cell's own tag, so -0.0, NaN and mismatched types reach
			// the instruction unchanged.
			b.Emit(Op(Opcode::PUSH, 0, cell.type, VMValue(cell.bits)));
		}
		b.Emit(c.op);
		// Taken before the jump is emitted, so the jump targets itself. For ADDV the six PUSHes
		// sit at 0 to 5, the ADD at 6 and the jump at 7.
		const uint32_t park = b.Here();
		b.Emit(Op(Opcode::JMP, 0, DataType::NONE, park));
		b.AddScript("Case", 0);

		// A new machine for each row makes the task id 1 every time, which the lookup below relies
		// on.
		CVVM vm;
		std::vector<ErrorCode> errors;
		std::vector<NativeFunction> natives;
		vm.Initialise(
		    natives, nullptr, nullptr, nullptr,
		    [&](ErrorCode code, const std::string&, uint32_t) { errors.push_back(code); }, nullptr, nullptr);
		ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
		ASSERT_EQ(vm.StartScript("Case", AllScriptTypes), 1u);
		vm.RunTick(AllScriptTypes);

		const auto& task = vm.GetTasks().at(1);
		// Checked before the stack is read: a task that stopped short of the jump, or went
		// elsewhere, would show a stack that isn't the instruction's result.
		ASSERT_EQ(task.instructionAddress, park);
		std::vector<Cell> stack;
		// Slots are read only up to count, from index 0 at the bottom, which gives the same order
		// as the expected list.
		for (uint32_t i = 0; i < task.stack.count; ++i)
		{
			stack.push_back({ task.stack.values[i].uintVal, task.stack.types[i] });
		}
		EXPECT_EQ(stack, c.expected);
		EXPECT_EQ(errors, c.errors);
	}
}

// SLEEP 1.0 holds for ten ticks and passes from the eleventh; a JZ that finds the
// result true resets the count.
TEST(CVVMOpcodes, SleepOverTicks)
{
	CVVMImageBuilder b;
	// Globals are numbered from 1 in this order, so operand 1 below means Done and operand 2 means
	// Passes.
	b.globals = { "Done", "Passes" };
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f)); // 0
	b.Emit(Op(Opcode::SLEEP));                          // 1
	// The result is needed twice: the POP into Done consumes one copy and the JZ the other.
	b.Emit(Op(Opcode::SWAP, 0, DataType::FLOAT, 1));    // 2 keep a copy for JZ
	b.Emit(Op(Opcode::POP, 1, DataType::NONE, 1u));     // 3 Done
	// Taken while the result is false. The jump back yields, so SLEEP is evaluated once in a tick
	// and Done keeps that tick's answer for the trace.
	b.Emit(Op(Opcode::JZ, 0, DataType::NONE, 0u));      // 4 not yet: yield back to 0
	// Mode 1 reads the global, while mode 0 on the next PUSH is the literal 1.0. This stretch is
	// reached only when the JZ falls through.
	b.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, 2u));   // 5
	b.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f)); // 6
	b.Emit(Op(Opcode::ADD, 0, DataType::FLOAT));        // 7
	b.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 2u));    // 8 Passes + 1
	// Ends the tick after a pass, so the next SLEEP is not tried until the following tick.
	b.Emit(Op(Opcode::JMP, 0, DataType::NONE, 0u));     // 9 yield
	b.AddScript("Sleeper", 0);
	CVVM vm;
	std::vector<NativeFunction> natives;
	vm.Initialise(natives, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	ASSERT_EQ(vm.LoadFromBuffer(b.Build()), 0u);
	vm.StartScript("Sleeper", AllScriptTypes);
	std::string trace;
	// 23 ticks take in both passes, on ticks 11 and 21, and two more ticks that show the wait
	// starting again.
	for (int tick = 1; tick <= 23; ++tick)
	{
		vm.RunTick(AllScriptTypes);
		trace += vm.GetVariables()[1].value.uintVal != 0 ? '1' : '0';
		// The task's sleeping flag has to be the opposite of Done after every tick, including the
		// ticks on which it passes.
		EXPECT_EQ(vm.GetTasks().at(1).sleeping, vm.GetVariables()[1].value.uintVal == 0) << tick;
	}
	// Passes on tick 11; the JZ resets ticks to 1, so the next pass is ten ticks later.
	EXPECT_EQ(trace, "00000000001000000000100");
	// Counts the passes independently of the trace, which shows only the last value of Done in a
	// tick and would miss a second pass within the same one.
	EXPECT_EQ(vm.GetVariables()[2].value.floatVal, 2.0f);
}

} // namespace
