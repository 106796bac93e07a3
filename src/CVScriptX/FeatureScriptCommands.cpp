/*
 * Binds the commands of level scripts to the code behind them. Signatures pairs each command name
 * with a handler, either a method of FeatureScriptCommands or a NoOperation instance that carries
 * only the parameter types. Handlers turn names into types and player numbers, and thousandths
 * into floats, then mostly hand the result to an entity archetype; the others only log that they
 * are not implemented. Beliefs, stream points and footpath nodes go to entities found by the
 * script's own ids in the maps of the registry's context, so a level must create the town, stream
 * or footpath first.
 */
#include "FeatureScriptCommands.h"

#include "Camera/Camera.h"
#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "Common/StringUtils.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "ECS/Archetypes/CreatureArchetype.h"
#include "ECS/Archetypes/ObjectArchetypes.h"
#include "ECS/Archetypes/PlayerArchetype.h"
#include "ECS/Archetypes/SettlementArchetypes.h"
#include "ECS/Archetypes/VillagerArchetype.h"
#include "ECS/Components/Footpath.h"
#include "ECS/Components/Stream.h"
#include "ECS/Components/Town.h"
#include "ECS/Registry.h"
#include "FileSystem/FileSystemInterface.h"
#include "Game.h"
#include "Locator.h"
#include "Parsers/InfoLookups.h"
#include "Resources/ResourcesInterface.h"
#include "ScriptingBindingUtils.h"
#include "Utils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fmt/format.h>
#include <glm/gtx/string_cast.hpp>
#include <glm/mat4x4.hpp>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <velmorand/LoadWork.h>

namespace velmorand::cvscriptx
{

namespace
{

// Shortens __FILE__ for the log: "src/CVScriptX/FeatureScriptCommands.cpp" gives
// "FeatureScriptCommands.cpp". The result is a view into the path passed in, so it lives only as
// long as that text does, which for __FILE__ is the whole run.
constexpr std::string_view SourceFileName(std::string_view path)
{
	// Both separators are looked for because __FILE__ holds the path as the build spelled it,
	// which on Windows may mix them. A path without either is returned whole.
	const size_t slash = path.find_last_of("/\\");
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Integer angles are milliradians, integer scales thousandths.
float Milli(int32_t value)
{
	// A rotation of 1571 becomes 1.571 rad, about a quarter turn, and a scale of 1000 becomes 1.0.
	// The sign is kept. Commands that take their angle or scale as a float must not come through
	// here, or the value would shrink a thousandfold.
	return static_cast<float>(value) * 0.001f;
}

// The entity a level script gave this id; the message names the command and the id.
registry::Entity FindById(const std::unordered_map<int32_t, registry::Entity>& map, int32_t id,
                          std::string_view command, std::string_view what)
{
	// Looked up with find and not operator[], which would need a map it can change and would add
	// an entry for an unknown id.
	const auto it = map.find(id);
	if (it == map.end())
	{
		// The callers look up their entity before they charge or change anything, so a command
		// with an unknown id leaves the registry as it was. For a missing stream 5 the text is
		// "CREATE_STREAM_POINT: no stream 5".
		throw std::out_of_range(fmt::format("{}: no {} {}", command, what, id));
	}
	// The entity is returned by value, so the caller's handle does not depend on the map staying
	// unchanged.
	return it->second;
}

// Cast to TreeInfo for every CREATE_DEAD_TREE, whose own type argument is not read.
constexpr int32_t k_DeadTreeType = 22;
// Cast to MobileStaticInfo, since a bonfire is made as a mobile static and has no archetype call
// of its own here.
constexpr int32_t k_BonfireType = 8;
// Compared with the type argument of CREATE_STREET_LANTERN; this one value makes a street light
// instead of a lantern.
constexpr int32_t k_StreetLightType = 7;
// Half a turn in radians. CREATE_CREATURE_FROM_FILE has no angle or scale argument, so this and
// the scale below serve for each creature it makes.
constexpr float k_CreatureAngle = 3.1415927f;
constexpr float k_CreatureScale = 0.3f;
// The start camera looks at its point from this far, raised by the pitch and
// turned by the yaw about the vertical.
constexpr float k_CameraDistance = 120.0f;
// The angles are held as the bits of a float, which StartCameraPos turns back with std::bit_cast,
// so their exact values do not hang on how a decimal is rounded. The decimals beside them are only
// for reading; an edit must change the bits.
constexpr uint32_t k_CameraPitchBits = 0x3E65C8C7; // 0.22439872 rad
constexpr uint32_t k_CameraYawBits = 0x402FF0BB;   // 2.749068 rad

// Whether a command that is not carried out says so: the first time in a level's load
// (the rest are counted), always outside one.
bool FirstNotImplemented(const std::shared_ptr<spdlog::logger>& logger, const char* function)
{
	// The logger is tested first: without a "scripting" logger spdlog::get gives null, and then
	// the call is neither counted nor named. The function name is the key, so calls of one command
	// with different arguments count as the same line.
	if (!logger || !FirstInLoad(logger, spdlog::level::err, function))
	{
		return false;
	}
	// Current() may give null, when there is no scope to tell. Otherwise the scope gets a wording
	// under the same key as the count, with "(...)" in place of the arguments, because it has to
	// fit calls whose arguments differ.
	if (auto* lines = FileLinesScope::Current())
	{
		lines->Name(function, fmt::format("CVScriptX: Function {}(...) not implemented.", function));
	}
	// From here the caller has to write the line itself, since only it knows the arguments.
	return true;
}

} // namespace

// Commands the game accepts but does not carry out: they say so on every call, once in
// a level's load. ARGUMENTS is the format of the arguments inside the parentheses.
#define CVSCRIPTX_NOT_IMPLEMENTED(ARGUMENTS, ...)                                                                      \
	do                                                                                                                 \
	{                                                                                                                  \
		if (auto logger = spdlog::get("scripting"); FirstNotImplemented(logger, __func__))                             \
		{                                                                                                              \
			SPDLOG_LOGGER_ERROR(logger, "CVScriptX: {}:{}: Function {}(" ARGUMENTS ") not implemented.",               \
			                    SourceFileName(__FILE__), __LINE__, __func__, __VA_ARGS__);                            \
		}                                                                                                              \
	} while (false)

// MakeSignature is given just a handler and a name, so the parameter types of a command come from
// the handler's own type: changing a method's parameters changes what the command takes, and an
// argument that is not used must still stay in the list. The string is the command's name and need
// not match the method's. An entry more than k_FeatureScriptCommandCount does not compile, so the
// count must change together with the list. constinit has the table built at compile time, ready
// before any dynamic initialisation runs.
constinit const std::array<ScriptCommandSignature, k_FeatureScriptCommandCount> FeatureScriptCommands::Signatures {
	MakeSignature<&FeatureScriptCommands::SetATownInfluenceMultiplier>("SET_A_TOWNS_INFLUENCE_MULTIPLIER"),
	MakeSignature<&FeatureScriptCommands::CreateMist>("CREATE_MIST"),
	MakeSignature<&FeatureScriptCommands::CreatePath>("CREATE_PATH"),
	MakeSignature<&FeatureScriptCommands::CreateTown>("CREATE_TOWN"),
	MakeSignature<&FeatureScriptCommands::SetTownBelief>("SET_TOWN_BELIEF"),
	MakeSignature<&FeatureScriptCommands::SetTownBeliefCap>("SET_TOWN_BELIEF_CAP"),
	MakeSignature<&FeatureScriptCommands::SetTownUninhabitable>("SET_TOWN_UNINHABITABLE"),
	MakeSignature<&FeatureScriptCommands::SetTownCongregationPos>("SET_TOWN_CONGREGATION_POS"),
	MakeSignature<&FeatureScriptCommands::CreateAbode>("CREATE_ABODE"),
	MakeSignature<&FeatureScriptCommands::CreatePlannedAbode>("CREATE_PLANNED_ABODE"),
	MakeSignature<&FeatureScriptCommands::CreateTownCentre>("CREATE_TOWN_CENTRE"),
	MakeSignature<&FeatureScriptCommands::CreateTownSpell>("CREATE_TOWN_SPELL"),
	MakeSignature<&FeatureScriptCommands::CreateNewTownSpell>("CREATE_NEW_TOWN_SPELL"),
	MakeSignature<&FeatureScriptCommands::CreateTownCentreSpellIcon>("CREATE_TOWN_CENTRE_SPELL_ICON"),
	MakeSignature<&FeatureScriptCommands::CreateSpellIcon>("CREATE_SPELL_ICON"),
	MakeSignature<&FeatureScriptCommands::CreatePlannedSpellIcon>("CREATE_PLANNED_SPELL_ICON"),
	MakeSignature<&FeatureScriptCommands::CreateVillager>("CREATE_VILLAGER"),
	MakeSignature<&FeatureScriptCommands::CreateTownVillager>("CREATE_TOWN_VILLAGER"),
	MakeSignature<&FeatureScriptCommands::CreateSpecialTownVillager>("CREATE_SPECIAL_TOWN_VILLAGER"),
	MakeSignature<&FeatureScriptCommands::CreateVillagerPos>("CREATE_VILLAGER_POS"),
	MakeSignature<&FeatureScriptCommands::CreateCitadel>("CREATE_CITADEL"),
	MakeSignature<&FeatureScriptCommands::CreatePlannedCitadel>("CREATE_PLANNED_CITADEL"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t, int32_t, int32_t>>("CREATE_CREATURE_PEN"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, const std::string&, const std::string&, int32_t, int32_t>>(
	    "CREATE_WORSHIP_SITE"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, const std::string&, const std::string&, int32_t, int32_t>>(
	    "CREATE_PLANNED_WORSHIP_SITE"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t>>("CREATE_ANIMAL"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t, int32_t>>("CREATE_NEW_ANIMAL"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&>>("CREATE_FOREST"),
	MakeSignature<&FeatureScriptCommands::CreateTree>("CREATE_TREE"),
	MakeSignature<&FeatureScriptCommands::CreateNewTree>("CREATE_NEW_TREE"),
	MakeSignature<&FeatureScriptCommands::CreateField>("CREATE_FIELD"),
	MakeSignature<&FeatureScriptCommands::CreateTownField>("CREATE_TOWN_FIELD"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t>>("CREATE_FISH_FARM"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&, int32_t>>("CREATE_TOWN_FISH_FARM"),
	MakeSignature<&FeatureScriptCommands::CreateFeature>("CREATE_FEATURE"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, float, float>>("CREATE_FLOWERS"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t, int32_t>>("CREATE_WALL_SECTION"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t, int32_t>>("CREATE_PLANNED_WALL_SECTION"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, int32_t, int32_t, int32_t, int32_t>>("CREATE_PITCH"),
	MakeSignature<&FeatureScriptCommands::CreatePot>("CREATE_POT"),
	MakeSignature<&NoOperation<int32_t, int32_t, int32_t>>("CREATE_TOWN_TEMPORARY_POTS"),
	MakeSignature<&FeatureScriptCommands::CreateMobileobject>("CREATE_MOBILEOBJECT"),
	MakeSignature<&FeatureScriptCommands::CreateMobilestatic>("CREATE_MOBILESTATIC"),
	MakeSignature<&FeatureScriptCommands::CreateMobileStatic>("CREATE_MOBILE_STATIC"),
	MakeSignature<&FeatureScriptCommands::CreateDeadTree>("CREATE_DEAD_TREE"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&, int32_t, int32_t, int32_t>>("CREATE_SCAFFOLD"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t>>("COUNTRY_CHANGE"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t>>("HEIGHT_CHANGE"),
	MakeSignature<&FeatureScriptCommands::CreateCreature>("CREATE_CREATURE"),
	MakeSignature<&FeatureScriptCommands::CreateCreatureFromFile>("CREATE_CREATURE_FROM_FILE"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&, const glm::vec3&, int32_t, int32_t, int32_t>>("CREATE_FLOCK"),
	MakeSignature<&FeatureScriptCommands::LoadLandscape>("LOAD_LANDSCAPE"),
	MakeSignature<&NoOperation<float>>("VERSION"),
	MakeSignature<&NoOperation<const glm::vec3&, float>>("CREATE_AREA"),
	MakeSignature<&FeatureScriptCommands::StartCameraPos>("START_CAMERA_POS"),
	MakeSignature<&NoOperation<const std::string&>>("FLY_BY_FILE"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&>>("TOWN_NEEDS_POS"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, float>>("CREATE_FURNITURE"),
	MakeSignature<&FeatureScriptCommands::CreateBigForest>("CREATE_BIG_FOREST"),
	MakeSignature<&FeatureScriptCommands::CreateNewBigForest>("CREATE_NEW_BIG_FOREST"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t, float, int32_t>>("CREATE_INFLUENCE_RING"),
	MakeSignature<&NoOperation<int32_t, int32_t, const glm::vec3&, float, float>>("CREATE_WEATHER_CLIMATE"),
	MakeSignature<&NoOperation<int32_t, float, int32_t, int32_t, int32_t>>("CREATE_WEATHER_CLIMATE_RAIN"),
	MakeSignature<&NoOperation<int32_t, float, float>>("CREATE_WEATHER_CLIMATE_TEMP"),
	MakeSignature<&NoOperation<int32_t, float, float, float>>("CREATE_WEATHER_CLIMATE_WIND"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&, float, int32_t, const std::string&, const std::string&,
	                           const std::string&, float, const glm::vec3&>>("CREATE_WEATHER_STORM"),
	MakeSignature<&NoOperation<float, float>>("BRUSH_SIZE"),
	MakeSignature<&FeatureScriptCommands::CreateStream>("CREATE_STREAM"),
	MakeSignature<&FeatureScriptCommands::CreateStreamPoint>("CREATE_STREAM_POINT"),
	MakeSignature<&NoOperation<const glm::vec3&>>("CREATE_WATERFALL"),
	MakeSignature<&NoOperation<const glm::vec3&, float>>("CREATE_ARENA"),
	MakeSignature<&FeatureScriptCommands::CreateFootpath>("CREATE_FOOTPATH"),
	MakeSignature<&FeatureScriptCommands::CreateFootpathNode>("CREATE_FOOTPATH_NODE"),
	MakeSignature<&FeatureScriptCommands::LinkFootpath>("LINK_FOOTPATH"),
	MakeSignature<&FeatureScriptCommands::CreateBonfire>("CREATE_BONFIRE"),
	MakeSignature<&NoOperation<const glm::vec3&, int32_t>>("CREATE_BASE"),
	MakeSignature<&FeatureScriptCommands::CreateNewFeature>("CREATE_NEW_FEATURE"),
	MakeSignature<&NoOperation<float>>("SET_INTERACT_DESIRE"),
	MakeSignature<&FeatureScriptCommands::ToggleComputerPlayer>("TOGGLE_COMPUTER_PLAYER"),
	MakeSignature<&NoOperation<const std::string&, const std::string&>>("SET_COMPUTER_PLAYER_CREATURE_LIKE"),
	MakeSignature<&NoOperation<int32_t, int32_t>>("MULTIPLAYER_DEBUG"),
	MakeSignature<&FeatureScriptCommands::CreateStreetLantern>("CREATE_STREET_LANTERN"),
	MakeSignature<&FeatureScriptCommands::CreateStreetLight>("CREATE_STREET_LIGHT"),
	MakeSignature<&FeatureScriptCommands::SetLandNumber>("SET_LAND_NUMBER"),
	MakeSignature<&NoOperation<const glm::vec3&, const std::string&>>("CREATE_ONE_SHOT_SPELL"),
	MakeSignature<&NoOperation<const glm::vec3&, const std::string&>>("CREATE_ONE_SHOT_SPELL_PU"),
	MakeSignature<&NoOperation<const glm::vec3&>>("CREATE_FIRE_FLY"),
	MakeSignature<&NoOperation<int32_t, const std::string&, float>>("TOWN_DESIRE_BOOST"),
	MakeSignature<&FeatureScriptCommands::CreateAnimatedStatic>("CREATE_ANIMATED_STATIC"),
	MakeSignature<&NoOperation<const std::string&, float>>("FIRE_FLY_SPELL_REWARD_PROB"),
	MakeSignature<&FeatureScriptCommands::CreateNewTownField>("CREATE_NEW_TOWN_FIELD"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&, const std::string&, const std::string&, float, float, float>>(
	    "CREATE_SPELL_DISPENSER"),
	MakeSignature<&NoOperation<int32_t, const glm::vec3&>>("LOAD_COMPUTER_PLAYER_PERSONALLTY"),
	MakeSignature<&NoOperation<const std::string&, const glm::vec3&, float>>("SET_COMPUTER_PLAYER_PERSONALLTY"),
	MakeSignature<&NoOperation<int32_t, float>>("SET_GLOBAL_LAND_BALANCE"),
	MakeSignature<&NoOperation<const std::string&, int32_t, float>>("SET_LAND_BALANCE"),
	MakeSignature<&NoOperation<const glm::vec3&>>("CREATE_DRINK_WAYPOINT"),
	MakeSignature<&NoOperation<float>>("SET_TOWN_INFLUENCE_MULTIPLIER"),
	MakeSignature<&NoOperation<float>>("SET_PLAYER_INFLUENCE_MULTIPLIER"),
	MakeSignature<&NoOperation<int32_t, float>>("SET_TOWN_BALANCE_BELIEF_SCALE"),
	MakeSignature<&NoOperation<const std::string&, int32_t>>("START_GAME_MESSAGE"),
	MakeSignature<&NoOperation<const std::string&, int32_t>>("ADD_GAME_MESSAGE_LINE"),
	MakeSignature<&NoOperation<>>("EDIT_LEVEL"),
	MakeSignature<&NoOperation<float, float, float>>("SET_NIGHTTIME"),
	MakeSignature<&NoOperation<int32_t, const std::string&, float>>("MAKE_LAST_OBJECT_ARTIFACT"),
	MakeSignature<&NoOperation<float>>("SET_LOST_TOWN_SCALE"),
};

// Logs without the macro, in a wording that names the arguments and leaves out the source file and
// line. It passes through the same FirstNotImplemented test, so it is held back within a load like
// the others.
void FeatureScriptCommands::SetATownInfluenceMultiplier(int32_t townId, float multiplier)
{
	if (auto logger = spdlog::get("scripting"); FirstNotImplemented(logger, __func__))
	{
		SPDLOG_LOGGER_ERROR(logger, "CVScriptX Function {}(townId={}, multiplier={}) not implemented.", __func__,
		                    townId, multiplier);
	}
}

void FeatureScriptCommands::CreateMist(const glm::vec3& position, float param2, int32_t param3, float param4,
                                       float param5)
{
	// The arguments stand inside the macro's if, so glm::to_string runs only when the line is due
	// and costs nothing on the calls that are merely counted. The number of {} must match the
	// number of arguments.
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}", glm::to_string(position), param2, param3, param4, param5);
}

void FeatureScriptCommands::CreatePath(int32_t param1, int32_t param2, int32_t param3, int32_t param4)
{
	// The macro has to stand in the body of the command itself: __func__ and __LINE__ are taken
	// where it is expanded, and __func__ is also the key of the count. In a shared helper all
	// commands would have one key, and only the first of them would be logged in a load.
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}", param1, param2, param3, param4);
}

void FeatureScriptCommands::CreateTown(int32_t townId, const glm::vec3& position, const std::string& playerOwner,
                                       int32_t /*notUsed*/, const std::string& tribeType)
{
	// The tribe and the player are settled before Create is called, so a tribe name that is not in
	// the lookup throws without leaving a half-made town.
	const auto tribe = k_TribeLookup.find(tribeType);
	if (tribe == k_TribeLookup.end())
	{
		throw std::runtime_error("Could not recognize village tribe");
	}
	const uint8_t player = FindPlayerNumber(playerOwner);
	// The script's own townId goes along with the town; SET_TOWN_BELIEF later looks for that
	// number in the context's towns map.
	ecs::archetypes::TownArchetype::Create(townId, position, player, tribe->second);
}

void FeatureScriptCommands::SetTownBelief(int32_t townId, const std::string& playerOwner, float belief)
{
	auto& registry = Locator::ecsRegistry.value();
	// Beliefs are kept under the player's name as the script writes it, not under a player number,
	// so two spellings would be two entries.
	const auto town = FindById(registry.Context().towns, townId, "SET_TOWN_BELIEF", "town");
	// The first belief given for a player stays.
	auto& beliefs = registry.Get<ecs::components::Town>(town).beliefs;
	// A second belief for the same player is dropped without a message and without a charge: after
	// 0.5 and then 0.8 for one name, 0.5 remains.
	if (!beliefs.contains(playerOwner))
	{
		// The name's length is part of the cost because the map stores the name as its key; a name
		// of 10 characters costs TownBelief + 10. The charge comes before the entry is made, so a
		// charge that throws leaves the beliefs as they were.
		ecs::archetypes::ChargeMore(registry, town, cost::TownBelief + playerOwner.size());
		beliefs.emplace(playerOwner, belief);
	}
}

void FeatureScriptCommands::SetTownBeliefCap(int32_t townId, const std::string& playerOwner, float belief)
{
	// The cap is logged and not kept, so it has no effect on the beliefs SetTownBelief stores.
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}", townId, playerOwner, belief);
}

void FeatureScriptCommands::SetTownUninhabitable(int32_t townId)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}", townId);
}

void FeatureScriptCommands::SetTownCongregationPos(int32_t townId, const glm::vec3& position)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}", townId, glm::to_string(position));
}

void FeatureScriptCommands::CreateAbode(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
                                        int32_t rotation, int32_t size, int32_t foodAmount, int32_t woodAmount)
{
	// FindAbodeInfo is evaluated as an argument, before Create is entered, so a lookup that throws
	// creates nothing. Rotation and size arrive in thousandths, while the food and wood amounts
	// are whole numbers and are passed on unscaled.
	ecs::archetypes::AbodeArchetype::Create(static_cast<uint32_t>(townId), position, FindAbodeInfo(abodeInfo),
	                                        Milli(rotation), Milli(size), static_cast<uint32_t>(foodAmount),
	                                        static_cast<uint32_t>(woodAmount));
}

void FeatureScriptCommands::CreatePlannedAbode(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
                                               int32_t rotation, int32_t size, int32_t foodAmount, int32_t woodAmount)
{
	// A planned abode is not made at all, unlike a planned citadel, which has its own call in the
	// temple archetype.
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}, {}, {}", townId, glm::to_string(position), abodeInfo, rotation, size,
	                          foodAmount, woodAmount);
}

void FeatureScriptCommands::CreateTownCentre(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
                                             int32_t rotation, int32_t size, int32_t /*notUsed*/)
{
	// A town centre is made by the same archetype as any abode, told apart only by its abodeInfo.
	// It gets 0 food and 0 wood, and the last argument of the command is not read.
	ecs::archetypes::AbodeArchetype::Create(static_cast<uint32_t>(townId), position, FindAbodeInfo(abodeInfo),
	                                        Milli(rotation), Milli(size), 0, 0);
}

void FeatureScriptCommands::CreateTownSpell(int32_t townId, const std::string& spellName)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}", townId, spellName);
}

void FeatureScriptCommands::CreateNewTownSpell(int32_t townId, const std::string& spellName)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}", townId, spellName);
}

void FeatureScriptCommands::CreateTownCentreSpellIcon(int32_t townId, const std::string& spellName)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}", townId, spellName);
}

void FeatureScriptCommands::CreateSpellIcon(const glm::vec3& position, const std::string& spellName, int32_t param3,
                                            int32_t param4, int32_t param5)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}", glm::to_string(position), spellName, param3, param4, param5);
}

void FeatureScriptCommands::CreatePlannedSpellIcon(int32_t townId, const glm::vec3& position,
                                                   const std::string& spellName, int32_t param4, int32_t param5,
                                                   int32_t param6)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}, {}", townId, glm::to_string(position), spellName, param4, param5,
	                          param6);
}

void FeatureScriptCommands::CreateVillager(const glm::vec3& townPosition, const glm::vec3& position,
                                           const std::string& villagerType)
{
	// CREATE_VILLAGER makes no villager; CREATE_VILLAGER_POS, which takes the same arguments and
	// an age, does.
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}", glm::to_string(townPosition), glm::to_string(position), villagerType);
}

void FeatureScriptCommands::CreateTownVillager(int32_t townId, const glm::vec3& position,
                                               const std::string& villagerType, int32_t age)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}", townId, glm::to_string(position), villagerType, age);
}

void FeatureScriptCommands::CreateSpecialTownVillager(int32_t townId, const glm::vec3& position, int32_t villagerType,
                                                      int32_t age)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}", townId, glm::to_string(position), villagerType, age);
}

void FeatureScriptCommands::CreateVillagerPos(const glm::vec3& townPosition, const glm::vec3& position,
                                              const std::string& villagerType, int32_t age)
{
	// The pair comes with the number first and the tribe second, the reverse of the order in the
	// function's name, and FindVillagerInfo takes them the other way round again. Keep the names
	// in this order when changing either call.
	const auto [number, tribe] = FindTribeAndVillagerNumber(villagerType);
	// The villager is given the town's position and no town id, as the command carries none. The
	// age is passed on as it stands.
	ecs::archetypes::VillagerArchetype::Create(townPosition, position, FindVillagerInfo(tribe, number), age);
}

void FeatureScriptCommands::CreateCitadel(const glm::vec3& position, int32_t /*notUsed*/,
                                          const std::string& playerOwner, int32_t angle, int32_t scale)
{
	// The one scale serves for all three axes: 1500 becomes glm::vec3(1.5).
	const float s = Milli(scale);
	const uint8_t player = FindPlayerNumber(playerOwner);
	// The temple archetype takes its rotation as a matrix and not as an angle, so the yaw is
	// converted to radians, then to a rotation, then to a 4x4 matrix.
	ecs::archetypes::TempleArchetype::Create(position, player, glm::mat4(ecs::archetypes::Yaw(Milli(angle))),
	                                         glm::vec3(s));
}

void FeatureScriptCommands::CreatePlannedCitadel(int32_t planId, const glm::vec3& position, int32_t /*notUsed*/,
                                                 const std::string& playerOwner, int32_t angle, int32_t scale)
{
	const float s = Milli(scale);
	const uint8_t player = FindPlayerNumber(playerOwner);
	// The values are converted just as for CREATE_CITADEL; the difference is the planId, which
	// goes first, and the call to CreatePlanned, which takes the place of Create.
	ecs::archetypes::TempleArchetype::CreatePlanned(planId, position, player,
	                                                glm::mat4(ecs::archetypes::Yaw(Milli(angle))), glm::vec3(s));
}

void FeatureScriptCommands::CreateTree(int32_t forestId, const glm::vec3& position, TreeInfo type, int32_t rotation,
                                       int32_t scale)
{
	// The command has one scale, which fills both of the last two arguments; CREATE_NEW_TREE gives
	// them separately. It also has no scenic flag, so true is passed, the same as a nonzero
	// isNonScenic there.
	ecs::archetypes::TreeArchetype::Create(forestId, position, type, true, Milli(rotation), Milli(scale), Milli(scale));
}

void FeatureScriptCommands::CreateNewTree(int32_t forestId, const glm::vec3& position, TreeInfo type,
                                          int32_t isNonScenic, float angle, float scale, float size)
{
	// Size goes before scale here, although the command lists scale first. Both are floats, so
	// exchanging them would still compile and would only show in the trees. The angle is already
	// in radians and is not put through Milli.
	ecs::archetypes::TreeArchetype::Create(forestId, position, type, isNonScenic != 0, angle, size, scale);
}

void FeatureScriptCommands::CreateField(const glm::vec3& position, FieldTypeInfo type)
{
	// The -1 stands where CreateTownField passes a town's id: this field is given no town. The
	// command has no rotation either, so 0 is used.
	ecs::archetypes::FieldArchetype::Create(-1, position, type, 0.0f);
}

void FeatureScriptCommands::CreateTownField(int32_t townId, const glm::vec3& position, FieldTypeInfo type)
{
	ecs::archetypes::FieldArchetype::Create(townId, position, type, 0.0f);
}

void FeatureScriptCommands::CreateFeature(const glm::vec3& position, FeatureInfo type, int32_t rotation, int32_t scale,
                                          int32_t /*notUsed*/)
{
	// The type comes as a number already; CREATE_NEW_FEATURE reaches the same archetype with a
	// name that it looks up first.
	ecs::archetypes::FeatureArchetype::Create(position, type, Milli(rotation), Milli(scale));
}

void FeatureScriptCommands::CreatePot(const glm::vec3& position, PotInfo type, int32_t /*notUsed*/, int32_t amount)
{
	ecs::archetypes::PotArchetype::Create(position, 0.0f, type, amount);
}

void FeatureScriptCommands::CreateMobileobject(const glm::vec3& position, MobileObjectInfo type, int32_t rotation,
                                               int32_t scale)
{
	// Rotation and scale are integers in thousandths here, while the mobile static commands below
	// take floats.
	ecs::archetypes::MobileObjectArchetype::Create(position, type, Milli(rotation), Milli(scale));
}

// Differs from the next method only in the case of one letter: this one serves
// CREATE_MOBILESTATIC, the other CREATE_MOBILE_STATIC. Their parameter lists differ, so the table
// entries must not be exchanged.
void FeatureScriptCommands::CreateMobilestatic(const glm::vec3& position, MobileStaticInfo type, float angle,
                                               float scale)
{
	// The single angle goes in the place of yAngle, a turn about the vertical; the vertical offset
	// and the other two angles are 0.
	ecs::archetypes::MobileStaticArchetype::Create(position, type, 0.0f, 0.0f, angle, 0.0f, scale);
}

void FeatureScriptCommands::CreateMobileStatic(const glm::vec3& position, MobileStaticInfo type, float verticalOffset,
                                               float xAngle, float yAngle, float zAngle, float scale)
{
	ecs::archetypes::MobileStaticArchetype::Create(position, type, verticalOffset, xAngle, yAngle, zAngle, scale);
}

void FeatureScriptCommands::CreateDeadTree(const glm::vec3& position, const std::string& /*notUsed1*/,
                                           TreeInfo /*notUsed2*/, float size, float /*notUsed3*/, float angle,
                                           float /*notUsed4*/)
{
	// Only the position, the size and the angle of the command are used. The forest id is -1, as a
	// dead tree is given no forest, and the one size fills both size arguments.
	ecs::archetypes::TreeArchetype::Create(-1, position, static_cast<TreeInfo>(k_DeadTreeType), true, angle, size,
	                                       size);
}

void FeatureScriptCommands::CreateCreature(const glm::vec3& position, int32_t param2, int32_t param3)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}", glm::to_string(position), param2, param3);
}

void FeatureScriptCommands::CreateCreatureFromFile(const std::string& playerName, CreatureType type,
                                                   const std::string& creatureMind, const glm::vec3& position)
{
	// An unknown name is no error: it gives the number after the last player.
	const auto found = std::find(k_PlayerNames.begin(), k_PlayerNames.end(), playerName);
	// The number is the name's place in k_PlayerNames, the first name being 0. For an unknown name
	// std::find returns end(), so the difference is the length of the list.
	const auto player = static_cast<uint8_t>(found - k_PlayerNames.begin());
	const auto mindPath = Locator::fileSystem.value().GetCreatureMindPath(true) / creatureMind;
	// The file name serves both as the key of the resource and as the last part of its path. The
	// creature is handed the key of the entry, mind->first, and not the mind itself, so the mind
	// stays with the resource cache. The second result is not used.
	const auto [mind, loaded] = Locator::resources.value().GetCreatureMinds().Load(creatureMind, mindPath);
	ecs::archetypes::CreatureArchetype::Create(position, player, type, mind->first, k_CreatureAngle, k_CreatureScale);
}

// Without a Game::Instance the command is refused just as it is outside a level's load; the null
// test has to come first because the second test goes through the pointer.
void FeatureScriptCommands::LoadLandscape(const std::string& path)
{
	// A new landscape under a live world would strand its bodies and town state.
	if (Game::Instance == nullptr || !Game::Instance->IsLoadingLevel())
	{
		throw std::runtime_error("LOAD_LANDSCAPE is only allowed while a level loads");
	}
	// Game::LoadLandscape finds the path in the game directory, then in the start
	// level's own folder.
	Game::Instance->LoadLandscape(std::filesystem::path(path));
}

void FeatureScriptCommands::StartCameraPos(const glm::vec3& position)
{
	const float a = std::bit_cast<float>(k_CameraPitchBits);
	const float b = std::bit_cast<float>(k_CameraYawBits);
	// A vector of length 1: the pitch splits it into a height sin(a) and a level part cos(a),
	// which the yaw shares between x and z. Times 120 this puts the camera about 44.8 along x,
	// 26.7 up and -108.1 along z from the point it looks at.
	const glm::vec3 offset(std::cos(a) * std::sin(b), std::sin(a), std::cos(a) * std::cos(b));
	auto& camera = Locator::camera.value();
	camera.SetFocus(position);
	// The origin is worked out from the position argument and not read back from the camera, so it
	// does not depend on where the camera was before.
	camera.SetOrigin(position + k_CameraDistance * offset);
}

void FeatureScriptCommands::CreateBigForest(const glm::vec3& position, BigForestInfo type, float rotation, float scale)
{
	// The 0 stands where CREATE_NEW_BIG_FOREST passes its third argument, which this command does
	// not have. Rotation and scale are floats in both and go through unscaled.
	ecs::archetypes::BigForestArchetype::Create(position, type, 0, rotation, scale);
}

void FeatureScriptCommands::CreateNewBigForest(const glm::vec3& position, BigForestInfo type, int32_t param3,
                                               float rotation, float scale)
{
	ecs::archetypes::BigForestArchetype::Create(position, type, param3, rotation, scale);
}

void FeatureScriptCommands::CreateStream(int32_t streamId)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	// The entity is charged for before it gets its component and its id, so a charge that throws
	// leaves no stream that the map could lead to.
	ecs::archetypes::ChargeNew(registry, entity, cost::Stream);
	registry.SetDirty();
	// The stream carries its own id and starts without points; they come one at a time through
	// CREATE_STREAM_POINT.
	registry.Emplace<ecs::components::Stream>(entity, ecs::components::Stream { streamId, {} });
	// try_emplace does not replace an entry: when an id comes twice, the map keeps the first
	// stream, and later points for that id go to that one.
	registry.Context().streams.try_emplace(streamId, entity);
}

void FeatureScriptCommands::CreateStreamPoint(int32_t streamId, const glm::vec3& position)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = FindById(registry.Context().streams, streamId, "CREATE_STREAM_POINT", "stream");
	// The link is found once and used twice, for the crowded test and for AddPoint. It describes
	// the stream as it is now, so nothing may be added to the stream between this line and
	// AddPoint.
	const auto link = registry.Get<ecs::components::Stream>(entity).FindLink(position);
	// Looking at the nodes near it is the point's work; the level's line pays for it.
	load::Charge(link.searched / 256);
	// By now the search has been charged, so a refused point still pays for the looking. It is
	// refused before the charge for a new point and before AddPoint, so the stream keeps the
	// points it had.
	if (link.crowded)
	{
		throw ecs::archetypes::ObjectRefused(ecs::components::Stream::k_CrowdedText);
	}
	ecs::archetypes::ChargeMore(registry, entity, cost::StreamPoint);
	registry.Get<ecs::components::Stream>(entity).AddPoint(position, link);
}

void FeatureScriptCommands::CreateFootpath(int32_t footpathId)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = registry.Create();
	ecs::archetypes::ChargeNew(registry, entity, cost::FootpathEntity);
	registry.SetDirty();
	// Unlike a stream, the footpath component is not given its id; only the map entry made below
	// connects the script's number to the entity. There too the first entry for an id stays.
	registry.Emplace<ecs::components::Footpath>(entity);
	registry.Context().footpaths.try_emplace(footpathId, entity);
}

void FeatureScriptCommands::CreateFootpathNode(int32_t footpathId, const glm::vec3& position)
{
	auto& registry = Locator::ecsRegistry.value();
	const auto entity = FindById(registry.Context().footpaths, footpathId, "CREATE_FOOTPATH_NODE", "footpath");
	// Each node is paid for on its own, ahead of push_back, so a charge that throws leaves the
	// path's nodes unchanged.
	ecs::archetypes::ChargeMore(registry, entity, cost::LevelFootpathNode);
	// Nodes stay in the order the level gives them. There is no search or crowding test as for
	// stream points, so a position given twice is stored twice.
	registry.Get<ecs::components::Footpath>(entity).nodes.push_back(position);
}

void FeatureScriptCommands::LinkFootpath(int32_t footpathId)
{
	// The footpath's id is only logged, not looked up, so an unknown id does not throw here as it
	// does in CREATE_FOOTPATH_NODE.
	CVSCRIPTX_NOT_IMPLEMENTED("{}", footpathId);
}

void FeatureScriptCommands::CreateBonfire(const glm::vec3& position, float rotation, float /*notUsed*/, float scale)
{
	// Rotation fills the same place as the angle of CREATE_MOBILESTATIC, a turn about the
	// vertical, and is already in radians. The argument between rotation and scale is not read.
	ecs::archetypes::MobileStaticArchetype::Create(position, static_cast<MobileStaticInfo>(k_BonfireType), 0.0f, 0.0f,
	                                               rotation, 0.0f, scale);
}

void FeatureScriptCommands::CreateNewFeature(const glm::vec3& position, const std::string& featureInfo,
                                             int32_t rotation, int32_t scale, int32_t /*notUsed*/)
{
	// The name is looked up before Create is entered, and the number found is cast to the enum
	// that CREATE_FEATURE receives directly. From there the two commands do the same.
	ecs::archetypes::FeatureArchetype::Create(position, static_cast<FeatureInfo>(FindFeatureInfo(featureInfo)),
	                                          Milli(rotation), Milli(scale));
}

void FeatureScriptCommands::ToggleComputerPlayer(const std::string& playerName, int32_t /*notUsed*/)
{
	// Despite the command's name nothing is switched here: each call asks the archetype to create
	// the player of that name, and the second argument, which is not read, cannot turn one off.
	ecs::archetypes::PlayerArchetype::Create(FindPlayerNumber(playerName));
}

void FeatureScriptCommands::CreateStreetLantern(const glm::vec3& position, int32_t type)
{
	// Type 7 gives the same street light as CREATE_STREET_LIGHT. Any other number, 0 and negative
	// ones included, gives a lantern and is not reported.
	if (type == k_StreetLightType)
	{
		ecs::archetypes::StreetLightArchetype::Create(position);
	}
	else
	{
		ecs::archetypes::StreetLanternArchetype::Create(position);
	}
}

void FeatureScriptCommands::CreateStreetLight(const glm::vec3& position)
{
	ecs::archetypes::StreetLightArchetype::Create(position);
}

void FeatureScriptCommands::SetLandNumber(int32_t number)
{
	// The number is logged and not stored, so nothing can read it back later.
	CVSCRIPTX_NOT_IMPLEMENTED("{}", number);
}

void FeatureScriptCommands::CreateAnimatedStatic(const glm::vec3& position, const std::string& type, int32_t rotation,
                                                 int32_t scale)
{
	// The type is given by name and looked up before Create is entered; the archetype takes the
	// result as a plain int32_t, hence the cast. Rotation and scale are in thousandths.
	ecs::archetypes::AnimatedStaticArchetype::Create(position, static_cast<int32_t>(FindAnimatedStaticInfo(type)),
	                                                 Milli(rotation), Milli(scale));
}

void FeatureScriptCommands::CreateNewTownField(int32_t townId, const glm::vec3& position, FieldTypeInfo type,
                                               float rotation)
{
	// The one field command with a rotation of its own; it is a float in radians and goes through
	// unscaled, where the other two pass 0.
	ecs::archetypes::FieldArchetype::Create(townId, position, type, rotation);
}

} // namespace velmorand::cvscriptx
