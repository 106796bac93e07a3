#pragma once
// The abode types of the object-information tables, and their names indexed by
// type number: the game looks abodes up by them, and the mock info.dat names its
// records with them.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmorand::info
{

enum class AbodeType : int32_t
{
	A,
	B,
	C,
	D,
	E,
	F,
	TOTEM,
	STORAGE_PIT,
	CRECHE,
	WORKSHOP,
	WONDER,
	GRAVEYARD,
	TOWN_CENTRE,
	FOOTBALL_PITCH,
	SPELL_DISPENSER,
	FIELD,
};

inline constexpr std::array<std::string_view, 16> k_AbodeTypeStrs {
	"A",
	"B",
	"C",
	"D",
	"E",
	"F",
	"TOTEM",
	"STORAGE_PIT",
	"CRECHE",
	"WORKSHOP",
	"WONDER",
	"GRAVEYARD",
	"TOWN_CENTRE",
	"FOOTBALL_PITCH",
	"SPELL_DISPENSER",
	"FIELD",
};

} // namespace velmorand::info
