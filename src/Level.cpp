#include "Level.h"

#include "Common/BuiltCosts.h"
#include "Common/StringUtils.h"
#include "FileSystem/FileSystemInterface.h"
#include "Locator.h"

#include <functional>
#include <stdexcept>
#include <utility>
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
	// Charged before what it holds is made: at most the line it is taken from, for the
	// name and the description.
	const auto shown = fileSystem.Exists(path) ? fileSystem.FindPath(path) : path;
	load::BuiltCost held;
	const auto stem = path.stem().native().size();
	held.Add(cost::Level + path.native().size() + stem, shown);
	const auto charge = [&held, &shown](size_t& charged, size_t bytes)
	{
		if (bytes > charged)
		{
			held.Add(bytes - charged, shown);
			charged = bytes;
		}
	};
	size_t nameCharged = stem;
	size_t descriptionCharged = 0;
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
	level.HoldCost(std::move(held));
	return level;
}

} // namespace velmorand
