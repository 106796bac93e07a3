#include "velmorand/tools/Options.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

namespace velmorand::tools
{

namespace
{

// What the walk over the command line needs of an option.
struct OptionShape
{
	std::string longName;
	bool list;       // takes several values
	bool takesValue; // reads the next word when none is attached
};

std::map<std::string, OptionShape> OptionShapes(const cxxopts::Options& options)
{
	std::map<std::string, OptionShape> shapes;
	for (const auto& group : options.groups())
	{
		for (const auto& option : options.group_help(group).options)
		{
			const OptionShape shape { option.l.empty() ? option.s : option.l.front(), option.is_container,
				                      !option.has_implicit };
			if (!option.s.empty())
			{
				shapes[option.s] = shape;
			}
			for (const auto& name : option.l)
			{
				shapes[name] = shape;
			}
		}
	}
	return shapes;
}

// A word that is neither an option nor an option's value, and the last option
// given before it (empty before any, and after "--").
struct FreeWord
{
	std::string_view word;
	const OptionShape* after;
};

// The parser's own reading of the command line, as far as telling options, their
// values and free words apart.
std::vector<FreeWord> FreeWords(const std::map<std::string, OptionShape>& shapes, int argc, const char* const* argv)
{
	const auto find = [&](std::string_view name) -> const OptionShape*
	{
		const auto shape = shapes.find(std::string(name));
		return shape == shapes.end() ? nullptr : &shape->second;
	};
	std::vector<FreeWord> words;
	const OptionShape* last = nullptr;
	bool rest = false;
	for (int i = 1; i < argc; ++i)
	{
		const std::string_view word = argv[i];
		if (rest || word.size() < 2 || word[0] != '-')
		{
			words.push_back({ word, last });
			continue;
		}
		if (word == "--")
		{
			rest = true;
			last = nullptr;
			continue;
		}
		if (word.starts_with("--"))
		{
			const size_t equals = word.find('=');
			last = find(word.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2));
			i += last != nullptr && last->takesValue && equals == std::string_view::npos ? 1 : 0;
			continue;
		}
		// A group of short options: the first that takes a value takes the rest of
		// the word, or the next word when it ends the group.
		for (size_t k = 1; k < word.size(); ++k)
		{
			last = find(word.substr(k, 1));
			if (last != nullptr && last->takesValue)
			{
				i += k + 1 == word.size() ? 1 : 0;
				break;
			}
		}
	}
	return words;
}

} // namespace

void RefuseExtraWords(const cxxopts::Options& options, const cxxopts::ParseResult& result, int argc,
                      const char* const* argv)
{
	const auto& unmatched = result.unmatched();
	if (unmatched.empty())
	{
		return;
	}
	// The free words are the positional ones, which the parser takes first, and then
	// the unmatched, in order.
	const auto shapes = OptionShapes(options);
	const auto words = FreeWords(shapes, argc, argv);
	const OptionShape* list = nullptr;
	for (size_t i = words.size() - std::min(words.size(), unmatched.size()); i < words.size() && list == nullptr; ++i)
	{
		if (words[i].after != nullptr && words[i].after->list)
		{
			list = words[i].after;
		}
	}

	std::string line = unmatched.size() == 1 ? "Unexpected argument " : "Unexpected arguments ";
	for (size_t i = 0; i < unmatched.size(); ++i)
	{
		line += (i == 0 ? "\"" : ", \"") + PrintableText(unmatched[i]) + "\"";
	}
	if (list != nullptr)
	{
		const std::string option = "--" + list->longName;
		line += ": " + option + " takes several values as one comma-separated list (" + option +
		        " a,b) or with the option repeated (" + option + " a " + option + " b).";
	}
	else
	{
		line += unmatched.size() == 1 ? ": no option takes it." : ": no option takes them.";
	}
	std::exit(ReportFailure(line));
}

} // namespace velmorand::tools
