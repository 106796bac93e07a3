// A creature body's morph data segment and the spec file it is read against, so
// that morphinspect has something of the sample game to read: the cow's base body
// with its good and evil variants, three animations in two categories, one hair
// group and a little extra data.

#include "SampleGame.h"
#include "fixtures/MorphBuilder.h"

#include <cmath>

namespace fs = std::filesystem;

namespace velmorand::samplegame
{
namespace
{
using testing::MorphAnimationSpec;
using testing::MorphFrameSpec;

// A nod of the first joint over the frames, with the second joint moved along z.
MorphAnimationSpec Nod(uint32_t frames, float amplitude)
{
	MorphAnimationSpec animation;
	animation.unknown0x0 = 0x10;
	animation.floats = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };
	animation.meshBoneCount = 2;
	animation.rotatedJoints = { 0 };
	animation.translatedJoints = { 1 };
	for (uint32_t f = 0; f < frames; ++f)
	{
		const float angle = amplitude * std::sin(static_cast<float>(f) * 0.5f);
		animation.frames.push_back(MorphFrameSpec { { { angle, 0.0f, 0.0f } }, { { 0.0f, 0.0f, 0.1f * f } } });
	}
	return animation;
}
} // namespace

void WriteMorph(const fs::path& game, nlohmann::json& manifest)
{
	const fs::path folder = game / "Data/Morph";
	fs::create_directories(folder);

	// A non-zero first word reads the spec as a creature's: ctrspec<version>.txt.
	constexpr uint32_t kSpecVersion = 2;
	const std::vector<std::string> lines { "=Idle", "aStand", "aBreathe", "=Move", "bWalk", "E" };
	WriteText(folder / ("ctrspec" + std::to_string(kSpecVersion) + ".txt"),
	          testing::MorphSpecText(kSpecVersion, lines));

	testing::MorphSegmentSpec segment;
	segment.unknown0x0 = 1;
	segment.specFileVersion = kSpecVersion;
	segment.binaryVersion = 7;
	segment.baseMeshName = "C_Cow_Base2";
	segment.variantMeshNames = { "C_Cow_Good2", "C_Cow_Evil2", "", "", "", "" };
	segment.animationCount = 3;
	segment.base = { Nod(4, 0.2f), std::nullopt, Nod(6, 0.4f) };
	segment.variants[0] = { Nod(4, 0.3f), std::nullopt, std::nullopt };
	segment.variants[1] = { std::nullopt, Nod(3, 0.1f), std::nullopt };
	testing::MorphHairGroupSpec hairs;
	hairs.header[0] = 0xA1;
	hairs.hairs.assign(2, {});
	hairs.hairs[1][0] = 0xB2;
	segment.hairGroups = { hairs };
	segment.extraData = { { { 1, 2, 3, 4 } }, {}, { { 5, 6, 7, 8 }, { 9, 10, 11, 12 } } };
	WriteFile(folder / "CowBody.morph", testing::BuildMorph(segment).bytes);

	manifest["morph"] = { { "segment", "Data/Morph/CowBody.morph" },
		                  { "specDirectory", "Data/Morph" },
		                  { "baseMesh", segment.baseMeshName },
		                  { "variantMeshes", { "C_Cow_Good2", "C_Cow_Evil2" } },
		                  { "animations", 3 },
		                  { "baseAnimations", 2 },
		                  { "hairGroups", 1 },
		                  { "extraDataSegments", 3 } };
}

} // namespace velmorand::samplegame
