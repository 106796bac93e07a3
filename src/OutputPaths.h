#pragma once
// Where the program's own outputs, its log and its screenshot, must not go: onto the
// files the game reads, onto each other, or (a picture) onto what is no regular file.
// Each answer ends a refusal of the path ("it is ..."), given before the log is opened,
// so that a refused path is left as it was.

#include <filesystem>
#include <functional>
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

// Why nothing may be written on standard output (the banner, a terminal log): the file
// it has open is one the game reads (GameFileProblem), said whole ("Standard output,
// <file>, is refused: it is ..."). Empty when it may, or when it is closed.
std::string StandardOutputProblem(const std::filesystem::path& gamePath, const std::filesystem::path& startLevel);

// Why the screenshot must not go to `screenshot` when the log goes to the file `log`:
// they are the same file, by another spelling or a link, or will be once the log is
// made. Empty when they are not.
std::string SameFileProblem(const std::filesystem::path& screenshot, const std::filesystem::path& log);

// Why a screenshot must not go to `screenshot`: a file the game reads (GameFileProblem),
// or the log's own file when the log goes to the file `log` (empty: it does not). Empty
// when it may.
std::string ScreenshotOutputProblem(const std::filesystem::path& screenshot, const std::filesystem::path& gamePath,
                                    const std::filesystem::path& startLevel, const std::filesystem::path& log);

// The judge of the files the debug interface writes on its own (its settings, the
// island's dumps), which ScreenshotOutputProblem holds to the same rules: the game
// sets it while it lives. Without one every path may be written.
using OutputJudge = std::function<std::string(const std::filesystem::path& output)>;
void SetOutputJudge(OutputJudge judge);
// Why the file must not be written (as ScreenshotOutputProblem says it), or empty.
std::string OutputProblem(const std::filesystem::path& output);

} // namespace velmorand
