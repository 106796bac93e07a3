#pragma once
// Finds, opens, reads and lists game files. Relative paths are searched in the
// current directory, under the game path, then under each additional path; paths
// that game data names are found under the game path, then under each additional
// path, never in the current directory (ResolveDataPath).

#include "FileSystem/Stream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace velmorand::filesystem
{

// Whether something exists at the path, links followed; false when nothing does.
// When that cannot be told (a link loop, a name too long, a folder that may not be
// searched) std::runtime_error "<path>: <reason>".
[[nodiscard]] bool PathExists(const std::filesystem::path& path);

// The path when it is a regular file (links followed) or nothing is there. Only
// regular files are data: a folder opens as a stream on some systems and then reads
// as an empty or endless file; a FIFO or a device blocks the open or never ends.
// std::runtime_error "File <path> is a directory" or "... is not a regular file".
std::filesystem::path RefuseSpecialFile(const std::filesystem::path& found);

// The folders data paths are looked for in, in their order: the game path, then each
// additional path.
[[nodiscard]] std::vector<std::filesystem::path> DataFolders(const std::filesystem::path& gamePath,
                                                             const std::vector<std::filesystem::path>& additionalPaths);
// The folders a relative path is looked for in, in their order: the current folder (an
// empty path), then the data folders. Whatever lies below any of them may be read.
[[nodiscard]] std::vector<std::filesystem::path>
SearchFolders(const std::filesystem::path& gamePath, const std::vector<std::filesystem::path>& additionalPaths);

// "A", "A or B", "A, B or C": the places a file was looked for, for a message.
[[nodiscard]] std::string PlacesText(const std::vector<std::filesystem::path>& places);

// Runs `read`, which reads the file at `place`; an error it raises leaves as a
// std::runtime_error "<place>: <reason>", so the message says which copy was read.
void ReadNamingFile(const std::filesystem::path& place, const std::function<void()>& read);

class FileSystemInterface
{
public:
	virtual ~FileSystemInterface() = default;

	// The first existing candidate; std::invalid_argument "empty path" for an empty
	// path, std::runtime_error "File {} not found" when nothing exists.
	[[nodiscard]] virtual std::filesystem::path FindPath(const std::filesystem::path& path) const = 0;
	// An open binary stream on the file FindPath finds; the errors of RefuseSpecialFile,
	// and OpenFailure (ReaderInput.h) when the file does not open.
	[[nodiscard]] virtual std::unique_ptr<std::istream> OpenIfstream(const std::filesystem::path& path) const = 0;
	// Not empty and existing as given (no search).
	[[nodiscard]] virtual bool IsPathValid(const std::filesystem::path& path) = 0;
	[[nodiscard]] virtual std::unique_ptr<Stream> Open(const std::filesystem::path& path, Stream::Mode mode) = 0;
	// FindPath without the exceptions.
	[[nodiscard]] virtual bool Exists(const std::filesystem::path& path) const = 0;
	virtual void SetGamePath(const std::filesystem::path& path) = 0;
	[[nodiscard]] virtual const std::filesystem::path& GetGamePath() const = 0;
	virtual void AddAdditionalPath(const std::filesystem::path& path) = 0;
	// The file's bytes, read in charged pieces into what holds them, so that a quit is
	// asked as they come (load::Interrupted); the errors of Open, and of a read that
	// comes short.
	[[nodiscard]] virtual std::vector<uint8_t> ReadAll(const std::filesystem::path& path) = 0;
	// ReadAll as text, read into the string itself: a level of tens of MB is held once.
	[[nodiscard]] virtual std::string ReadText(const std::filesystem::path& path) = 0;
	// Every entry of the folder (and below, when recursive), in directory order, until
	// `function` answers false: a folder may hold hundreds of thousands of entries, and
	// a quit is not to wait for the rest of them to be listed.
	virtual void Iterate(const std::filesystem::path& path, bool recursive,
	                     const std::function<bool(const std::filesystem::path&)>& function) const = 0;
	// Counts what the files of the game directory store into the load account
	// (LoadAccount.h), each file once, before the first is loaded: the bound every load
	// is judged against is then known from the first. Walks the folders below it, links
	// followed as the loads follow them, each folder once (a link back to the game
	// directory or to a folder that holds it is not walked), asking `stop` before each
	// entry; a file read later that was not measured counts as it is read. Nothing for a
	// file system whose files are not on disk.
	virtual void MeasureGame(const std::function<bool()>& /*stop*/) {}
	// In the order they were added; none for a file system without such paths.
	[[nodiscard]] virtual const std::vector<std::filesystem::path>& GetAdditionalPaths() const;

	// A path that level or challenge data names (written with either slash, in any
	// case of its data folders), as the one place it is taken from: the first of the
	// game directory and the additional paths (the start level's own folder) that
	// holds it, joined with it, absolute and with its dot components resolved, so
	// that what is checked here is what opens. Each folder is tried only when the
	// path stays inside it; links inside a folder are followed. When none holds it,
	// the place under the game directory. Throws std::runtime_error when no game
	// directory is set, when the path holds a NUL, is too long to open, leads out of
	// the game directory and is found in no other folder, or when a place tried
	// cannot be examined ("<path>: <reason>", a link loop for one). A path that
	// leaves every folder names each of them when there is more than the game's.
	[[nodiscard]] std::filesystem::path ResolveDataPath(const std::string& written) const;
	// Every place ResolveDataPath looks for the path, in its order, leaving out the
	// folders the path would leave; throws as ResolveDataPath does on a bad path.
	[[nodiscard]] std::vector<std::filesystem::path> DataPathCandidates(const std::string& written) const;
	// ResolveDataPath of a file that is to be read: std::runtime_error "File <places>
	// not found" naming every place looked in when none holds it, and the errors of
	// RefuseSpecialFile for what is not a regular file.
	[[nodiscard]] std::filesystem::path FindDataFile(const std::string& written) const;

	// Game folders, relative to the game path, or under it when gamePath is set.
	[[nodiscard]] std::filesystem::path GetScriptsPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetDataPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetPlaygroundsPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetQuestsPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetCreatureMindPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetMiscPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetLandscapePath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetTexturePath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetCreatureMeshPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetCitadelPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetWeatherSystemPath(bool gamePath = false) const;
	[[nodiscard]] std::filesystem::path GetAudioPath(bool gamePath = false) const;

private:
	// A folder data paths are looked for in, absolute, with the place the path names
	// in it and whether the path would leave it.
	struct SearchRoot
	{
		std::filesystem::path folder;
		std::filesystem::path place;
		bool leaves = false;
	};
	// The game directory, then each additional path; throws on a path that cannot
	// be a data path at all.
	[[nodiscard]] std::vector<SearchRoot> SearchRoots(const std::string& written) const;
	[[nodiscard]] std::filesystem::path Under(bool gamePath, const std::filesystem::path& relative) const;
};

} // namespace velmorand::filesystem
