// Natives that stop scripts by script or file name, and the arithmetic natives.
#include "CHLApi/NativeSupport.h"
#include "CHLApi/Natives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmorand::chlapi
{

namespace
{

using Names = std::unordered_set<std::string_view>;

// Calls `each` with every name of the list no longer than `longest`, while it answers
// true, and charges the names it was given.
template <typename Each> void ForEachName(std::string_view list, size_t longest, Each&& each)
{
	size_t given = 0;
	for (size_t start = 0; start < list.size();)
	{
		const size_t space = std::min(list.find(' ', start), list.size());
		const auto name = list.substr(start, space - start);
		start = space + 1;
		// A name longer than every one it could be is not looked at.
		if (name.size() <= longest)
		{
			++given;
			if (!each(name))
			{
				break;
			}
		}
	}
	Vm().ChargeWork(cvvm::CVVM::NamesWork(given));
}

// Whether the list holds at most `count` names, found without counting past them.
bool HoldsNoMoreNamesThan(std::string_view list, size_t count)
{
	size_t names = 1;
	for (size_t space = list.find(' '); space != std::string_view::npos; space = list.find(' ', space + 1))
	{
		if (++names > count)
		{
			return false;
		}
	}
	return true;
}

// The script names, or the file names, of the live tasks.
Names LiveNames(bool files)
{
	auto& vm = Vm();
	const auto& tasks = vm.GetTasks();
	vm.ChargeWork(cvvm::CVVM::TasksWork(tasks.size()));
	Names names;
	names.reserve(tasks.size());
	for (const auto& [id, task] : tasks)
	{
		names.insert(files ? std::string_view(task.filename) : std::string_view(task.name));
	}
	return names;
}

// The names of the list at the popped offset that may name live tasks (their script names,
// or their file names): the list's own when it holds no more names than there are tasks,
// else those of the tasks' names it holds. Either way the set is no larger than the tasks,
// so a list of millions of names holds no more memory than they do, and each side is
// charged as it is read.
Names PopListed(bool files)
{
	auto& vm = Vm();
	const auto list = vm.ReadString(vm.Pop());
	const size_t longest = vm.GetLongestName();
	if (HoldsNoMoreNamesThan(list, vm.GetTasks().size()))
	{
		// The stop's walk then looks each task's name up in them.
		vm.ChargeWork(cvvm::CVVM::TasksWork(vm.GetTasks().size()));
		Names names;
		ForEachName(list, longest,
		            [&](std::string_view name)
		            {
			            names.insert(name);
			            return true;
		            });
		return names;
	}
	return ListedNames(list, LiveNames(files), longest);
}

} // namespace

Names ListedNames(std::string_view list, const Names& names, size_t longest)
{
	Names listed;
	ForEachName(list, longest,
	            [&](std::string_view name)
	            {
		            if (const auto it = names.find(name); it != names.end())
		            {
			            listed.insert(*it);
		            }
		            return listed.size() < names.size();
	            });
	return listed;
}

// Every argument is taken before any task is stopped: the running task may be among
// the stopped ones, and its stack must not be touched after that. The names are views of
// the tasks' own, read before the first task is stopped.
void StopAllScriptsExcluding()
{
	const auto names = PopListed(false);
	Vm().StopScripts([&](const std::string& name, const std::string&) { return !names.contains(name); });
}

void StopAllScriptsInFilesExcluding()
{
	const auto files = PopListed(true);
	Vm().StopScripts([&](const std::string&, const std::string& file) { return !files.contains(file); });
}

// The name is taken whole, spaces and all.
void StopScript()
{
	auto& vm = Vm();
	const size_t longest = vm.GetLongestName();
	const auto script = vm.ReadString(vm.Pop(), longest + 1);
	if (script.size() > longest)
	{
		return; // names no task: only as much of it is read
	}
	vm.StopScripts([&](const std::string& name, const std::string&) { return name == script; });
}

void StopScriptsInFiles()
{
	const auto files = PopListed(true);
	Vm().StopScripts([&](const std::string&, const std::string& file) { return files.contains(file); });
}

void StopScriptsInFilesExcluding()
{
	const auto spared = PopListed(false);
	const auto files = PopListed(true);
	Vm().StopScripts([&](const std::string& name, const std::string& file)
	                 { return files.contains(file) && !spared.contains(name); });
}

// The C library's generator, never seeded; its range is cut to 0..32767 because the
// divisor assumes that range (glibc's rand reaches 2^31 - 1).
void Random()
{
	auto& vm = Vm();
	const float max = vm.PopFloat();
	const float min = vm.PopFloat();
	const int r = std::rand() & 0x7FFF;
	const float value = (static_cast<float>(r) * (max - min)) / 32767.0f + min;
	// The rounded difference can carry the largest draw one step past max; a value that
	// is not a number stays one.
	vm.PushFloat(std::clamp(value, std::min(min, max), std::max(min, max)));
}

// Zero, negative numbers and NaN give 0.
void SquareRoot()
{
	auto& vm = Vm();
	const float x = vm.PopFloat();
	vm.PushFloat(x > 0.0f ? std::sqrt(x) : 0.0f);
}

void GetDistance()
{
	const auto second = PopPosition();
	const auto first = PopPosition();
	const float dy = second.y - first.y;
	const float dx = second.x - first.x;
	const float dz = second.z - first.z;
	const float sum = (dy * dy + dx * dx) + dz * dz;
	Vm().PushFloat(std::sqrt(sum));
}

} // namespace velmorand::chlapi
