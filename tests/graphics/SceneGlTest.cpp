// A small scene drawn on OpenGL and read back from the screenshot PNG: sky,
// water, one land block and a cube, with colours the shaders' formulas keep
// simple (day sky, a bump map of 0.5, no footprints, unlit normals).

#include "3D/LandIsland.h"
#include "3D/Ocean.h"
#include "3D/SkyInterface.h"
#include "3D/Y3DAnim.h"
#include "Camera/Camera.h"
#include "Common/Profiler.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderingSystem.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/Renderer.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/ANMBuilder.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"
#include "fixtures/Y3DBuilder.h"
#include "fixtures/TestWindowing.h"
#include "rhi/GlTestWindow.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <stb_image.h>
#include <velmorand/registry/HashedString.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
// The frame size for the window, the main view and the projection. Shoot expects the literal text
// "320x240" in the log, so a change here needs one there.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Rgb = std::array<int, 3>;
// These two give kWaterSeen: red is (2 * 40 + 8 * 20) / 10 = 24, green 72 and blue 206.
constexpr Rgb kSkyColour { 40, 120, 230 };
constexpr Rgb kWaterColour { 20, 60, 200 };
// BGR5A1 (20, 25, 5) and BGRA4 (12, 3, 9): the texels the files hold.
constexpr uint16_t kMaterialTexel = 0x8000 | 20 << 10 | 25 << 5 | 5;
// The nibbles are alpha, red, green, blue: 0xFC39. A nibble times 17 spans 0 to 255, so
// kCubeSeen's red is 12 * 17 / 2 = 102.
constexpr uint16_t kSkinTexel = 0xF000 | 12 << 8 | 3 << 4 | 9;
constexpr uint32_t kSkinId = 7;
constexpr uint32_t kCubeMeshId = 11;
// The centre lies at the height of the land, so the cube with its half size of 12 is sunk halfway
// into the ground.
constexpr glm::vec3 kCubeCentre { 240.0f, 20.1f, 240.0f };

// The water mixes 80 % of its own colour into the reflected sky.
constexpr Rgb kWaterSeen { (2 * kSkyColour[0] + 8 * kWaterColour[0]) / 10,
	                       (2 * kSkyColour[1] + 8 * kWaterColour[1]) / 10,
	                       (2 * kSkyColour[2] + 8 * kWaterColour[2]) / 10 };
// 5-bit channels widened to 8 bits; the bump map's 128/255 doubles to 1.004.
constexpr Rgb kTerrainSeen { 20 * 255 * 1004 / 31 / 1000, 25 * 255 * 1004 / 31 / 1000, 5 * 255 * 1004 / 31 / 1000 };
// 4-bit channels times the day light of a surface without a normal (0.5).
constexpr Rgb kCubeSeen { 12 * 17 / 2, 3 * 17 / 2, 9 * 17 / 2 };

// One texel per layer, four bytes each, so nine layers make 36 bytes. Point filtering and clamping
// return the exact colour wherever a mesh samples it.
std::shared_ptr<Texture2D> SolidTexture(const std::string& name, Rgb rgb, uint16_t layers = 1)
{
	std::vector<uint8_t> texels;
	for (uint16_t i = 0; i < layers; ++i)
	{
		texels.insert(texels.end(), { static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
		                              static_cast<uint8_t>(rgb[2]), 255 });
	}
	auto texture = std::make_shared<Texture2D>(name);
	texture->Create(1, 1, layers, TextureFormat::RGBA8, Wrapping::ClampEdge, false, texels.data(),
	                static_cast<uint32_t>(texels.size()));
	return texture;
}

// An axis-aligned box of twelve triangles, each also the other way round when
// both faces are wanted, so no culling hides it.
testing::Y3DPrimitiveSpec BoxPrimitive(glm::vec3 centre, float half, bool bothWindings)
{
	testing::Y3DPrimitiveSpec primitive;
	// Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is (+, -, +).
	// The face table below relies on this numbering.
	for (int i = 0; i < 8; ++i)
	{
		const glm::vec3 corner = centre + half * glm::vec3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
		primitive.vertices.push_back({ { corner.x, corner.y, corner.z }, { 0.5f, 0.5f }, {} });
	}
	// Each row walks around the edge of one face, so splitting it along the diagonal from its
	// first to its third corner gives two triangles that cover the face.
	static constexpr std::array<std::array<uint16_t, 4>, 6> kFaces {
		{ { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 } }
	};
	for (const auto& f : kFaces)
	{
		primitive.indices.insert(primitive.indices.end(), { f[0], f[1], f[2], f[0], f[2], f[3] });
		if (bothWindings)
		{
			// The same two triangles with their corner order reversed, which doubles the box from
			// 36 to 72 indices.
			primitive.indices.insert(primitive.indices.end(), { f[2], f[1], f[0], f[3], f[2], f[0] });
		}
	}
	return primitive;
}

std::shared_ptr<Y3DMesh> BoxMesh(const std::string& name, glm::vec3 centre, float half, bool bothWindings,
                                 std::optional<uint32_t> skin)
{
	auto primitive = BoxPrimitive(centre, half, bothWindings);
	testing::Y3DSpec spec;
	// With a skin the mesh carries its own one-colour texture and the primitive refers to it by
	// id. Without one the primitive keeps its default id.
	if (skin)
	{
		primitive.skinId = *skin;
		spec.skins = { { *skin, kSkinTexel } };
	}
	spec.submeshes = { { 0x20000000, { primitive }, {} } };
	auto mesh = std::make_shared<Y3DMesh>(name);
	EXPECT_TRUE(mesh->LoadFromBuffer(testing::BuildY3D(spec).bytes));
	return mesh;
}

// A sky box around the scene, every one of its nine images one colour, at day.
class UniformSky final : public SkyInterface
{
public:
	// The camera is inside this box and sees its inner faces, hence both windings. The corners are
	// about 3460 away from the centre, well within the far plane of 10000.
	UniformSky()
	    : _mesh(BoxMesh("sky", { 240, 0, 240 }, 2000, true, std::nullopt)), _texture(SolidTexture("sky", kSkyColour, 9))
	{
	}
	[[nodiscard]] float GetCurrentSkyType() const override { return 2.0f; }
	[[nodiscard]] const Y3DMesh& GetMesh() const override { return *_mesh; }
	[[nodiscard]] const Texture2D& GetTexture() const override { return *_texture; }
	// Ignores the time, so no frame can drift away from the day colour the expected values are
	// built on.
	void SetTime(float) override {}

private:
	std::shared_ptr<Y3DMesh> _mesh;
	std::shared_ptr<Texture2D> _texture;
};

struct Image
{
	int width = 0;
	int height = 0;
	std::vector<uint8_t> rgba;

	// Rows are stored top first with four bytes per pixel; alpha is left out of the result. The
	// point must lie inside the image.
	[[nodiscard]] Rgb At(int x, int y) const
	{
		const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
		return { p[0], p[1], p[2] };
	}
};

// A file that cannot be opened leaves width 0 and no pixels, so tests check the width before they
// read any. Asking for 4 channels gives RGBA whatever the PNG stores.
Image LoadPng(const std::filesystem::path& path)
{
	Image image;
	int channels = 0;
	stbi_uc* pixels = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 4);
	if (pixels != nullptr)
	{
		image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
		stbi_image_free(pixels);
	}
	return image;
}

// Compares the area both images share and ignores alpha; a difference in size is not counted.
int DifferingPixels(const Image& a, const Image& b)
{
	int count = 0;
	for (int y = 0; y < std::min(a.height, b.height); ++y)
	{
		for (int x = 0; x < std::min(a.width, b.width); ++x)
		{
			count += a.At(x, y) != b.At(x, y) ? 1 : 0;
		}
	}
	return count;
}

::testing::AssertionResult Near(const Rgb& seen, const Rgb& expected, int tolerance = 4)
{
	// Channels are compared one by one. The default tolerance of 4 absorbs rounding, such as 3 *
	// 17 / 2 = 25.5 being cut to 25 in kCubeSeen.
	for (size_t c = 0; c < 3; ++c)
	{
		if (std::abs(seen[c] - expected[c]) > tolerance)
		{
			return ::testing::AssertionFailure()
			       << "seen (" << seen[0] << ", " << seen[1] << ", " << seen[2] << "), expected (" << expected[0]
			       << ", " << expected[1] << ", " << expected[2] << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

class SceneGl : public ::testing::Test
{
protected:
	// The order matters: the window service comes before the renderer, which needs it for OpenGL,
	// and the renderer before the textures, meshes and island that create GPU resources.
	void SetUp() override
	{
		testing::EnsureLoggers();
		if (_window.Get() == nullptr)
		{
			GTEST_SKIP() << "no OpenGL window";
		}
		Locator::windowing.emplace<testing::TestWindowing>(_window.Get(), glm::ivec2 { kWidth, kHeight });
		auto created = RendererInterface::Create(rhi::RendererType::OpenGL, false);
		ASSERT_NE(created, nullptr);
		// Taken before ownership moves to the Locator; the pointer is valid until the services are
		// shut down.
		renderer = static_cast<Renderer*>(created.get());
		Locator::renderer.set(std::move(created));
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		auto& resources = Locator::resources.emplace<resources::Resources>();
		Locator::engineConfig.emplace();
		Locator::profiler.emplace();
		Locator::sky.emplace<UniformSky>();
		const auto& ocean = Locator::ocean.emplace<Ocean>();
		// The ocean names the ids it draws with, and solid textures are stored under them. The
		// alpha texture is fully white, so no part of the water is thinned out.
		resources.GetTextures().Insert(ocean.GetDiffuseTextureId(), SolidTexture("water", kWaterColour));
		resources.GetTextures().Insert(ocean.GetAlphaTextureId(), SolidTexture("water alpha", { 255, 255, 255 }));
		resources.GetMeshes().Insert(kCubeMeshId, BoxMesh("cube", {}, 12, false, kSkinId));

		// One flat block at (160, 160) to (320, 320), 20.1 above the water.
		testing::IslandSpec spec;
		spec.blocks = { testing::MakeIslandBlock(1, 1, 30) };
		spec.countries = { testing::MakeIslandCountry() };
		spec.materials = Materials();
		spec.materialTexel = kMaterialTexel;
		spec.bump.fill(128);
		testing::WriteIsland(_dir / "land.lnd", spec);
		Locator::landIsland.emplace<LandIsland>(_dir / "land.lnd");

		auto& registry = Locator::ecsRegistry.emplace();
		const auto cube = registry.Create();
		registry.Emplace<ecs::components::Mesh>(cube, kCubeMeshId);
		registry.Emplace<ecs::components::Transform>(cube, kCubeCentre);
		Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();

		camera = std::make_unique<Camera>(kCubeCentre);
		// The camera looks down by about 31 degrees, from 130 above and 220 in front of the cube.
		// That is less than half the field of view, so the top rows still show sky.
		camera->SetOrigin({ 240, 150, 20 }).SetFocus(kCubeCentre);
		camera->SetProjectionMatrixPerspective(90.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 10000.0f);

		renderer->ConfigureView(RenderViewId::Main, { kWidth, kHeight }, 0x274659ff);
		renderer->ConfigureView(RenderViewId::Reflection, { 1024, 1024 }, 0x274659ff);
		renderer->ConfigureView(RenderViewId::Footprint, { 512, 512 }, 0);
	}
	// Runs after a skipped SetUp as well, when there is no camera yet. The services go before
	// _window, which as a member is destroyed later.
	void TearDown() override
	{
		camera.reset();
		ShutDownServices();
	}

	// Virtual so that a derived fixture can change the island. SetUp runs after construction, so
	// its call reaches the override.
	[[nodiscard]] virtual uint32_t Materials() const { return 2; }

	// The camera and the registry are borrowed, so a desc must not outlive the fixture's. With the
	// small bump map at strength 0, just the bump of 128/255 affects the terrain colour.
	[[nodiscard]] DrawSceneDesc Desc() const
	{
		DrawSceneDesc desc;
		desc.camera = camera.get();
		desc.entities = &Locator::ecsRegistry.value();
		desc.bumpMapStrength = 1.0f;
		desc.smallBumpMapStrength = 0.0f;
		return desc;
	}

	// One frame of the scene, saved through the renderer's screenshot request.
	Image Shoot(const DrawSceneDesc& desc, const std::filesystem::path& path)
	{
		// One capture covers the whole frame: it has to contain the saved message and no error, so
		// a texture that is not found fails the test even if the picture looks right.
		testing::LogCapture log("graphics");
		Locator::renderingSystem.value().SetDirty();
		Locator::renderingSystem.value().PrepareDraw(false, false, false);
		renderer->DrawScene(desc);
		// The request comes before Frame, during which the PNG is written; it is therefore
		// complete when LoadPng reads it.
		renderer->RequestScreenshot(path);
		renderer->Frame();
		EXPECT_TRUE(log.Contains("Screenshot (320x240) saved at " + path.string())) << log.Text();
		EXPECT_FALSE(log.Contains("[error]")) << log.Text();
		return LoadPng(path);
	}

	// The pixel a world point lands on.
	[[nodiscard]] std::pair<int, int> PixelOf(glm::vec3 point) const
	{
		// The viewport equals the screenshot's size and starts at (0, 0), so the truncated result
		// can go straight into Image::At.
		glm::vec3 screen;
		EXPECT_TRUE(camera->ProjectWorldToScreen(point, { 0, 0, kWidth, kHeight }, screen));
		return { static_cast<int>(screen.x), static_cast<int>(screen.y) };
	}

	// Outside _dir, so the picture is still there to look at after the fixture is gone.
	[[nodiscard]] static std::filesystem::path KeptPath(const std::string& name)
	{
		return std::filesystem::path(::testing::TempDir()) / name;
	}

	testing::GlTestWindow _window { kWidth, kHeight };
	testing::TempDir _dir;
	Renderer* renderer = nullptr;
	std::unique_ptr<Camera> camera;
};

TEST_F(SceneGl, SkyWaterTerrainAndCubeShowTheirColours)
{
	const auto path = KeptPath("velmorand_scene.png");
	const Image image = Shoot(Desc(), path);
	std::cout << "scene screenshot: " << path.string() << "\n";
	ASSERT_EQ(image.width, kWidth);
	ASSERT_EQ(image.height, kHeight);

	// The points avoid each other's objects: the cube covers x from 228 to 252, the land point is
	// at x = 190 inside the block, and both water points lie outside the block, which starts at
	// 160.
	const auto [cubeX, cubeY] = PixelOf(kCubeCentre);
	const auto [landX, landY] = PixelOf({ 190, 20.1f, 200 });
	const auto [waterX, waterY] = PixelOf({ 240, 0, 100 });
	const auto [sideX, sideY] = PixelOf({ 100, 0, 240 });
	EXPECT_TRUE(Near(image.At(kWidth / 2, 2), kSkyColour)) << "sky";
	EXPECT_TRUE(Near(image.At(waterX, waterY), kWaterSeen)) << "water in front";
	EXPECT_TRUE(Near(image.At(sideX, sideY), kWaterSeen)) << "water beside the land";
	EXPECT_TRUE(Near(image.At(landX, landY), kTerrainSeen)) << "terrain";
	EXPECT_TRUE(Near(image.At(cubeX, cubeY), kCubeSeen)) << "cube";

	// Without water the sky box shows below the horizon too, and the rest stays.
	auto desc = Desc();
	desc.drawWater = false;
	const Image dry = Shoot(desc, _dir / "dry.png");
	ASSERT_EQ(dry.width, kWidth);
	EXPECT_TRUE(Near(dry.At(waterX, waterY), kSkyColour)) << "no water in front";
	EXPECT_TRUE(Near(dry.At(sideX, sideY), kSkyColour)) << "no water beside the land";
	EXPECT_TRUE(Near(dry.At(landX, landY), kTerrainSeen)) << "terrain";
	EXPECT_TRUE(Near(dry.At(cubeX, cubeY), kCubeSeen)) << "cube";
}

// An island of one material still draws its terrain in that material's colour.
class SceneGlOneMaterial : public SceneGl
{
protected:
	// The expected colour stays the same as with two materials, because the one texel value set in
	// SetUp is used for the island's materials whatever their number.
	[[nodiscard]] uint32_t Materials() const override { return 1; }
};

TEST_F(SceneGlOneMaterial, TheTerrainShowsItsMaterial)
{
	const Image image = Shoot(Desc(), _dir / "one_material.png");
	ASSERT_EQ(image.width, kWidth);
	const auto [landX, landY] = PixelOf({ 190, 20.1f, 200 });
	EXPECT_TRUE(Near(image.At(landX, landY), kTerrainSeen)) << "terrain";
}

TEST_F(SceneGl, TheStatisticsOverlayShowsInTheTopLeftCorner)
{
	// Taken before the overlay is switched on, since the flag stays set for the frames that
	// follow.
	const Image plain = Shoot(Desc(), _dir / "plain.png");
	renderer->SetBgfxDebug(true);
	const Image overlay = Shoot(Desc(), _dir / "overlay.png");
	ASSERT_EQ(plain.width, kWidth);
	ASSERT_EQ(overlay.width, kWidth);

	// The panel dims the sky in the corner, and its text is brighter than the panel.
	EXPECT_FALSE(Near(overlay.At(1, 1), plain.At(1, 1), 10)) << "panel";
	int text = 0;
	for (int y = 0; y < 40; ++y)
	{
		for (int x = 0; x < kWidth / 2; ++x)
		{
			const Rgb p = overlay.At(x, y);
			// A pixel counts as text when its channels average more than 200. The sky adds up to
			// 40 + 120 + 230 = 390, below the limit of 600, so it cannot be mistaken for text.
			text += p[0] + p[1] + p[2] > 3 * 200 ? 1 : 0;
		}
	}
	EXPECT_GT(text, 20) << "text pixels";
	// Away from the panel the frame is the same.
	EXPECT_TRUE(Near(overlay.At(kWidth - 2, kHeight - 2), plain.At(kWidth - 2, kHeight - 2), 0));
}

TEST_F(SceneGl, TheTestModelRepeatsItsPoseEveryDuration)
{
	// "coffre" slides from x = 215 at 0 ms to 265 at 500 ms and holds there until
	// the animation's 1000 ms wrap.
	auto& resources = Locator::resources.value();
	// The mesh and the animation are stored under the same hashed name in their two caches; both
	// entries are needed for the model to appear and move.
	resources.GetMeshes().Insert(registry::HashName("coffre"), BoxMesh("coffre", {}, 6, true, kSkinId));
	testing::ANMSpec anm;
	anm.duration = 1000;
	// Each keyframe is an identity rotation of nine numbers followed by the position, so only x
	// changes between the two.
	anm.keyframes = { { 0, { { 1, 0, 0, 0, 1, 0, 0, 0, 1, 215, 45, 200 } } },
		              { 500, { { 1, 0, 0, 0, 1, 0, 0, 0, 1, 265, 45, 200 } } } };
	auto animation = std::make_shared<Y3DAnim>();
	ASSERT_TRUE(animation->LoadFromBuffer(testing::BuildANM(anm).bytes));
	resources.GetAnimations().Insert(registry::HashName("coffre"), animation);

	auto desc = Desc();
	desc.drawTestModel = true;
	// 250 ms is halfway to the second keyframe: 215 + 50 * 250 / 500 = 240. 1250 ms wraps to the
	// same 250, and 750 ms is past the last keyframe, where x stays 265.
	desc.time = 250;
	const Image early = Shoot(desc, _dir / "early.png");
	desc.time = 1250;
	const Image wrapped = Shoot(desc, _dir / "wrapped.png");
	desc.time = 750;
	const Image late = Shoot(desc, _dir / "late.png");
	ASSERT_EQ(early.width, kWidth);

	const auto [earlyX, earlyY] = PixelOf({ 240, 45, 200 });
	const auto [lateX, lateY] = PixelOf({ 265, 45, 200 });
	EXPECT_TRUE(Near(early.At(earlyX, earlyY), kCubeSeen)) << "the model at 250 ms";
	EXPECT_TRUE(Near(late.At(lateX, lateY), kCubeSeen)) << "the model at 750 ms";
	// At 250 ms the box of half size 6 reaches from x = 234 to 246, so it cannot cover the point
	// at 265. This rules out a model that ignores the time.
	EXPECT_FALSE(Near(early.At(lateX, lateY), kCubeSeen)) << "the model at 250 ms is elsewhere";
	EXPECT_EQ(DifferingPixels(early, wrapped), 0);
	EXPECT_GT(DifferingPixels(early, late), 0);
}

} // namespace
} // namespace velmorand::graphics
