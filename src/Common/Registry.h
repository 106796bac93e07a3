#pragma once
// The game's install location as the Windows registry records it
// (HKCU "SOFTWARE\Corvalis Studios Ltd\Halvenmoor", value "GameDir").

#include <optional>
#include <string>

namespace velmorand
{

// The text of the "GameDir" value up to its first NUL; nothing when it cannot be
// read. Off Windows there is no registry and the result is always empty.
std::optional<std::string> ReadGameDirRegistryValue();

} // namespace velmorand
