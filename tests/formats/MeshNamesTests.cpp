/*
 * Guards the mesh name table, which is looked up by number, by checking its size, sample
 * positions, bounds and the form and uniqueness of its names.
 */
#include "3D/MeshNames.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using velmorand::MeshNames;

TEST(MeshNames, TableIsCompleteAndBounded)
{
	EXPECT_EQ(MeshNames.size(), 626u);
	// Samples spread over the table reveal a name added or dropped in between, which would shift
	// those after it.
	EXPECT_EQ(MeshNames[0], "Dummy");
	EXPECT_EQ(MeshNames[148], "BuildingCampfire");
	EXPECT_EQ(MeshNames[398], "ObjectTownLight");
	EXPECT_EQ(MeshNames[563], "AnimalWorm");
	EXPECT_EQ(MeshNames[625], "U_WashingLineTibetan");
	EXPECT_THROW((void)MeshNames[626], std::out_of_range);
	EXPECT_THROW((void)MeshNames.at(static_cast<size_t>(-1)), std::out_of_range);

	std::set<std::string_view> unique;
	for (const auto name : MeshNames)
	{
		EXPECT_FALSE(name.empty());
		EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"),
		          std::string_view::npos)
		    << name;
		unique.insert(name);
	}
	EXPECT_EQ(unique.size(), 626u);
}
