#pragma once
// Where the program's own outputs, its log and its screenshot, must not go: onto the
// files the game reads, onto each other, or (a picture) onto what is no regular file.
// Each answer ends a refusal of the path ("it is ..."), given before the log is opened,
// so that a refused path is left as it was.

#include <filesystem>
#include <optional>
#include <string>

namespace velmorand
{

// The folder an absolute start level adds to the file system's search paths: the one
// above its "Scripts" component, or its own folder when it has none. None for a
// relative start level, which lies in the game's own "Scripts".
std::optional<std::filesystem::path> StartLevelSearchPath(const std::filesystem::path& startLevel);

// Why the program must not write at `output`: it lies inside the Data, Scripts or Audio
// folder of a folder the file system searches (the current folder, the game path, the
// start level's search path), made yet or not, since the game reads what is there; or
// it is the start level itself, or a hard link to a file in those folders. Empty when
// it may.
std::string GameFileProblem(const std::filesystem::path& output, const std::filesystem::path& gamePath,
                            const std::filesystem::path& startLevel);

// Why the screenshot must not go to `screenshot` when the log goes to the file `log`:
// they are the same file, by another spelling or a link, or will be once the log is
// made. Empty when they are not.
std::string SameFileProblem(const std::filesystem::path& screenshot, const std::filesystem::path& log);

// Why a screenshot must not go to `screenshot`: a file the game reads (GameFileProblem),
// or the log's own file when the log goes to the file `log` (empty: it does not). Empty
// when it may.
std::string ScreenshotOutputProblem(const std::filesystem::path& screenshot, const std::filesystem::path& gamePath,
                                    const std::filesystem::path& startLevel, const std::filesystem::path& log);

} // namespace velmorand
