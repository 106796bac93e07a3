#pragma once
// The kinds of script, one bit each. Operations that select scripts or tasks take
// a 32-bit mask of these bits.

#include <cstdint>
#include <map>
#include <string_view>

namespace velmorand::cvvm
{

enum class ScriptType : uint32_t
{
	SCRIPT = 1,
	HELP_SCRIPT = 2,
	CHALLENGE_HELP_SCRIPT = 4,
	TEMPLE_HELP_SCRIPT = 8,
	TEMPLE_SPECIAL_SCRIPT = 16,
	UNNAMED_32 = 32, // has no name
	MULTIPLAYER_HELP_SCRIPT = 64,
};

// Every bit set: what the game passes to select every script.
inline constexpr uint32_t AllScriptTypes = 0xFFFFFFFFu;

inline const std::map<ScriptType, std::string_view> ScriptTypeNames = {
	{ ScriptType::SCRIPT, "script" },
	{ ScriptType::HELP_SCRIPT, "help script" },
	{ ScriptType::CHALLENGE_HELP_SCRIPT, "challenge help script" },
	{ ScriptType::TEMPLE_HELP_SCRIPT, "temple help script" },
	{ ScriptType::TEMPLE_SPECIAL_SCRIPT, "temple special script" },
	{ ScriptType::MULTIPLAYER_HELP_SCRIPT, "multiplayer help script" },
};

constexpr bool MatchesMask(ScriptType type, uint32_t mask) noexcept
{
	return (static_cast<uint32_t>(type) & mask) != 0;
}

} // namespace velmorand::cvvm
