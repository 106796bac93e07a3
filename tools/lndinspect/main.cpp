// lndinspect: prints the sections of LND landscape files, and builds a new LND file
// from raw material, noise and bump textures and a list of height points.

// cxxopts 3.1's integer parsing, inlined here, trips GCC 12's -Wrestrict at -O3 (a
// false positive inside std::string's assignment): quieted for that header alone,
// which is read here first so that Options.h finds it already included.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <cxxopts.hpp>
#pragma GCC diagnostic pop

#include "velmorand/FileInput.h"
#include "velmorand/lnd/LNDFile.h"
#include "velmorand/tools/HexDump.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/tools/ReadEach.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmorand::lnd::LNDBlock;
using velmorand::lnd::LNDCountry;
using velmorand::lnd::LNDFile;
using velmorand::lnd::LNDMaterial;
using velmorand::lnd::LNDResult;

// One entry of --points: x and z place it on the landscape in world units, and y is the height
// that Altitude turns into a cell value.
struct Point
{
	float x;
	float y;
	float z;
};

struct Arguments
{
	// Run uses the value as an index into its table of printers, so the order of the views must
	// match that table. Write has no printer and has to stay after them.
	enum class Mode : uint8_t
	{
		Header,
		LowResolutionTextures,
		Blocks,
		Country,
		Material,
		Extra,
		Unaccounted,
		Write,
	};
	using Read = velmorand::tools::ReadFiles;
	struct Write
	{
		std::filesystem::path outFilename;
		uint16_t terrainType { 0 };
		std::filesystem::path noiseMapFilename;
		std::filesystem::path bumpMapFilename;
		std::vector<std::filesystem::path> materialFilenames;
		std::vector<Point> points;
	};

	Mode mode { Mode::Header };
	Read read;
	Write write;
};

// The grid holds 32 x 32 blocks of 16 x 16 cells of 10 units.
constexpr float WorldSize = 5120.0f;

// Views name files to print; the write lambda gathers the settings for a new file. Texture files
// are not opened here, so a wrong size or an unreadable file shows up only in WriteFile.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	using Paths = std::vector<std::string>;
	cxxopts::Options options("lndinspect", "Inspect and extract files from Corvalis LND files.");

	tools::AddHelpAndSubcommand(options, "[read|write] [OPTION...]");
	options.add_options("read")                                                                          //
	    ("H,header", "Print Header Contents.", cxxopts::value<Paths>())                                  //
	    ("l,low-resolution-textures", "Print Low Resolution Texture Contents.", cxxopts::value<Paths>()) //
	    ("b,blocks", "Print Block Contents.", cxxopts::value<Paths>())                                   //
	    ("c,country", "Print Country Contents.", cxxopts::value<Paths>())                                //
	    ("m,material", "Print Material Contents.", cxxopts::value<Paths>())                              //
	    ("x,extra", "Print Extra Content.", cxxopts::value<Paths>())                                     //
	    ("u,unaccounted", "Print Unaccounted bytes Content.", cxxopts::value<Paths>())                   //
	    ;
	options.add_options("write")                                                                                 //
	    ("o,output", "Output file (required).", cxxopts::value<std::string>())                                   //
	    ("terrain-type", "Type of terrain (required).", cxxopts::value<uint16_t>())                              //
	    ("noise-map", "File with R8 bytes for noise map (required).", cxxopts::value<std::string>())             //
	    ("bump-map", "File with R8 bytes for bump map (required).", cxxopts::value<std::string>())               //
	    ("material-array", "Files with BGBRA1 bytes for material array (comma-separated).",                      //
	     cxxopts::value<Paths>())                                                                                //
	    ("points", "Points in height map in format \"x1 y1 z1, x2 y2 z2\" (3 floats).", cxxopts::value<Paths>()) //
	    ;

	constexpr tools::OptionChoice<Arguments::Mode> views[] = {
		{ "header", Arguments::Mode::Header },
		{ "low-resolution-textures", Arguments::Mode::LowResolutionTextures },
		{ "blocks", Arguments::Mode::Blocks },
		{ "country", Arguments::Mode::Country },
		{ "material", Arguments::Mode::Material },
		{ "extra", Arguments::Mode::Extra },
		{ "unaccounted", Arguments::Mode::Unaccounted },
	};
	const auto write = [&](const cxxopts::ParseResult& result)
	{
		// Only these two are checked here. The noise and bump maps are needed too, but their
		// absence leaves an empty path, which ReadInputTexture reports when the file is built.
		if (!tools::RequireOptions(options, result, "write", { "output", "terrain-type" }))
		{
			return false;
		}
		args.mode = Arguments::Mode::Write;
		args.write.outFilename = tools::PathOption(result, "output");
		args.write.terrainType = tools::ValueOrExit<uint16_t>(result, "terrain-type");
		args.write.noiseMapFilename = tools::OptionalPathOption(result, "noise-map");
		args.write.bumpMapFilename = tools::OptionalPathOption(result, "bump-map");
		if (result.count("material-array") != 0)
		{
			args.write.materialFilenames = tools::PathListOption(result, "material-array");
		}
		if (result.count("points") != 0)
		{
			// Numbers with or without a point (digits on both sides of one), at most one
			// space between them. A number without a point needs the space (or the
			// next one's minus sign) after it, so that 123 is not read as 1 2 3; the
			// space a group keeps is ignored by the conversion.
			const std::regex pattern(
			    R"( *(-?\d+\.\d+ ?|-?\d+(?: |(?=-)))(-?\d+\.\d+ ?|-?\d+(?: |(?=-)))(-?\d+(?:\.\d+)?))",
			    std::regex::ECMAScript);
			// cxxopts splits a list value at commas, so "1 2 3, 4 5 6" arrives as two strings, the
			// second with a leading space that the pattern allows. A space after the third number
			// is not allowed.
			for (const auto& text : tools::ValueOrExit<std::vector<std::string>>(result, "points"))
			{
				std::smatch match;
				// regex_match needs the whole text to fit: 1-2-3 is read as 1, -2, -3, while "1 2"
				// and "1 2 3 4" are refused.
				if (!std::regex_match(text, match, pattern))
				{
					std::fprintf(stderr, "points must be a 3 floats separated by spaces: 1900.0 20.0 2000.0\n");
					tools::PrintHelp(options, stderr);
					return false;
				}
				try
				{
					// stof stops at the trailing space a group may hold. The pattern guarantees
					// digits, so the error left to catch is one of range, such as a number of 40
					// digits.
					args.write.points.push_back({ std::stof(match[1]), std::stof(match[2]), std::stof(match[3]) });
				}
				catch (const std::out_of_range&)
				{
					std::fprintf(stderr, "point \"%s\" does not fit 32-bit floats\n", text.c_str());
					return false;
				}
			}
		}
		// A copy, so that adding the two maps to the list does not make them materials in args. A
		// map that was not given joins as an empty path.
		auto inputs = args.write.materialFilenames;
		inputs.push_back(args.write.noiseMapFilename);
		inputs.push_back(args.write.bumpMapFilename);
		return tools::OutputIsNoInput(args.write.outFilename, inputs);
	};
	return tools::ParseSubcommands(options, argc, argv, views, args.mode, args.read.filenames, { { "write", write } },
	                               exitCode);
}

// Sets a 24-bit background colour with a terminal escape sequence, prints two spaces as the
// visible cell and resets the colours. Each channel is expected to be 0 to 255.
void PrintColourCell(unsigned red, unsigned green, unsigned blue)
{
	std::printf("\33[48;2;%u;%u;%um  \33[0m", red, green, blue);
}

int PrintHeader(const LNDFile& file)
{
	std::printf("block count: %u\n", file.GetBlockCount());
	std::printf("block index look-up table:\n");
	velmorand::tools::PrintRawBytes(file.GetLookUpTable().data(), file.GetLookUpTable().size());
	std::printf("material count: %u\n", file.GetMaterialCount());
	std::printf("country count: %u\n", file.GetCountryCount());
	std::printf("block size: %u\n", file.GetBlockSize());
	std::printf("material size: %u\n", file.GetMaterialSize());
	std::printf("country size: %u\n", file.GetCountrySize());
	std::printf("low resolution texture count: %u\n", file.GetLowResolutionCount());
	std::printf("unaccounted bytes: %zu\n", file.GetUnaccounted().size());
	std::printf("\n");
	return 0;
}

int PrintLowResolutionTextures(const LNDFile& file)
{
	const auto& textures = file.GetLowResolutionTextures();
	for (size_t i = 0; i < textures.size(); ++i)
	{
		const auto& header = textures[i].header;
		std::printf("texture #%u:\n", static_cast<uint32_t>(i));
		std::printf("full resolution texture texture: %u\n", header.fullResolutionTexture);
		std::printf("material: %u\n", header.material);
		std::printf("unknown member: %u\n", header.unknown);
		std::printf("index: %u\n", header.index);
		std::printf("texel data size: %u\n", header.texelDataSize);
	}
	std::printf("\n");
	return 0;
}

// Twelve floats as four rows of three, taken in storage order: row 2 prints elements 6, 7 and 8.
void PrintMatrixRows(const std::array<float, 12>& m)
{
	for (size_t row = 0; row < 4; ++row)
	{
		std::printf("     [%6.3f %6.3f %6.3f]\n", m[row * 3], m[row * 3 + 1], m[row * 3 + 2]);
	}
}

int PrintBlocks(const LNDFile& file)
{
	const auto& blocks = file.GetBlocks();
	for (size_t i = 0; i < blocks.size(); ++i)
	{
		const auto& block = blocks[i];
		std::printf("block #%u:\n", static_cast<uint32_t>(i));
		std::printf("cells:\n");
		for (size_t c = 0; c < block.cells.size(); ++c)
		{
			const auto& cell = block.cells[c];
			uint8_t properties = 0;
			// Copies the bit-fields out as one raw byte: the low four bits are printed as the
			// country, the high four are the flags named below. 0x93 prints country 3 and
			// hasWater|split.
			std::memcpy(&properties, &cell.properties, 1);
			std::string text;
			constexpr std::pair<uint8_t, const char*> names[] = {
				{ 0x10, "hasWater" }, { 0x20, "coastLine" }, { 0x40, "fullWater" }, { 0x80, "split" }
			};
			for (const auto& [bit, name] : names)
			{
				if ((properties & bit) != 0)
				{
					if (!text.empty())
					{
						text += "|";
					}
					text += name;
				}
			}
			std::printf("    %u: r %u, g %u, b %u, luminosity %u, altitude %u, saveColor %u, country %u properties %s "
			            "flags 0x%02X\n",
			            static_cast<uint32_t>(c), cell.r, cell.g, cell.b, cell.luminosity, cell.altitude,
			            cell.saveColor, properties & 0x0Fu, text.c_str(), cell.flags);
		}
		std::printf("index: %u\n", block.index);
		std::printf("mapX: %f\n", block.mapX);
		std::printf("mapZ: %f\n", block.mapZ);
		std::printf("block: %u\n", block.blockX);
		std::printf("block: %u\n", block.blockZ);
		std::printf("clipped: 0x%X\n", block.clipped);
		std::printf("frame visibility: 0x%X\n", block.frameVisibility);
		std::printf("highest altitude: %u\n", block.highestAltitude);
		std::printf("use small bump: 0x%X\n", block.useSmallBump);
		std::printf("force low resolution texture: 0x%X\n", block.forceLowResTex);
		std::printf("mesh level of detail: %u\n", block.meshLOD);
		std::printf("mesh blending: 0x%X\n", block.meshBlending);
		std::printf("texture blending: 0x%X\n", block.textureBlending);
		std::printf("mesh level of detail type: %u\n", block.meshLODType);
		std::printf("fog: 0x%X\n", block.fog);
		std::printf("texPointer: 0x%X\n", block.texPointer);
		std::printf("matPointer: 0x%X\n", block.matPointer);
		std::printf("draw something: 0x%X\n", block.drawSomething);
		std::printf("specMatBeforePtr: 0x%X\n", block.specMatBeforePtr);
		std::printf("specMatAfterPtr: 0x%X\n", block.specMatAfterPtr);
		std::printf("transformUVBefore:\n");
		PrintMatrixRows(block.transformUVBefore);
		std::printf("transformUVAfter:\n");
		PrintMatrixRows(block.transformUVAfter);
		std::printf("nextSortingPtr: 0x%X\n", block.nextSortingPtr);
		std::printf("valueSorting: %f\n", block.valueSorting);
		std::printf("lowResTexture: %u\n", block.lowResTexture);
		std::printf("fuLrs: %f\n", block.fuLrs);
		std::printf("fvLrs: %f\n", block.fvLrs);
		std::printf("iuLrs: %f\n", block.iuLrs);
		std::printf("ivLrs: %f\n", block.ivLrs);
		std::printf("smallTextUpdated: 0x%X\n", block.smallTextUpdated);
	}
	std::printf("\n");
	return 0;
}

int PrintCountries(const LNDFile& file)
{
	const auto& countries = file.GetCountries();
	for (size_t i = 0; i < countries.size(); ++i)
	{
		std::printf("country #%u:\n", static_cast<uint32_t>(i));
		std::printf("materials:\n");
		const auto& materials = countries[i].materials;
		for (size_t m = 0; m < materials.size(); ++m)
		{
			std::printf("    %3u: indices %3u %3u coefficient 0x%02X\n", static_cast<uint32_t>(m),
			            materials[m].firstMaterialIndex, materials[m].secondMaterialIndex, materials[m].coefficient);
		}
	}
	std::printf("\n");
	return 0;
}

// Shows each 256x256 texture as 32x32 coloured cells, each standing for a square of 8x8 texels.
int PrintMaterials(const LNDFile& file)
{
	const auto& materials = file.GetMaterials();
	for (size_t i = 0; i < materials.size(); ++i)
	{
		const auto& material = materials[i];
		std::printf("material #%u:\n", static_cast<uint32_t>(i));
		std::printf("type: #%u:\n", material.type);
		std::printf("data:\n");
		for (uint32_t row = 0; row < 32; ++row)
		{
			for (uint32_t column = 0; column < 32; ++column)
			{
				uint32_t red = 0, green = 0, blue = 0;
				for (uint32_t y = row * 8; y < row * 8 + 8; ++y)
				{
					for (uint32_t x = column * 8; x < column * 8 + 8; ++x)
					{
						// Five bits per channel with red highest, so 0x7C00 is full red; bit 15
						// plays no part in the preview.
						const uint16_t texel = material.texels[y * 256 + x];
						red += (texel >> 10) & 0x1Fu;
						green += (texel >> 5) & 0x1Fu;
						blue += texel & 0x1Fu;
					}
				}
				// Each sum covers 64 texels of 0 to 31, at most 1984. Dividing by 64 gives the
				// mean and multiplying by 8 stretches it to eight bits, which together is a shift
				// by 3; pure white comes out as 248.
				PrintColourCell(red >> 3, green >> 3, blue >> 3);
			}
			std::printf("\n");
		}
	}
	std::printf("\n");
	return 0;
}

// The same 8x8 reduction as for materials, but for one byte per texel, in rows of 256.
void PrintGreyPreview(const velmorand::lnd::LNDExtraTexture& map)
{
	for (uint32_t row = 0; row < 32; ++row)
	{
		for (uint32_t column = 0; column < 32; ++column)
		{
			uint32_t sum = 0;
			for (uint32_t y = row * 8; y < row * 8 + 8; ++y)
			{
				for (uint32_t x = column * 8; x < column * 8 + 8; ++x)
				{
					sum += map[y * 256 + x];
				}
			}
			// The mean of 64 bytes: the sum is at most 16320, and 16320 >> 6 is 255, so no scaling
			// is needed.
			const uint32_t grey = sum >> 6;
			PrintColourCell(grey, grey, grey);
		}
		std::printf("\n");
	}
}

int PrintExtra(const LNDFile& file)
{
	std::printf("noise:\n");
	PrintGreyPreview(file.GetNoiseMap());
	std::printf("bump:\n");
	PrintGreyPreview(file.GetBumpMap());
	std::printf("\n");
	return 0;
}

int PrintUnaccounted(const LNDFile& file)
{
	velmorand::tools::PrintRawBytes(file.GetUnaccounted().data(), file.GetUnaccounted().size());
	std::printf("\n");
	return 0;
}

// Reads an input texture that must be exactly `size` bytes, or says why not; an
// empty path is the option that was not given.
std::optional<std::vector<uint8_t>> ReadInputTexture(const std::filesystem::path& path, size_t size, const char* kind,
                                                     const char* option)
{
	namespace tools = velmorand::tools;
	if (path.empty())
	{
		tools::ReportFailure(std::string("The write subcommand needs --") + option + ".");
		return std::nullopt;
	}
	std::ifstream stream;
	if (!velmorand::OpenRegularFile(stream, path))
	{
		tools::ReportFileFailure(path, "Could not open file.");
		return std::nullopt;
	}
	// The size is taken by seeking to the end, which is why the stream must go back to the start
	// before the read. A failed tellg gives -1 and counts as 0 bytes, so it ends in the size
	// message below.
	stream.seekg(0, std::ios::end);
	const auto end = stream.tellg();
	const size_t actual = end < 0 ? 0 : static_cast<size_t>(end);
	if (actual != size)
	{
		tools::ReportFileFailure(path, "not the right size to be a 256x256 " + std::string(kind) +
		                                   " texture: size should be " + std::to_string(size) + ", not " +
		                                   std::to_string(actual));
		return std::nullopt;
	}
	stream.seekg(0, std::ios::beg);
	std::vector<uint8_t> bytes(size);
	stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
	// A read that delivers fewer bytes than asked sets the fail bit, so a file that shrank after
	// the size check is caught here.
	if (!stream)
	{
		tools::ReportFileFailure(path, "could not be read");
		return std::nullopt;
	}
	return bytes;
}

// The low 8 bits of the integer part of y / 0.67, in single precision as the game
// computes it (so 67 gives exactly 100).
std::optional<uint8_t> Altitude(float y)
{
	const float scaled = y / 0.67f;
	// A finite height above about 2.28e38 overflows when divided by 0.67, and infinity has no
	// integer part to keep.
	if (!std::isfinite(scaled))
	{
		return std::nullopt;
	}
	// fmod keeps the sign of its first argument, so the result lies between -255 and 255 and a
	// negative one is shifted up by 256. That keeps the cast in range: 200 gives 298 and then 42,
	// while -0.67 gives -1 and then 255.
	double low = std::fmod(std::trunc(static_cast<double>(scaled)), 256.0);
	if (low < 0)
	{
		low += 256.0;
	}
	return static_cast<uint8_t>(low);
}

// Builds the landscape in memory and writes it at the end, so a bad texture or point returns 1
// before any output is written. The input files supply only textures; the blocks come from the
// points, plus one white block that does not depend on them.
int WriteFile(const Arguments::Write& args)
{
	// The records are large: keep them off the stack.
	auto file = std::make_unique<LNDFile>();

	for (const auto& path : args.materialFilenames)
	{
		// sizeof ties the accepted file size to the array that memcpy fills below, so the copy
		// neither overruns it nor leaves a gap.
		const auto bytes = ReadInputTexture(path, sizeof(LNDMaterial::texels), "BGR5A1", "material-array");
		if (!bytes)
		{
			return 1;
		}
		auto material = std::make_unique<LNDMaterial>();
		material->type = args.terrainType;
		std::memcpy(material->texels.data(), bytes->data(), bytes->size());
		file->AddMaterial(*material);
	}

	const auto country = std::make_unique<LNDCountry>();
	file->AddCountry(*country);

	// Keyed by block index, which gives at most one block per grid square. A map iterates in key
	// order, so blocks are added by rising blockX and then blockZ, whatever the order of the
	// points.
	std::map<uint32_t, LNDBlock> blocks;
	for (const auto& point : args.points)
	{
		// Outside the grid there is no look-up entry for the block to take.
		if (!(point.x >= 0.0f && point.x < WorldSize && point.z >= 0.0f && point.z < WorldSize))
		{
			std::fprintf(stderr, "point (%f, %f, %f) is outside the landscape: 0 <= x, z < 5120\n", point.x, point.y,
			             point.z);
			return 1;
		}
		const auto altitude = Altitude(point.y);
		if (!altitude)
		{
			std::fprintf(stderr, "point (%f, %f, %f) has a height too large for an altitude\n", point.x, point.y,
			             point.z);
			return 1;
		}
		// Cells are 10 units wide and a block is 16 cells, so the high bits of a cell number give
		// the block and the low four the cell within it. For x = 1234 and z = 2000, cx 123 is
		// block 7, cell 11, and cz 200 is block 12, cell 8.
		const auto cx = static_cast<int32_t>(point.x / 10);
		const auto cz = static_cast<int32_t>(point.z / 10);
		const uint16_t blockX = static_cast<uint16_t>(cx) >> 4;
		const uint16_t blockZ = static_cast<uint16_t>(cz) >> 4;
		// The range check keeps both block numbers at 31 or less, so each fits five bits and keys
		// run from 0 to 1023. Blocks 7 and 12 give 7 * 32 + 12 = 236.
		const uint32_t key = static_cast<uint32_t>(blockX << 5) | blockZ;

		// A later point in the same block starts the block afresh.
		auto& block = blocks[key];
		block = LNDBlock {};
		// The array steps 17 cells for each step in x, not 16, so cell 11, 8 is element 11 * 17 +
		// 8 = 195. No other cell of the block gets a height.
		block.cells[(cx & 15) * 17 + (cz & 15)].altitude = *altitude;
		block.index = key;
		// The block's corner in world units: block 7 starts at 7 * 16 * 10 = 1120.
		block.mapX = static_cast<float>(blockX * 16) * 10.0f;
		block.mapZ = static_cast<float>(blockZ * 16) * 10.0f;
		block.blockX = blockX;
		block.blockZ = blockZ;
	}
	for (const auto& [key, block] : blocks)
	{
		file->AddBlock(block);
	}

	const auto noise = ReadInputTexture(args.noiseMapFilename, 256 * 256, "R8", "noise-map");
	if (!noise)
	{
		return 1;
	}
	// The span has a fixed length, and building it over fewer bytes would be undefined;
	// ReadInputTexture has made sure of exactly 65536.
	file->SetNoiseMap(std::span<const uint8_t, 256 * 256>(noise->data(), 256 * 256));
	const auto bump = ReadInputTexture(args.bumpMapFilename, 256 * 256, "R8", "bump-map");
	if (!bump)
	{
		return 1;
	}
	file->SetBumpMap(std::span<const uint8_t, 256 * 256>(bump->data(), 256 * 256));

	// The same unchanged country is handed over a second time, now after the materials, blocks and
	// maps.
	file->AddCountry(*country);

	// This texture and the white block below do not depend on the arguments, so each file written
	// gets them.
	const std::vector<uint8_t> texels(65660, 0xFF);
	file->AddLowResolutionTexture(
	    { .fullResolutionTexture = 0, .material = 0, .unknown = 16, .index = 0, .texelDataSize = 0 }, texels);

	// Only the colour and luminosity of its cells are set, and it is added after the blocks made
	// from points.
	LNDBlock white {};
	for (auto& cell : white.cells)
	{
		cell.r = cell.g = cell.b = cell.luminosity = 255;
	}
	file->AddBlock(white);

	return velmorand::tools::WriteWith(args.outFilename, [&](const std::filesystem::path& into)
	                                   { return file->Write(into) == LNDResult::Success; });
}

int Run(const Arguments& args)
{
	// Must come before the table look-up: Write has the value 7, and the table's last index is 6.
	if (args.mode == Arguments::Mode::Write)
	{
		return WriteFile(args.write);
	}

	using Printer = int (*)(const LNDFile&);
	constexpr Printer printers[] = { PrintHeader,     PrintLowResolutionTextures,
		                             PrintBlocks,     PrintCountries,
		                             PrintMaterials,  PrintExtra,
		                             PrintUnaccounted };
	return velmorand::tools::PrintEach<LNDFile>(args.read.filenames, velmorand::tools::AfterFailure::Stop,
	                                            printers[static_cast<size_t>(args.mode)]);
}

} // namespace

int main(int argc, char** argv)
{
	return velmorand::tools::RunTool<Arguments>(argc, argv, ParseArguments, Run);
}
