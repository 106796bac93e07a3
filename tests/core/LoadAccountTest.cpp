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
	EXPECT_EQ(moved.Bytes(), 500 * MiB);
	EXPECT_EQ(Built(), 500 * MiB);
	moved.Release();
	EXPECT_EQ(Built(), 0u);
}

// The island stands on a reserve of its own: the files may take their whole bound and
// the largest island still fits, and what it holds is not the files'.
TEST_F(LoadAccountTest, TheIslandHasAReserveOfItsOwn)
{
	BuiltCost files;
	ASSERT_TRUE(files.TryAdd(BuiltBound()));
	BuiltCost island { BuiltCost::Island {} };
	EXPECT_TRUE(island.TryAdd(IslandReserve));
	EXPECT_FALSE(island.TryAdd(1));
	EXPECT_EQ(Built(), BuiltBound());
	EXPECT_EQ(IslandBuilt(), IslandReserve);
	BuiltCost moved(std::move(island));
	moved.Release();
	EXPECT_EQ(IslandBuilt(), 0u);
	EXPECT_EQ(Built(), BuiltBound());
}

// A charge is given back to the account that took it, in every build: a reset while it
// stands, or a charge taken over from the other account, never leaves a give-back
// more than the account holds, which would wrap it and refuse every later load.
TEST_F(LoadAccountTest, TheAccountIsResetOnlyWhileNothingStands)
{
	{
		BuiltCost standing;
		ASSERT_TRUE(standing.TryAdd(100 * MiB));
		CountFileBytes(100 * MiB);
		ResetAccount();
		EXPECT_EQ(BuiltBound(), 512 * MiB);
		EXPECT_EQ(Built(), 100 * MiB);
	}
	EXPECT_EQ(Built(), 0u);
	{
		BuiltCost island { BuiltCost::Island {} };
		ASSERT_TRUE(island.TryAdd(10 * MiB));
		BuiltCost files;
		files.Take(std::move(island));
		EXPECT_EQ(IslandBuilt(), 0u);
		EXPECT_EQ(Built(), 10 * MiB);
	}
	EXPECT_EQ(Built(), 0u);
	EXPECT_EQ(IslandBuilt(), 0u);
	BuiltCost whole;
	EXPECT_TRUE(whole.TryAdd(BuiltBound()));
}

// Books put off all the same (the account's count of what stands lost while a charge
// stood, as a reset that forgot what stands left it): the give-back leaves the account
// empty, never wrapped past its bound, and a later load of the whole bound is taken.
TEST_F(LoadAccountTest, AGiveBackPastWhatTheAccountHoldsLeavesItEmpty)
{
	{
		BuiltCost standing;
		ASSERT_TRUE(standing.TryAdd(100 * MiB));
		detail::GetAccount().built = 40 * MiB;
	}
	EXPECT_EQ(Built(), 0u);
	BuiltCost later;
	EXPECT_TRUE(later.TryAdd(BuiltBound()));
}

TEST_F(LoadAccountTest, TheRefusalNamesTheFileAndTheBound)
{
	CountFileBytes(70 * MiB);
	BuiltCost cost;
	try
	{
		cost.Add(1024 * MiB, "Data/Citadel/OutsideMeshes/temple.zzz");
		FAIL() << "past the bound";
	}
	catch (const OverBudget& refused)
	{
		const std::string reason = "it would build more than a game's files may (560 MiB: 8 times the 70.0 MiB of the "
		                           "files read, and at least 512 MiB)";
		EXPECT_EQ(refused.Reason(), reason);
		EXPECT_EQ(std::string(refused.what()), "Data/Citadel/OutsideMeshes/temple.zzz: " + reason);
	}
	EXPECT_EQ(cost.Bytes(), 0u);
}

} // namespace
} // namespace velmorand::load
