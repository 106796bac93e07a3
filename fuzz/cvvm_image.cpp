// Arbitrary bytes through the compiled-script image reader, which must never
// crash, read out of bounds or allocate beyond the input, and whose accepted
// images hold only what the format allows.
#include "velmorand/cvvm/CVVMFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::cvvm;
	CVVMFile file;
	file.ReadFromBuffer({ data, size });
	if (!file.valid)
	{
		return 0;
	}
	const auto check = [](bool condition)
	{
		if (!condition)
		{
			std::abort();
		}
	};
	check(file.version == ImageVersion);
	check(file.globalStack.count <= VMStack::Capacity);
	for (const auto& task : file.tasks)
	{
		check(task.scriptId >= 1 && task.scriptId <= file.scripts.size());
		check(task.name == file.scripts[task.scriptId - 1].name);
		check(task.stack.count <= VMStack::Capacity);
	}
	for (const auto& name : file.globalNames)
	{
		check(name.size() <= MaxImageStringLength);
	}
	// Everything read came from the input.
	check(file.code.size() * 20 + file.data.size() + file.autostart.size() * 4 <= size);
	return 0;
}
