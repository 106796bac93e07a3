#include "FileSystem/DefaultFileSystem.h"
#include "FileSystem/FileStream.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>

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

	EXPECT_EQ(MessageOf([&] { (void)fileSystem.FindPath("nope.txt"); }), "File nope.txt not found");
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
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.ReadAll("Data/sub"); }), "File Data/sub is a directory");
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.OpenIfstream("Data/sub"); }), "File Data/sub is a directory");
	EXPECT_EQ(MessageOf([&] { (void)fileSystem.Open(root / "Data", Stream::Mode::Read); }),
	          "File " + (root / "Data").string() + " is a directory");

	std::set<fs::path> flat;
	fileSystem.Iterate("Data", false, [&](const fs::path& p) { flat.insert(p); });
	EXPECT_EQ(flat, (std::set<fs::path> { root / "Data/empty.bin", root / "Data/six.bin", root / "Data/sub" }));

	std::vector<fs::path> deep;
	fileSystem.Iterate("Data", true, [&](const fs::path& p) { deep.push_back(p); });
	EXPECT_EQ(deep.size(), 5u);
	const auto position = [&](const fs::path& p) { return std::find(deep.begin(), deep.end(), p) - deep.begin(); };
	EXPECT_LT(position(root / "Data/sub"), position(root / "Data/sub/inner.txt"));
	EXPECT_LT(position(root / "Data/sub"), position(root / "Data/sub/deeper"));

	EXPECT_EQ(MessageOf([&] { fileSystem.Iterate("Missing", false, [](const fs::path&) {}); }),
	          "File Missing not found");
}

TEST(FileStream, OpenErrorsAndSize)
{
	TempDir root;
	const auto missing = root / "missing file.bin";
	EXPECT_EQ(MessageOf([&] { FileStream stream(missing, Stream::Mode::Read); }),
	          "Failed to open file '" + missing.string() + "'");
	EXPECT_EQ(MessageOf([&] { FileStream stream(root.Path(), Stream::Mode::Write); }),
	          "Failed to open file '" + root.Path().string() + "'");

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
