#pragma once
// A level offered for selection: a feature script scanned for its display name,
// its description and whether its landscape exists, without running it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <velmorand/LoadAccount.h>

namespace velmorand
{

class Level
{
public:
	enum class LevelType : uint8_t
	{
		Playground = 0,
		Campaign = 1,
	};

	Level(std::string name, std::filesystem::path path, std::string description, LevelType levelType, bool valid);

	// True once a line mentions LOAD_LANDSCAPE. Errors of opening and reading the
	// file propagate.
	[[nodiscard]] static bool IsLevelFile(const std::filesystem::path& path);
	// Holds what it costs in the load account, charged before what it holds is made;
	// throws load::OverBudget naming the file past the bound.
	[[nodiscard]] static Level ParseLevel(const std::filesystem::path& path, LevelType levelType);

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] const std::filesystem::path& GetScriptPath() const { return _path; }
	[[nodiscard]] const std::string& GetDescription() const { return _description; }
	[[nodiscard]] LevelType GetLevelType() const { return _levelType; }
	[[nodiscard]] bool IsCampaign() const { return _levelType == LevelType::Campaign; }
	[[nodiscard]] bool IsValid() const { return _valid; }
	// Holds what the level costs in the load account, given back with it.
	void HoldCost(load::BuiltCost cost) { _cost = std::move(cost); }

private:
	[[nodiscard]] static Level Parse(const std::filesystem::path& path, LevelType levelType);
	std::string _name;
	std::filesystem::path _path;
	std::string _description;
	LevelType _levelType;
	bool _valid;
	load::BuiltCost _cost;
};

} // namespace velmorand
