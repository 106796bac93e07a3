// samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]: writes a whole sample game folder, made by this
// project alone, that the engine starts up on and plays: the mesh, animation,
// sound and music packs, the fixed, creature and temple meshes with the temple's
// glows, the sky, the raw textures, info.dat around infodatgen's image, the island
// with its footpaths, the levels, the compiled challenge and a creature body's
// morph data for morphinspect. "samplegame.json" in
// the folder's root tells what was written, for the tests. Without INFO_IMAGE the
// object information starts from zeros (infodatgen's records missing, so the
// start level cannot build its Celtic town). --villagers N scales the start level
// up for benchmarks: N more villagers, N / 4 trees and N / 10 huts.
// --start-up-only writes just what start-up needs, for test harnesses.

#include "SampleGame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{

void WriteFile(const fs::path& path, const Bytes& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	out.close();
	if (!out)
	{
		throw std::runtime_error("could not write " + path.string());
	}
}

void WriteText(const fs::path& path, const std::string& text)
{
	WriteFile(path, Bytes(text.begin(), text.end()));
}

} // namespace velmorand::samplegame

namespace
{
constexpr const char* kUsage = "usage: samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]\n";

constexpr const char* kHelp =
    "Writes a sample game folder, made by this project alone, that velmorand starts up on and plays.\n"
    "  GAME_DIR          the folder to write (created if missing)\n"
    "  INFO_IMAGE        infodatgen's object information, which info.dat is built around\n"
    "  --villagers N     N more villagers in the start level, with N / 4 trees and N / 10 huts\n"
    "  --start-up-only   only the files start-up needs (one mesh, no levels, no challenge)\n"
    "  -h, --help        this text\n";
} // namespace

int main(int argc, char** argv)
{
	using namespace velmorand::samplegame;
	Scale scale;
	bool startUpOnly = false;
	std::vector<std::string> args;
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg == "-h" || arg == "--help")
		{
			std::fputs(kUsage, stdout);
			std::fputs(kHelp, stdout);
			return 0;
		}
		if (arg == "--start-up-only")
		{
			startUpOnly = true;
		}
		else if (arg == "--villagers")
		{
			const char* value = i + 1 < argc ? argv[++i] : "";
			char* end = nullptr;
			const unsigned long count = std::strtoul(value, &end, 10);
			if (*value < '0' || *value > '9' || *end != '\0' || count > UINT32_MAX)
			{
				std::fprintf(stderr, "samplegame: --villagers needs a count, not \"%s\"\n%s", value, kUsage);
				return 1;
			}
			scale.villagers = static_cast<uint32_t>(count);
		}
		else if (arg.size() > 1 && arg[0] == '-')
		{
			// Taken as a folder name, it would have a whole game written into "--help".
			std::fprintf(stderr, "samplegame: unknown option %s\n%s", arg.c_str(), kUsage);
			return 1;
		}
		else
		{
			args.push_back(arg);
		}
	}
	if (args.empty() || args.size() > 2)
	{
		std::fputs(kUsage, stderr);
		return 2;
	}
	const fs::path game = args[0];
	try
	{
		Bytes info(kInfoImageSize, 0);
		if (args.size() == 2)
		{
			std::ifstream in(args[1], std::ios::binary);
			if (!in)
			{
				throw std::runtime_error("could not read " + args[1]);
			}
			info.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}

		fs::create_directories(game);
		if (startUpOnly)
		{
			WriteStartUpOnly(game, info);
			return 0;
		}
		nlohmann::json manifest;
		WriteMeshes(game, manifest);
		WriteLand(game, manifest);
		WriteInfo(game, std::move(info), manifest);
		WriteLevels(game, scale, manifest);
		WriteChallenge(game, manifest);
		WriteSounds(game, manifest);
		WriteMorph(game, manifest);
		manifest["caches"]["levels"] = { { "campaign", 2 }, { "playground", 1 } };
		WriteText(game / "samplegame.json", manifest.dump(2) + "\n");
	}
	catch (const std::exception& error)
	{
		std::fprintf(stderr, "samplegame: %s\n", error.what());
		return 1;
	}
	return 0;
}
