/*
 * Checks the Sky on a recording device: the image names and their order, the single texture they
 * fill, the blend value for a time of day, and the errors for unusable images. Each test starts
 * from a full set of valid images written by the fixture. The failure test then overwrites single
 * files before it constructs another Sky.
 */
#include "3D/Sky.h"

#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/Y3DBuilder.h"
#include "resources/NoopDevice.h"

#include <stdexcept>

namespace velmorand
{
namespace
{

class SkyTest : public testing::NoopDevice
{
protected:
	void SetUp() override
	{
		// The base set-up runs first; the images must be in place before a test constructs a Sky.
		NoopDevice::SetUp();
		testing::WriteWeatherSystem(game.Path());
	}
};

TEST_F(SkyTest, NineImageNamesInLayerOrder)
{
	const std::array<std::string, 9> expected { "sky_evil_night.555", "sky_evil_dusk.555", "sky_evil_day.555",
		                                        "Sky_Ntrl_Night.555", "Sky_Ntrl_Dusk.555", "Sky_Ntrl_Day.555",
		                                        "sky_good_night.555", "sky_good_dusk.555", "sky_good_day.555" };
	EXPECT_EQ(Sky::ImageNames(), expected);
}

TEST_F(SkyTest, MeshAndOneNineLayerTexture)
{
	calls.clear();
	const Sky sky;
	EXPECT_EQ(sky.GetMesh().GetDebugName(), "sky");
	EXPECT_FALSE(sky.GetMesh().GetSubMeshes().empty());
	const auto& texture = sky.GetTexture();
	EXPECT_EQ(texture.GetName(), "sky");
	EXPECT_EQ(texture.GetWidth(), 256);
	EXPECT_EQ(texture.GetHeight(), 256);
	EXPECT_EQ(texture.GetLayers(), 9);
	EXPECT_EQ(static_cast<int>(graphics::TextureFormat::BGR5A1), 30);
	// Matches on the start of the call, so exactly one nine-layer array is created, whatever its
	// flags and handle.
	const auto arrays = Calls("createTexture2D(width=256 height=256 mips=false layers=9 format=BGR5A1");
	EXPECT_EQ(arrays.size(), 1u);
}

TEST_F(SkyTest, SkyTypeFollowsTheTimeOfDay)
{
	Sky sky;
	EXPECT_EQ(sky.GetCurrentSkyType(), 0.0f); // 1 o'clock until a time is set
	struct Case
	{
		float time;
		float type;
	};
	// Night is 0, dusk 1 and day 2, with fractions in between: 7.25 still gives 1, 7.875 gives 1.5
	// and 8.25 gives 2.
	for (const Case c : { Case { 12.0f, 2.0f }, Case { 18.0f, 0.6f }, Case { 22.0f, 0.0f }, Case { 7.25f, 1.0f },
	                      Case { 7.875f, 1.5f }, Case { 4.5f, 0.0f }, Case { 8.25f, 2.0f }, Case { 7.0f, 1.0f },
	                      Case { 5.75f, 0.5f }, Case { 24.0f, 0.0f } })
	{
		sky.SetTime(c.time);
		EXPECT_NEAR(sky.GetCurrentSkyType(), c.type, 1e-5f) << c.time;
	}
}

TEST_F(SkyTest, ImagesMustBe256Square)
{
	Write("Data/WeatherSystem/Sky_Ntrl_Dusk.555", testing::Build555(128, 64, 7));
	try
	{
		const Sky sky;
		// FAIL returns from the test and throws nothing, so the catch below does not take it for
		// the expected error.
		FAIL() << "a 128 x 64 image does not fit its layer";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "Sky image Data/WeatherSystem/Sky_Ntrl_Dusk.555 is 128x64, expected 256x256");
	}
	// A cut image is named too: nine are read in a row.
	Write("Data/WeatherSystem/Sky_Ntrl_Dusk.555", std::vector<uint8_t>(10, 0));
	try
	{
		const Sky sky;
		FAIL() << "no header";
	}
	catch (const std::runtime_error& error)
	{
		EXPECT_STREQ(error.what(), "Data/WeatherSystem/Sky_Ntrl_Dusk.555: 555 file too small for its header");
	}
	std::filesystem::remove(game / "Data/WeatherSystem/sky_good_day.555");
	EXPECT_THROW(const Sky sky, std::exception);
}

} // namespace
} // namespace velmorand
