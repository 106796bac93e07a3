// What the whole-or-absent writer leaves on the disk: the target replaced only by a
// whole file, nothing beside it after a failure, and streams and open descriptors
// written where they are.

#include "fixtures/TestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <velmorand/output/WholeFile.h>

namespace velmorand::testing
{
namespace
{
using output::WholeFile;
using output::WriteWholeFile;

// Returns bare names in sorted order, because directory_iterator gives no defined order. Comparing
// against a full list therefore also proves that no extra file was left in the folder.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder)
{
	std::vector<std::filesystem::path> entries;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
	{
		entries.push_back(entry.path().filename());
	}
	std::sort(entries.begin(), entries.end());
	return entries;
}

TEST(WholeFile, ReplacesATargetWholeAndKeepsItsMode)
{
	TempDir dir;
	const auto target = dir / "out.bin";
	WriteText(target, "earlier");
	// 0640 is not what a plain create gives under the common umask 022 (0644), so finding it again
	// later shows that the mode came from the replaced file.
	ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
	ASSERT_EQ(WriteWholeFile(target, "the new bytes"), "");
	EXPECT_EQ(ReadText(target), "the new bytes");
	struct stat status
	{
	};
	ASSERT_EQ(::stat(target.c_str(), &status), 0);
	// The mask 07777 drops the file type bits that st_mode also carries, leaving the permission,
	// set-id and sticky bits to compare.
	EXPECT_EQ(status.st_mode & 07777, 0640u);
	EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path> { "out.bin" });
}

TEST(WholeFile, AnOutputNeverCommittedLeavesTheTargetAndNoOtherFile)
{
	TempDir dir;
	const auto target = dir / "out.bin";
	WriteText(target, "earlier");
	{
		// The inner block destroys the output without a Commit, so the checks after it see what
		// the destructor leaves behind.
		WholeFile output(target);
		ASSERT_EQ(output.Failure(), "");
		EXPECT_NE(output.Path(), target);
		// rename(2) cannot cross file systems, and a file in the target's own folder normally
		// shares the target's.
		EXPECT_EQ(output.Path().parent_path(), dir.Path());
		WriteText(output.Path(), "half of it");
	}
	EXPECT_EQ(ReadText(target), "earlier");
	EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path> { "out.bin" });
}

TEST(WholeFile, ALinkedTargetIsReplacedWhereTheLinkLeads)
{
	TempDir dir;
	std::filesystem::create_directory(dir / "real");
	WriteText(dir / "real" / "file.txt", "earlier");
	std::filesystem::create_symlink(dir / "real" / "file.txt", dir / "link.txt");
	ASSERT_EQ(WriteWholeFile(dir / "link.txt", "through the link"), "");
	EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
	EXPECT_EQ(ReadText(dir / "real" / "file.txt"), "through the link");
}

TEST(WholeFile, ALinkToAFileNotMadeYetMakesItWhereItLeads)
{
	TempDir dir;
	std::filesystem::create_directory(dir / "real");
	// A relative link is resolved against the folder that holds the link, not the working
	// directory, so this one leads to real/new.txt inside the temporary folder.
	std::filesystem::create_symlink("real/new.txt", dir / "new.txt");
	ASSERT_EQ(WriteWholeFile(dir / "new.txt", "made"), "");
	EXPECT_TRUE(std::filesystem::is_symlink(dir / "new.txt"));
	EXPECT_EQ(ReadText(dir / "real" / "new.txt"), "made");

	// Here the folder the link leads into is absent too. The write has to fail and leave the link
	// as it was, rather than put a plain file in its place.
	std::filesystem::create_symlink("missing/y.txt", dir / "nowhere.txt");
	EXPECT_EQ(WriteWholeFile(dir / "nowhere.txt", "bytes"), "No such file or directory");
	EXPECT_TRUE(std::filesystem::is_symlink(dir / "nowhere.txt"));
	// The extra parentheses keep the macro from splitting its arguments at the commas inside the
	// braces.
	EXPECT_EQ(Entries(dir.Path()), (std::vector<std::filesystem::path> { "new.txt", "nowhere.txt", "real" }));
}

// A path that names an open descriptor is that descriptor: written at its offset, an
// appending one appended to, never reopened and cut. So for a writer that opens the
// path it is given by name.
TEST(WholeFile, AnOpenDescriptorNamedAsAFileIsWrittenAsItIs)
{
	TempDir dir;
	const auto file = dir / "appended.txt";
	WriteText(file, "PREFIX\n");
	// With O_APPEND the kernel moves to the end of the file before each write, so the prefix
	// survives as long as this descriptor itself is used.
	const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
	ASSERT_GE(descriptor, 0);
	const auto number = std::to_string(descriptor);
	for (const std::string& name : { "/dev/fd/" + number, "/proc/self/fd/" + number })
	{
		SCOPED_TRACE(name);
		ASSERT_EQ(WriteWholeFile(name, "bytes;"), "");
		WholeFile byName(name);
		const auto path = byName.Path();
		ASSERT_FALSE(path.empty()) << byName.Failure();
		// The path is opened with trunc on purpose: opening the descriptor's own name this way
		// would cut the file and lose the prefix. The temporary stream closes at the end of the
		// statement, so its bytes are flushed before Commit.
		std::ofstream(path, std::ios::binary | std::ios::trunc) << "by name;";
		EXPECT_EQ(byName.Commit(), "");
	}
	::close(descriptor);
	// Each of the two names adds "bytes;" and then "by name;", so the pair appears twice after the
	// prefix.
	EXPECT_EQ(ReadText(file), "PREFIX\nbytes;by name;bytes;by name;");
	EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path> { "appended.txt" });
}

TEST(WholeFile, DevicesAreWrittenWhereTheyAre)
{
	EXPECT_EQ(WriteWholeFile("/dev/null", "bytes"), "");
	// /dev/full accepts an open but fails writes with ENOSPC, which makes the error text
	// predictable.
	EXPECT_EQ(WriteWholeFile("/dev/full", "bytes"), "No space left on device");
	WholeFile byName("/dev/full");
	// The stream's own state is not looked at, so the failure has to come out of Commit.
	std::ofstream(byName.Path(), std::ios::binary | std::ios::trunc) << "bytes";
	EXPECT_EQ(byName.Commit(), "No space left on device");
}

// The new file takes the mode a plain create would give under the process's umask.
TEST(WholeFile, ANewFileTakesTheModeTheUmaskGives)
{
	TempDir dir;
	// umask() returns the previous mask, kept here because the mask belongs to the whole process
	// and is put back after the loop.
	const mode_t before = ::umask(022);
	// Each pair is a mask and 0666 with the mask's bits cleared: 0666 without 022 is 0644, without
	// 077 is 0600, without 002 is 0664.
	constexpr std::pair<mode_t, mode_t> cases[] = { { 022, 0644 }, { 077, 0600 }, { 002, 0664 } };
	for (const auto& [mask, mode] : cases)
	{
		::umask(mask);
		// to_string prints the mask in decimal, giving new18, new63 and new2. The names differ, so
		// no case inherits the mode of an earlier file.
		const auto target = dir / ("new" + std::to_string(mask));
		ASSERT_EQ(WriteWholeFile(target, "bytes"), "");
		struct stat status
		{
		};
		ASSERT_EQ(::stat(target.c_str(), &status), 0);
		EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mask;
	}
	::umask(before);
}

TEST(WholeFile, AFolderThatTakesNoNewFileIsNamedAsTheReason)
{
	TempDir dir;
	EXPECT_EQ(WriteWholeFile(dir / "missing" / "out.bin", "bytes"), "No such file or directory");
	// An empty listing shows that the missing folder was not created along the way.
	EXPECT_EQ(Entries(dir.Path()), std::vector<std::filesystem::path> {});
}

} // namespace
} // namespace velmorand::testing
