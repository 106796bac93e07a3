/*
 * Checks name hashing against fixed values, at run time and at compile time, and that HashName and
 * HashedString agree.
 */
#include "velmorand/registry/HashedString.h"

#include <gtest/gtest.h>
#include <string>

namespace velmorand::registry
{
namespace
{

TEST(HashName, KnownVectors)
{
	const struct
	{
		std::string text;
		uint32_t hash;
	} cases[] = {
		{ "", 0x811c9dc5 },
		{ "hand", 0xc4ba2f20 },
		{ "12", 0x1deb2d6a },
		{ "raw/misc0a", 0xf0f72905 },
		{ "creature/1/1", 0x886ccf98 },
		{ std::string(1, '\xE9'), 0xebf38b44 }, // a byte above 0x7F counts as negative
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(HashName(c.text), c.hash) << '"' << c.text << '"';
		EXPECT_EQ(HashedString(c.text).Value(), c.hash);
	}
}

TEST(HashName, StopsAtTheFirstNul)
{
	// The explicit length 9 keeps the NUL and the tail in the string; without it the constructor
	// would stop at "hand".
	const std::string withNul("hand\0tail", 9);
	EXPECT_EQ(HashName(withNul), HashName("hand"));
}

TEST(HashName, LiteralsAreComputedAtCompileTime)
{
	using namespace literals;
	static_assert("hand"_hs == 0xc4ba2f20u);
	// Being constexpr, a wrong hash here breaks the build instead of failing a test run.
	constexpr HashedString name("12");
	static_assert(name.Value() == 0x1deb2d6au && name == HashedString("12"));
	EXPECT_EQ(name.Text(), "12");
}

} // namespace
} // namespace velmorand::registry
