#pragma once
// An output file that is whole or absent. A regular file, or one that does not exist
// yet, is written into a new file beside it, which takes the target's place by rename
// only once it is whole and on the disk: a failure removes the new file and leaves the
// target as it was, and a kill at any moment leaves the target as it was or whole.
// Anything else (a device, a pipe, /dev/stdout) is written directly, as a stream is.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmorand::output
{

class WholeFile
{
public:
	// Makes the new file beside the target; a target that is not a regular file is
	// written where it is. A symbolic link is followed: the file it names is replaced.
	explicit WholeFile(const std::filesystem::path& target);
	~WholeFile();
	WholeFile(const WholeFile&) = delete;
	WholeFile& operator=(const WholeFile&) = delete;

	// Where the writer writes: the new file, or the target itself. Writers open it by
	// name (created or truncated) and close it before Commit.
	[[nodiscard]] const std::filesystem::path& Path() const { return _path; }
	// Why no new file could be made beside the target, or why the target may not be
	// replaced (one the program may not write), in the system's words; empty when
	// Path() is ready.
	[[nodiscard]] const std::string& Failure() const { return _failure; }
	// Puts the written file in the target's place, flushed to the disk first. Empty, or
	// the system's reason why not (the new file is then removed, the target as it was).
	std::string Commit();
	// Writes the bytes as the whole content of Path(), then commits: empty, or the
	// system's reason why not. Lets a writer make the new file before it has the
	// bytes, so that a folder that takes no file is found before a long encode.
	std::string Write(std::string_view bytes);
	// Removes the new file now, as the destructor does for one never committed.
	void Discard();

private:
	std::filesystem::path _target; // what the rename replaces: the target, its links followed
	std::filesystem::path _path;
	std::string _failure;
	int _descriptor = -1; // of the new file, kept to flush it whoever wrote it
	bool _direct = false;
};

// The bytes as the whole content of the target. Empty when written, else the system's
// reason ("No space left on device", "File too large", "Permission denied").
std::string WriteWholeFile(const std::filesystem::path& target, std::string_view bytes);

// A write past the process's file-size limit then fails with EFBIG, which the writer
// reports, instead of ending the program by SIGXFSZ; every WholeFile does it first.
void MeetFileSizeLimitAsError();

// The system's words for an error number; for 0 (a failure the system gave no number
// for) those of an input/output error.
std::string SystemReason(int error);

} // namespace velmorand::output
