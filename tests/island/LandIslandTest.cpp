// The landscape island: look-ups, the textures and extents a load builds, and the
// files it refuses.

#include "3D/UnloadedIsland.h"
#include "Common/BuiltCosts.h"
#include "ECS/Systems/DynamicsSystem.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Texture2D.h"
#include "Graphics/VertexBuffer.h"
#include "island/IslandTestSupport.h"

#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <velmorand/LoadAccount.h>
#include <velmorand/LoadWork.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::testing
{
namespace
{
// These positions compare false against a range or exceed it, and converting them to an integer
// cell index is undefined in C++, so a look-up has to refuse them before the conversion.
constexpr float k_Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_Inf = std::numeric_limits<float>::infinity();

// One block at (0, 0): every cell at altitude 255 except cell (1, 0) at 0.
IslandSpec HighBlock()
{
	auto block = MakeIslandBlock(0, 0, 255);
	// A block's cells are stored 17 to a column of x, at x * 17 + z: index 17 is x = 1, z = 0,
	// which covers world x from 10 to 20.
	block.cells[1 * 17 + 0].altitude = 0;
	auto spec = IslandTest::OneCountry({ block });
	// Seven is odd, so 256 neighbouring entries all hold different bytes, and a look-up that swaps
	// its coordinates reads a different value.
	for (size_t i = 0; i < spec.noise.size(); ++i)
	{
		spec.noise[i] = static_cast<uint8_t>(i * 7 + 3);
	}
	return spec;
}

using LandIslandLookUps = IslandTest;

TEST_F(LandIslandLookUps, HeightReadsTheCellUnderThePositionOrTheDefaultCell)
{
	const auto island = Load(HighBlock());
	struct Case
	{
		glm::vec2 position;
		float height;
	};
	// The same float product as the look-up is expected to give, so the heights below can be
	// compared exactly.
	const float high = 255.0f * 0.67f;
	// A cell is 10 units wide and the quotient is cut towards zero: -9.99 gives cell 0, but -15
	// gives -1, off the land. 655360 gives cell 65536, which 16 bits would turn into 0 and so into
	// the high cell.
	for (const Case c : {
	         Case { { 5.0f, 5.0f }, high },
	         Case { { -5.0f, 3.0f }, high }, // -10 < x < 0 still reads cell 0
	         Case { { -9.99f, 3.0f }, high },
	         Case { { 15.0f, 3.0f }, 0.0f },     // cell (1, 0)
	         Case { { -15.0f, 3.0f }, 0.0f },    // default
	         Case { { 5120.0f, 3.0f }, 0.0f },   // cell 512
	         Case { { 655360.0f, 3.0f }, 0.0f }, // would wrap to cell 0
	         Case { { k_Nan, 3.0f }, 0.0f },
	         Case { { 3.0f, k_Nan }, 0.0f },
	         Case { { k_Inf, 3.0f }, 0.0f },
	         Case { { -k_Inf, 3.0f }, 0.0f },
	         Case { { 3.0f, 1e30f }, 0.0f },
	     })
	{
		SCOPED_TRACE(::testing::Message() << c.position.x << ", " << c.position.y);
		EXPECT_EQ(island->GetHeightAt(c.position), c.height);
	}
	// Pins the product itself, so that the cases above do not rest on the formula alone.
	EXPECT_FLOAT_EQ(high, 170.85f);
}

TEST_F(LandIslandLookUps, CellsWithoutLandAreTheFullWaterDefault)
{
	auto spec = HighBlock();
	// An entry is the number of a block record counted from one, and 0 means no land. Entry x * 32
	// + z belongs to block (x, z), so index 32 is block (1, 0).
	spec.lookUp = std::array<uint8_t, 1024> {};
	(*spec.lookUp)[0] = 1;
	(*spec.lookUp)[1 * 32 + 0] = 9; // past the one block read
	const auto island = Load(spec);

	EXPECT_EQ(island->GetCell({ 3, 4 }).altitude, 255);
	// Comparing addresses shows that the look-up returns the record's own cell and not an equal
	// one from elsewhere.
	EXPECT_EQ(&island->GetCell({ 3, 4 }), &island->GetBlocks()[0].GetRecord()->cells[3 * 17 + 4]);
	// (0, 16) falls in block (0, 1), whose entry is 0, and (16, 0) in block (1, 0), whose entry
	// names record 9. 511 is the grid's last cell, since 32 * 16 = 512; the rest lie past it, up
	// to the largest 16-bit index.
	for (const std::pair<uint16_t, uint16_t>& cell :
	     { std::pair<uint16_t, uint16_t> { 0, 16 }, { 16, 0 }, { 511, 511 }, { 512, 0 }, { 0, 512 }, { 65535, 65535 } })
	{
		SCOPED_TRACE(::testing::Message() << cell.first << ", " << cell.second);
		const auto& found = island->GetCell(cell);
		EXPECT_EQ(&found, &LandIsland::k_DefaultCell);
		EXPECT_EQ(found.altitude, 0);
		EXPECT_EQ(PropertiesOf(found), 0x40);
	}
}

TEST_F(LandIslandLookUps, NoiseAndNormals)
{
	const auto island = Load(HighBlock());
	// The noise is indexed x * 256 + z: (1, 2) is entry 258 and holds 1809 mod 256 = 17, while (2,
	// 1) is entry 513 and holds 3594 mod 256 = 10.
	EXPECT_EQ(island->GetNoise(1, 2), static_cast<uint8_t>(258 * 7 + 3));
	EXPECT_EQ(island->GetNoise(2, 1), static_cast<uint8_t>(513 * 7 + 3));

	EXPECT_EQ(island->GetNormalAt({ 5.0f, 5.0f }), glm::vec3(0.0f, 1.0f, 0.0f));
	// Beside the drop from cell (0, 0) to cell (1, 0) the normal leans towards +x.
	const glm::vec3 step = island->GetNormalAt({ 9.95f, 5.0f });
	// The expected vector is that of height samples 0.1 either side of the position: x = 9.85 is
	// high and x = 10.05 is 0. The cross product of the two 0.2 long steps is (0.2 * 170.85, 0.2 *
	// 0.2, 0), about (34.17, 0.04, 0) before it is normalised.
	const glm::vec3 expected = glm::normalize(glm::vec3(0.2f * 255.0f * 0.67f, 0.04f, 0.0f));
	EXPECT_NEAR(step.x, expected.x, 1e-6f);
	EXPECT_NEAR(step.y, expected.y, 1e-6f);
	EXPECT_EQ(step.z, 0.0f);
}

// Blocks over x 3..6 and z 2..4, in an order that exercises the extents' tie rule.
IslandSpec SpreadIsland()
{
	// A block's corner is normally 160 times its index. Two are moved off it here, so that an
	// extent worked out from the index differs from one read from the corner.
	std::vector<lnd::LNDBlock> blocks;
	auto corner = MakeIslandBlock(3, 2);
	corner.cells[0].altitude = 7;
	corner.cells[15 * 17 + 1].altitude = 9;
	blocks.push_back(corner);
	auto far = MakeIslandBlock(6, 4);
	far.mapX += 0.5f;
	far.cells[15 * 17 + 15].altitude = 11;
	far.cells[16 * 17 + 16].altitude = 99; // the 17th row and column are never read
	blocks.push_back(far);
	auto tie = MakeIslandBlock(6, 2);
	// This block shares the highest x index, 6, with the one before it, but its corner is at 1960
	// instead of 960.5. The extent expected below ends at 960.5 + 160, so the first block with the
	// highest index decides.
	tie.mapX += 1000.0f;
	blocks.push_back(tie);
	blocks.push_back(MakeIslandBlock(4, 3));
	return IslandTest::OneCountry(blocks);
}

using LandIslandLoad = IslandTest;

// DumpMaps writes to a relative path, so a test enters its own directory for a scope. The
// destructor goes back even when the test returns early, and being a local it does so before the
// fixture's directory is destroyed.
struct InDirectory
{
	explicit InDirectory(const std::filesystem::path& path) : previous(std::filesystem::current_path())
	{
		std::filesystem::current_path(path);
	}
	~InDirectory() { std::filesystem::current_path(previous); }
	std::filesystem::path previous;
};

TEST_F(LandIslandLoad, ExtentsHeightMapAndFootprints)
{
	const auto island = Load(SpreadIsland());
	// Lowest x and z index, then highest x and z, both ends included.
	EXPECT_EQ(island->GetIndexExtent(), (std::array<uint16_t, 4> { 3, 2, 6, 4 }));
	EXPECT_EQ(island->GetExtent(), glm::vec4(480.0f, 320.0f, 960.5f + 160.0f, 640.0f + 160.0f));

	const auto bytes = island->GetHeightMapBytes();
	// Blocks 3 to 6 and 2 to 4 make 4 * 16 + 1 = 65 columns and 3 * 16 + 1 = 49 rows.
	ASSERT_EQ(bytes.size(), 65u * 49u);
	EXPECT_EQ(bytes[0], 7);
	// The map runs row by row, z * 65 + x, whereas a block runs x * 17 + z, so the bytes are
	// transposed: the 9 set at 15 * 17 + 1 turns up at 1 * 65 + 15.
	EXPECT_EQ(bytes[1 * 65 + 15], 9);                       // cell (15, 1) of block (3, 2)
	EXPECT_EQ(bytes[(2 * 16 + 15) * 65 + 3 * 16 + 15], 11); // cell (15, 15) of block (6, 4)
	// The one extra column and row stay 0. Had the block's 17th cells been copied, the 99 would
	// stand at the corner, x = 64, z = 48.
	for (uint32_t z = 0; z < 49; ++z)
	{
		EXPECT_EQ(bytes[z * 65 + 64], 0) << z;
	}
	for (uint32_t x = 0; x < 65; ++x)
	{
		EXPECT_EQ(bytes[48 * 65 + x], 0) << x;
	}

	const auto& heightMap = island->GetHeightMap();
	EXPECT_EQ(heightMap.GetName(), "Height Map");
	EXPECT_EQ(heightMap.GetWidth(), 65);
	EXPECT_EQ(heightMap.GetHeight(), 49);
	auto& footprints = island->GetFootprintFramebuffer();
	EXPECT_EQ(footprints.GetName(), "Footprints");
	EXPECT_EQ(footprints.GetWidth(), 1024);
	EXPECT_EQ(footprints.GetHeight(), 768);
	EXPECT_EQ(footprints.GetColorFormat(), graphics::TextureFormat::RGBA8);
	EXPECT_FALSE(footprints.GetDepthStencilFormat().has_value());

	const glm::mat4 proj = island->GetOrthoProj();
	const float left = 480.0f, right = 1120.5f, bottom = 320.0f, top = 800.0f;
	// glm indexes by column first, so expected[3] is the translation. The matrix takes the extent
	// to -1..1: x = 480 gives (960 - 1600.5) / 640.5 = -1.
	glm::mat4 expected(0.0f);
	expected[0][0] = 2.0f / (right - left);
	expected[1][1] = 2.0f / (top - bottom);
	expected[2][2] = -1.0f;
	expected[3][0] = -(right + left) / (right - left);
	expected[3][1] = -(top + bottom) / (top - bottom);
	expected[3][3] = 1.0f;
	EXPECT_EQ(proj, expected);
	// The view looks straight down: world +z becomes view +y.
	const glm::vec4 z = island->GetOrthoView() * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
	// The cosine of a quarter turn is not exactly 0 in floats, hence the tolerance here, while the
	// whole matrix below is compared exactly because it comes from the same call and angle.
	EXPECT_NEAR(z.y, 1.0f, 1e-6f);
	EXPECT_NEAR(z.z, 0.0f, 1e-6f);
	EXPECT_EQ(island->GetOrthoView(), glm::rotate(glm::mat4(1.0f), -1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f)));
}

TEST_F(LandIslandLoad, CreatesFourTexturesTheFootprintTargetAndFourBlockMeshesThenOneFrame)
{
	auto spec = SpreadIsland();
	spec.materials = 3;
	const auto island = Load(spec);
	const auto& calls = RecordedCalls();
	const auto texture = [&](const std::string& args)
	{
		// rfind from position 0 matches a prefix only, so whatever follows the format in the
		// recorded call is left open.
		return std::find_if(calls.begin(), calls.end(),
		                    [&](const std::string& c) { return c.rfind("createTexture2D(" + args, 0) == 0; });
	};
	EXPECT_NE(texture("width=65 height=49 mips=false layers=1 format=R8"), calls.end());
	EXPECT_NE(texture("width=256 height=256 mips=false layers=3 format=BGR5A1"), calls.end());
	// The bump and noise maps have the same size and format, so they are counted together.
	EXPECT_EQ(CountCalls("createTexture2D(width=256 height=256 mips=false layers=1 format=R8"), 2u);
	EXPECT_EQ(CountCalls("createFrameBuffer(width=1024 height=768 format=RGBA8"), 1u);
	// 67584 bytes at 44 a vertex are 1536 vertices: 16 * 16 cells of two triangles, six vertices
	// each.
	EXPECT_EQ(CountCalls("createVertexBuffer(size=67584 stride=44 "), 4u);
	ASSERT_FALSE(calls.empty());
	// The frame must come last, after every texture and buffer has been created.
	EXPECT_EQ(calls.back(), "frame(capture=false)");

	EXPECT_EQ(island->GetAlbedoArray().GetName(), "LandIslandMaterialArray");
	EXPECT_EQ(island->GetAlbedoArray().GetLayers(), 3);
	EXPECT_EQ(island->GetBump().GetName(), "LandIslandBumpMap");
	EXPECT_EQ(island->GetNoiseMap().GetName(), "LandIslandNoiseMap");
	EXPECT_EQ(island->GetCountries().size(), 1u);
	ASSERT_EQ(island->GetBlocks().size(), 4u);
	EXPECT_EQ(island->GetBlocks()[1].GetBlockIndex(), std::make_pair(6, 4));
}

// An island is charged what it builds, its maps, materials, footprint target and
// blocks, for as long as it stands.
TEST_F(LandIslandLoad, AnIslandIsChargedWhatItBuildsWhileItStands)
{
	auto spec = SpreadIsland();
	spec.materials = 3;
	// The account is shared by the process, so the test compares differences and not totals.
	const uint64_t before = load::IslandBuilt();
	auto island = Load(spec);
	constexpr uint64_t mapTexels = 256 * 256;
	// In order: the height map's 65 * 49 texels, the footprint target, three material layers, the
	// bump and noise maps together, and the four blocks.
	const uint64_t expected = cost::Island + 65 * 49 * cost::IslandMapTexel + 1024 * 768 * cost::FootprintTarget +
	                          3 * mapTexels * cost::MaterialTexel + 2 * mapTexels * cost::IslandMapTexel +
	                          4 * cost::LandBlock;
	EXPECT_EQ(load::IslandBuilt() - before, expected);
	island.reset();
	EXPECT_EQ(load::IslandBuilt(), before);
}

TEST_F(LandIslandLoad, RefusedFilesThrowAndTheLevelKeepsItsIsland)
{
	Locator::landIsland.emplace<LandIsland>(Write(HighBlock(), "good.lnd"));
	// Kept for its address alone: a level that had swapped its island would show another one.
	const auto* before = &Locator::landIsland.value();

	auto outside = HighBlock();
	// Block indices run from 0 to 31, so 32 is the first outside.
	outside.blocks.push_back(MakeIslandBlock(32, 0));
	auto badCountry = HighBlock();
	// The cell names country 1, while the file's single country is number 0. The refusal comes
	// from the vector's own bounds check, so it is an out_of_range and goes without the log line.
	SetCellProperties(badCountry.blocks[0].cells[5 * 17 + 6], 0x01); // one country only
	auto noBlock = HighBlock();
	noBlock.blocks.clear();
	auto nanCorner = HighBlock();
	nanCorner.blocks.push_back(MakeIslandBlock(1, 0));
	nanCorner.blocks[1].mapZ = std::numeric_limits<float>::quiet_NaN();
	auto infiniteCorner = HighBlock();
	infiniteCorner.blocks[0].mapX = -std::numeric_limits<float>::infinity();
	auto truncated = BuildIsland(HighBlock());
	// One byte short is enough to leave the last section, the extra textures, incomplete, and the
	// message says so.
	truncated.resize(truncated.size() - 1);
	{
		// The enclosing scope closes the stream, which flushes the file before the cases read it.
		std::ofstream out(dir.Path() / "truncated.lnd", std::ios::binary);
		out.write(reinterpret_cast<const char*>(truncated.data()), static_cast<std::streamsize>(truncated.size()));
	}
	struct Case
	{
		std::filesystem::path path;
		std::string message;
		bool logged;
	};
	for (const Case& c : {
	         Case { dir.Path() / "truncated.lnd",
	                std::string(lnd::ResultToStr(lnd::LNDResult::ExtraTexturesBeyondFile)), true },
	         Case { Write(outside, "outside.lnd"), "Land block 1 lies outside the 32 x 32 grid", true },
	         Case { Write(noBlock, "empty.lnd"), "The landscape has no land block", true },
	         Case { Write(nanCorner, "nan.lnd"), "Land block 1 has a corner that is not a finite number (160, nan)",
	                true },
	         Case { Write(infiniteCorner, "inf.lnd"), "Land block 0 has a corner that is not a finite number (-inf, 0)",
	                true },
	         Case { Write(badCountry, "country.lnd"), "invalid vector subscript", false },
	     })
	{
		SCOPED_TRACE(c.path.string());
		LogCapture log("game");
		try
		{
			InitializeLevel(c.path);
			ADD_FAILURE() << "loaded";
		}
		catch (const std::exception& error)
		{
			EXPECT_EQ(error.what(), c.message);
			// The logged flag also tells the type apart: the one case that is not logged is the
			// one that must be an out_of_range.
			EXPECT_EQ(dynamic_cast<const std::out_of_range*>(&error) != nullptr, !c.logged);
		}
		const std::string line =
		    "[error] Failed to open lnd file from filesystem " + c.path.string() + ": " + c.message;
		EXPECT_EQ(log.Contains(line), c.logged) << log.Text();
		EXPECT_EQ(&Locator::landIsland.value(), before);
		EXPECT_EQ(Locator::landIsland.value().GetHeightAt({ 5.0f, 5.0f }), 255.0f * 0.67f);
	}
}

// What an island takes of the tables is checked, and its charge taken, while the one
// it replaces stands: an island the tables cannot hold even once that one has gone is
// refused, and the level keeps its island rather than a placeholder.
TEST_F(LandIslandLoad, AnIslandTheTablesCannotHoldLeavesTheLevelItsIsland)
{
	InitializeLevel(Write(HighBlock(), "good.lnd"));
	const auto* before = &Locator::landIsland.value();
	// The loop below makes tens of thousands of buffers, and nothing in this test looks at
	// recorded calls.
	rhi::setRecorder({});
	std::vector<std::unique_ptr<graphics::VertexBuffer>> filler;
	const float vertex[2] {};
	const graphics::VertexDecl decl { { graphics::VertexAttrib::Attribute::Position, 2,
		                                graphics::VertexAttrib::Type::Float } };
	// Filled to the limit while the first island holds one buffer. Replacing that island frees
	// just this one, and the new island needs two, which is the 1 in the message.
	while (rhi::getStats()->numVertexBuffers < rhi::getCaps()->limits.maxVertexBuffers)
	{
		filler.push_back(std::make_unique<graphics::VertexBuffer>("filler", vertex, 1, decl));
	}
	auto two = HighBlock();
	two.blocks.push_back(MakeIslandBlock(1, 0, 255));
	const auto path = Write(two, "two.lnd");
	LogCapture log("game");
	try
	{
		InitializeLevel(path);
		ADD_FAILURE() << "loaded";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "it would make more vertex buffers than the 1 of the 65535 it may still make");
	}
	EXPECT_TRUE(log.Contains("[error] Failed to open lnd file from filesystem " + path.string() +
	                         ": it would make more vertex buffers than the 1 of the 65535 it may still make"))
	    << log.Text();
	EXPECT_EQ(&Locator::landIsland.value(), before);
	EXPECT_EQ(Locator::landIsland.value().GetHeightAt({ 5.0f, 5.0f }), 255.0f * 0.67f);
	// The refused island's charge has been given back: the account holds the standing island's
	// cost and no more.
	EXPECT_EQ(load::IslandBuilt(), dynamic_cast<const LandIsland&>(Locator::landIsland.value()).GetBuiltCost());
}

// The largest island the format allows replaces another as large: the one it replaces
// is allowed for while the new one is checked, and is gone before it is charged.
TEST_F(LandIslandLoad, TheLargestIslandReplacesAnotherAsLarge)
{
	const auto path = dir.Path() / "grid.lnd";
	WriteBytes(path, GridSpanningIsland());
	InitializeLevel(path);
	const auto first = load::IslandBuilt();
	// Without this the test would show nothing: two islands of more than half the reserve do not
	// fit in it together, so the old charge has to go first.
	ASSERT_GT(first, load::IslandReserve / 2);
	const auto* before = &Locator::landIsland.value();
	InitializeLevel(path);
	EXPECT_NE(&Locator::landIsland.value(), before);
	EXPECT_EQ(load::IslandBuilt(), first);
	EXPECT_EQ(load::IslandBuilt(), dynamic_cast<const LandIsland&>(Locator::landIsland.value()).GetBuiltCost());
}

// A look-up table that shows none of the blocks, or names blocks the file does not
// hold, still loads; one warning names the file and what is wrong with the table.
TEST_F(LandIslandLoad, LookUpTablesThatMissTheBlocksAreReported)
{
	auto empty = HighBlock();
	empty.lookUp.emplace();
	empty.lookUp->fill(0);
	auto overlong = HighBlock();
	overlong.lookUp.emplace();
	// Entry 0 names the one record there is. Entries 1 and 32 name records 2 and 200, which makes
	// the 2 of 1024 in the warning.
	overlong.lookUp->fill(0);
	(*overlong.lookUp)[0] = 1;
	(*overlong.lookUp)[1] = 2;
	(*overlong.lookUp)[32] = 200;
	auto good = HighBlock();
	// Two more records than the table names: they are read, not built.
	auto copies = HighBlock();
	copies.lookUp.emplace();
	copies.lookUp->fill(0);
	(*copies.lookUp)[0] = 2;
	copies.blocks.push_back(copies.blocks.front());
	copies.blocks.push_back(copies.blocks.front());
	// The table names the second record, so the height must come from this altitude, 100 * 0.67;
	// building the first record instead would give 255 * 0.67.
	copies.blocks[1].cells[0].altitude = 100;
	struct Case
	{
		std::filesystem::path path;
		std::string warning;
		float heightAtBlock;
		size_t built;
	};
	for (const Case& c : {
	         Case { Write(empty, "empty.lnd"), "names none of its 1 block records", 0.0f, 0 },
	         Case { Write(overlong, "overlong.lnd"), "names blocks past its 1 block records in 2 of its 1024 entries",
	                255.0f * 0.67f, 1 },
	         Case { Write(copies, "copies.lnd"), "names 1 of its 3 block records: the others are not built",
	                100.0f * 0.67f, 1 },
	         Case { Write(good, "good.lnd"), "", 255.0f * 0.67f, 1 },
	     })
	{
		SCOPED_TRACE(c.path.string());
		LogCapture log("game");
		// The calls of the previous case would otherwise be counted in this one.
		RecordedCalls().clear();
		LandIsland island(c.path);
		EXPECT_EQ(island.GetHeightAt({ 5.0f, 5.0f }), c.heightAtBlock);
		EXPECT_EQ(island.GetBlocks().size(), c.built);
		EXPECT_EQ(CountCalls("createVertexBuffer(size=67584 stride=44 "), c.built);
		const std::string expected =
		    c.warning.empty() ? "" : "[warning] The block look-up table of " + c.path.string() + " " + c.warning + "\n";
		// Comparing the whole log, not searching it, shows that there is one warning and nothing
		// besides, and none for the good table.
		EXPECT_EQ(log.Text(), expected);
	}
}

// The blocks are built one by one, each charged: a quit asked for during the build
// ends the load with load::Interrupted, and the level keeps its island.
TEST_F(LandIslandLoad, AQuitEndsTheBuildOfTheBlocks)
{
	const auto path = Write(SpreadIsland(), "spread.lnd");
	const auto before = load::WorkCharged();
	{
		// A first load, undisturbed, measures what the island charges; the quit below is timed by
		// that figure.
		const LandIsland island(path);
	}
	const auto charged = load::WorkCharged() - before;
	// One block's vertices are 67584 / 1024 = 66 units of work, so the four come to at least 264.
	EXPECT_GE(charged, 4 * (sizeof(LandBlock::Vertex) * LandBlock::k_VertexCount / 1024));

	// The check is first asked at the last block's charge: its build is not begun.
	load::SetQuitCheck([] { return true; });
	// This leaves charged - 1 units before CheckWork, so an equal load crosses it only with its
	// final charge. Three vertex buffers are then made and the fourth is not.
	load::Charge(load::CheckWork - charged + 1);
	RecordedCalls().clear();
	EXPECT_THROW(LandIsland island(path), load::Interrupted);
	// The check outlives the test unless it is taken off, and would interrupt later loads.
	load::SetQuitCheck({});
	EXPECT_EQ(CountCalls("createVertexBuffer(size=67584 stride=44 "), 3u);
}

TEST_F(LandIslandLoad, DumpMapsWritesTheHeightMapBytesOrLogs)
{
	const auto island = Load(SpreadIsland());
	const InDirectory inDir(dir.Path());
	island->DumpMaps();
	std::ifstream in(dir.Path() / "dump.raw", std::ios::binary);
	// The extra parentheses around the first iterator keep the line from being parsed as a
	// function declaration.
	const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(written, island->GetHeightMapBytes());

	std::filesystem::remove(dir.Path() / "dump.raw");
	// A directory of that name makes opening the file for writing fail whoever runs the test,
	// which permissions would not do for root.
	std::filesystem::create_directory(dir.Path() / "dump.raw");
	LogCapture log("game");
	EXPECT_NO_THROW(island->DumpMaps());
	EXPECT_TRUE(log.Contains("[error] Could not write dump.raw: Is a directory\n")) << log.Text();
}

} // namespace
} // namespace velmorand::testing
