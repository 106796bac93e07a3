#include <gtest/gtest.h>
#include <string>
#include <velmorand/LoadAccount.h>

namespace velmorand::load
{
namespace
{
constexpr uint64_t MiB = 1024 * 1024;

class LoadAccountTest : public ::testing::Test
{
protected:
	void SetUp() override { ResetAccount(); }
	void TearDown() override { ResetAccount(); }
};

TEST_F(LoadAccountTest, TheBoundIsEightTimesTheFilesReadAndAtLeast512MiB)
{
	EXPECT_EQ(BuiltBound(), 512 * MiB);
	CountFileBytes(64 * MiB);
	EXPECT_EQ(BuiltBound(), 512 * MiB);
	CountFileBytes(36 * MiB);
	EXPECT_EQ(BuiltBound(), 800 * MiB);
	CountFileBytes(UINT64_MAX / 4);
	EXPECT_EQ(BuiltBound(), UINT64_MAX);
}

TEST_F(LoadAccountTest, WhatStandsIsChargedUntilItGoes)
{
	BuiltCost first;
	ASSERT_TRUE(first.TryAdd(500 * MiB));
	{
		BuiltCost second;
		EXPECT_FALSE(second.TryAdd(13 * MiB));
		EXPECT_EQ(second.Bytes(), 0u);
		EXPECT_TRUE(second.TryAdd(12 * MiB));
		EXPECT_EQ(Built(), 512 * MiB);
		EXPECT_FALSE(second.TryAdd(1));
	}
	EXPECT_EQ(Built(), 500 * MiB);
	BuiltCost moved(std::move(first));
	EXPECT_EQ(first.Bytes(), 0u);
	BuiltCost taker;
	taker.Take(std::move(moved));
	EXPECT_EQ(taker.Bytes(), 500 * MiB);
	EXPECT_EQ(Built(), 500 * MiB);
	taker.Release();
	EXPECT_EQ(Built(), 0u);
}

TEST_F(LoadAccountTest, EachLoadLeavesTheLoadsToComeTheirShare)
{
	BuiltCost cost;
	{
		LoadingAs folder(Share::Folder);
		EXPECT_EQ(ShareBound(), 256 * MiB);
		EXPECT_TRUE(cost.TryAdd(256 * MiB));
		EXPECT_FALSE(cost.TryAdd(1));
		{
			LoadingAs game(Share::Game);
			EXPECT_EQ(ShareBound(), 384 * MiB);
			EXPECT_TRUE(cost.TryAdd(128 * MiB));
			EXPECT_FALSE(cost.TryAdd(1));
		}
		EXPECT_EQ(LoadingShare(), Share::Folder);
	}
	EXPECT_EQ(LoadingShare(), Share::Level);
	EXPECT_TRUE(cost.TryAdd(128 * MiB));
	EXPECT_FALSE(cost.TryAdd(1));
}

TEST_F(LoadAccountTest, TheRefusalNamesTheFileAndTheBound)
{
	CountFileBytes(70 * MiB);
	BuiltCost cost;
	try
	{
		LoadingAs folder(Share::Folder);
		cost.Add(1024 * MiB, "Data/Citadel/OutsideMeshes/temple.zzz");
		FAIL() << "past the bound";
	}
	catch (const OverBudget& refused)
	{
		const std::string reason = "it would build more than a game's files may (560 MiB: 8 times the 70.0 MiB of the "
		                           "files read, and at least 512 MiB; a folder's files leave 256 MiB of it to the "
		                           "game's own files and its level)";
		EXPECT_EQ(refused.Reason(), reason);
		EXPECT_EQ(std::string(refused.what()), "Data/Citadel/OutsideMeshes/temple.zzz: " + reason);
	}
	EXPECT_EQ(cost.Bytes(), 0u);
}

} // namespace
} // namespace velmorand::load
