// real_scale_game GAME_DIR TRIANGLES [FOOTPATHS NODES [island]]: makes a copy of the
// sample game real in size for bench/costs/level_objects.sh: every plain mesh of its
// mesh pack of TRIANGLES triangles, its footpath file of FOOTPATHS footpaths of NODES
// nodes, and with "island" a start level as a real installation holds one over the
// whole island (5,286 lines of every kind).
#include "fixtures/RealScaleGame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
	if (argc != 3 && argc != 5 && !(argc == 6 && std::string(argv[5]) == "island"))
	{
		std::fputs("usage: real_scale_game GAME_DIR TRIANGLES [FOOTPATHS NODES [island]]\n", stderr);
		return 2;
	}
	try
	{
		const std::filesystem::path game = argv[1];
		velmorand::testing::WithDenseMeshes(game, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
		if (argc >= 5)
		{
			const auto bytes =
			    velmorand::testing::IslandFootpaths(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
			                                        static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
			std::ofstream out(game / "Data/Landscape/land1.fot", std::ios::binary | std::ios::trunc);
			out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
			if (!out)
			{
				throw std::runtime_error("could not write the footpath file");
			}
		}
		if (argc == 6)
		{
			const auto level = velmorand::testing::IslandLevel(velmorand::testing::RealIsland());
			std::ofstream out(game / "Scripts/Land1.txt", std::ios::binary | std::ios::trunc);
			out << level;
			if (!out)
			{
				throw std::runtime_error("could not write the level");
			}
		}
	}
	catch (const std::exception& e)
	{
		std::fprintf(stderr, "real_scale_game: %s\n", e.what());
		return 1;
	}
	return 0;
}
