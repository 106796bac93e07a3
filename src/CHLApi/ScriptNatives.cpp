// Natives that stop scripts by script or file name, and the arithmetic natives.
#include "CHLApi/NativeSupport.h"
#include "CHLApi/Natives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmorand::chlapi
{

std::unordered_set<std::string> SplitBySpace(std::string_view text)
{
	std::unordered_set<std::string> names;
	size_t start = 0;
	while (start < text.size())
	{
		const size_t space = text.find(' ', start);
		if (space == std::string_view::npos)
		{
			names.emplace(text.substr(start));
			break;
		}
		names.emplace(text.substr(start, space - start));
		start = space + 1;
	}
	return names;
}

namespace
{

std::unordered_set<std::string> PopNames()
{
	auto& vm = Vm();
	return SplitBySpace(vm.GetString(vm.Pop()));
}

} // namespace

// Every argument is taken before any task is stopped: the running task may be among
// the stopped ones, and its stack must not be touched after that.
void StopAllScriptsExcluding()
{
	const auto names = PopNames();
	Vm().StopScripts([&](const std::string& name, const std::string&) { return !names.contains(name); });
}

void StopAllScriptsInFilesExcluding()
{
	const auto files = PopNames();
	Vm().StopScripts([&](const std::string&, const std::string& file) { return !files.contains(file); });
}

// The name is taken whole, spaces and all.
void StopScript()
{
	auto& vm = Vm();
	const auto script = vm.GetString(vm.Pop());
	vm.StopScripts([&](const std::string& name, const std::string&) { return name == script; });
}

void StopScriptsInFiles()
{
	const auto files = PopNames();
	Vm().StopScripts([&](const std::string&, const std::string& file) { return files.contains(file); });
}

void StopScriptsInFilesExcluding()
{
	const auto spared = PopNames();
	const auto files = PopNames();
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
