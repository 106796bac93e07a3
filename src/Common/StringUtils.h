#pragma once
// Byte-wise string and path helpers shared by the loaders (C locale throughout).

#include <filesystem>
#include <string>
#include <vector>

namespace velmorand
{

// The first byte upper-cased, the rest unchanged.
std::string Capitalize(std::string text);
std::string ToLower(std::string text);
// The text between the first double quote and the next one (to the end when the
// closing quote is missing); the whole text when it holds no quote.
std::string ExtractQuotedText(const std::string& text);
// At least one part; empty parts are kept. An empty delimiter is an error
// (std::invalid_argument), as it would never advance.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);
// Re-cases the first "\Data\", "\Landscape\" and "\Multi_Player\" components of a
// path written with backslashes in game data, then turns backslashes into slashes.
std::filesystem::path NormalizeDataPath(const std::filesystem::path& path);
// True when a path written in game data is absolute (a root, or a drive letter as
// the data's own platform writes one) or, with either slash as a separator and its
// dot components resolved lexically, leads out of `directory`. A path that climbs
// out and comes back in by the directory's own name stays inside.
bool LeavesDirectory(const std::filesystem::path& directory, const std::string& written);

} // namespace velmorand
