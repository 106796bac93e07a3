// Every tool and subcommand against what a user may hand it by mistake: a
// directory, a missing file, an empty file or a file of another kind where a file
// is expected, and an output that cannot take the bytes (a folder, a missing
// folder, /dev/full). Each ends quickly with exit 1 and one line,
// "<path>: <reason>", and never with a success, a hang or an abort.
#include "ToolTest.h"
#include "fixtures/GLWBuilder.h"
#include "fixtures/Y3DBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace velmorand::testing;

namespace
{

struct Case
{
	std::string tool;
	std::vector<std::string> args;
	std::string err; // the whole of standard error
	std::string out; // the whole of standard output
};

} // namespace

TEST(HostileInput, EveryToolFailsWithItsOwnMessage)
{
	TempDir d;
	const auto dir = (d / "folder").string();
	const auto missing = (d / "missing").string();
	const auto empty = (d / "empty").string();
	const auto out = (d / "out").string();
	std::filesystem::create_directory(dir);
	WriteBytes(empty, {});
	const auto y3d = (d / "mesh.y3d").string();
	WriteBytes(y3d, BuildY3D(SampleY3DSpec()).bytes);
	const auto gltf = (d / "mesh.gltf").string();
	ASSERT_EQ(RunProgram(ProgramPath("y3dinspect"), { "extract", "-i", y3d, "-o", gltf }).exitCode, 0);
	const auto glw = (d / "glows.glw").string();
	WriteBytes(glw, BuildGLW({ { .name = "a" } }));
	const auto json = (d / "glows.json").string();
	ASSERT_EQ(RunProgram(ProgramPath("glwinspect"), { "extract", "-i", glw, "-o", json }).exitCode, 0);
	const auto bytes = (d / "bytes").string();
	WriteBytes(bytes, { 0xFF, 0xFE, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' });
	const auto map = (d / "map.r8").string();
	WriteBytes(map, std::vector<uint8_t>(256 * 256, 7));

	// The reader's text after the file it is about: with several files given, the
	// one that failed.
	const auto failed = [](const std::string& path, const std::string& why) { return path + ": " + why + "\n"; };
	// The readers' one text for a file that does not open, and the system's reason.
	const auto fifo = (d / "fifo").string();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::map<std::string, std::string> reasons {
		{ dir, "Is a directory" },
		{ missing, "No such file or directory" },
		{ fifo, "Is a FIFO, not a regular file" },
		{ "/dev/null", "Is a character device, not a regular file" },
	};
	const auto notOpened = [&](const std::string& path)
	{ return failed(path, "Could not open file. (" + reasons.at(path) + ")"); };
	const auto notWritten = [&](const std::string& path, const std::string& why)
	{ return failed(path, "could not be written: " + why); };
	const auto notJson = [](const std::string& read)
	{
		return "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
		       "invalid literal; last read: '" +
		       read + "'";
	};
	const std::string full = "No space left on device";
	const std::string isDir = "Is a directory";
	const std::string noDir = "No such file or directory";
	const auto nowhere = (d / "no" / "such.out").string();
	// A name with a tab and a byte that is not UTF-8 is shown escaped.
	const auto odd = (d / "no" / "a\tb\xff").string();
	const auto oddShown = (d / "no").string() + "/a\\tb\\xff";
	// An image read as far as it goes: an unread one shows zero counts.
	const auto emptyImage = [](const std::string& path)
	{
		return "Filename: " + path +
		       "\nCVVM Version: 7\nGlobal vars count: 0\nScripts count: 0\nInstructions count: 0\n"
		       "Autostart count: 0\nData size: 0\n\n--- No status data ---\n\n";
	};
	const std::vector<Case> cases {
		// Meshes.
		{ "y3dinspect", { "read", "-V", dir }, notOpened(dir) },
		{ "y3dinspect", { "read", "-H", missing }, notOpened(missing) },
		{ "y3dinspect", { "read", "-n", empty }, failed(empty, "File too small to be a valid Y3D file.") },
		{ "y3dinspect", { "extract", "-i", dir, "-o", out }, notOpened(dir) },
		{ "y3dinspect",
		  { "extract", "-i", empty, "-o", out },
		  failed(empty, "File too small to be a valid Y3D file.") },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", dir }, notWritten(dir, isDir) },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", nowhere }, notWritten(nowhere, noDir) },
		{ "y3dinspect", { "extract", "-i", y3d, "-o", odd }, oddShown + ": could not be written: " + noDir + "\n" },
		{ "y3dinspect", { "write", "-i", dir, "-o", out }, notOpened(dir) },
		{ "y3dinspect", { "write", "-i", missing, "-o", out }, notOpened(missing) },
		{ "y3dinspect", { "write", "-i", empty, "-o", out }, failed(empty, "Failed to parse glTF: the file is empty") },
		// A file of another kind: the JSON parser's text, what it read escaped.
		{ "y3dinspect", { "write", "-i", y3d, "-o", out }, failed(y3d, "Failed to parse glTF: " + notJson("Y")) },
		{ "y3dinspect",
		  { "write", "-i", bytes, "-o", out },
		  failed(bytes, "Failed to parse glTF: " + notJson("\\xff")) },
		{ "y3dinspect", { "write", "-i", gltf, "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "y3dinspect", { "write", "-i", gltf, "-o", dir }, notWritten(dir, isDir) },
		{ "y3dinspect", { "write", "-i", gltf, "-o", nowhere }, notWritten(nowhere, noDir) },
		{ "y3dinspect", { "read", "-H", fifo }, notOpened(fifo) },
		{ "y3dinspect", { "write", "-i", "/dev/null", "-o", out }, notOpened("/dev/null") },
		// Glows.
		{ "glwinspect", { "read", "-l", dir }, notOpened(dir) },
		{ "glwinspect", { "read", "-g", "/dev/null" }, notOpened("/dev/null") },
		{ "glwinspect", { "write", "-i", fifo, "-o", out }, notOpened(fifo) },
		{ "glwinspect", { "read", "-g", dir }, notOpened(dir) },
		{ "glwinspect", { "read", "-l", missing }, notOpened(missing) },
		{ "glwinspect", { "read", "-g", empty }, failed(empty, "Less glow items than expected.") },
		{ "glwinspect", { "extract", "-i", dir, "-o", out }, notOpened(dir) },
		{ "glwinspect", { "extract", "-i", empty, "-o", out }, failed(empty, "Less glow items than expected.") },
		{ "glwinspect", { "extract", "-i", glw, "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "glwinspect", { "extract", "-i", glw, "-o", dir }, notWritten(dir, isDir) },
		{ "glwinspect", { "extract", "-i", glw, "-o", nowhere }, notWritten(nowhere, noDir) },
		{ "glwinspect", { "write", "-i", dir, "-o", out }, notOpened(dir) },
		{ "glwinspect", { "write", "-i", missing, "-o", out }, notOpened(missing) },
		{ "glwinspect", { "write", "-i", y3d, "-o", out }, failed(y3d, notJson("Y")) },
		{ "glwinspect", { "write", "-i", bytes, "-o", out }, failed(bytes, notJson("\\xff")) },
		{ "glwinspect", { "write", "-i", json, "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "glwinspect", { "write", "-i", json, "-o", dir }, notWritten(dir, isDir) },
		{ "glwinspect", { "write", "-i", json, "-o", nowhere }, notWritten(nowhere, noDir) },
		// Landscapes.
		{ "lndinspect", { "read", "-H", dir }, notOpened(dir) },
		{ "lndinspect", { "read", "-b", missing }, notOpened(missing) },
		{ "lndinspect", { "read", "-u", empty }, failed(empty, "File too small to be a valid LND file.") },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--material-array", dir }, notOpened(dir) },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--noise-map", missing }, notOpened(missing) },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--noise-map", map, "--bump-map", dir },
		  notOpened(dir) },
		{ "lndinspect", { "read", "-H", "/dev/null" }, notOpened("/dev/null") },
		{ "lndinspect", { "write", "-o", out, "--terrain-type", "1", "--noise-map", fifo }, notOpened(fifo) },
		{ "lndinspect",
		  { "write", "-o", out, "--terrain-type", "1", "--noise-map", empty },
		  failed(empty, "not the right size to be a 256x256 R8 texture: size should be 65536, not 0") },
		{ "lndinspect",
		  { "write", "-o", "/dev/full", "--terrain-type", "1", "--noise-map", map, "--bump-map", map },
		  notWritten("/dev/full", full) },
		{ "lndinspect",
		  { "write", "-o", dir, "--terrain-type", "1", "--noise-map", map, "--bump-map", map },
		  notWritten(dir, isDir) },
		// Creature morph data.
		{ "morphinspect", { "read", "-d", d.Path().string(), "-l", dir }, notOpened(dir) },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-H", missing }, notOpened(missing) },
		{ "morphinspect", { "read", "-d", d.Path().string(), "-H", fifo }, notOpened(fifo) },
		{ "morphinspect",
		  { "read", "-d", d.Path().string(), "-e", empty },
		  failed(empty, "File too small to be a valid Morph file.") },
		// Compiled scripts: shown as far as read.
		{ "cvvminspect", { "read", "-I", dir }, notOpened(dir), emptyImage(dir) },
		{ "cvvminspect", { "read", "-I", missing }, notOpened(missing), emptyImage(missing) },
		{ "cvvminspect", { "read", "-I", "/dev/null" }, notOpened("/dev/null"), emptyImage("/dev/null") },
		{ "cvvminspect",
		  { "read", "-I", empty },
		  failed(empty, "not a valid CVVM image: it is 0 bytes, shorter than its 8-byte header"),
		  emptyImage(empty) },
		// Animations.
		{ "anminspect", { "read", "-H", dir }, notOpened(dir) },
		{ "anminspect", { "read", "-l", missing }, notOpened(missing) },
		{ "anminspect", { "read", "-l", fifo }, notOpened(fifo) },
		{ "anminspect", { "read", "-k", empty }, failed(empty, "File too small to be a valid ANM file.") },
		{ "anminspect", { "write", "-i", missing, "-o", dir }, notWritten(dir, isDir) },
		{ "anminspect", { "write", "-i", missing, "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "anminspect", { "write", "-i", missing, "-o", nowhere }, notWritten(nowhere, noDir) },
		// The mock object information.
		{ "infodatgen", { "-o", dir }, notWritten(dir, isDir) },
		{ "infodatgen", { "-o", "/dev/full" }, notWritten("/dev/full", full) },
		{ "infodatgen", { "-o", nowhere }, notWritten(nowhere, noDir) },
	};
	for (const auto& c : cases)
	{
		std::string line = c.tool;
		for (const auto& a : c.args)
		{
			line += " " + a;
		}
		SCOPED_TRACE(line);
		// A hang is cut short; the limit leaves room for a sanitizer build on a loaded machine.
		const auto run = RunProgram(ProgramPath(c.tool), c.args, { .timeoutMs = 15000 });
		EXPECT_FALSE(run.timedOut);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.err, c.err);
		EXPECT_EQ(run.out, c.out);
	}
	EXPECT_FALSE(std::filesystem::exists(out));
}
