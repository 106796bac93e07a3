#include "Level.h"

#include "Common/BuiltCosts.h"
#include "Common/StringUtils.h"
#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"

#include <functional>
#include <stdexcept>
#include <utility>
#include <velmorand/HeapHeld.h>
#include <velmorand/LoadWork.h>

namespace velmorand
{
namespace
{
// Calls the function with every line until it returns false. A read that yields
// nothing without moving ends the scan as well, so a read error cannot spin.
void ScanLines(const std::filesystem::path& path, const std::function<bool(const std::string&)>& function)
{
	auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
	while (!stream->IsEndOfFile())
	{
		// A level of millions of lines is scanned at start-up: each line is charged,
		// so a quit is obeyed inside the scan.
		load::ChargeOrStop();
		const int64_t before = stream->Position();
		const std::string line = stream->ReadLine();
		if (!function(line))
		{
			return;
		}
		if (line.empty() && stream->Position() == before)
		{
			return;
		}
	}
}

bool Contains(const std::string& line, const char* word)
{
	return line.find(word) != std::string::npos;
}
} // namespace

Level::Level(std::string name, std::filesystem::path path, std::string description, LevelType levelType, bool valid)
    : _name(std::move(name)), _path(std::move(path)), _description(std::move(description)), _levelType(levelType),
      _valid(valid)
{
}

bool Level::IsLevelFile(const std::filesystem::path& path)
{
	return load::NamingFile(path,
	                        [&path]
	                        {
		                        bool found = false;
		                        ScanLines(path,
		                                  [&found](const std::string& line)
		                                  {
			                                  found = Contains(line, "LOAD_LANDSCAPE");
			                                  return !found;
		                                  });
		                        return found;
	                        });
}

Level Level::ParseLevel(const std::filesystem::path& path, LevelType levelType)
{
	return load::NamingFile(path, [&] { return Parse(path, levelType); });
}

Level Level::Parse(const std::filesystem::path& path, LevelType levelType)
{
	const auto& fileSystem = Locator::fileSystem.value();
	// Charged before what it holds is made, as the allocator holds it: at most the line
	// it is taken from, for the name and the description.
	const auto shown = fileSystem.Exists(path) ? fileSystem.FindPath(path) : path;
	load::BuiltCost held;
	const auto stem = load::StringHeld(path.stem().native().size());
	held.Add(cost::Level + load::PathHeld(path) + stem, shown);
	const auto charge = [&held, &shown](uint64_t& charged, size_t line)
	{
		if (const auto bytes = load::StringHeld(line); bytes > charged)
		{
			held.Add(bytes - charged, shown);
			charged = bytes;
		}
	};
	uint64_t nameCharged = stem;
	uint64_t descriptionCharged = 0;
	std::string name = path.stem().string();
	std::string description;
	bool valid = false;
	ScanLines(path,
	          [&](const std::string& line)
	          {
		          // Until a landscape is found, every LOAD_LANDSCAPE line is tried where
		          // the level's load looks for it; a path that load would refuse counts
		          // as missing.
		          if (!valid && Contains(line, "LOAD_LANDSCAPE"))
		          {
			          try
			          {
				          valid = fileSystem.Exists(fileSystem.ResolveDataPath(ExtractQuotedText(line)));
			          }
			          catch (const std::runtime_error&)
			          {
				          valid = false;
			          }
		          }
		          if (Contains(line, "START_GAME_MESSAGE"))
		          {
			          charge(nameCharged, line.size());
			          name = ExtractQuotedText(line);
		          }
		          if (Contains(line, "ADD_GAME_MESSAGE_LINE"))
		          {
			          charge(descriptionCharged, line.size());
			          description = ExtractQuotedText(line);
		          }
		          return true;
	          });
	Level level(std::move(name), path, std::move(description), levelType, valid);
	// What it holds once made, no more than the lines it was charged for as they came.
	const uint64_t holds = cost::Level + load::StringHeld(level.GetName().capacity()) +
	                       load::StringHeld(level.GetDescription().capacity()) + load::PathHeld(level.GetScriptPath());
	held.Release();
	load::BuiltCost cost;
	cost.Add(holds, shown);
	level.HoldCost(std::move(cost));
	return level;
}

} // namespace velmorand
