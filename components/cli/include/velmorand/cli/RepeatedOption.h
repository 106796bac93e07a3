#pragma once
// An option that takes one value keeps only the last of several: `-i a -i b` would
// read b alone and never try a. Every program refuses such a command line by name;
// list options take repeats, and a switch given twice is still just on.

#include <cxxopts.hpp>
#include <optional>
#include <string>

namespace velmorand::cli
{

// The message for the first one-value option given more than once, e.g.
// "Option ‘input’ was given 2 times, but it takes one value"; none when there is none.
inline std::optional<std::string> RepeatedOption(const cxxopts::Options& options, const cxxopts::ParseResult& result)
{
	for (const auto& group : options.groups())
	{
		for (const auto& option : options.group_help(group).options)
		{
			if (option.is_container || option.is_boolean)
			{
				continue;
			}
			const std::string& name = option.l.empty() ? option.s : option.l.front();
			if (const size_t count = result.count(name); count > 1)
			{
				return "Option " + cxxopts::LQUOTE + name + cxxopts::RQUOTE + " was given " + std::to_string(count) +
				       " times, but it takes one value";
			}
		}
	}
	return std::nullopt;
}

} // namespace velmorand::cli
