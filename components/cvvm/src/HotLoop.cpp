// The hot loop: the common instructions on their common path, in threaded dispatch.
#include "ArithmeticKernels.h"
#include "velmorand/cvvm/CVVM.h"

#include <cstdint>

namespace velmorand::cvvm
{

// The common instructions on their common path, with the instruction address, the
// stack's count and counters and the executed count held in locals. It takes only
// instructions that can neither fail nor call out (so no callback can observe the
// locals) and that end the run only by yielding; at the first other one it writes the
// state back and returns false, leaving that instruction to the full dispatch. It
// returns true when a jump yielded, which ends the run. The results come from the
// same kernels as the full handlers. Instructions are fetched through the dispatch
// codes, whose entry past the end drops to the full dispatch like an unknown opcode:
// only a jump can leave the code, so only jump targets are bound-checked.
bool CVVM::RunHot(VMTask& task, const VMInstruction* code, const uint8_t* dispatch, size_t codeSize, uint32_t runStart)
{
	VMStack& stack = task.stack;
	uint32_t address = task.instructionAddress;
	// Every push and pop in here succeeds, so the pushes follow from the pops and the
	// change in the count, and only the pops are counted.
	const uint32_t countBefore = stack.count;
	const uint32_t popsBefore = stack.popCount;
	uint32_t count = countBefore;
	uint32_t pops = popsBefore;
	uint32_t executed = _executedInstructions;
	// Nor can the reference callbacks change.
	const bool watchesReferences = _watchesReferences;
	VMValue* const values = stack.values.data();
	DataType* const types = stack.types.data();
	// No callback runs in here, so neither table of variables can change. Their sizes are
	// kept in bytes, which spares a division by the size of a variable on every run.
	VMVar* const globals = _variables.data();
	const uint64_t globalBytes = _variables.size() * sizeof(VMVar);
	VMVar* const locals = task.locals.data();
	const uint64_t localBytes = task.locals.size() * sizeof(VMVar);
	const uint32_t variablesOffset = task.variablesOffset;
	// The instruction to run and its dispatch code advance together; the address is
	// worked out from them only on the way out.
	const VMInstruction* in = nullptr;
	const uint8_t* dispatchCode = nullptr;
	bool yielded = false;

	// Points `variable` at the variable with the given id, or drops to the full dispatch,
	// which reports the unknown id. A jump rather than a null result, which the compiler
	// would test again. Ids and offsets are 32-bit, so index times size stays far inside
	// 64 bits.
#define VELMORAND_VARIABLE(variable, id)                                                                               \
	VMVar* variable = nullptr;                                                                                         \
	do                                                                                                                 \
	{                                                                                                                  \
		const uint32_t variableId = (id);                                                                              \
		if (variableId <= variablesOffset)                                                                             \
		{                                                                                                              \
			if (variableId * uint64_t { sizeof(VMVar) } >= globalBytes)                                                \
			{                                                                                                          \
				goto done;                                                                                             \
			}                                                                                                          \
			variable = globals + variableId;                                                                           \
			break;                                                                                                     \
		}                                                                                                              \
		const uint64_t local = uint64_t { variableId } - variablesOffset - 1;                                          \
		if (local * sizeof(VMVar) >= localBytes)                                                                       \
		{                                                                                                              \
			goto done;                                                                                                 \
		}                                                                                                              \
		variable = locals + local;                                                                                     \
	} while (false)
	// Two operands replaced by one result.
	const auto binary = [&](VMValue result, DataType type)
	{
		values[count - 2] = result;
		types[count - 2] = type;
		--count;
		pops += 2;
	};
	const auto boolean = [](bool value) { return VMValue(value ? 1u : 0u); };

	// Threaded dispatch: each handler ends in its own indirect jump, which predicts far
	// better than one shared jump. Opcodes without a label here go to the full dispatch.
	static const void* const table[OpcodeCount + 1] = {
		&&done,    // END
		&&op_jz,   // JZ
		&&op_push, // PUSH
		&&op_pop,  // POP
		&&op_add,  // ADD
		&&done,    // SYS
		&&op_sub,  // SUB
		&&done,    // NEG
		&&op_mul,  // MUL
		&&done,    // DIV
		&&done,    // MOD
		&&done,    // NOT
		&&done,    // AND
		&&done,    // OR
		&&done,    // EQ
		&&done,    // NE
		&&op_ge,   // GE
		&&op_le,   // LE
		&&op_gt,   // GT
		&&op_lt,   // LT
		&&op_jmp,  // JMP
		&&done,    // SLEEP
		&&done,    // EXCEPT
		&&done,    // CAST
		&&done,    // RUN
		&&done,    // ENDEXCEPT
		&&done,    // RETEXCEPT
		&&done,    // FAILEXCEPT
		&&done,    // BRKEXCEPT
		&&done,    // SWAP
		&&op_next, // LINE
		&&done,    // unknown opcode or past the end
	};
#define VELMORAND_DISPATCH() goto* table[*dispatchCode]
	// Steps past the instruction just run.
#define VELMORAND_NEXT()                                                                                               \
	do                                                                                                                 \
	{                                                                                                                  \
		++executed;                                                                                                    \
		++in;                                                                                                          \
		++dispatchCode;                                                                                                \
		VELMORAND_DISPATCH();                                                                                          \
	} while (false)
	// Goes on at a jump's target, which may lie anywhere. Only a jump can go back, so a run
	// that reached its limit is handed to the full dispatch here, which stops it.
#define VELMORAND_JUMP(target)                                                                                         \
	do                                                                                                                 \
	{                                                                                                                  \
		++executed;                                                                                                    \
		address = (target);                                                                                            \
		if (address >= codeSize || executed - runStart >= MaxRunInstructions)                                          \
		{                                                                                                              \
			goto leave;                                                                                                \
		}                                                                                                              \
		in = code + address;                                                                                           \
		dispatchCode = dispatch + address;                                                                             \
		VELMORAND_DISPATCH();                                                                                          \
	} while (false)

	if (count > VMStack::Capacity || address >= codeSize)
	{
		goto leave; // a corrupt count or a run off the code: the full dispatch reports it
	}
	in = code + address;
	dispatchCode = dispatch + address;
	VELMORAND_DISPATCH();

op_push:
	if (count >= VMStack::Capacity)
	{
		goto done;
	}
	if (in->mode == mode::Immediate)
	{
		values[count] = in->data;
		types[count] = in->type;
	}
	else
	{
		VELMORAND_VARIABLE(variable, in->data.uintVal);
		values[count] = variable->value;
		types[count] = variable->type;
	}
	++count;
	VELMORAND_NEXT();

op_pop:
	if (count == 0)
	{
		goto done;
	}
	if (in->mode == mode::Reference)
	{
		VELMORAND_VARIABLE(variable, in->data.uintVal);
		if (watchesReferences && ((types[count - 1] == DataType::OBJECT && _addReference) ||
		                          (variable->type == DataType::OBJECT && _removeReference)))
		{
			goto done;
		}
		variable->type = types[count - 1];
		variable->value = values[count - 1];
	}
	--count;
	++pops;
	VELMORAND_NEXT();

	// One handler body per opcode, stamped out for each label.
#define VELMORAND_ARITHMETIC(op)                                                                                       \
	if (count < 2)                                                                                                     \
	{                                                                                                                  \
		goto done;                                                                                                     \
	}                                                                                                                  \
	if (in->type == DataType::INT)                                                                                     \
	{                                                                                                                  \
		binary(VMValue(kernels::IntArithmetic<op>(values[count - 2].intVal, values[count - 1].intVal)),                \
		       DataType::INT);                                                                                         \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	if (in->type == DataType::FLOAT)                                                                                   \
	{                                                                                                                  \
		binary(VMValue(kernels::FloatArithmetic<op>(values[count - 2].floatVal, values[count - 1].floatVal)),          \
		       DataType::FLOAT);                                                                                       \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	goto done
#define VELMORAND_COMPARE(op)                                                                                          \
	if (count < 2)                                                                                                     \
	{                                                                                                                  \
		goto done;                                                                                                     \
	}                                                                                                                  \
	if (in->type == DataType::INT)                                                                                     \
	{                                                                                                                  \
		binary(boolean(kernels::Ordered<op>(values[count - 2].intVal, values[count - 1].intVal)), DataType::BOOLEAN);  \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	if (in->type == DataType::FLOAT)                                                                                   \
	{                                                                                                                  \
		binary(boolean(kernels::Ordered<op>(values[count - 2].floatVal, values[count - 1].floatVal)),                  \
		       DataType::BOOLEAN);                                                                                     \
		VELMORAND_NEXT();                                                                                              \
	}                                                                                                                  \
	goto done

op_add:
	VELMORAND_ARITHMETIC(Opcode::ADD);
op_sub:
	VELMORAND_ARITHMETIC(Opcode::SUB);
op_mul:
	VELMORAND_ARITHMETIC(Opcode::MUL);
op_ge:
	VELMORAND_COMPARE(Opcode::GE);
op_le:
	VELMORAND_COMPARE(Opcode::LE);
op_gt:
	VELMORAND_COMPARE(Opcode::GT);
op_lt:
	VELMORAND_COMPARE(Opcode::LT);
#undef VELMORAND_ARITHMETIC
#undef VELMORAND_COMPARE

op_jz:
	if (count == 0)
	{
		goto done;
	}
	--count;
	++pops;
	if (values[count].uintVal != 0)
	{
		task.ticks = 1;
	}
	else if (in->mode != mode::Forward)
	{
		goto yield;
	}
	else
	{
		VELMORAND_JUMP(in->data.uintVal);
	}
	VELMORAND_NEXT();

op_jmp:
	if (in->mode != mode::Forward)
	{
		goto yield;
	}
	VELMORAND_JUMP(in->data.uintVal);

op_next:
	VELMORAND_NEXT();
#undef VELMORAND_JUMP
#undef VELMORAND_VARIABLE
#undef VELMORAND_NEXT
#undef VELMORAND_DISPATCH

yield:
	// A jump that yields ends the run here, at its target.
	address = in->data.uintVal;
	++executed;
	task.yield = true;
	yielded = true;
	goto leave;
done:
	address = static_cast<uint32_t>(dispatchCode - dispatch);
leave:
	task.instructionAddress = address;
	stack.count = count;
	stack.pushCount += (count - countBefore) + (pops - popsBefore);
	stack.popCount = pops;
	_executedInstructions = executed;
	return yielded;
}

} // namespace velmorand::cvvm
