#pragma once
// An output file that is whole or absent. A regular file, or one that does not exist
// yet, is written into a new file beside it, which takes the target's place by rename
// only once it is whole and on the disk: a failure removes the new file and leaves the
// target as it was, and a kill at any moment leaves the target as it was or whole (a
// signal that ends the program removes the new file too; see NewFiles.h).
//
// What is no regular file (a device, a FIFO), judged by its status with links
// followed, is opened where it is, without truncation; a file one of the program's
// open descriptors has open (/dev/stdout, /dev/fd/N, /proc/thread-self/fd/N, or the
// redirected file by its own name) is written through that descriptor as it is, never
// reopened. Another process's descriptor (/proc/<pid>/fd/N), whose link names what
// it has open rather than a path, is opened through that link: a pipe is written
// where it is, a file in place. A regular file the program may write in a folder that takes no
// new file from it, or whose rename it may not do (another user's file in a sticky
// folder), is written in place, truncated and written as a plain write would: only
// there can a failed write leave the earlier file cut.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmorand::output
{

class WholeFile
{
public:
	// Decides how the target is written and makes the new file beside it, before the
	// bytes exist: a folder that takes no file is found before a long encode. A
	// symbolic link is followed: the file it names is replaced.
	explicit WholeFile(const std::filesystem::path& target);
	~WholeFile();
	WholeFile(const WholeFile&) = delete;
	WholeFile& operator=(const WholeFile&) = delete;

	// Where a writer that opens a path by name (created or truncated) writes, closing it
	// before Commit: the new file, or, for a target written where it is, a file in
	// memory that Commit copies to it. Empty, with Failure() saying why, when there is
	// no such place.
	std::filesystem::path Path();
	// Why the target cannot be written (no new file could be made beside it, it may
	// not be replaced, it does not open), in the system's words; empty when it can.
	[[nodiscard]] const std::string& Failure() const { return _failure; }
	// Puts what was written in the target's place, flushed to the disk first. Empty, or
	// the system's reason why not (the new file is then removed, the target as it was).
	std::string Commit();
	// Writes the bytes as the whole content of the target, then commits: empty, or the
	// system's reason why not.
	std::string Write(std::string_view bytes);
	// Gives up the write: the new file is removed now, as the destructor does for one
	// never committed.
	void Discard();

private:
	enum class Way
	{
		Replace, // a new file beside the target, renamed over it
		InPlace, // the target itself, truncated when the bytes come
		AsIs,    // a device, a FIFO or an open descriptor, written where it is
	};

	void MakeNewFile();
	void OpenWhereItIs(Way way);

	std::filesystem::path _target; // what the rename replaces: the target, its links followed
	std::filesystem::path _path;   // the new file, or the file in memory
	std::string _failure;
	Way _way = Way::Replace;
	int _descriptor = -1; // the new file, or the target written where it is
	int _memory = -1;     // the file in memory behind Path() for a target written where it is
	int _record = -1;     // the new file in the record that signals clear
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
