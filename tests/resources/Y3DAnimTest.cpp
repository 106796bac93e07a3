// Sampling skeletal animations between their keyframes.

#include "3D/Y3DAnim.h"

#include "fixtures/ANMBuilder.h"

#include <gtest/gtest.h>
#include <velmorand/anm/ANMFile.h>

namespace velmorand
{
namespace
{

// One bone per keyframe unless given, its translation x the keyframe's marker.
Y3DAnim Animation(uint32_t duration, const std::vector<std::pair<uint32_t, std::vector<float>>>& keyframes)
{
	testing::ANMSpec spec;
	spec.name = "walk";
	spec.duration = duration;
	spec.floats = { 1, 2, 3, 4, 5 };
	for (const auto& [time, markers] : keyframes)
	{
		testing::ANMKeyframeSpec keyframe { time, {} };
		for (const float marker : markers)
		{
			keyframe.bones.push_back({ 1, 0, 0, 0, 1, 0, 0, 0, 1, marker, 0, 0 });
		}
		spec.keyframes.push_back(keyframe);
	}
	Y3DAnim animation;
	EXPECT_TRUE(animation.LoadFromBuffer(testing::BuildANM(spec).bytes));
	return animation;
}

std::vector<float> Markers(const std::vector<glm::mat4>& bones)
{
	std::vector<float> markers;
	for (const auto& bone : bones)
	{
		markers.push_back(bone[3].x);
	}
	return markers;
}

TEST(Y3DAnim, LoadKeepsTheHeaderAndWidensTheBones)
{
	const Y3DAnim animation = Animation(30, { { 0, { 7 } } });
	EXPECT_EQ(animation.GetName(), std::string("walk") + std::string(28, '\0'));
	EXPECT_EQ(animation.GetDuration(), 30u);
	EXPECT_EQ(animation.GetHeaderFloats(), (std::array<float, 5> { 1, 2, 3, 4, 5 }));
	const glm::mat4& bone = animation.GetKeyframes().at(0).bones[0];
	EXPECT_EQ(bone[3], glm::vec4(7, 0, 0, 1));
	EXPECT_EQ(bone[0], glm::vec4(1, 0, 0, 0));
}

TEST(Y3DAnim, TimesWrapAndNeighboursBlend)
{
	const Y3DAnim three = Animation(30, { { 0, { 0 } }, { 10, { 10 } }, { 20, { 20 } } });
	const Y3DAnim late = Animation(30, { { 10, { 10 } }, { 20, { 20 } } });
	const Y3DAnim still = Animation(0, { { 10, { 10 } }, { 20, { 20 } } });
	struct Case
	{
		const Y3DAnim* animation;
		uint32_t time;
		float marker;
	};
	for (const Case c :
	     { Case { &three, 35, 5 }, Case { &three, 20, 20 }, Case { &three, 25, 20 }, Case { &three, 0, 0 },
	       Case { &three, 12, 12 }, Case { &late, 5, 10 }, Case { &late, 15, 15 }, Case { &still, 15, 10 } })
	{
		SCOPED_TRACE(c.time);
		EXPECT_EQ(Markers(c.animation->GetBoneMatrices(c.time)), std::vector<float> { c.marker });
	}
	EXPECT_TRUE(Y3DAnim().GetBoneMatrices(3).empty());
}

TEST(Y3DAnim, KeyframesOfDifferentBoneCounts)
{
	// The later keyframe decides the count; bones the earlier one lacks are its own.
	EXPECT_EQ(Markers(Animation(30, { { 0, { 0 } }, { 10, { 10, 40 } } }).GetBoneMatrices(5)),
	          (std::vector<float> { 5, 40 }));
	EXPECT_EQ(Markers(Animation(30, { { 0, { 0, 8 } }, { 10, { 10 } } }).GetBoneMatrices(5)), std::vector<float> { 5 });
}

// Keyframes no time can sample (one no later than those before it, and not just
// before a later one nor the last) are not made; what every time samples is the same.
TEST(Y3DAnim, KeyframesNoTimeSamplesAreNotMade)
{
	const Y3DAnim animation = Animation(
	    40,
	    { { 0, { 0 } }, { 10, { 10 } }, { 5, { 5 } }, { 10, { 11 } }, { 20, { 20 } }, { 20, { 21 } }, { 3, { 3 } } });
	std::vector<uint32_t> times;
	for (const auto& keyframe : animation.GetKeyframes())
	{
		times.push_back(keyframe.time);
	}
	EXPECT_EQ(times, (std::vector<uint32_t> { 0, 10, 10, 20, 3 }));
	for (const auto& [time, marker] : { std::pair { 7u, 7.0f }, { 15u, 15.5f }, { 20u, 20.0f }, { 30u, 3.0f } })
	{
		SCOPED_TRACE(time);
		EXPECT_EQ(Markers(animation.GetBoneMatrices(time)), std::vector<float> { marker });
	}

	// A frame table naming one keyframe again and again makes it once, and the last.
	Y3DAnim named;
	ASSERT_TRUE(named.LoadFromBuffer(testing::BuildANMNamingOneKeyframe(1u << 17, 2)));
	ASSERT_EQ(named.GetKeyframes().size(), 2u);
	EXPECT_TRUE(named.GetKeyframes()[1].bones.SharesStoreWith(named.GetKeyframes()[0].bones));
	EXPECT_EQ(named.GetBoneMatrices(50).size(), 2u);
}

} // namespace
} // namespace velmorand
