#include "Common/StringUtils.h"
#include "FileSystem/DefaultFileSystem.h"
#include "FileSystem/FileStream.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <velmorand/LoadAccount.h>

using namespace velmorand;
using namespace velmorand::filesystem;
using velmorand::testing::TempDir;
using velmorand::testing::WriteText;
namespace fs = std::filesystem;

namespace
{
// Runs the test body from inside a folder, so relative names resolve against it.
class ScopedCurrentPath
{
public:
	explicit ScopedCurrentPath(const fs::path& path) : _previous(fs::current_path()) { fs::current_path(path); }
	~ScopedCurrentPath() { fs::current_path(_previous); }

private:
	fs::path _previous;
};

std::string MessageOf(const std::function<void()>& action)
{
	try
	{
		action();
	}
	catch (const std::exception& e)
	{
		return e.what();
	}
	return "(nothing thrown)";
}
} // namespace

TEST(DefaultFileSystem, ResolutionOrder)
{
	TempDir root;
	const auto game = root / "game";
	const auto extraA = root / "extra a";
	const auto extraB = root / "extra b";
	const auto cwd = root / "cwd";
	for (const auto& dir : { game, extraA, extraB, cwd })
	{
		fs::create_directories(dir / "Scripts");
	}
	WriteText(game / "Scripts/level.txt", "game");
	WriteText(cwd / "Scripts/level.txt", "cwd");
	WriteText(extraA / "Scripts/a.txt", "a");
	WriteText(extraB / "Scripts/a.txt", "b");
	WriteText(extraB / "Scripts/b.txt", "b");

	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(game);
	fileSystem.AddAdditionalPath(extraA);
	fileSystem.AddAdditionalPath(extraB);
	ScopedCurrentPath inside(cwd);

	EXPECT_EQ(fileSystem.FindPath("Scripts/level.txt"), fs::path("Scripts/level.txt")); // current directory first
	EXPECT_EQ(fileSystem.FindPath("Scripts/a.txt"), extraA / "Scripts/a.txt");
	EXPECT_EQ(fileSystem.FindPath("Scripts/b.txt"), extraB / "Scripts/b.txt");
	fs::remove(cwd / "Scripts/level.txt");
	EXPECT_EQ(fileSystem.FindPath("Scripts/level.txt"), game / "Scripts/level.txt");

	// An absolute path is never searched for elsewhere.
	const auto missingAbsolute = root / "elsewhere/Scripts/level.txt";
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.FindPath(missingAbsolute); }),
	          "File " + missingAbsolute.string() + " not found");
	EXPECT_EQ(fileSystem.FindPath(game / "Scripts/level.txt"), game / "Scripts/level.txt");

	// A relative name found nowhere is named where the user would put it.
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.FindPath("nope.txt"); }),
	          "File " + (game / "nope.txt").string() + " not found");
	EXPECT_THROW((void)fileSystem.FindPath(""), std::invalid_argument);
	EXPECT_FALSE(fileSystem.Exists(""));
	EXPECT_FALSE(fileSystem.Exists("nope.txt"));
	EXPECT_TRUE(fileSystem.Exists("Scripts/b.txt"));

	EXPECT_FALSE(fileSystem.IsPathValid(""));
	EXPECT_FALSE(fileSystem.IsPathValid("Scripts/b.txt")); // no search
	EXPECT_TRUE(fileSystem.IsPathValid(game));
}

TEST(DefaultFileSystem, GamePath)
{
	TempDir root;
	DefaultFileSystem fileSystem;
	// No registry off Windows.
	EXPECT_EQ(MessageOf([&] { fileSystem.SetGamePath(""); }),
	          "Failed to find the GameDir registry value, game not installed.");
	const auto missing = root / "not installed";
	EXPECT_EQ(MessageOf([&] { fileSystem.SetGamePath(missing); }),
	          "GamePath does not exist: '" + missing.string() + "'");
	fileSystem.SetGamePath(root.Path());
	EXPECT_EQ(fileSystem.GetGamePath(), root.Path());
}

TEST(DefaultFileSystem, FolderAccessors)
{
	DefaultFileSystem fileSystem;
	const fs::path game = fs::temp_directory_path();
	fileSystem.SetGamePath(game);
	const std::vector<std::tuple<fs::path (FileSystemInterface::*)(bool) const, fs::path>> cases = {
		{ &FileSystemInterface::GetScriptsPath, "Scripts" },
		{ &FileSystemInterface::GetDataPath, "Data" },
		{ &FileSystemInterface::GetPlaygroundsPath, "Scripts/Playgrounds" },
		{ &FileSystemInterface::GetQuestsPath, "Scripts/Quests" },
		{ &FileSystemInterface::GetCreatureMindPath, "Scripts/CreatureMind" },
		{ &FileSystemInterface::GetMiscPath, "Data/Misc" },
		{ &FileSystemInterface::GetLandscapePath, "Data/Landscape" },
		{ &FileSystemInterface::GetTexturePath, "Data/Textures" },
		{ &FileSystemInterface::GetCreatureMeshPath, "Data/CreatureMesh" },
		{ &FileSystemInterface::GetCitadelPath, "Data/Citadel" },
		{ &FileSystemInterface::GetWeatherSystemPath, "Data/WeatherSystem" },
		{ &FileSystemInterface::GetAudioPath, "Audio" },
	};
	for (const auto& [accessor, relative] : cases)
	{
		EXPECT_EQ((fileSystem.*accessor)(false), relative);
		EXPECT_EQ((fileSystem.*accessor)(true), game / relative);
	}
}

TEST(DefaultFileSystem, ReadAllAndIterate)
{
	TempDir root;
	fs::create_directories(root / "Data/sub/deeper");
	WriteText(root / "Data/empty.bin", "");
	WriteText(root / "Data/six.bin", "abcdef");
	WriteText(root / "Data/sub/inner.txt", "x");
	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(root.Path());

	EXPECT_TRUE(fileSystem.ReadAll("Data/empty.bin").empty());
	EXPECT_EQ(fileSystem.ReadAll("Data/six.bin"), (std::vector<uint8_t> { 'a', 'b', 'c', 'd', 'e', 'f' }));
	// A folder is not a file: no huge read, and no reader's format error either.
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.ReadAll("Data/sub"); }),
	          "File " + (root / "Data/sub").string() + " is a directory");
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.OpenIfstream("Data/sub"); }),
	          "File " + (root / "Data/sub").string() + " is a directory");
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.Open(root / "Data", Stream::Mode::Read); }),
	          "File " + (root / "Data").string() + " is a directory");

	std::set<fs::path> flat;
	fileSystem.Iterate("Data", false,
	                   [&](const fs::path& p)
	                   {
		                   flat.insert(p);
		                   return true;
	                   });
	EXPECT_EQ(flat, (std::set<fs::path> { root / "Data/empty.bin", root / "Data/six.bin", root / "Data/sub" }));

	std::vector<fs::path> deep;
	fileSystem.Iterate("Data", true,
	                   [&](const fs::path& p)
	                   {
		                   deep.push_back(p);
		                   return true;
	                   });
	EXPECT_EQ(deep.size(), 5u);
	// An answer of false ends the listing there.
	std::size_t listed = 0;
	fileSystem.Iterate("Data", true, [&](const fs::path&) { return ++listed < 2; });
	EXPECT_EQ(listed, 2u);
	const auto position = [&](const fs::path& p) { return std::find(deep.begin(), deep.end(), p) - deep.begin(); };
	EXPECT_LT(position(root / "Data/sub"), position(root / "Data/sub/inner.txt"));
	EXPECT_LT(position(root / "Data/sub"), position(root / "Data/sub/deeper"));

	EXPECT_EQ(MessageOf([&] { fileSystem.Iterate("Missing", false, [](const fs::path&) { return true; }); }),
	          "File " + (root / "Missing").string() + " not found");
}

// A FIFO or a device in place of a data file is refused before it is opened, by
// every way a reader opens one, also through a link: opening a FIFO for reading
// would wait for a writer that never comes.
TEST(DefaultFileSystem, SpecialFilesAreRefusedAtOnce)
{
	TempDir root;
	fs::create_directories(root / "Data");
	ASSERT_EQ(mkfifo((root / "Data/pipe.lnd").c_str(), 0600), 0);
	fs::create_symlink(root / "Data/pipe.lnd", root / "Data/link.lnd");
	fs::create_symlink("/dev/zero", root / "Data/zero.raw");
	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(root.Path());

	// The kill timer: a blocked open ends the test program.
	alarm(20);
	for (const char* name : { "Data/pipe.lnd", "Data/link.lnd", "Data/zero.raw" })
	{
		SCOPED_TRACE(name);
		const auto expected = "File " + (root / name).string() + " is not a regular file";
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.OpenIfstream(name); }), expected);
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.Open(name, Stream::Mode::Read); }), expected);
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.ReadAll(name); }), expected);
	}
	alarm(0);
}

// What level data names is looked for in the game directory, then in the additional
// paths (the start level's own folder), each as one absolute path: a file of the
// same name in the working directory is never it, while the engine's own names
// still find the working directory first.
TEST(DefaultFileSystem, DataPathsAreFoundInTheGameDirectoryThenTheAdditionalPaths)
{
	TempDir root;
	const auto game = root / "games/game";
	const auto cwd = root / "cwd";
	const auto mod = root / "mod";
	const auto elsewhere = root / "elsewhere";
	fs::create_directories(game / "Data/Landscape");
	fs::create_directories(cwd / "Data/Landscape");
	fs::create_directories(cwd / "probe");
	fs::create_directories(mod / "Data/Landscape");
	fs::create_directories(elsewhere / "Landscape");
	WriteText(game / "Data/Landscape/Land1.lnd", "game");
	WriteText(cwd / "Data/Landscape/Land1.lnd", "decoy");
	WriteText(cwd / "Data/Landscape/Mod.lnd", "decoy");
	WriteText(cwd / "probe/outside.lnd", "decoy");
	WriteText(mod / "Data/Landscape/Land1.lnd", "mod");
	WriteText(mod / "Data/Landscape/Mod.lnd", "mod");
	WriteText(root / "beside.lnd", "beside");
	WriteText(elsewhere / "Landscape/Linked.lnd", "linked");
	// A folder of the game linked to another disk stays the game's.
	fs::create_symlink(elsewhere / "Landscape", game / "Data/Linked");

	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(game);
	fileSystem.AddAdditionalPath(mod);
	ScopedCurrentPath inside(cwd);

	EXPECT_EQ(fileSystem.FindPath("Data/Landscape/Land1.lnd"), fs::path("Data/Landscape/Land1.lnd"));
	const auto land = fileSystem.ResolveDataPath(".\\DATA\\landscape\\Land1.lnd");
	EXPECT_EQ(land, game / "Data/Landscape/Land1.lnd") << "the game's comes first";
	EXPECT_EQ(fileSystem.ReadAll(land), (std::vector<uint8_t> { 'g', 'a', 'm', 'e' }));
	const auto beside = fileSystem.ResolveDataPath(".\\Data\\Landscape\\Mod.lnd");
	EXPECT_EQ(beside, mod / "Data/Landscape/Mod.lnd");
	EXPECT_EQ(fileSystem.ReadAll(beside), (std::vector<uint8_t> { 'm', 'o', 'd' }));
	const auto probe = fileSystem.ResolveDataPath("probe\\outside.lnd");
	EXPECT_FALSE(fileSystem.Exists(probe));
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.Open(probe, Stream::Mode::Read); }),
	          "File " + (game / "probe/outside.lnd").string() + " not found");
	const auto linked = fileSystem.ResolveDataPath("Data\\Linked\\Linked.lnd");
	EXPECT_EQ(fileSystem.ReadAll(linked), (std::vector<uint8_t> { 'l', 'i', 'n', 'k', 'e', 'd' }));
	// Out of the additional folder as out of the game's; with two folders searched,
	// each one is named, and so is every place a missing file was looked for.
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.ResolveDataPath("..\\beside.lnd"); }),
	          "the path ..\\beside.lnd leaves the game directory " + game.string() + " and the start level's folder " +
	              mod.string());
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.ResolveDataPath("..\\mod\\Data\\Gone.lnd"); }),
	          "the path ..\\mod\\Data\\Gone.lnd leaves the game directory " + game.string() + " and is not at " +
	              (mod / "Data/Gone.lnd").string());
	EXPECT_EQ(fileSystem.FindDataFile("..\\mod\\Data\\Landscape\\Mod.lnd"), mod / "Data/Landscape/Mod.lnd");
	EXPECT_EQ(fileSystem.DataPathCandidates("Data\\Landscape\\my.fot"),
	          (std::vector<fs::path> { game / "Data/Landscape/my.fot", mod / "Data/Landscape/my.fot" }));
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.FindDataFile("Data\\Landscape\\Gone.lnd"); }),
	          "File " + (game / "Data/Landscape/Gone.lnd").string() + " or " +
	              (mod / "Data/Landscape/Gone.lnd").string() + " not found");
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.FindDataFile("Data\\Landscape"); }),
	          "File " + (game / "Data/Landscape").string() + " is a directory");

	// A game path given relative still gives one absolute place.
	fileSystem.SetGamePath(fs::path("../games/game"));
	EXPECT_EQ(fileSystem.ResolveDataPath("Data/Landscape/../Landscape/Land1.lnd"), game / "Data/Landscape/Land1.lnd");

	using namespace std::string_literals;
	const auto both = "the game directory " + game.string() + " and the start level's folder " + mod.string();
	const std::pair<std::string, std::string> refused[] {
		{ "..\\..\\..\\..\\etc\\passwd", "the path ..\\..\\..\\..\\etc\\passwd leaves " + both },
		{ "/etc/passwd", "the path /etc/passwd leaves " + both },
		{ "Data\\Landscape\\Land1.lnd\0\\..\\..\\..\\..\\etc"s,
		  "the path Data\\Landscape\\Land1.lnd\\0\\..\\..\\..\\..\\etc holds a NUL byte" },
		{ std::string(5000, 'a'), "the path " + std::string(64, 'a') + "... (5000 bytes) is too long" },
	};
	for (const auto& [written, message] : refused)
	{
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.ResolveDataPath(written); }), message);
	}
}

// A place that cannot be examined is no missing file: the reason is said in the
// system's words, after the path, whichever way the path is reached.
TEST(DefaultFileSystem, APathThatCannotBeExaminedSaysWhy)
{
	TempDir root;
	const auto game = root / "game";
	fs::create_directories(game / "Data/Landscape");
	fs::create_symlink("Loop.lnd", game / "Data/Landscape/Loop.lnd");
	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(game);
	const std::string longName(300, 'n');
	const std::pair<std::string, std::string> cases[] {
		{ "Data\\Landscape\\Loop.lnd",
		  (game / "Data/Landscape/Loop.lnd").string() + ": Too many levels of symbolic links" },
		{ "Data\\Landscape\\" + longName, (game / "Data/Landscape" / longName).string() + ": File name too long" },
	};
	for (const auto& [written, message] : cases)
	{
		SCOPED_TRACE(written);
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.ResolveDataPath(written); }), message);
		const auto place = game / NormalizeDataPath(written);
		EXPECT_EQ(MessageOf([&] { (void)fileSystem.Open(place, Stream::Mode::Read); }), message);
		EXPECT_FALSE(fileSystem.Exists(place));
	}
}

// With no game directory there is nothing a data path could be found in: said
// plainly, not as the standard library's complaint about an empty path.
TEST(DefaultFileSystem, DataPathsNeedAGameDirectory)
{
	DefaultFileSystem fileSystem;
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.ResolveDataPath(".\\Data\\Landscape\\Land1.lnd"); }),
	          "the path .\\Data\\Landscape\\Land1.lnd cannot be found: no game directory is set");
}

TEST(FileStream, OpenErrorsAndSize)
{
	TempDir root;
	const auto missing = root / "missing file.bin";
	// The system's reason follows the path.
	EXPECT_EQ(MessageOf([&] { FileStream stream(missing, Stream::Mode::Read); }),
	          "Failed to open file '" + missing.string() + "' (No such file or directory)");
	EXPECT_EQ(MessageOf([&] { FileStream stream(root.Path(), Stream::Mode::Write); }),
	          "Failed to open file '" + root.Path().string() + "' (Is a directory)");
	const auto nowhere = root / "no folder" / "out.bin";
	EXPECT_EQ(MessageOf([&] { FileStream stream(nowhere, Stream::Mode::Write); }),
	          "Failed to open file '" + nowhere.string() + "' (No such file or directory)");

	WriteText(root / "empty", "");
	FileStream empty(root / "empty", Stream::Mode::Read);
	EXPECT_EQ(empty.Size(), 0);
	empty.Read(nullptr, 0);

	WriteText(root / "six", "abcdef");
	FileStream six(root / "six", Stream::Mode::Read);
	EXPECT_EQ(six.Size(), 6);
	char buffer[10];
	EXPECT_EQ(MessageOf([&] { six.Read(buffer, sizeof(buffer)); }), "Error while reading file");
}

TEST(FileStream, SeekAndPosition)
{
	TempDir root;
	WriteText(root / "f", "0123456789");
	FileStream stream(root / "f", Stream::Mode::Read);
	stream.Seek(0, Stream::SeekOrigin::End);
	EXPECT_EQ(stream.Position(), stream.Size());
	stream.Seek(3, Stream::SeekOrigin::Begin);
	stream.Seek(2, Stream::SeekOrigin::Current);
	EXPECT_EQ(stream.Position(), 5);
	stream.Seek(1, static_cast<Stream::SeekOrigin>(7));
	EXPECT_EQ(stream.Position(), 5);
	EXPECT_EQ(stream.ReadValue<char>(), '5');
	EXPECT_FALSE(stream.IsEndOfFile());
}

TEST(FileStream, WriteAndAppend)
{
	TempDir root;
	const auto path = root / "out.bin";
	{
		FileStream stream(path, Stream::Mode::Write);
		EXPECT_EQ(stream.Size(), 0);
		stream.Write("abcd", 4);
	}
	{
		FileStream stream(path, Stream::Mode::Append);
		EXPECT_EQ(stream.Size(), 4);
		stream.Write("efgh", 4);
		EXPECT_EQ(stream.Size(), 4); // measured at open
	}
	EXPECT_EQ(velmorand::testing::ReadText(path), "abcdefgh");
	{
		FileStream stream(path, Stream::Mode::Write); // truncates
	}
	EXPECT_EQ(fs::file_size(path), 0u);
	FileStream readOnly(path, Stream::Mode::Read);
	EXPECT_EQ(MessageOf([&] { readOnly.Write("x", 1); }), "Error while writing file");
}

TEST(FileStream, ReadLine)
{
	TempDir root;
	const auto lines = [&](const std::string& content)
	{
		WriteText(root / "lines", content);
		FileStream stream(root / "lines", Stream::Mode::Read);
		std::vector<std::string> result;
		while (!stream.IsEndOfFile())
		{
			result.push_back(stream.ReadLine());
		}
		return result;
	};
	using Lines = std::vector<std::string>;
	EXPECT_EQ(lines("A\r\nB"), (Lines { "A\r", "B" }));
	EXPECT_EQ(lines("one\n\nthree\n"), (Lines { "one", "", "three", "" }));
	EXPECT_EQ(lines(std::string("ab\0cd\nef", 8)), (Lines { "ab", "ef" }));
	const auto pieces = lines(std::string(2000, 'x'));
	ASSERT_EQ(pieces.size(), 2u);
	EXPECT_EQ(pieces[0].size(), 1023u);
	EXPECT_EQ(pieces[1].size(), 977u);
}

// The bytes of what the game reads raise what its files may build: each file counts
// once, however often and by whichever name it is read, and a file written counts
// nothing.
TEST(DefaultFileSystem, CountsEachFileReadOnce)
{
	TempDir root;
	const auto game = root / "game";
	fs::create_directories(game / "Data");
	WriteText(game / "Data/a.bin", std::string(1000, 'a'));
	WriteText(game / "Data/b.bin", std::string(300, 'b'));
	fs::create_hard_link(game / "Data/a.bin", game / "Data/a again.bin");
	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(game);
	const auto before = load::FileBytesCounted();
	(void)fileSystem.ReadAll("Data/a.bin");
	(void)fileSystem.OpenIfstream("Data/a.bin");
	(void)fileSystem.ReadAll("Data/a again.bin");
	EXPECT_EQ(load::FileBytesCounted() - before, 1000u);
	(void)fileSystem.OpenIfstream("Data/b.bin");
	WriteText(game / "Data/written.bin", std::string(500, 'w'));
	(void)fileSystem.Open("Data/written.bin", Stream::Mode::Write);
	EXPECT_EQ(load::FileBytesCounted() - before, 1300u);
}

// The game's files measured before the first is read: each once by what it stores (a
// sparse tail is no bytes), linked folders as the loads reach them, each folder once
// (a link back into the game or to the root adds nothing), and a file read later
// counted only when the measure did not count it.
TEST(DefaultFileSystem, MeasuresWhatTheGameStoresOnceBeforeItIsRead)
{
	TempDir root;
	const auto game = root / "game";
	fs::create_directories(game / "Data/Deep/Deeper");
	fs::create_directories(root / "elsewhere");
	WriteText(game / "Data/a.bin", std::string(1000, 'a'));
	WriteText(game / "Data/Deep/Deeper/b.bin", std::string(300, 'b'));
	fs::create_hard_link(game / "Data/a.bin", game / "Data/a again.bin");
	WriteText(game / "Data/sparse.y3d", std::string(100, 's'));
	fs::resize_file(game / "Data/sparse.y3d", 1ull << 40);
	WriteText(root / "elsewhere/c.bin", std::string(7000, 'c'));
	fs::create_directory_symlink(root / "elsewhere", game / "Linked");
	fs::create_directory_symlink(root / "elsewhere", game / "Data/Linked again");
	fs::create_directory_symlink("../..", game / "Data/Deep/Data again");
	fs::create_directory_symlink("/", game / "Data/Deep/Deeper/root");
	WriteText(root / "later.bin", std::string(50, 'l'));
	DefaultFileSystem fileSystem;
	fileSystem.SetGamePath(game);
	const auto before = load::FileBytesCounted();
	fileSystem.MeasureGame({});
	// The sparse file stores its first block only.
	const auto sparse = load::FileBytesCounted() - before - 8300;
	EXPECT_GE(sparse, 100u);
	EXPECT_LE(sparse, 64u * 1024);
	const auto measured = load::FileBytesCounted();
	(void)fileSystem.ReadAll("Data/a again.bin");
	(void)fileSystem.OpenIfstream("Data/sparse.y3d");
	EXPECT_EQ(load::FileBytesCounted(), measured);
	(void)fileSystem.ReadAll("Linked/c.bin");
	EXPECT_EQ(load::FileBytesCounted(), measured);
	(void)fileSystem.ReadAll(root / "later.bin");
	EXPECT_EQ(load::FileBytesCounted() - measured, 50u);

	// Asked before each entry: once it answers true no more is counted.
	DefaultFileSystem stopped;
	stopped.SetGamePath(game);
	const auto atStop = load::FileBytesCounted();
	stopped.MeasureGame([] { return true; });
	EXPECT_EQ(load::FileBytesCounted(), atStop);
}
