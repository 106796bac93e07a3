#pragma once
// The nine tribes; also a component of its own on every town entity, holding the
// town's tribe. A fixed 32-bit type, so any number from a script is a value.

#include <cstdint>

namespace velmorand
{

enum class Tribe : int32_t
{
	CELTIC = 0,
	AFRICAN = 1,
	AZTEC = 2,
	JAPANESE = 3,
	INDIAN = 4,
	EGYPTIAN = 5,
	GREEK = 6,
	NORSE = 7,
	TIBETAN = 8,
};

} // namespace velmorand
