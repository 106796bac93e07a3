/*
 * Gives the script runner the operations it can perform and the table it finds them in. For each
 * statement Script looks up the row by name, turns the tokens into parameters, checks their number
 * and kinds against the row and then calls the row's command. The handlers are static and the
 * class holds no data besides the table, so whatever one statement leaves for a later one lives
 * elsewhere. Statements run in the order of the text.
 */
#pragma once
// The vocabulary of the feature-script language: every command's handler, and the
// table that names the commands and gives the kinds of their parameters.

#include "InfoTypes.h"
#include "ScriptCommandSignature.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

namespace velmorand::cvscriptx
{

// The number of table rows. An initialiser with more rows does not compile, but one with fewer can
// compile and leave empty rows at the end, so this changes together with the table.
inline constexpr size_t k_FeatureScriptCommandCount = 106;

// A handler that throws ObjectRefused or NoEntityIndexLeft need not end the level: Script reports
// it and goes on if it has a callback for refused objects. Other exceptions end the run.
class FeatureScriptCommands
{
public:
	// The table in its fixed order, complete before the program's main logic starts.
	static const std::array<ScriptCommandSignature, k_FeatureScriptCommandCount> Signatures;

	// Integer angles are milliradians and integer scales thousandths; float angles are
	// radians. Positions are (x, ground height, z).
	static void SetATownInfluenceMultiplier(int32_t townId, float multiplier);
	static void CreateMist(const glm::vec3& position, float param2, int32_t param3, float param4, float param5);
	static void CreatePath(int32_t param1, int32_t param2, int32_t param3, int32_t param4);
	// The runner wants the exact count, so a script must write the fourth argument although its
	// name says it is not used.
	static void CreateTown(int32_t townId, const glm::vec3& position, const std::string& playerOwner, int32_t notUsed,
	                       const std::string& tribeType);
	// Kinds are matched without converting integers to floats: a belief is written 1.0, since a
	// plain 1 becomes an integer parameter.
	static void SetTownBelief(int32_t townId, const std::string& playerOwner, float belief);
	static void SetTownBeliefCap(int32_t townId, const std::string& playerOwner, float belief);
	static void SetTownUninhabitable(int32_t townId);
	static void SetTownCongregationPos(int32_t townId, const glm::vec3& position);
	static void CreateAbode(int32_t townId, const glm::vec3& position, const std::string& abodeInfo, int32_t rotation,
	                        int32_t size, int32_t foodAmount, int32_t woodAmount);
	static void CreatePlannedAbode(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
	                               int32_t rotation, int32_t size, int32_t foodAmount, int32_t woodAmount);
	static void CreateTownCentre(int32_t townId, const glm::vec3& position, const std::string& abodeInfo,
	                             int32_t rotation, int32_t size, int32_t notUsed);
	static void CreateTownSpell(int32_t townId, const std::string& spellName);
	static void CreateNewTownSpell(int32_t townId, const std::string& spellName);
	static void CreateTownCentreSpellIcon(int32_t townId, const std::string& spellName);
	static void CreateSpellIcon(const glm::vec3& position, const std::string& spellName, int32_t param3, int32_t param4,
	                            int32_t param5);
	static void CreatePlannedSpellIcon(int32_t townId, const glm::vec3& position, const std::string& spellName,
	                                   int32_t param4, int32_t param5, int32_t param6);
	// Both positions are of the same kind, so swapping them passes the runner's checks; the town's
	// comes first.
	static void CreateVillager(const glm::vec3& townPosition, const glm::vec3& position,
	                           const std::string& villagerType);
	static void CreateTownVillager(int32_t townId, const glm::vec3& position, const std::string& villagerType,
	                               int32_t age);
	static void CreateSpecialTownVillager(int32_t townId, const glm::vec3& position, int32_t villagerType, int32_t age);
	static void CreateVillagerPos(const glm::vec3& townPosition, const glm::vec3& position,
	                              const std::string& villagerType, int32_t age);
	// An angle of 1571 is about a quarter turn (1.571 radians), and a scale of 1500 is 1.5.
	static void CreateCitadel(const glm::vec3& position, int32_t notUsed, const std::string& playerOwner, int32_t angle,
	                          int32_t scale);
	static void CreatePlannedCitadel(int32_t planId, const glm::vec3& position, int32_t notUsed,
	                                 const std::string& playerOwner, int32_t angle, int32_t scale);
	static void CreateTree(int32_t forestId, const glm::vec3& position, TreeInfo type, int32_t rotation, int32_t scale);
	// The angle is a float, so the quarter turn that CreateTree takes as 1571 is 1.571 here. The
	// flag is an integer because the language has no boolean token; a bare true would arrive as
	// text.
	static void CreateNewTree(int32_t forestId, const glm::vec3& position, TreeInfo type, int32_t isNonScenic,
	                          float angle, float scale, float size);
	// The enum can hold any 32-bit number, so the value received need not match a known kind of
	// field.
	static void CreateField(const glm::vec3& position, FieldTypeInfo type);
	static void CreateTownField(int32_t townId, const glm::vec3& position, FieldTypeInfo type);
	static void CreateFeature(const glm::vec3& position, FeatureInfo type, int32_t rotation, int32_t scale,
	                          int32_t notUsed);
	static void CreatePot(const glm::vec3& position, PotInfo type, int32_t notUsed, int32_t amount);
	static void CreateMobileobject(const glm::vec3& position, MobileObjectInfo type, int32_t rotation, int32_t scale);
	static void CreateMobilestatic(const glm::vec3& position, MobileStaticInfo type, float angle, float scale);
	// A position text holds only x and z and gets its height from the land, so a script states a
	// height above the ground through verticalOffset.
	static void CreateMobileStatic(const glm::vec3& position, MobileStaticInfo type, float verticalOffset, float xAngle,
	                               float yAngle, float zAngle, float scale);
	static void CreateDeadTree(const glm::vec3& position, const std::string& notUsed1, TreeInfo notUsed2, float size,
	                           float notUsed3, float angle, float notUsed4);
	static void CreateCreature(const glm::vec3& position, int32_t param2, int32_t param3);
	static void CreateCreatureFromFile(const std::string& playerName, CreatureType type,
	                                   const std::string& creatureMind, const glm::vec3& position);
	// A path needs quotes, since a dot or slash ends a bare word. Backslashes inside the quotes
	// are kept as they are.
	static void LoadLandscape(const std::string& path);
	static void StartCameraPos(const glm::vec3& position);
	static void CreateBigForest(const glm::vec3& position, BigForestInfo type, float rotation, float scale);
	static void CreateNewBigForest(const glm::vec3& position, BigForestInfo type, int32_t param3, float rotation,
	                               float scale);
	static void CreateStream(int32_t streamId);
	// Points come as statements of their own; the id is the only parameter shared with
	// CreateStream.
	static void CreateStreamPoint(int32_t streamId, const glm::vec3& position);
	static void CreateFootpath(int32_t footpathId);
	static void CreateFootpathNode(int32_t footpathId, const glm::vec3& position);
	static void LinkFootpath(int32_t footpathId);
	static void CreateBonfire(const glm::vec3& position, float rotation, float notUsed, float scale);
	// Names its feature by text, where CreateFeature takes a number.
	static void CreateNewFeature(const glm::vec3& position, const std::string& featureInfo, int32_t rotation,
	                             int32_t scale, int32_t notUsed);
	static void ToggleComputerPlayer(const std::string& playerName, int32_t notUsed);
	static void CreateStreetLantern(const glm::vec3& position, int32_t type);
	static void CreateStreetLight(const glm::vec3& position);
	static void SetLandNumber(int32_t number);
	static void CreateAnimatedStatic(const glm::vec3& position, const std::string& type, int32_t rotation,
	                                 int32_t scale);
	static void CreateNewTownField(int32_t townId, const glm::vec3& position, FieldTypeInfo type, float rotation);
};

} // namespace velmorand::cvscriptx
