#pragma once
// Reads "info.dat", a pack whose block "Info" is the object-information image of
// version 1.2 (used as it is) or 1.0 (converted).

#include "Parsers/InfoConstants.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmorand
{

class InfoFile
{
public:
	// Nothing, logged on "game", when the file, the pack or its block cannot be
	// read or the block has neither version's size; the reason then in *failure
	// when given ("not found" for a missing file). Never throws.
	[[nodiscard]] static std::unique_ptr<v120::InfoConstants> LoadFromFile(const std::filesystem::path& path,
	                                                                       std::string* failure = nullptr);
};

} // namespace velmorand
