// Every file a tool writes is whole, or the earlier file at that path is kept: each
// writer cut short by a file-size limit or ended by a signal leaves the earlier file
// byte for byte and no other file beside it, and says why; a whole write replaces the
// earlier file; a stream (/dev/stdout) and an open descriptor are written where they
// are; a file the user may not write stays, and one the user may write where no new
// file may take its place is written in place.

#include "GltfDocument.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"
#include "velmorand/y3d/Y3DFile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmorand::testing;
namespace fs = std::filesystem;

namespace
{

const std::string EarlierOutput = "the earlier output, whole\n";

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
	uint32_t value = 0;
	EXPECT_LE(at + 4, bytes.size());
	std::memcpy(&value, bytes.data() + std::min(at, bytes.size() - 4), 4);
	return value;
}

std::vector<GLWGlowSpec> Glows()
{
	std::vector<GLWGlowSpec> glows;
	for (int i = 0; i < 10; ++i)
	{
		glows.push_back({ .name = "glow" + std::to_string(i), .x = static_cast<float>(i) });
	}
	return glows;
}

struct Writer
{
	std::string name; // the output's file name
	std::string tool;
	std::vector<std::string> args;                          // "OUT" stands for the output
	size_t limit;                                           // a file-size limit its whole output does not fit
	std::function<void(const std::vector<uint8_t>&)> check; // what the whole output holds
};

// Every writing subcommand of every tool, over inputs in the folder; the outputs go
// into its subfolder "out", which holds nothing else.
struct Writers
{
	TempDir dir;
	fs::path out = dir / "out";
	std::vector<Writer> all;

	Writers()
	{
		fs::create_directory(out);
		const auto in = [&](const char* name) { return (dir / name).string(); };
		WriteBytes(in("mesh.y3d"), BuildY3D(SampleY3DSpec()).bytes);
		// 33 triangles of their own vertices: a mesh larger than the limit.
		GltfBuilder gltf;
		std::vector<float> positions;
		std::vector<uint16_t> indices;
		for (uint16_t i = 0; i < 99; ++i)
		{
			positions.insert(positions.end(), { static_cast<float>(i), 1, 2 });
			indices.push_back(i);
		}
		gltf.Node(
		    { { "mesh", gltf.Mesh({ { "POSITION", gltf.Floats(positions, "VEC3", 3) } }, gltf.Shorts(indices)) } });
		WriteText(in("mesh.gltf"), gltf.Text());
		WriteBytes(in("glows.glw"), BuildGLW(Glows()));
		EXPECT_EQ(RunProgram(ProgramPath("glwinspect"), { "extract", "-i", in("glows.glw"), "-o", in("glows.json") })
		              .exitCode,
		          0);
		WriteBytes(in("noise.r8"), std::vector<uint8_t>(256 * 256, 0x40));
		WriteBytes(in("bump.r8"), std::vector<uint8_t>(256 * 256, 0x80));

		all = {
			{ "mesh.gltf",
			  "y3dinspect",
			  { "extract", "-i", in("mesh.y3d"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      const GltfRead read(std::string(bytes.begin(), bytes.end()));
			      EXPECT_EQ(read.doc["asset"]["generator"], "y3dinspect extract");
			      const int position = read.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
			      EXPECT_EQ(read.Floats(position), (std::vector<float> { 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
			  } },
			{ "mesh.y3d",
			  "y3dinspect",
			  { "write", "-i", in("mesh.gltf"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      auto mesh = std::make_unique<velmorand::y3d::Y3DFile>();
			      ASSERT_EQ(mesh->OpenFromBuffer(bytes), velmorand::y3d::Y3DResult::Success);
			      ASSERT_EQ(mesh->GetVertices().size(), 99u);
			      EXPECT_EQ(mesh->GetVertices()[98].position.x, 98.0f);
			  } },
			{ "glows.json",
			  "glwinspect",
			  { "extract", "-i", in("glows.glw"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      const auto document = nlohmann::json::parse(bytes);
			      ASSERT_EQ(document.size(), 10u);
			      EXPECT_EQ(document[7]["name"], "glow7");
			      EXPECT_EQ(document[7]["posX"], 7.0);
			  } },
			{ "glows.glw",
			  "glwinspect",
			  { "write", "-i", in("glows.json"), "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes) { EXPECT_EQ(bytes, BuildGLW(Glows())); } },
			{ "land.lnd",
			  "lndinspect",
			  { "write", "-o", "OUT", "--terrain-type", "1", "--noise-map", in("noise.r8"), "--bump-map",
			    in("bump.r8") },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      ASSERT_EQ(bytes.size(), 206476u);
			      EXPECT_EQ(U32(bytes, 0), 2u); // block count: the white block + 1
			      const auto maps = bytes.end() - 2 * 65536;
			      EXPECT_TRUE(std::all_of(maps, maps + 65536, [](uint8_t b) { return b == 0x40; }));
			      EXPECT_TRUE(std::all_of(maps + 65536, bytes.end(), [](uint8_t b) { return b == 0x80; }));
			  } },
			// The placeholder is 84 bytes: a smaller limit cuts it.
			{ "walk.anm",
			  "anminspect",
			  { "write", "-i", in("unread.anm"), "-o", "OUT" },
			  64,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      std::vector<uint8_t> expected(84, 0);
			      std::memcpy(expected.data(), "TODO", 4);
			      EXPECT_EQ(bytes, expected);
			  } },
			{ "info.dat",
			  "infodatgen",
			  { "-o", "OUT" },
			  1024,
			  [](const std::vector<uint8_t>& bytes)
			  {
			      ASSERT_EQ(bytes.size(), 582022u);
			      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[76800 + 440 * 4])), "ABODE_E");
			      EXPECT_EQ(U32(bytes, 76852 + 440 * 12), 166u);
			  } },
		};
	}

	static std::vector<std::string> Args(const Writer& writer, const std::string& output)
	{
		auto args = writer.args;
		std::replace(args.begin(), args.end(), std::string("OUT"), output);
		return args;
	}

	// The names in the output folder.
	std::vector<std::string> Outputs() const { return Names(out); }
};

std::string Line(const Writer& writer, const std::vector<std::string>& args)
{
	std::string line = writer.tool;
	for (const auto& a : args)
	{
		line += " " + a;
	}
	return line;
}

} // namespace

// A regular file is judged by what it is, wherever its path lies: on the tmpfs of
// /dev/shm and through the /proc link to the working folder as in any folder.
TEST(WholeOutput, AWriteCutByAFileSizeLimitKeepsTheEarlierFileAndLeavesNothingBeside)
{
	Writers writers;
	ASSERT_TRUE(fs::exists("/usr/bin/prlimit"));
	ASSERT_TRUE(fs::is_directory("/dev/shm"));
	const TempDir shm("/dev/shm");
	struct Place
	{
		fs::path folder;   // where the output lies
		std::string spelt; // the folder as the output's path gives it
	};
	const std::vector<Place> places = {
		{ writers.out, writers.out.string() },
		{ shm.Path(), shm.Path().string() },
		{ writers.out, "/proc/self/cwd" }, // the tool runs in the output folder
	};
	RunOptions options;
	options.workingDirectory = writers.out;
	for (const auto& place : places)
	{
		for (const auto& writer : writers.all)
		{
			const auto target = place.spelt + "/" + writer.name;
			WriteText(place.folder / writer.name, EarlierOutput);
			std::vector<std::string> args { "--fsize=" + std::to_string(writer.limit),
				                            ProgramPath(writer.tool).string() };
			const auto toolArgs = Writers::Args(writer, target);
			args.insert(args.end(), toolArgs.begin(), toolArgs.end());
			SCOPED_TRACE("prlimit " + args[0] + " " + Line(writer, toolArgs));
			const auto run = RunProgram("/usr/bin/prlimit", args, options);
			EXPECT_EQ(run.exitCode, 1);
			EXPECT_EQ(run.err, target + ": could not be written: File too large\n");
			EXPECT_EQ(run.out, "");
			EXPECT_EQ(ReadText(place.folder / writer.name), EarlierOutput);
			EXPECT_EQ(Names(place.folder), std::vector<std::string> { writer.name });
			fs::remove(place.folder / writer.name);
		}
	}
}

TEST(WholeOutput, AWholeWriteReplacesTheEarlierFileAndAStreamIsWrittenWhereItIs)
{
	Writers writers;
	for (const auto& writer : writers.all)
	{
		const auto target = (writers.out / writer.name).string();
		WriteText(target, EarlierOutput);
		const auto args = Writers::Args(writer, target);
		SCOPED_TRACE(Line(writer, args));
		const auto run = RunProgram(ProgramPath(writer.tool), args);
		EXPECT_EQ(run.exitCode, 0) << run.err;
		EXPECT_EQ(run.err, "");
		const auto bytes = ReadBytes(target);
		writer.check(bytes);
		EXPECT_GT(bytes.size(), writer.limit); // so that the limit above cuts it
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });

		const auto streamed = RunProgram(ProgramPath(writer.tool), Writers::Args(writer, "/dev/stdout"));
		EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
		EXPECT_EQ(streamed.out, std::string(bytes.begin(), bytes.end()));
		fs::remove(target);
	}
}

// An output that reaches one of the tool's open descriptors is written to that
// descriptor as it is, whatever the path's spelling: into an appending redirection
// after what the file held, never reopened and cut.
TEST(WholeOutput, AnOpenDescriptorIsWrittenAsItIsAfterWhatItsFileHeld)
{
	Writers writers;
	struct Spelling
	{
		std::string output;
		std::string redirection; // the shell's, appending to $APPEND_TO
	};
	const auto append = writers.dir / "appended";
	// A link in a folder of no special name, to a descriptor of whichever thread opens it.
	fs::create_symlink("/proc/thread-self/fd/1", writers.dir / "standard output");
	const std::vector<Spelling> everyWriter = {
		{ "/dev/stdout", ">>" },
		{ "/proc/thread-self/fd/1", ">>" },
	};
	const std::vector<Spelling> others = {
		{ "/dev/stderr", "2>>" },
		{ "/dev/fd/3", "3>>" },
		{ "/proc/self/fd/3", "3>>" },
		{ "/proc/thread-self/fd/3", "3>>" },
		{ (writers.dir / "standard output").string(), ">>" },
		{ append.string(), ">>" }, // the redirected file by its own name
	};
	RunOptions options;
	options.setEnv["APPEND_TO"] = append.string();
	for (const auto& writer : writers.all)
	{
		// Every spelling for a writer that opens its output by name and one that hands
		// over bytes; standard output by two spellings for every writer.
		auto spellings = everyWriter;
		if (writer.name == "glows.glw" || writer.name == "info.dat")
		{
			spellings.insert(spellings.end(), others.begin(), others.end());
		}
		for (const auto& spelling : spellings)
		{
			const std::string prefix = "PREFIX\n";
			WriteText(append, prefix);
			std::vector<std::string> args { "-c", "exec \"$@\" " + spelling.redirection + " \"$APPEND_TO\"", "sh",
				                            ProgramPath(writer.tool).string() };
			const auto toolArgs = Writers::Args(writer, spelling.output);
			args.insert(args.end(), toolArgs.begin(), toolArgs.end());
			SCOPED_TRACE(Line(writer, toolArgs) + " " + spelling.redirection + " appended");
			const auto run = RunProgram("/bin/sh", args, options);
			EXPECT_EQ(run.exitCode, 0) << run.err;
			const auto bytes = ReadBytes(append);
			ASSERT_GT(bytes.size(), prefix.size());
			EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size())), prefix);
			writer.check(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size()), bytes.end()));
		}
	}
	EXPECT_EQ(writers.Outputs(), std::vector<std::string> {});
}

// Another process's descriptor, named as /proc/<pid>/fd/N, is the output the user
// chose: its link names what it has open ("pipe:[…]"), no path, so it is opened
// through the link and written where it is. Here the other process is the test, whose
// pipe the tool does not inherit.
TEST(WholeOutput, AnotherProcesssPipeIsWrittenThroughItsDescriptor)
{
	int ends[2];
	ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
	std::string read;
	std::thread reader(
	    [&]
	    {
		    char buffer[65536];
		    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof(buffer))) > 0;)
		    {
			    read.append(buffer, static_cast<std::size_t>(got));
		    }
	    });
	const auto target = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(ends[1]);
	const auto run = RunProgram(ProgramPath("infodatgen"), { "-o", target });
	::close(ends[1]);
	reader.join();
	::close(ends[0]);
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(run.err, "");
	const auto image = RunProgram(ProgramPath("infodatgen"), { "-o", "/dev/stdout" });
	ASSERT_EQ(image.exitCode, 0);
	EXPECT_EQ(read.size(), image.out.size());
	EXPECT_TRUE(read == image.out);
}

// The descriptor is written as it stands: one opened to read and write (`1<>`) is at
// its file's start, so the output goes over what the file held there and the rest of
// it stays; nothing is truncated or reopened.
TEST(WholeOutput, AReadWriteStandardOutputIsWrittenAtItsOffset)
{
	TempDir d;
	const auto file = d / "held";
	const std::string tail = "the rest it held\n";
	const auto image = RunProgram(ProgramPath("infodatgen"), { "-o", "/dev/stdout" });
	ASSERT_EQ(image.exitCode, 0) << image.err;
	WriteText(file, std::string(image.out.size(), 'x') + tail);
	RunOptions options;
	options.setEnv["HELD"] = file.string();
	const auto run = RunProgram(
	    "/bin/sh", { "-c", "exec \"$@\" 1<> \"$HELD\"", "sh", ProgramPath("infodatgen").string(), "-o", "/dev/stdout" },
	    options);
	EXPECT_EQ(run.exitCode, 0) << run.err;
	EXPECT_EQ(ReadText(file), image.out + tail);
}

// A descriptor open only for reading is no way to write its file: with standard
// input read from the earlier output, the output named by its path or as /dev/stdin
// is written by its name, whole, and replaces what the file held.
TEST(WholeOutput, AnOutputOpenOnlyAsStandardInputIsWrittenByItsName)
{
	Writers writers;
	for (const auto& writer : writers.all)
	{
		const auto target = writers.out / writer.name;
		for (const std::string& spelling : { target.string(), std::string("/dev/stdin") })
		{
			WriteText(target, EarlierOutput);
			RunOptions options;
			options.setEnv["READ_FROM"] = target.string();
			std::vector<std::string> args { "-c", "exec \"$@\" < \"$READ_FROM\"", "sh",
				                            ProgramPath(writer.tool).string() };
			const auto toolArgs = Writers::Args(writer, spelling);
			args.insert(args.end(), toolArgs.begin(), toolArgs.end());
			SCOPED_TRACE(Line(writer, toolArgs) + " < " + target.string());
			const auto run = RunProgram("/bin/sh", args, options);
			EXPECT_EQ(run.exitCode, 0) << run.err;
			writer.check(ReadBytes(target));
			fs::remove(target);
		}
	}
	EXPECT_EQ(writers.Outputs(), std::vector<std::string> {});
}

// The rename would replace a write-protected file that opening it for writing may
// not: it is refused as before. Root may write any file, so as root the tools run
// as the unprivileged user "nobody".
TEST(WholeOutput, AFileTheUserMayNotWriteIsKept)
{
	Writers writers;
	const auto asUser = UnprivilegedUser();
	if (!asUser)
	{
		GTEST_SKIP() << "running as root without setpriv to drop to an unprivileged user";
	}
	// The folder takes new files from anyone: only the file's own mode refuses.
	fs::permissions(writers.dir.Path(), fs::perms::all);
	fs::permissions(writers.out, fs::perms::all);
	for (const auto& writer : writers.all)
	{
		const auto target = (writers.out / writer.name).string();
		WriteText(target, EarlierOutput);
		fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
		const auto toolArgs = Writers::Args(writer, target);
		SCOPED_TRACE(Line(writer, toolArgs));
		const auto run = RunProgramAs(*asUser, ProgramPath(writer.tool), toolArgs);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, target + ": could not be written: Permission denied\n");
		EXPECT_EQ(ReadText(target), EarlierOutput);
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });
		fs::remove(target);
	}
}

// A file the user may write, in a folder where no new file of the user's may take its
// place, is written in place as a plain write would, whole: it stays the file it was.
// So in a folder the user may not write, for another user's file in a sticky folder,
// and where a rename the writer did not foresee is refused (root without the right to
// replace other users' files, in a sticky folder of theirs).
TEST(WholeOutput, AWritableFileWhereNoNewFileMayTakeItsPlaceIsWrittenInPlace)
{
	Writers writers;
	const auto asUser = UnprivilegedUser();
	if (!asUser)
	{
		GTEST_SKIP() << "running as root without setpriv to drop to an unprivileged user";
	}
	fs::permissions(writers.dir.Path(), fs::perms::all);
	const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
	                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
	const auto sticky = fs::perms::all | fs::perms::sticky_bit;
	struct Folder
	{
		const char* what;
		fs::perms mode;
		std::vector<std::string> runner;
		bool othersOwn = false; // the folder and the file are nobody's
	};
	std::vector<Folder> folders = { { "a folder the user may not write", readOnly, *asUser } };
	// Another user's file only where the test may make one: as root.
	if (!asUser->empty())
	{
		folders.push_back({ "a sticky folder", sticky, *asUser });
		folders.push_back({ "another user's sticky folder, without the right to replace their files",
		                    sticky,
		                    { "/usr/bin/setpriv", "--bounding-set=-fowner", "--inh-caps=-fowner" },
		                    true });
	}
	for (const auto& folder : folders)
	{
		for (const auto& writer : writers.all)
		{
			const auto target = writers.out / writer.name;
			fs::permissions(writers.out, fs::perms::all);
			WriteText(target, EarlierOutput);
			fs::permissions(target,
			                fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
			for (const auto& owned : { target, writers.out })
			{
				ASSERT_TRUE(!folder.othersOwn || ::chown(owned.c_str(), 65534, 65534) == 0);
			}
			struct stat before
			{
			};
			ASSERT_EQ(::stat(target.c_str(), &before), 0);
			fs::permissions(writers.out, folder.mode);
			const auto toolArgs = Writers::Args(writer, target.string());
			SCOPED_TRACE(Line(writer, toolArgs) + " in " + folder.what);
			const auto run = RunProgramAs(folder.runner, ProgramPath(writer.tool), toolArgs);
			EXPECT_EQ(run.exitCode, 0) << run.err;
			EXPECT_EQ(run.err, "");
			writer.check(ReadBytes(target));
			struct stat after
			{
			};
			ASSERT_EQ(::stat(target.c_str(), &after), 0);
			EXPECT_EQ(after.st_ino, before.st_ino);
			EXPECT_EQ(after.st_uid, before.st_uid);
			EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });
			fs::permissions(writers.out, fs::perms::all);
			fs::remove(target);
		}
	}
}

// A tool ended by a signal while its new file is written (held in its flush to the
// disk) removes it: nothing is left beside the target, which stays as it was, and the
// tool ends with the signal's status. The writers take the three signals in turn.
TEST(WholeOutput, AToolEndedByASignalDuringItsWriteLeavesNothingBeside)
{
	Writers writers;
	const int signals[] = { SIGINT, SIGTERM, SIGHUP };
	for (std::size_t i = 0; i < writers.all.size(); ++i)
	{
		const auto& writer = writers.all[i];
		const int signal = signals[i % 3];
		const auto target = writers.out / writer.name;
		WriteText(target, EarlierOutput);
		RunOptions options;
		options.setEnv["LD_PRELOAD"] = ProgramPath("held_fsync.so").string();
		options.setEnv["VELMORAND_HOLD_FSYNC"] = "/." + writer.name + ".";
		options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
		options.signal = signal;
		// Once its new file is made (not one an earlier row left).
		const auto hidden = "." + writer.name + ".";
		options.signalWhen = [&]
		{
			const auto names = writers.Outputs();
			return std::any_of(names.begin(), names.end(), [&](const auto& name) { return name.starts_with(hidden); });
		};
		options.timeoutMs = 60000;
		const auto toolArgs = Writers::Args(writer, target.string());
		SCOPED_TRACE(Line(writer, toolArgs) + " ended by " + strsignal(signal));
		const auto run = RunProgram(ProgramPath(writer.tool), toolArgs, options);
		EXPECT_FALSE(run.timedOut);
		EXPECT_EQ(run.exitCode, 128 + signal) << run.err;
		ASSERT_TRUE(run.endAfterSignal.has_value());
		EXPECT_LT(*run.endAfterSignal, std::chrono::seconds(5));
		EXPECT_EQ(ReadText(target), EarlierOutput);
		EXPECT_EQ(writers.Outputs(), std::vector<std::string> { writer.name });
		for (const auto& name : writers.Outputs())
		{
			fs::remove(writers.out / name);
		}
	}
}
