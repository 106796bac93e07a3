#pragma once
// A creature's mind as the creature-mind cache holds it. Mind files are not read
// yet: every mind starts empty.

#include <cstdint>

namespace velmorand::creature
{

struct CreatureMind
{
	uint64_t value = 0;
};

} // namespace velmorand::creature
