#include "FeatureScriptCommands.h"

#include "ScriptingBindingUtils.h"

#include <glm/gtx/string_cast.hpp>
#include <spdlog/spdlog.h>
#include <string_view>

namespace velmorand::cvscriptx
{

namespace
{

constexpr std::string_view SourceFileName(std::string_view path)
{
	const size_t slash = path.find_last_of("/\\");
	return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// Commands the game accepts but does not carry out: they say so on every call.
// ARGUMENTS is the format of the arguments inside the parentheses.
#define CVSCRIPTX_NOT_IMPLEMENTED(ARGUMENTS, ...)                                                                      \
	do                                                                                                                 \
	{                                                                                                                  \
		if (auto logger = spdlog::get("scripting"))                                                                    \
		{                                                                                                              \
			SPDLOG_LOGGER_ERROR(logger, "CVScriptX: {}:{}: Function {}(" ARGUMENTS ") not implemented.",               \
			                    SourceFileName(__FILE__), __LINE__, __func__, __VA_ARGS__);                            \
		}                                                                                                              \
	} while (false)

// Commands that build the level; their work comes with the level-building handlers.
#define CVSCRIPTX_NOT_BUILT_YET()                                                                                      \
	do                                                                                                                 \
	{                                                                                                                  \
		if (auto logger = spdlog::get("scripting"))                                                                    \
		{                                                                                                              \
			SPDLOG_LOGGER_WARN(logger, "CVScriptX: Function {} is not built yet.", __func__);                          \
		}                                                                                                              \
	} while (false)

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

void FeatureScriptCommands::SetATownInfluenceMultiplier(int32_t townId, float multiplier)
{
	if (auto logger = spdlog::get("scripting"))
	{
		SPDLOG_LOGGER_ERROR(logger, "CVScriptX Function {}(townId={}, multiplier={}) not implemented.", __func__,
		                    townId, multiplier);
	}
}

void FeatureScriptCommands::CreateMist(const glm::vec3& position, float param2, int32_t param3, float param4,
                                       float param5)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}", glm::to_string(position), param2, param3, param4, param5);
}

void FeatureScriptCommands::CreatePath(int32_t param1, int32_t param2, int32_t param3, int32_t param4)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}", param1, param2, param3, param4);
}

void FeatureScriptCommands::CreateTown(int32_t /*townId*/, const glm::vec3& /*position*/,
                                       const std::string& /*playerOwner*/, int32_t /*notUsed*/,
                                       const std::string& /*tribeType*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::SetTownBelief(int32_t /*townId*/, const std::string& /*playerOwner*/, float /*belief*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::SetTownBeliefCap(int32_t townId, const std::string& playerOwner, float belief)
{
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

void FeatureScriptCommands::CreateAbode(int32_t /*townId*/, const glm::vec3& /*position*/,
                                        const std::string& /*abodeInfo*/, int32_t /*rotation*/, int32_t /*size*/,
                                        int32_t /*foodAmount*/, int32_t /*woodAmount*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreatePlannedAbode(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
                                               int32_t rotation, int32_t size, int32_t foodAmount, int32_t woodAmount)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}, {}, {}, {}, {}", townId, glm::to_string(position), abodeInfo, rotation, size,
	                          foodAmount, woodAmount);
}

void FeatureScriptCommands::CreateTownCentre(int32_t /*townId*/, const glm::vec3& /*position*/,
                                             const std::string& /*abodeInfo*/, int32_t /*rotation*/, int32_t /*size*/,
                                             int32_t /*notUsed*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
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

void FeatureScriptCommands::CreateVillagerPos(const glm::vec3& /*townPosition*/, const glm::vec3& /*position*/,
                                              const std::string& /*villagerType*/, int32_t /*age*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateCitadel(const glm::vec3& /*position*/, int32_t /*notUsed*/,
                                          const std::string& /*playerOwner*/, int32_t /*angle*/, int32_t /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreatePlannedCitadel(int32_t /*planId*/, const glm::vec3& /*position*/, int32_t /*notUsed*/,
                                                 const std::string& /*playerOwner*/, int32_t /*angle*/,
                                                 int32_t /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateTree(int32_t /*forestId*/, const glm::vec3& /*position*/, TreeInfo /*type*/,
                                       int32_t /*rotation*/, int32_t /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateNewTree(int32_t /*forestId*/, const glm::vec3& /*position*/, TreeInfo /*type*/,
                                          int32_t /*isNonScenic*/, float /*angle*/, float /*scale*/, float /*size*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateField(const glm::vec3& /*position*/, FieldTypeInfo /*type*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateTownField(int32_t /*townId*/, const glm::vec3& /*position*/, FieldTypeInfo /*type*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateFeature(const glm::vec3& /*position*/, FeatureInfo /*type*/, int32_t /*rotation*/,
                                          int32_t /*scale*/, int32_t /*notUsed*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreatePot(const glm::vec3& /*position*/, PotInfo /*type*/, int32_t /*notUsed*/,
                                      int32_t /*amount*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateMobileobject(const glm::vec3& /*position*/, MobileObjectInfo /*type*/,
                                               int32_t /*rotation*/, int32_t /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateMobilestatic(const glm::vec3& /*position*/, MobileStaticInfo /*type*/,
                                               float /*angle*/, float /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateMobileStatic(const glm::vec3& /*position*/, MobileStaticInfo /*type*/,
                                               float /*verticalOffset*/, float /*xAngle*/, float /*yAngle*/,
                                               float /*zAngle*/, float /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateDeadTree(const glm::vec3& /*position*/, const std::string& /*notUsed1*/,
                                           TreeInfo /*notUsed2*/, float /*size*/, float /*notUsed3*/, float /*angle*/,
                                           float /*notUsed4*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateCreature(const glm::vec3& position, int32_t param2, int32_t param3)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}, {}, {}", glm::to_string(position), param2, param3);
}

void FeatureScriptCommands::CreateCreatureFromFile(const std::string& /*playerName*/, CreatureType /*type*/,
                                                   const std::string& /*creatureMind*/, const glm::vec3& /*position*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::LoadLandscape(const std::string& /*path*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::StartCameraPos(const glm::vec3& /*position*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateBigForest(const glm::vec3& /*position*/, BigForestInfo /*type*/, float /*rotation*/,
                                            float /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateNewBigForest(const glm::vec3& /*position*/, BigForestInfo /*type*/,
                                               int32_t /*param3*/, float /*rotation*/, float /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateStream(int32_t /*streamId*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateStreamPoint(int32_t /*streamId*/, const glm::vec3& /*position*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateFootpath(int32_t /*footpathId*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateFootpathNode(int32_t /*footpathId*/, const glm::vec3& /*position*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::LinkFootpath(int32_t footpathId)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}", footpathId);
}

void FeatureScriptCommands::CreateBonfire(const glm::vec3& /*position*/, float /*rotation*/, float /*notUsed*/,
                                          float /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateNewFeature(const glm::vec3& /*position*/, const std::string& /*featureInfo*/,
                                             int32_t /*rotation*/, int32_t /*scale*/, int32_t /*notUsed*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::ToggleComputerPlayer(const std::string& /*playerName*/, int32_t /*notUsed*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateStreetLantern(const glm::vec3& /*position*/, int32_t /*type*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateStreetLight(const glm::vec3& /*position*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::SetLandNumber(int32_t number)
{
	CVSCRIPTX_NOT_IMPLEMENTED("{}", number);
}

void FeatureScriptCommands::CreateAnimatedStatic(const glm::vec3& /*position*/, const std::string& /*type*/,
                                                 int32_t /*rotation*/, int32_t /*scale*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

void FeatureScriptCommands::CreateNewTownField(int32_t /*townId*/, const glm::vec3& /*position*/,
                                               FieldTypeInfo /*type*/, float /*rotation*/)
{
	CVSCRIPTX_NOT_BUILT_YET();
}

} // namespace velmorand::cvscriptx
