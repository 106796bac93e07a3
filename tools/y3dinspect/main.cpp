// y3dinspect: prints the sections of Y3D mesh files, and converts a Y3D mesh to a
// glTF 2.0 scene and a glTF 2.0 scene to a Y3D mesh.

#include "velmorand/FileInput.h"
#include "velmorand/tools/HexDump.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/y3d/Y3DFile.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The implementation is compiled here, once; images are never decoded or encoded.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using namespace velmorand::y3d;

struct Arguments
{
	enum class Mode : uint8_t
	{
		Header,
		MeshHeaders,
		Skins,
		ExtraPoints,
		PrimitiveHeaders,
		Bones,
		Vertices,
		Indices,
		LookUpTables,
		VertexBlendValues,
		Footprint,
		UV2Data,
		NameData,
		ExtraMetrics,
		Write,
		Extract,
	};
	struct Read
	{
		std::vector<std::filesystem::path> filenames;
	};
	struct Write
	{
		std::filesystem::path outFilename;
		std::filesystem::path inFilename;
	};
	struct Extract
	{
		std::filesystem::path inFilename;
		std::filesystem::path outFilename;
	};

	Mode mode { Mode::Header };
	Read read;
	Write write;
	Extract extract;
};

// ---------------------------------------------------------------------------
// Command line

bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	using Paths = std::vector<std::string>;
	cxxopts::Options options("y3dinspect", "Inspect and extract files from Corvalis Y3D files.");

	tools::AddHelpAndSubcommand(options, "[read|write|extract] [OPTION...]");
	options.add_options("read")                                                          //
	    ("H,header", "Print Header Contents.", cxxopts::value<Paths>())                  //
	    ("m,mesh-header", "Print Mesh Headers.", cxxopts::value<Paths>())                //
	    ("s,skins", "Print Skins.", cxxopts::value<Paths>())                             //
	    ("p,extra-points", "Print Extra Points.", cxxopts::value<Paths>())               //
	    ("P,primitive-header", "Print Primitive Headers.", cxxopts::value<Paths>())      //
	    ("b,bones", "Print Bones.", cxxopts::value<Paths>())                             //
	    ("V,vertices", "Print Vertices.", cxxopts::value<Paths>())                       //
	    ("I,indices", "Print Indices.", cxxopts::value<Paths>())                         //
	    ("L,look-up-tables", "Print Look Up Table Data.", cxxopts::value<Paths>())       //
	    ("B,vertex-blend-values", "Print Vertex Blend Values.", cxxopts::value<Paths>()) //
	    ("u,uv2-data", "Print UV2 Data.", cxxopts::value<Paths>())                       //
	    ("f,footprint-data", "Print Footprint Data.", cxxopts::value<Paths>())           //
	    ("n,name-data", "Print Name Data.", cxxopts::value<Paths>())                     //
	    ("extra-metrics", "Print Extra Metrics.", cxxopts::value<Paths>())               //
	    ;
	options.add_options("write/extract from and to glTF format")                  //
	    ("o,output", "Output file (required).", cxxopts::value<std::string>())    //
	    ("i,input-mesh", "Input file (required).", cxxopts::value<std::string>()) //
	    ;

	const auto result = tools::ParseOrExit(options, argc, argv);
	if (const auto stop = tools::HelpOrMissing(options, result, "subcommand"))
	{
		exitCode = *stop;
		return false;
	}
	exitCode = tools::Failure;

	const auto subcommand = result["subcommand"].as<std::string>();
	if (subcommand == "read")
	{
		// footprint-data is tested before uv2-data.
		constexpr tools::OptionChoice<Arguments::Mode> views[] = {
			{ "header", Arguments::Mode::Header },
			{ "mesh-header", Arguments::Mode::MeshHeaders },
			{ "skins", Arguments::Mode::Skins },
			{ "extra-points", Arguments::Mode::ExtraPoints },
			{ "primitive-header", Arguments::Mode::PrimitiveHeaders },
			{ "bones", Arguments::Mode::Bones },
			{ "vertices", Arguments::Mode::Vertices },
			{ "indices", Arguments::Mode::Indices },
			{ "look-up-tables", Arguments::Mode::LookUpTables },
			{ "vertex-blend-values", Arguments::Mode::VertexBlendValues },
			{ "footprint-data", Arguments::Mode::Footprint },
			{ "uv2-data", Arguments::Mode::UV2Data },
			{ "name-data", Arguments::Mode::NameData },
			{ "extra-metrics", Arguments::Mode::ExtraMetrics },
		};
		if (const auto* view = tools::FirstPresent(result, views))
		{
			args.mode = view->value;
			args.read.filenames = tools::PathListOption(result, view->option);
			exitCode = tools::Success;
			return true;
		}
		tools::PrintHelp(options, stderr);
		return false;
	}
	if (subcommand == "write")
	{
		if (result.count("output") == 0)
		{
			tools::PrintHelp(options, stderr);
			return false;
		}
		args.mode = Arguments::Mode::Write;
		args.write.outFilename = tools::PathOption(result, "output");
		args.write.inFilename = tools::OptionalPathOption(result, "input-mesh");
		exitCode = tools::Success;
		return true;
	}
	if (subcommand == "extract")
	{
		if (result.count("output") == 0)
		{
			tools::PrintHelp(options, stderr);
			return false;
		}
		args.mode = Arguments::Mode::Extract;
		// Asked without testing: without -i this ends in the parser's message.
		args.extract.inFilename = tools::PathOption(result, "input-mesh");
		if (result.count("input-mesh") != 0)
		{
			args.extract.outFilename = tools::PathOption(result, "output");
		}
		exitCode = tools::Success;
		return true;
	}
	tools::PrintHelp(options, stderr);
	return false;
}

// ---------------------------------------------------------------------------
// Printers of the read subcommand

constexpr std::array<const char*, 19> MaterialTypeNames = {
	"Smooth",
	"SmoothAlpha",
	"Textured",
	"TexturedAlpha",
	"AlphaTextured",
	"AlphaTexturedAlpha",
	"AlphaTexturedAlphaNz",
	"SmoothAlphaNz",
	"TexturedAlphaNz",
	"TexturedChroma",
	"AlphaTexturedAlphaAdditiveChroma",
	"AlphaTexturedAlphaAdditiveChromaNz",
	"AlphaTexturedAlphaAdditive",
	"AlphaTexturedAlphaAdditiveNz",
	"Unknown",
	"TexturedChromaAlpha",
	"TexturedChromaAlphaNz",
	"Unknown",
	"ChromaJustZ",
};

std::string MeshFlagsToString(uint32_t flags)
{
	std::string text;
	for (uint32_t bit = 0; bit < 32; ++bit)
	{
		if ((flags & (1u << bit)) != 0)
		{
			text += kMeshFlagNames[bit];
			text += "|";
		}
	}
	if (text.size() >= 2)
	{
		text.pop_back();
	}
	return text;
}

std::string SubmeshFlagsToString(uint32_t flags)
{
	std::string text = (flags & 1u) != 0 ? "hasBones" : "";
	text += "|lodMask=" + std::to_string(flags >> 29);
	text += "|status=" + std::to_string((flags >> 4) & 0x3Fu);
	if ((flags & 0xEu) != 0)
	{
		text += "|unknown1";
	}
	if ((flags & (1u << 12)) != 0)
	{
		text += "|isWindow";
	}
	if ((flags & (1u << 13)) != 0)
	{
		text += "|isPhysics";
	}
	return text;
}

uint32_t SubmeshFlagWord(const Y3DSubmeshHeader& header)
{
	uint32_t word = 0;
	std::memcpy(&word, &header.flags, sizeof(word));
	return word;
}

void PrintColourCell(unsigned red, unsigned green, unsigned blue)
{
	std::printf("\33[48;2;%u;%u;%um  \33[0m", red, green, blue);
}

int PrintHeader(const Y3DFile& file)
{
	const auto& h = file.GetHeader();
	std::printf("magic: %.4s\n", h.magic.data());
	std::printf("flags: %s\n", MeshFlagsToString(static_cast<uint32_t>(h.flags)).c_str());
	std::printf("size: %u\n", h.size);
	std::printf("submesh count: %u\n", h.submeshCount);
	std::printf("submesh start offset: 0x%08X\n", h.submeshOffsetsOffset);
	std::printf("bounding box:\n");
	std::printf("\tunknown 32 bits: 0x%08X\n", h.boundingBox.unknown);
	std::printf("\tcentre: {%f, %f, %f}\n", h.boundingBox.center.x, h.boundingBox.center.y, h.boundingBox.center.z);
	std::printf("\tsize: {%f, %f, %f}\n", h.boundingBox.size.x, h.boundingBox.size.y, h.boundingBox.size.z);
	std::printf("\tdiagonal length: %f\n", h.boundingBox.diagonalLength);
	std::printf("unknown offset: 0x%08X\n", h.unknownOffset);
	std::printf("skin count: %u\n", h.skinCount);
	std::printf("skin start offset: 0x%08X\n", h.skinOffsetsOffset);
	std::printf("extra data count: %u\n", h.extraDataCount);
	std::printf("extra data offset: 0x%08X\n", h.extraDataOffset);
	std::printf("footprint data offset: 0x%08X\n", h.footprintDataOffset);
	std::printf("\n");
	return 0;
}

int PrintMeshHeaders(const Y3DFile& file)
{
	uint32_t number = 1;
	for (const auto& submesh : file.GetSubmeshHeaders())
	{
		std::printf("mesh #%u\n", number++);
		std::printf("flags: %s\n", SubmeshFlagsToString(SubmeshFlagWord(submesh)).c_str());
		std::printf("primitive count: %u\n", submesh.numPrimitives);
		std::printf("primitives start offset: 0x%08X\n", submesh.primitivesOffset);
		std::printf("bone count: %u\n", submesh.numBones);
		std::printf("bones start offset: 0x%08X\n", submesh.bonesOffset);
		std::printf("\n");
	}
	return 0;
}

int PrintSkins(const Y3DFile& file)
{
	for (const auto& skin : file.GetSkins())
	{
		std::printf("skin id: 0x%X\n", skin.id);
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
						const uint16_t pixel = skin.texels[y * Y3DSkin::kWidth + x];
						red += (pixel >> 8) & 0xFu;
						green += (pixel >> 4) & 0xFu;
						blue += pixel & 0xFu;
					}
				}
				PrintColourCell(red >> 2, green >> 2, blue >> 2);
			}
			std::printf("\n");
		}
	}
	return 0;
}

int PrintExtraPoints(const Y3DFile& file)
{
	for (const auto& point : file.GetExtraPoints())
	{
		std::printf("(%.3f, %.3f, %.3f)\n", point.x, point.y, point.z);
	}
	return 0;
}

int PrintPrimitiveHeaders(const Y3DFile& file)
{
	uint32_t number = 1;
	for (const auto& p : file.GetPrimitiveHeaders())
	{
		std::printf("primitive #%u\n", number++);
		const auto type = static_cast<uint32_t>(p.materialType);
		if (type < MaterialTypeNames.size())
		{
			std::printf("material's type: %s (0x%08X)\n", MaterialTypeNames[type], type);
		}
		else
		{
			std::printf("material's type: Unknown (0x%08X)\n", type);
		}
		std::printf("material's alpha cut out threshold: 0x%02X (%f)\n", p.alphaCutoutThreshold,
		            p.alphaCutoutThreshold / 255.0);
		std::printf("material's cull mode: 0x%02X\n", p.cullMode);
		std::printf("material's skinID: 0x%08X\n", p.skinId);
		std::array<uint8_t, 4> colour {};
		std::memcpy(colour.data(), &p.color, colour.size());
		std::printf("material's color: 0x%08X (%f, %f, %f, %f)\n", p.color, colour[0] / 255.0, colour[1] / 255.0,
		            colour[2] / 255.0, colour[3] / 255.0);
		std::printf("vertex count: %u\n", p.numVertices);
		std::printf("vertex start offset: 0x%08X\n", p.verticesOffset);
		std::printf("triangle count: %u\n", p.numTriangles);
		std::printf("triangle start offset: 0x%08X\n", p.trianglesOffset);
		std::printf("vertex group count: %u\n", p.numVertexGroups);
		std::printf("vertex group start offset: 0x%08X\n", p.vertexGroupsOffset);
		std::printf("vertex blend count: %u\n", p.numVertexBlends);
		std::printf("vertex blend start offset: 0x%08X\n", p.vertexBlendsOffset);
		std::printf("\n");
	}
	return 0;
}

void PrintBoneLink(const char* label, uint32_t bone)
{
	if (bone == Y3DBone::kNone)
	{
		std::printf("%s: None\n", label);
	}
	else
	{
		std::printf("%s: %X\n", label, bone);
	}
}

int PrintBones(const Y3DFile& file)
{
	uint32_t number = 0;
	for (const auto& bone : file.GetBones())
	{
		std::printf("bone #%u\n", number++);
		PrintBoneLink("parent", bone.parent);
		PrintBoneLink("first child", bone.firstChild);
		PrintBoneLink("right sibling", bone.rightSibling);
		std::printf("rotation:\n");
		for (size_t row = 0; row < 3; ++row)
		{
			std::printf("     [%6.3f %6.3f %6.3f]\n", bone.rotation[row * 3], bone.rotation[row * 3 + 1],
			            bone.rotation[row * 3 + 2]);
		}
		std::printf("position: (%5.1f %5.1f %5.1f)\n", bone.position.x, bone.position.y, bone.position.z);
		std::printf("\n");
	}
	return 0;
}

int PrintVertices(const Y3DFile& file)
{
	std::printf("|     position     |   uv coord   |        normal        |\n");
	std::printf("|------------------|--------------|----------------------|\n");
	for (const auto& v : file.GetVertices())
	{
		std::printf("|%5.1f %5.1f %5.1f |%6.3f %6.3f | %6.3f %6.3f %6.3f |\n", v.position.x, v.position.y, v.position.z,
		            v.uv.x, v.uv.y, v.normal.x, v.normal.y, v.normal.z);
	}
	return 0;
}

int PrintIndices(const Y3DFile& file)
{
	const auto& indices = file.GetIndices();
	for (size_t i = 0; i < indices.size(); ++i)
	{
		if (i != 0)
		{
			std::printf(i % 12 == 0 ? "\n" : " ");
		}
		std::printf("%4u", indices[i]);
	}
	std::printf("\n");
	return 0;
}

template <typename T> int PrintSectionBytes(const std::vector<T>& section)
{
	return velmorand::tools::PrintRawBytes(reinterpret_cast<const uint8_t*>(section.data()),
	                                       section.size() * sizeof(T));
}

int PrintLookUpTables(const Y3DFile& file)
{
	return PrintSectionBytes(file.GetLookUpTables());
}

int PrintVertexBlendValues(const Y3DFile& file)
{
	return PrintSectionBytes(file.GetVertexBlends());
}

int PrintFootprint(const Y3DFile& file)
{
	if (!file.HasFootprint())
	{
		std::printf("No data");
		return 1;
	}
	const auto& footprint = file.GetFootprint();
	const auto& h = footprint.header;
	std::printf("header.count: %d\n", static_cast<int>(h.count));
	std::printf("header.offset: %d\n", static_cast<int>(h.offset));
	std::printf("header.size: %d\n", static_cast<int>(h.size));
	std::printf("header.width: %d\n", static_cast<int>(h.width));
	std::printf("header.height: %d\n", static_cast<int>(h.height));
	std::printf("header.unknown: 0x%08x\n", h.unknown);
	std::printf("entries:");
	for (size_t i = 0; i < footprint.entries.size(); ++i)
	{
		const auto& entry = footprint.entries[i];
		std::printf("[%d]\n", static_cast<int>(i));
		std::printf("entry.unknown1: 0x%08x", entry.unknown1);
		std::printf("entry.unknown2: 0x%08x", entry.unknown2);
		std::printf("entry.triangleCount: 0x%08x", static_cast<uint32_t>(entry.triangles.size()));
		std::printf("|   position   |   uv coord   |\n");
		std::printf("|--------------|--------------|\n");
		for (const auto& triangle : entry.triangles)
		{
			for (size_t k = 0; k < 3; ++k)
			{
				std::printf("|%6.3f %6.3f |%6.3f %6.3f |\n", triangle.positions[k].x, triangle.positions[k].y,
				            triangle.uvs[k].x, triangle.uvs[k].y);
			}
		}
		if (h.height != 0)
		{
			// The reader holds width x height pixels per entry; never read past them.
			const size_t pixels = std::min<size_t>(entry.pixels.size(), size_t { h.width } * h.height);
			for (size_t p = 0; p < pixels; ++p)
			{
				const uint16_t pixel = entry.pixels[p];
				PrintColourCell((pixel & 0xFu) * 17, ((pixel >> 4) & 0xFu) * 17, ((pixel >> 8) & 0xFu) * 17);
			}
		}
		std::printf("entry.unknown3: 0x%08x", entry.unknown3);
		std::printf("entry.unknown4: 0x%08x", entry.unknown4);
		std::printf("entry.unknown5: 0x%08x", entry.unknown5);
	}
	std::printf("footer.unknown1: 0x%08x", footprint.footer.unknown1);
	std::printf("footer.unknown2: %f", footprint.footer.unknown2);
	std::printf("footer.unknown3: 0x%08x", footprint.footer.unknown3);
	return 0;
}

int PrintUV2Data(const Y3DFile& file)
{
	return PrintSectionBytes(file.GetUV2Data());
}

int PrintNameData(const Y3DFile& file)
{
	std::printf("name data: %s\n", file.GetNameData().c_str());
	return 0;
}

int PrintExtraMetrics(const Y3DFile& file)
{
	const auto& metrics = file.GetExtraMetrics();
	if (metrics.empty())
	{
		std::printf("No data");
		return 1;
	}
	for (size_t i = 0; i < metrics.size(); ++i)
	{
		std::printf("[%u]:\n", static_cast<uint32_t>(i));
		for (const auto& row : metrics[i].rows)
		{
			std::printf("  [ %8.3f %8.3f %8.3f ]\n", row.x, row.y, row.z);
		}
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Text that JSON can carry: UTF-8 without NUL; anything else travels as base64.

bool IsPlainUtf8(const std::string& text)
{
	size_t i = 0;
	while (i < text.size())
	{
		const auto c = static_cast<uint8_t>(text[i]);
		size_t extra = 0;
		uint32_t code = 0;
		if (c == 0)
		{
			return false;
		}
		if (c < 0x80)
		{
			++i;
			continue;
		}
		if ((c & 0xE0) == 0xC0)
		{
			extra = 1;
			code = c & 0x1Fu;
		}
		else if ((c & 0xF0) == 0xE0)
		{
			extra = 2;
			code = c & 0x0Fu;
		}
		else if ((c & 0xF8) == 0xF0)
		{
			extra = 3;
			code = c & 0x07u;
		}
		else
		{
			return false;
		}
		if (i + extra >= text.size())
		{
			return false;
		}
		for (size_t k = 1; k <= extra; ++k)
		{
			const auto next = static_cast<uint8_t>(text[i + k]);
			if ((next & 0xC0) != 0x80)
			{
				return false;
			}
			code = (code << 6) | (next & 0x3Fu);
		}
		// Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
		constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
		if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		{
			return false;
		}
		i += extra + 1;
	}
	return true;
}

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& bytes)
{
	std::string text;
	text.reserve((bytes.size() + 2) / 3 * 4);
	for (size_t i = 0; i < bytes.size(); i += 3)
	{
		const size_t n = std::min<size_t>(3, bytes.size() - i);
		uint32_t group = 0;
		for (size_t k = 0; k < 3; ++k)
		{
			group = (group << 8) | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
		}
		for (size_t k = 0; k < 4; ++k)
		{
			text += k <= n ? Base64Alphabet[(group >> (18 - 6 * k)) & 0x3Fu] : '=';
		}
	}
	return text;
}

std::optional<std::string> Base64Decode(const std::string& text)
{
	if (text.size() % 4 != 0)
	{
		return std::nullopt;
	}
	std::string bytes;
	for (size_t i = 0; i < text.size(); i += 4)
	{
		uint32_t group = 0;
		size_t padding = 0;
		for (size_t k = 0; k < 4; ++k)
		{
			const char c = text[i + k];
			uint32_t value = 0;
			if (c == '=' && i + 4 == text.size() && k >= 2)
			{
				++padding;
			}
			else if (const char* p = std::strchr(Base64Alphabet, c); p != nullptr && c != '\0' && padding == 0)
			{
				value = static_cast<uint32_t>(p - Base64Alphabet);
			}
			else
			{
				return std::nullopt;
			}
			group = (group << 6) | value;
		}
		for (size_t k = 0; k < 3 - padding; ++k)
		{
			bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFFu);
		}
	}
	return bytes;
}

// Puts the text into the extras as "<key>", base64-encoded (with "<key>Encoding":
// "base64") when it is binary or not UTF-8.
void AddExtrasText(tinygltf::Value::Object& extras, const std::string& key, const std::string& bytes)
{
	if (IsPlainUtf8(bytes))
	{
		extras[key] = tinygltf::Value(bytes);
	}
	else
	{
		extras[key] = tinygltf::Value(Base64Encode(bytes));
		extras[key + "Encoding"] = tinygltf::Value(std::string("base64"));
	}
}

// The reverse of AddExtrasText: empty when absent, nothing when malformed.
std::optional<std::string> ExtrasText(const tinygltf::Value& extras, const std::string& key)
{
	if (!extras.IsObject() || !extras.Has(key))
	{
		return std::string();
	}
	const auto& value = extras.Get(key);
	if (!value.IsString())
	{
		return std::nullopt;
	}
	const auto encoding = key + "Encoding";
	if (extras.Has(encoding))
	{
		const auto& kind = extras.Get(encoding);
		if (!kind.IsString() || kind.Get<std::string>() != "base64")
		{
			return std::nullopt;
		}
		return Base64Decode(value.Get<std::string>());
	}
	return value.Get<std::string>();
}

// ---------------------------------------------------------------------------
// Y3D to glTF

void SetNodeTransform(tinygltf::Node& node, const Y3DBone& bone)
{
	node.translation = { bone.position.x, bone.position.y, bone.position.z };

	const auto& m = bone.rotation;
	const float tw = m[0] + m[4] + m[8];
	const float tx = m[0] - m[4] - m[8];
	const float ty = m[4] - m[0] - m[8];
	const float tz = m[8] - m[0] - m[4];
	int largest = 0;
	float value = tw;
	for (const auto& [index, t] : { std::pair { 1, tx }, std::pair { 2, ty }, std::pair { 3, tz } })
	{
		if (t > value)
		{
			largest = index;
			value = t;
		}
	}
	const float big = 0.5f * std::sqrt(value + 1.0f);
	const float mult = 0.25f / big;
	float x = 0, y = 0, z = 0, w = 0;
	switch (largest)
	{
	case 0:
		w = big;
		x = (m[7] - m[5]) * mult;
		y = (m[2] - m[6]) * mult;
		z = (m[3] - m[1]) * mult;
		break;
	case 1:
		x = big;
		w = (m[7] - m[5]) * mult;
		y = (m[1] + m[3]) * mult;
		z = (m[2] + m[6]) * mult;
		break;
	case 2:
		y = big;
		w = (m[2] - m[6]) * mult;
		x = (m[1] + m[3]) * mult;
		z = (m[5] + m[7]) * mult;
		break;
	default:
		z = big;
		w = (m[3] - m[1]) * mult;
		x = (m[2] + m[6]) * mult;
		y = (m[5] + m[7]) * mult;
		break;
	}

	// glTF requires a unit quaternion: a matrix that is not quite a rotation (or
	// not one at all) must still give one.
	std::array<double, 4> q = { x, y, z, w };
	double length = 0;
	for (const double c : q)
	{
		length += c * c;
	}
	length = std::sqrt(length);
	if (!std::isfinite(length) || length < 1e-12)
	{
		q = { 0, 0, 0, 1 };
	}
	else
	{
		for (auto& c : q)
		{
			c = std::clamp(c / length, -1.0, 1.0);
		}
	}
	node.rotation = { q.begin(), q.end() };
}

// The bones of one walk list: bone numbers relative to the list's first bone.
void AddBoneNodes(tinygltf::Model& model, std::span<const Y3DBone> bones)
{
	for (uint32_t root = 0; root < bones.size(); ++root)
	{
		if (bones[root].parent != Y3DBone::kNone)
		{
			continue;
		}
		// Depth first, first child before right sibling. Links past the list and
		// links back to a bone already walked end there, so every walk ends.
		std::vector<bool> walked(bones.size(), false);
		std::vector<std::pair<uint32_t, int>> stack { { root, 0 } };
		while (!stack.empty())
		{
			const auto [b, parent] = stack.back();
			stack.pop_back();
			if (b >= bones.size() || walked[b])
			{
				continue;
			}
			walked[b] = true;

			tinygltf::Node node;
			node.name = parent == 0 ? "Bones root node #" + std::to_string(root)
			                        : "Bone Child #" + std::to_string(b) + " of #" + std::to_string(root);
			SetNodeTransform(node, bones[b]);
			const int index = static_cast<int>(model.nodes.size());
			model.nodes[static_cast<size_t>(parent)].children.push_back(index);
			model.nodes.push_back(std::move(node));

			if (bones[b].rightSibling != Y3DBone::kNone)
			{
				stack.emplace_back(bones[b].rightSibling, parent);
			}
			if (bones[b].firstChild != Y3DBone::kNone)
			{
				stack.emplace_back(bones[b].firstChild, index);
			}
		}
	}
}

// glTF takes only unit normals: a stored normal of another length is scaled to
// one; false for one that cannot be (zero, or not finite).
bool MakeUnitNormal(velmorand::y3d::Y3DVec3& normal)
{
	const double x = normal.x;
	const double y = normal.y;
	const double z = normal.z;
	const double length = std::sqrt(x * x + y * y + z * z);
	if (!(length > 0.0) || !std::isfinite(length))
	{
		return false;
	}
	normal = { static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length) };
	return true;
}

int ExtractFile(const Arguments::Extract& args)
{
	if (args.inFilename.empty() || args.outFilename.empty())
	{
		return 1;
	}
	auto file = std::make_unique<Y3DFile>();
	if (const auto result = file->Open(args.inFilename); result != Y3DResult::Success)
	{
		// A mesh that did not read whole is not exported: no half-empty scene.
		std::fprintf(stderr, "%s\n", std::string(ResultToStr(result)).c_str());
		return 1;
	}

	tinygltf::Model model;
	model.asset.version = "2.0";
	model.asset.generator = "y3dinspect extract";

	tinygltf::Value::Object extras;
	const auto& uv2 = file->GetUV2Data();
	AddExtrasText(extras, "uv2", std::string(uv2.begin(), uv2.end()));
	const auto& nameData = file->GetNameData();
	AddExtrasText(extras, "name", std::string(nameData.c_str()));
	model.extras = tinygltf::Value(std::move(extras));

	// The exported vertices carry unit normals; a primitive with a normal that has
	// no direction (a mesh converted from positions alone has only zeros) is
	// exported without normals.
	auto vertices = file->GetVertices();
	std::vector<bool> hasNormal(vertices.size());
	for (size_t v = 0; v < vertices.size(); ++v)
	{
		hasNormal[v] = MakeUnitNormal(vertices[v].normal);
	}
	const auto& indices = file->GetIndices();

	tinygltf::Node root;
	root.name = "root node";
	model.nodes.push_back(root);
	tinygltf::Scene scene;
	scene.name = "y3dinspect exported scene from " + args.inFilename.string();
	scene.nodes.push_back(0);
	model.scenes.push_back(scene);
	model.defaultScene = 0;

	// Buffers and views are added once something refers to them: glTF allows no
	// empty buffer, view, mesh or accessor.
	constexpr int VertexView = 0;
	int indexView = -1;
	const auto ensureViews = [&]()
	{
		if (!model.bufferViews.empty())
		{
			return;
		}
		tinygltf::Buffer vertexBuffer;
		vertexBuffer.data.resize(vertices.size() * sizeof(Y3DVertex));
		std::memcpy(vertexBuffer.data.data(), vertices.data(), vertexBuffer.data.size());
		tinygltf::Buffer indexBuffer;
		indexBuffer.data.resize(indices.size() * sizeof(uint16_t));
		std::memcpy(indexBuffer.data.data(), indices.data(), indexBuffer.data.size());

		tinygltf::BufferView vertexView;
		vertexView.name = "vertex position view";
		vertexView.buffer = 0;
		vertexView.byteOffset = 0;
		vertexView.byteLength = vertexBuffer.data.size();
		vertexView.byteStride = sizeof(Y3DVertex);
		vertexView.target = TINYGLTF_TARGET_ARRAY_BUFFER;
		tinygltf::BufferView indexBufferView;
		indexBufferView.name = "index view";
		indexBufferView.buffer = 1;
		indexBufferView.byteOffset = 0;
		indexBufferView.byteLength = indexBuffer.data.size();
		indexBufferView.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;

		model.buffers.push_back(std::move(vertexBuffer));
		model.buffers.push_back(std::move(indexBuffer));
		model.bufferViews.push_back(vertexView);
		model.bufferViews.push_back(indexBufferView);
		indexView = 1;
	};

	size_t vbase = 0;
	size_t ibase = 0;
	const auto& submeshes = file->GetSubmeshHeaders();
	for (size_t k = 0; k < submeshes.size(); ++k)
	{
		tinygltf::Mesh mesh;
		mesh.name = "submesh #" + std::to_string(k);
		const auto primitives = file->GetSubmeshPrimitives(k);
		for (size_t j = 0; j < primitives.size(); ++j)
		{
			const auto& header = primitives[j];
			const size_t vertexCount = header.numVertices;
			const size_t indexCount = size_t { header.numTriangles } * 3;
			const size_t first = vbase;
			const size_t firstIndex = ibase;
			vbase += vertexCount;
			ibase += indexCount;

			// Nothing to draw, or data that is not there: leave the primitive out.
			if (vertexCount == 0 || indexCount == 0 || first + vertexCount > vertices.size() ||
			    firstIndex + indexCount > indices.size())
			{
				continue;
			}
			const auto own = std::span(indices).subspan(firstIndex, indexCount);
			if (std::any_of(own.begin(), own.end(), [&](uint16_t i) { return i >= vertexCount; }))
			{
				std::fprintf(stderr, "Warn: primitive #%zu of %s has indices beyond its vertices; left out.\n", j,
				             mesh.name.c_str());
				continue;
			}
			ensureViews();

			const std::string suffix = " for primitive #" + std::to_string(j) + " of " + mesh.name;
			const auto addAccessor =
			    [&](const std::string& name, int view, size_t offset, int componentType, size_t count, int type)
			{
				tinygltf::Accessor accessor;
				accessor.name = name + suffix;
				accessor.bufferView = view;
				accessor.byteOffset = offset;
				accessor.componentType = componentType;
				accessor.count = count;
				accessor.type = type;
				model.accessors.push_back(std::move(accessor));
				return static_cast<int>(model.accessors.size() - 1);
			};
			tinygltf::Primitive primitive;
			const int position = addAccessor("vertex position accessor", VertexView, 32 * first,
			                                 TINYGLTF_COMPONENT_TYPE_FLOAT, vertexCount, TINYGLTF_TYPE_VEC3);
			// glTF requires the bounds of every position accessor.
			auto& bounds = model.accessors[static_cast<size_t>(position)];
			bounds.minValues.assign(3, std::numeric_limits<double>::infinity());
			bounds.maxValues.assign(3, -std::numeric_limits<double>::infinity());
			for (size_t v = first; v < first + vertexCount; ++v)
			{
				const std::array<double, 3> p = { vertices[v].position.x, vertices[v].position.y,
					                              vertices[v].position.z };
				for (size_t c = 0; c < 3; ++c)
				{
					bounds.minValues[c] = std::min(bounds.minValues[c], p[c]);
					bounds.maxValues[c] = std::max(bounds.maxValues[c], p[c]);
				}
			}
			primitive.attributes["POSITION"] = position;
			primitive.attributes["TEXCOORD_0"] =
			    addAccessor("vertex texture coordinate accessor", VertexView, 32 * first + 12,
			                TINYGLTF_COMPONENT_TYPE_FLOAT, vertexCount, TINYGLTF_TYPE_VEC2);
			const auto normals = hasNormal.begin() + static_cast<std::ptrdiff_t>(first);
			if (std::all_of(normals, normals + static_cast<std::ptrdiff_t>(vertexCount), [](bool b) { return b; }))
			{
				primitive.attributes["NORMAL"] =
				    addAccessor("vertex normal accessor", VertexView, 32 * first + 20, TINYGLTF_COMPONENT_TYPE_FLOAT,
				                vertexCount, TINYGLTF_TYPE_VEC3);
			}
			primitive.indices = addAccessor("index accessor", indexView, 2 * firstIndex,
			                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, indexCount, TINYGLTF_TYPE_SCALAR);
			primitive.mode = TINYGLTF_MODE_TRIANGLES;
			mesh.primitives.push_back(std::move(primitive));
		}
		if (mesh.primitives.empty())
		{
			continue;
		}
		tinygltf::Node node;
		node.name = mesh.name + " node";
		node.mesh = static_cast<int>(model.meshes.size());
		model.meshes.push_back(std::move(mesh));
		model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
		model.nodes.push_back(std::move(node));
	}

	// Bone numbers count from each submesh's first bone; a mesh whose submeshes
	// do not account for its bones is walked as one list.
	const auto& bones = file->GetBones();
	size_t accounted = 0;
	for (size_t k = 0; k < submeshes.size(); ++k)
	{
		accounted += file->GetSubmeshBones(k).size();
	}
	if (accounted == bones.size())
	{
		for (size_t k = 0; k < submeshes.size(); ++k)
		{
			AddBoneNodes(model, file->GetSubmeshBones(k));
		}
	}
	else
	{
		AddBoneNodes(model, bones);
	}

	// Into memory first, so that what reaches the file is checked to the close.
	tinygltf::TinyGLTF writer;
	bool written = false;
	try
	{
		std::ostringstream document;
		written = writer.WriteGltfSceneToStream(&model, document, true, false) &&
		          velmorand::tools::WriteOutputFile(args.outFilename, document.view()) ==
		              velmorand::tools::OutputResult::Written;
	}
	catch (const std::exception&)
	{
		written = false;
	}
	if (!written)
	{
		std::fprintf(stderr, "Err: Failed to write glTF.\n");
		return 1;
	}
	return 0;
}

// ---------------------------------------------------------------------------
// glTF to Y3D

bool LoadImageWarning(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                      void*)
{
	std::fprintf(stderr, "Warn: GLTF Image Data function called but not implemented.\n");
	return true;
}

// The loader reads the document and the buffers it names; a directory among them
// would measure 2^63 - 1 bytes, and only a regular file is a file to read.
bool ReadRegularFile(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* user)
{
	std::error_code ignored;
	if (std::filesystem::exists(path, ignored) && !velmorand::IsRegularFile(path))
	{
		if (error != nullptr)
		{
			*error += "Not a regular file : " + path + "\n";
		}
		return false;
	}
	return tinygltf::ReadWholeFile(out, error, path, user);
}

// Why a document cannot be converted; the text is printed after "Err: ".
struct ConversionError
{
	std::string message;
};

template <typename T> const T& Element(const std::vector<T>& list, int index, const char* what)
{
	if (index < 0 || static_cast<size_t>(index) >= list.size())
	{
		throw ConversionError { std::string("reference to ") + what + " #" + std::to_string(index) +
			                    ", which does not exist." };
	}
	return list[static_cast<size_t>(index)];
}

size_t ComponentSize(int componentType)
{
	switch (componentType)
	{
	case TINYGLTF_COMPONENT_TYPE_BYTE:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
		return 1;
	case TINYGLTF_COMPONENT_TYPE_SHORT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
		return 2;
	case TINYGLTF_COMPONENT_TYPE_INT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
	case TINYGLTF_COMPONENT_TYPE_FLOAT:
		return 4;
	case TINYGLTF_COMPONENT_TYPE_DOUBLE:
		return 8;
	default:
		return 0;
	}
}

// The elements of an accessor as a stride and a base inside its buffer, checked to
// lie wholly inside the view and the buffer.
struct ElementSource
{
	const uint8_t* base = nullptr;
	size_t stride = 0;
	size_t count = 0;
};

ElementSource Elements(const tinygltf::Model& model, const tinygltf::Accessor& accessor, size_t elementSize)
{
	if (accessor.sparse.isSparse)
	{
		throw ConversionError { "Sparse accessors are not supported." };
	}
	ElementSource source;
	source.count = accessor.count;
	if (accessor.count == 0)
	{
		return source;
	}
	const auto& view = Element(model.bufferViews, accessor.bufferView, "buffer view");
	const auto& buffer = Element(model.buffers, view.buffer, "buffer");
	source.stride = view.byteStride != 0 ? view.byteStride : elementSize;
	if (source.stride < elementSize)
	{
		throw ConversionError { "Buffer view stride is smaller than its elements." };
	}
	if (view.byteOffset > buffer.data.size() || view.byteLength > buffer.data.size() - view.byteOffset)
	{
		throw ConversionError { "Buffer view goes beyond its buffer." };
	}
	// Offset + stride x (count - 1) + element size within the view, without overflow.
	const size_t length = view.byteLength;
	if (accessor.byteOffset > length || elementSize > length - accessor.byteOffset ||
	    (accessor.count - 1) > (length - accessor.byteOffset - elementSize) / source.stride)
	{
		throw ConversionError { "Accessor goes beyond its buffer view." };
	}
	source.base = buffer.data.data() + view.byteOffset + accessor.byteOffset;
	return source;
}

size_t ComponentCount(int type)
{
	switch (type)
	{
	case TINYGLTF_TYPE_SCALAR:
		return 1;
	case TINYGLTF_TYPE_VEC2:
		return 2;
	case TINYGLTF_TYPE_VEC3:
		return 3;
	case TINYGLTF_TYPE_VEC4:
		return 4;
	default:
		return 0;
	}
}

// An attribute as floats, `needed` components per element. Floats are copied;
// normalised unsigned bytes and shorts (allowed for texture coordinates) are
// converted to 0..1. Anything else is refused.
std::vector<float> ReadAttribute(const tinygltf::Model& model, const tinygltf::Accessor& accessor, size_t needed)
{
	const size_t components = ComponentCount(accessor.type);
	if (components < needed)
	{
		throw ConversionError { "Accessor \"" + accessor.name + "\" has too few components." };
	}
	const bool isFloat = accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
	const bool isNormalised = accessor.normalized && (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
	                                                  accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
	if (!isFloat && !isNormalised)
	{
		std::fprintf(stderr, "Unsupported component type.\n");
		throw ConversionError {};
	}
	const size_t size = ComponentSize(accessor.componentType);
	const auto source = Elements(model, accessor, size * components);
	std::vector<float> values(source.count * needed);
	for (size_t i = 0; i < source.count; ++i)
	{
		const uint8_t* element = source.base + i * source.stride;
		for (size_t k = 0; k < needed; ++k)
		{
			float value = 0;
			if (isFloat)
			{
				std::memcpy(&value, element + 4 * k, 4);
			}
			else if (size == 1)
			{
				value = element[k] / 255.0f;
			}
			else
			{
				uint16_t raw = 0;
				std::memcpy(&raw, element + 2 * k, 2);
				value = raw / 65535.0f;
			}
			values[i * needed + k] = value;
		}
	}
	return values;
}

// Indices of any unsigned type, by value; Y3D holds 16-bit indices only.
std::vector<uint16_t> ReadIndices(const tinygltf::Model& model, const tinygltf::Accessor& accessor)
{
	const int type = accessor.componentType;
	if ((type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
	     type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) ||
	    accessor.type != TINYGLTF_TYPE_SCALAR)
	{
		std::fprintf(stderr, "Unsupported component type.\n");
		throw ConversionError {};
	}
	const size_t size = ComponentSize(type);
	const auto source = Elements(model, accessor, size);
	std::vector<uint16_t> indices(source.count);
	for (size_t i = 0; i < source.count; ++i)
	{
		const uint8_t* element = source.base + i * source.stride;
		uint32_t value = 0;
		if (size == 1)
		{
			value = element[0];
		}
		else if (size == 2)
		{
			uint16_t v = 0;
			std::memcpy(&v, element, 2);
			value = v;
		}
		else
		{
			std::memcpy(&value, element, 4);
		}
		if (value > 0xFFFF)
		{
			throw ConversionError { "Index " + std::to_string(value) + " does not fit 16 bits." };
		}
		indices[i] = static_cast<uint16_t>(value);
	}
	return indices;
}

// m0..m8 (rows of three) of the rotation of a unit quaternion.
std::array<float, 9> RotationMatrix(double x, double y, double z, double w)
{
	return {
		static_cast<float>(1 - 2 * y * y - 2 * z * z), static_cast<float>(2 * x * y - 2 * z * w),
		static_cast<float>(2 * x * z + 2 * y * w),     static_cast<float>(2 * x * y + 2 * z * w),
		static_cast<float>(1 - 2 * x * x - 2 * z * z), static_cast<float>(2 * y * z - 2 * x * w),
		static_cast<float>(2 * x * z - 2 * y * w),     static_cast<float>(2 * y * z + 2 * x * w),
		static_cast<float>(1 - 2 * x * x - 2 * y * y),
	};
}

Y3DBone BoneFromNode(const tinygltf::Node& node, uint32_t parent)
{
	Y3DBone bone {};
	bone.parent = parent;
	bone.firstChild = Y3DBone::kNone;
	bone.rightSibling = Y3DBone::kNone;
	if (node.matrix.size() == 16)
	{
		// Column-major: the upper 3 x 3 is the rotation, the last column the position.
		for (size_t row = 0; row < 3; ++row)
		{
			for (size_t column = 0; column < 3; ++column)
			{
				bone.rotation[row * 3 + column] = static_cast<float>(node.matrix[column * 4 + row]);
			}
		}
		bone.position = { static_cast<float>(node.matrix[12]), static_cast<float>(node.matrix[13]),
			              static_cast<float>(node.matrix[14]) };
		return bone;
	}
	const bool hasRotation = node.rotation.size() == 4;
	bone.rotation = hasRotation ? RotationMatrix(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3])
	                            : RotationMatrix(0, 0, 0, 1);
	if (node.translation.size() == 3)
	{
		bone.position = { static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
			              static_cast<float>(node.translation[2]) };
	}
	return bone;
}

// Every node below the root joint becomes a bone, a node before its children,
// siblings chained in the order of the children lists. Each bone also links to
// its first child, so the tree reads back the way it was written. A node met a
// second time (a cycle, or a node with two parents) is not collected again.
std::vector<Y3DBone> CollectBones(const tinygltf::Model& model, int rootJoint)
{
	std::vector<Y3DBone> bones;
	std::unordered_set<int> collected;
	struct Frame
	{
		std::vector<int> nodes;
		size_t next;
		uint32_t parent;
		uint32_t previous; // bone made for the node before in this list
	};
	std::vector<Frame> stack;
	stack.push_back({ { rootJoint }, 0, Y3DBone::kNone, Y3DBone::kNone });
	while (!stack.empty())
	{
		auto& frame = stack.back();
		if (frame.next == frame.nodes.size())
		{
			stack.pop_back();
			continue;
		}
		const int a = frame.nodes[frame.next++];
		const auto& node = Element(model.nodes, a, "node");
		if (!collected.insert(a).second)
		{
			continue;
		}
		const auto number = static_cast<uint32_t>(bones.size());
		bones.push_back(BoneFromNode(node, frame.parent));
		if (frame.previous != Y3DBone::kNone)
		{
			bones[frame.previous].rightSibling = number;
		}
		else if (frame.parent != Y3DBone::kNone)
		{
			bones[frame.parent].firstChild = number;
		}
		frame.previous = number;
		if (!node.children.empty())
		{
			// `frame` is not used after this: the push may move it.
			stack.push_back({ node.children, 0, number, Y3DBone::kNone });
		}
	}
	return bones;
}

struct ConvertedPrimitive
{
	Y3DPrimitiveHeader header;
	std::vector<Y3DVertex> vertices;
	std::vector<uint16_t> indices;
};

// Returns the primitive, or nothing after printing why (the fixed texts of the tool).
std::optional<ConvertedPrimitive> ConvertPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive)
{
	ConvertedPrimitive out {};
	out.header.materialType = Y3DMaterialType::Smooth;
	out.header.skinId = 0xFFFFFFFF;

	struct Attribute
	{
		const char* name;
		size_t components;
		std::vector<float> values;
		bool present;
	};
	std::array<Attribute, 3> attributes = {
		Attribute { "POSITION", 3, {}, false },
		Attribute { "TEXCOORD_0", 2, {}, false },
		Attribute { "NORMAL", 3, {}, false },
	};
	std::optional<size_t> count;
	for (auto& attribute : attributes)
	{
		const auto found = primitive.attributes.find(attribute.name);
		if (found == primitive.attributes.end())
		{
			continue;
		}
		const auto& accessor = Element(model.accessors, found->second, "accessor");
		attribute.values = ReadAttribute(model, accessor, attribute.components);
		attribute.present = true;
		const size_t elements = attribute.values.size() / attribute.components;
		if (count && *count != elements)
		{
			std::fprintf(stderr, "Err: Attributes do not match in length.\n");
			return std::nullopt;
		}
		count = elements;
	}
	if (!count)
	{
		std::fprintf(stderr, "Err: No vertex attributes found.\n");
		return std::nullopt;
	}

	out.vertices.resize(*count);
	for (size_t i = 0; i < *count; ++i)
	{
		auto& v = out.vertices[i];
		const auto& [position, uv, normal] = attributes;
		if (position.present)
		{
			v.position = { position.values[3 * i], position.values[3 * i + 1], position.values[3 * i + 2] };
		}
		if (uv.present)
		{
			v.uv = { uv.values[2 * i], uv.values[2 * i + 1] };
		}
		if (normal.present)
		{
			v.normal = { normal.values[3 * i], normal.values[3 * i + 1], normal.values[3 * i + 2] };
		}
	}
	out.header.numVertices = static_cast<uint32_t>(out.vertices.size());

	if (primitive.indices < 0)
	{
		throw ConversionError { "Primitive without indices; only indexed triangle lists are supported." };
	}
	out.indices = ReadIndices(model, Element(model.accessors, primitive.indices, "accessor"));
	out.header.numTriangles = static_cast<uint32_t>(out.indices.size() / 3);
	return out;
}

int WriteFile(const Arguments::Write& args)
{
	if (args.inFilename.empty())
	{
		return 1;
	}

	tinygltf::Model model;
	tinygltf::TinyGLTF loader;
	loader.SetImageLoader(LoadImageWarning, nullptr);
	loader.SetFsCallbacks(
	    { tinygltf::FileExists, tinygltf::ExpandFilePath, ReadRegularFile, tinygltf::WriteWholeFile, nullptr });
	std::string error;
	std::string warning;
	const bool loaded = loader.LoadASCIIFromFile(&model, &error, &warning, args.inFilename.string(),
	                                             tinygltf::REQUIRE_VERSION | tinygltf::REQUIRE_ACCESSORS |
	                                                 tinygltf::REQUIRE_BUFFERS | tinygltf::REQUIRE_BUFFER_VIEWS);
	if (!warning.empty())
	{
		std::fprintf(stderr, "Warn: %s\n", warning.c_str());
	}
	if (!error.empty())
	{
		std::fprintf(stderr, "Err: %s\n", error.c_str());
	}
	if (!loaded)
	{
		std::fprintf(stderr, "Err: Failed to parse glTF.\n");
		return 1;
	}
	if (model.meshes.empty())
	{
		std::fprintf(stderr, "Err: There are no meshes in glTF.\n");
		return 1;
	}

	auto file = std::make_unique<Y3DFile>();
	try
	{
		for (const auto& node : model.nodes)
		{
			if (node.mesh < 0)
			{
				continue;
			}
			const auto& mesh = Element(model.meshes, node.mesh, "mesh");

			Y3DSubmeshHeader submesh {};
			uint32_t flags = 0xA;
			if (node.skin >= 0)
			{
				const auto& skin = Element(model.skins, node.skin, "skin");
				const int rootJoint = skin.skeleton >= 0 ? skin.skeleton : (skin.joints.empty() ? -1 : skin.joints[0]);
				if (rootJoint >= 0)
				{
					flags |= 1u;
					const auto bones = CollectBones(model, rootJoint);
					file->AddBones(bones);
					submesh.numBones = static_cast<uint32_t>(bones.size());
				}
			}
			std::memcpy(&submesh.flags, &flags, sizeof(flags));

			std::vector<Y3DPrimitiveHeader> headers;
			for (const auto& primitive : mesh.primitives)
			{
				auto converted = ConvertPrimitive(model, primitive);
				if (!converted)
				{
					return 1;
				}
				file->AddVertices(converted->vertices);
				file->AddIndices(converted->indices);
				headers.push_back(converted->header);
			}
			file->AddPrimitives(headers);
			submesh.numPrimitives = static_cast<uint32_t>(headers.size());
			file->AddSubmesh(submesh);
		}

		// Carried in the document's extras; the Y3D writer emits neither section.
		auto uv2 = ExtrasText(model.extras, "uv2");
		auto name = ExtrasText(model.extras, "name");
		if (!uv2 || !name)
		{
			throw ConversionError { "The extras \"uv2\" and \"name\" must be strings (base64 where so marked)." };
		}
		file->SetUV2Data(std::vector<uint8_t>(uv2->begin(), uv2->end()));
		file->SetNameData(std::move(*name));
	}
	catch (const ConversionError& e)
	{
		if (!e.message.empty())
		{
			std::fprintf(stderr, "Err: %s\n", e.message.c_str());
		}
		return 1;
	}

	if (const auto result = file->Write(args.outFilename); result != Y3DResult::Success)
	{
		std::fprintf(stderr, "%s\n", std::string(ResultToStr(result)).c_str());
		return 1;
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	Arguments args;
	int exitCode = 0;
	if (!ParseArguments(argc, argv, args, exitCode))
	{
		return exitCode;
	}
	if (args.mode == Arguments::Mode::Write)
	{
		return WriteFile(args.write);
	}
	if (args.mode == Arguments::Mode::Extract)
	{
		return ExtractFile(args.extract);
	}

	using Printer = int (*)(const Y3DFile&);
	constexpr Printer printers[] = {
		PrintHeader,    PrintMeshHeaders, PrintSkins,    PrintExtraPoints,  PrintPrimitiveHeaders,
		PrintBones,     PrintVertices,    PrintIndices,  PrintLookUpTables, PrintVertexBlendValues,
		PrintFootprint, PrintUV2Data,     PrintNameData, PrintExtraMetrics,
	};
	for (const auto& path : args.read.filenames)
	{
		// A skin alone is 128 KiB: keep the mesh off the stack.
		auto file = std::make_unique<Y3DFile>();
		if (const auto result = file->Open(path); result != Y3DResult::Success)
		{
			exitCode |= velmorand::tools::ReportFailure(ResultToStr(result));
			break;
		}
		std::printf("file: %s\n", path.string().c_str());
		exitCode |= printers[static_cast<size_t>(args.mode)](*file);
	}
	return exitCode;
}
