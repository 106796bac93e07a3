// samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]: writes a whole sample game folder, made by this
// project alone, that the engine starts up on and plays: the mesh, animation,
// sound and music packs, the fixed, creature and temple meshes with the temple's
// glows, the sky, the raw textures, info.dat around infodatgen's image, the island
// with its footpaths, the levels and the compiled challenge. "samplegame.json" in
// the folder's root tells what was written, for the tests. Without INFO_IMAGE the
// object information starts from zeros (infodatgen's records missing, so the
// start level cannot build its Celtic town). --villagers N scales the start level
// up for benchmarks: N more villagers, N / 4 trees and N / 10 huts.
// --start-up-only writes just what start-up needs, for test harnesses.

#include "SampleGame.h"

#include <cstdio>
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

int main(int argc, char** argv)
{
	using namespace velmorand::samplegame;
	std::vector<std::string> args(argv + 1, argv + argc);
	Scale scale;
	bool startUpOnly = false;
	if (!args.empty() && args[0] == "--start-up-only")
	{
		startUpOnly = true;
		args.erase(args.begin());
	}
	for (size_t i = 0; i < args.size(); ++i)
	{
		if (args[i] == "--villagers" && i + 1 < args.size())
		{
			scale.villagers = static_cast<uint32_t>(std::stoul(args[i + 1]));
			args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
			           args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
			break;
		}
	}
	if (args.empty() || args.size() > 2)
	{
		std::fprintf(stderr, "usage: samplegame [--start-up-only] GAME_DIR [INFO_IMAGE] [--villagers N]\n");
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
