/*
 * Prepares the game folder that end-to-end tests run on and reads its text files back. The first
 * request for the folder runs the generating script, and later ones share that result, so a test
 * that changes files should work on a copy. Level files become a list of commands in file order,
 * which the lookups search by exact name.
 */
#include "SampleGame.h"

#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace velmorand::testing::e2e
{
namespace
{
std::string Trim(const std::string& text)
{
	const auto first = text.find_first_not_of(" \t\r");
	if (first == std::string::npos)
	{
		return {};
	}
	// Stripping the carriage return too lets ReadLevel find the closing parenthesis in files with
	// Windows line ends.
	return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text)
{
	// The unsigned char parameter matters: tolower is undefined for negative values other than
	// EOF.
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
	return text;
}
} // namespace

std::size_t LevelScript::Count(const std::string& name) const
{
	return static_cast<std::size_t>(
	    std::count_if(commands.begin(), commands.end(), [&](const auto& command) { return command.name == name; }));
}

// The pointers lead into this script's own commands, so they hold only while it lives and its list
// is unchanged.
std::vector<const LevelCommand*> LevelScript::All(const std::string& name) const
{
	std::vector<const LevelCommand*> found;
	for (const auto& command : commands)
	{
		if (command.name == name)
		{
			found.push_back(&command);
		}
	}
	return found;
}

const LevelCommand* LevelScript::First(const std::string& name) const
{
	const auto all = All(name);
	return all.empty() ? nullptr : all.front();
}

LevelScript ReadLevel(const fs::path& path)
{
	LevelScript level;
	std::ifstream in(path);
	if (!in)
	{
		throw std::runtime_error("cannot read the level " + path.string());
	}
	for (std::string line; std::getline(in, line);)
	{
		line = Trim(line.substr(0, line.find("//")));
		const auto open = line.find('(');
		// Blank lines, comments and anything not shaped as a call are skipped without an error.
		if (line.empty() || open == std::string::npos || line.back() != ')')
		{
			continue;
		}
		LevelCommand command { Trim(line.substr(0, open)), {} };
		const auto inner = line.substr(open + 1, line.size() - open - 2);
		std::string arg;
		bool quoted = false;
		// Tells no argument from an empty one: NAME() yields none, NAME("") yields one empty text.
		bool any = false;
		for (const char c : inner)
		{
			if (c == '"')
			{
				quoted = !quoted;
				any = true;
			}
			else if (c == ',' && !quoted)
			{
				command.args.push_back(Trim(arg));
				arg.clear();
			}
			else
			{
				arg += c;
				any = any || c != ' ';
			}
		}
		if (any)
		{
			command.args.push_back(Trim(arg));
		}
		level.commands.push_back(std::move(command));
	}
	return level;
}

GroundPosition ParseGroundPosition(const std::string& text)
{
	const auto comma = text.find(',');
	if (comma == std::string::npos)
	{
		throw std::runtime_error("not a ground position: " + text);
	}
	return { std::stof(text.substr(0, comma)), std::stof(text.substr(comma + 1)) };
}

const fs::path& SampleGame()
{
	// If the script fails, the exception leaves this static unset and the next call runs it again.
	static const std::unique_ptr<TempDir> folder = []
	{
		auto made = std::make_unique<TempDir>();
		const auto script = fs::path(VELMORAND_SOURCE_DIR) / "scripts/sample-game.sh";
		const auto result = RunProgram("/bin/bash", { script.string(), (*made / "game").string(), VELMORAND_BIN_DIR });
		if (result.exitCode != 0)
		{
			throw std::runtime_error("scripts/sample-game.sh failed: " + result.err);
		}
		return made;
	}();
	static const fs::path game = *folder / "game";
	return game;
}

fs::path CopySampleGame(const fs::path& folder)
{
	const auto copy = folder / "game";
	fs::copy(SampleGame(), copy, fs::copy_options::recursive);
	return copy;
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension)
{
	std::vector<fs::path> files;
	if (!fs::is_directory(folder))
	{
		return files;
	}
	for (const auto& entry : fs::directory_iterator(folder))
	{
		// The extension is compared with its dot, so ".TXT" finds a.txt but "txt" finds nothing.
		if (entry.is_regular_file() &&
		    (extension.empty() || Lower(entry.path().extension().string()) == Lower(extension)))
		{
			files.push_back(entry.path());
		}
	}
	// Directory iteration has no fixed order; sorting makes results repeatable.
	std::sort(files.begin(), files.end());
	return files;
}

// A log that cannot be opened gives an empty list, not an error.
std::vector<std::string> LogLines(const fs::path& log)
{
	std::vector<std::string> lines;
	std::ifstream in(log);
	for (std::string line; std::getline(in, line);)
	{
		lines.push_back(line);
	}
	return lines;
}

} // namespace velmorand::testing::e2e
