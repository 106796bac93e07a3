// The printers of the read subcommand.

#include "Printers.h"

#include "velmorand/tools/HexDump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmorand::y3dinspect
{

using namespace velmorand::y3d;

namespace
{

// Writes the sections of an opened Y3DFile to standard output, one printer per section. The
// printers only read the file object and share no state, so they can run in any order. Headers,
// bones, vertices and the like are formatted field by field, skins and footprint pixels become
// coloured terminal cells, and some sections go out as raw bytes through PrintSectionBytes. The
// int returned is 0 on success and 1 where a printer reports no data; the raw printers pass on the
// result of PrintRawBytes. This table is indexed by the material type number, so its order is the
// mapping.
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

// Walks the bits from lowest to highest and joins their names with a bar. The name table is
// indexed by bit number, so it must cover all 32 bits.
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
	// Drops the bar after the last name. With no flag set the text is empty, and pop_back must not
	// be called on it.
	if (text.size() >= 2)
	{
		text.pop_back();
	}
	return text;
}

// Unpacks the word by position: bit 0 for bones, bits 1 to 3 as one unknown group, bits 4 to 9 for
// the status, bits 12 and 13 as single flags, bits 29 to 31 for the LOD mask. For example,
// 0x20000011 gives hasBones|lodMask=1|status=1. Without bit 0 the text starts with a bar.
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

// Copies the flags' bytes into a plain integer, so that SubmeshFlagsToString can shift and mask
// them without a pointer cast. The flags member must span at least four bytes.
uint32_t SubmeshFlagWord(const Y3DSubmeshHeader& header)
{
	uint32_t word = 0;
	std::memcpy(&word, &header.flags, sizeof(word));
	return word;
}

// Two spaces on a 24-bit background colour, then a reset so that the colour does not run into
// later output. Terminals expect components from 0 to 255; callers scale to that range.
void PrintColourCell(unsigned red, unsigned green, unsigned blue)
{
	std::printf("\33[48;2;%u;%u;%um  \33[0m", red, green, blue);
}

// kNone marks a missing link and is printed as a word. Other links are in hexadecimal, while
// PrintBones numbers its bones in decimal: a link to bone 10 reads A.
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

// Views the vector's contiguous elements as bytes, so the output follows the in-memory layout of
// T, including any padding it has.
template <typename T> int PrintSectionBytes(const std::vector<T>& section)
{
	return velmorand::tools::PrintRawBytes(reinterpret_cast<const uint8_t*>(section.data()),
	                                       section.size() * sizeof(T));
}

} // namespace

int PrintHeader(const Y3DFile& file)
{
	const auto& h = file.GetHeader();
	// The precision stops the output after four characters, so the magic needs no terminating NUL.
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

// Numbers count from 1 here, while the names ExtractFile gives its submeshes count from 0.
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
		// Shrinks the skin to 32 by 32 cells, each the average of a block of 8 by 8 texels.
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
				// A block sums 64 four-bit values, at most 64 * 15 = 960. Shifting by 2 divides by
				// 64 and multiplies by 16 in one step, giving at most 240, within the range of a
				// colour cell.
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
		// The bound keeps an unlisted type from reading past the table; such a type still shows
		// its raw number. The cast to unsigned makes one comparison enough.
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
		// Splits the colour in memory order, not by shifts: on a little-endian machine the first
		// component printed is the lowest byte of the hexadecimal value before it.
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

int PrintBones(const Y3DFile& file)
{
	// Counts from 0 over the whole bone list, across submeshes, whereas the links are printed as
	// stored.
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
			// The nine rotation values are laid out row after row: row 1 prints elements 3, 4 and
			// 5.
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
	// The heading widths match the row format below, so change both together. A value wider than
	// its field, such as -100.0 in a position, pushes the rest of its row to the right.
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
			// The separator goes before each index but the first: a line break at 12, 24 and so
			// on, else a space. A full line thus holds twelve indices, or four triangles of a
			// triangle list.
			std::printf(i % 12 == 0 ? "\n" : " ");
		}
		std::printf("%4u", indices[i]);
	}
	std::printf("\n");
	return 0;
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
			// Position and texture coordinate of a corner share the index k, so each row shows one
			// corner and three rows make a triangle.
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
				// Multiplying by 17 spreads a four-bit value over the full byte range: 0 stays 0
				// and 15 becomes 255. The lowest four bits go out as red here, whereas PrintSkins
				// takes red from bits 8 to 11.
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
	// Printing through c_str stops at the first NUL, so bytes stored after one do not appear.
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

} // namespace velmorand::y3dinspect
