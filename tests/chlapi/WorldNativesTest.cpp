// Natives on the camera, objects, the hand, the landscape and the temple interior,
// against the real camera and registry and the archetype that makes objects.
#include "3D/UnloadedIsland.h"
#include "ECS/Components/Feature.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "NativeWorld.h"

#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <utility>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::DataType;
using ecs::components::Transform;
using registry::Entity;

namespace
{

// Rows of the native table, in the numbers Call takes. The enum is unscoped on uint32_t so that a
// name passes to Call, or into a list of uint32_t, without a cast.
enum Row : uint32_t
{
	SET_CAMERA_POSITION = 1,
	SET_CAMERA_FOCUS = 2,
	GET_CAMERA_POSITION = 5,
	GET_CAMERA_FOCUS = 6,
	GET_POSITION = 23,
	SET_POSITION = 24,
	CREATE = 27,
	GET_HAND_POSITION = 42,
	ADD_REFERENCE = 110,
	REMOVE_REFERENCE = 111,
	GET_LAND_HEIGHT = 151,
	CREATE_WITH_ANGLE_AND_SCALE = 252,
	THING_VALID = 256,
	ENTER_EXIT_CITADEL = 347,
};

// Compares each coordinate within 1e-5, for values that went through sine and cosine. Positions
// that are merely stored are compared exactly elsewhere.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
	EXPECT_NEAR(actual.x, expected.x, 1e-5f);
	EXPECT_NEAR(actual.y, expected.y, 1e-5f);
	EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The entity's whole id, version included, as the cell a script holds for an object.
uint32_t Id(Entity entity)
{
	return registry::ToIntegral(entity);
}

} // namespace

TEST_F(NativeWorld, CameraNativesSetAndReadOriginAndFocus)
{
	PushPosition(1.0f, 2.0f, 3.0f);
	Call(SET_CAMERA_POSITION);
	PushPosition(-4.0f, 5.0f, -6.0f);
	Call(SET_CAMERA_FOCUS);
	// Each setter must take its three cells and leave nothing behind.
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
	auto& camera = Locator::camera.value();
	EXPECT_EQ(camera.GetOrigin(Camera::Interpolation::Current), glm::vec3(1, 2, 3));
	EXPECT_EQ(camera.GetFocus(Camera::Interpolation::Current), glm::vec3(-4, 5, -6));

	Call(GET_CAMERA_POSITION);
	Call(GET_CAMERA_FOCUS);
	// The focus was pushed last, so it comes off the stack first.
	EXPECT_EQ(PopVector(), glm::vec3(-4, 5, -6));
	EXPECT_EQ(PopVector(), glm::vec3(1, 2, 3));
	EXPECT_TRUE(errors.empty());
}

// An INT -1 (the bits of a NaN) and both infinities, in each coordinate, through
// both camera natives: the camera keeps its place and the script is told.
TEST_F(NativeWorld, CameraNativesKeepTheCameraForNonFinitePositions)
{
	auto& camera = Locator::camera.value();
	camera.SetOrigin({ 1.0f, 2.0f, 3.0f }).SetFocus({ -4.0f, 5.0f, -6.0f });
	const float infinity = std::numeric_limits<float>::infinity();
	const cvvm::VMValue bad[] = { cvvm::VMValue(-1), cvvm::VMValue(infinity), cvvm::VMValue(-infinity) };
	for (const uint32_t row : { SET_CAMERA_POSITION, SET_CAMERA_FOCUS })
	{
		for (const auto& value : bad)
		{
			for (int coordinate = 0; coordinate < 3; ++coordinate)
			{
				SCOPED_TRACE(::testing::Message() << "row " << row << ", bits " << std::hex << value.uintVal
				                                  << ", coordinate " << coordinate);
				sink->records.clear();
				for (int i = 0; i < 3; ++i)
				{
					// Tags the cell to suit its value. The test is on the bits: the infinities are
					// 0x7F800000 and 0xFF800000, so neither equals -1 as an int and both stay
					// FLOAT.
					const bool intMinusOne = i == coordinate && value.intVal == -1;
					// The two good coordinates are 7, a number found nowhere in the camera's
					// place, so a native that stored the good ones and skipped the bad one would
					// be caught.
					vm->Push(i == coordinate ? value : cvvm::VMValue(7.0f),
					         intMinusOne ? DataType::INT : DataType::FLOAT);
				}
				Call(row);
				EXPECT_EQ(vm->GetGlobalStack().count, 0u);
				// A change to just the ends of an interpolation could leave Current as it was, so
				// Start and Target are read too.
				for (const auto mode :
				     { Camera::Interpolation::Current, Camera::Interpolation::Start, Camera::Interpolation::Target })
				{
					EXPECT_EQ(camera.GetOrigin(mode), glm::vec3(1, 2, 3));
					EXPECT_EQ(camera.GetFocus(mode), glm::vec3(-4, 5, -6));
				}
				// Stops the test here when there is no record, as the next lines read the first
				// one.
				ASSERT_EQ(sink->records.size(), 1u);
				EXPECT_EQ(sink->records[0].level, spdlog::level::warn);
				const std::string name = row == SET_CAMERA_POSITION ? "SET_CAMERA_POSITION" : "SET_CAMERA_FOCUS";
				// rfind from position 0 asks whether the text begins with this. The numbers in the
				// brackets are passed over, as they differ from case to case.
				EXPECT_EQ(sink->records[0].text.rfind(name + ": position (", 0), 0u) << sink->records[0].text;
				EXPECT_NE(sink->records[0].text.find(") is not finite; nothing is moved"), std::string::npos);
			}
		}
	}
	// The next finite position is taken as before.
	PushPosition(8.0f, 9.0f, 10.0f);
	Call(SET_CAMERA_POSITION);
	EXPECT_EQ(camera.GetOrigin(Camera::Interpolation::Current), glm::vec3(8, 9, 10));

	// SET_POSITION discards y, so only a bad x or z keeps the object where it is.
	const Entity object = registry->Create();
	registry->Emplace<Transform>(object, Transform { glm::vec3(1, 2, 3), glm::mat3(1.0f), glm::vec3(1.0f) });
	sink->records.clear();
	// The object lies deepest, then x, y and z. Here z is the bad one, and the warning prints all
	// three as given.
	vm->Push(cvvm::VMValue(Id(object)), DataType::OBJECT);
	vm->Push(cvvm::VMValue(5.0f), DataType::FLOAT);
	vm->Push(cvvm::VMValue(0.0f), DataType::FLOAT);
	vm->Push(cvvm::VMValue(infinity), DataType::FLOAT);
	Call(SET_POSITION);
	EXPECT_EQ(registry->Get<Transform>(object).position, glm::vec3(1, 2, 3));
	ASSERT_EQ(sink->records.size(), 1u);
	EXPECT_EQ(sink->records[0].text, "SET_POSITION: position (5, 0, inf) is not finite; nothing is moved");
	vm->Push(cvvm::VMValue(Id(object)), DataType::OBJECT);
	// The NaN is in y, which the land's height replaces, so the object does move, to x 5 and z 7.
	PushPosition(5.0f, std::nanf(""), 7.0f);
	Call(SET_POSITION);
	EXPECT_EQ(registry->Get<Transform>(object).position.x, 5.0f);
	EXPECT_EQ(registry->Get<Transform>(object).position.z, 7.0f);
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
	EXPECT_TRUE(errors.empty());
}

// With every entity index in use the creating natives give the null object and
// say so once each; freeing one index lets the next create through.
TEST_F(NativeWorld, CreatingNativesRefuseAtTheRegistrysLimit)
{
	// Makes up the difference to k_EntityIndexMask live entities. The fixture has made some
	// already: with 2 alive, the mask less 2 are added.
	std::vector<Entity> filler(registry::k_EntityIndexMask - registry->Raw().Alive());
	registry->Create(filler.begin(), filler.end());
	ASSERT_EQ(registry->Raw().Alive(), registry::k_EntityIndexMask);
	const auto transforms = registry->Count<Transform>();

	// Calls one of the two creating natives with the same arguments and gives back the object's
	// cell. Type 8 with subtype 3 is a pair CREATE accepts, so a refusal here comes from the full
	// registry and not from the arguments.
	const auto create = [&](uint32_t row)
	{
		// Angle and scale go beneath the arguments both natives share, so they must be pushed
		// first.
		if (row == CREATE_WITH_ANGLE_AND_SCALE)
		{
			vm->PushFloat(1.5f); // angle
			vm->PushFloat(2.0f); // scale
		}
		vm->Push(cvvm::VMValue(8u), DataType::INT);
		vm->Push(cvvm::VMValue(3u), DataType::INT);
		PushPosition(100.0f, 20.0f, 50.0f);
		Call(row);
		EXPECT_EQ(vm->GetGlobalStack().count, 1u);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::OBJECT);
		return result.value.uintVal;
	};
	// Spelling out std::pair turns both names into const char*, which gives the two elements one
	// type although the literals differ in length.
	for (const auto& [row, name] :
	     { std::pair { CREATE, "CREATE" }, std::pair { CREATE_WITH_ANGLE_AND_SCALE, "CREATE_WITH_ANGLE_AND_SCALE" } })
	{
		SCOPED_TRACE(name);
		sink->records.clear();
		// Starts at 1 so that the 0 checked below must have come from the native.
		uint32_t object = 1;
		ASSERT_NO_THROW(object = create(row));
		EXPECT_EQ(object, 0u);
		ASSERT_EQ(sink->records.size(), 1u);
		EXPECT_EQ(sink->records[0].level, spdlog::level::err);
		EXPECT_EQ(sink->records[0].text,
		          std::string(name) + ": the registry has no entity index left; no object is created");
		EXPECT_EQ(registry->Count<Transform>(), transforms);
	}

	// The filler entities carry no components, so releasing the id is enough to give its index
	// back.
	registry->Release(filler.back());
	sink->records.clear();
	const Entity made { create(CREATE) };
	EXPECT_TRUE(registry->Valid(made));
	EXPECT_EQ(registry->Get<Transform>(made).position, glm::vec3(100, 20, 50));
	EXPECT_TRUE(sink->records.empty());
	EXPECT_TRUE(errors.empty());
}

TEST_F(NativeWorld, CreateMakesMobileStaticsOfTheTwoTypeCodesOnly)
{
	struct Case
	{
		const char* name;
		cvvm::VMValue type;
		cvvm::VMValue subtype;
		bool created;
	};
	// 264 is 0x108, whose low byte is 8, and it is accepted. The bits of 8.0f are 0x41000000,
	// whose low byte is 0, and it is refused. Subtype 60 is the highest accepted here and 61 is
	// already too high.
	const Case cases[] = {
		{ "type 8", cvvm::VMValue(8u), cvvm::VMValue(3u), true },
		{ "type 264, low bits 8", cvvm::VMValue(264u), cvvm::VMValue(3u), true },
		{ "type 33", cvvm::VMValue(33u), cvvm::VMValue(60u), true },
		{ "type 9", cvvm::VMValue(9u), cvvm::VMValue(3u), false },
		{ "a FLOAT 8.0 is not type 8", cvvm::VMValue(8.0f), cvvm::VMValue(3u), false },
		{ "subtype 61", cvvm::VMValue(8u), cvvm::VMValue(61u), false },
		{ "subtype -1", cvvm::VMValue(8u), cvvm::VMValue(-1), false },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The count of 1 checked after the call holds only if the stack was empty before it.
		ClearStack();
		// Both counts are needed: an entity made and then abandoned before it got a Transform
		// would change the number alive but not the number of Transforms.
		const auto transforms = registry->Count<Transform>();
		const auto ids = registry->Raw().Alive();
		vm->Push(c.type, DataType::INT);
		vm->Push(c.subtype, DataType::INT);
		PushPosition(100.0f, 20.0f, 50.0f);
		Call(CREATE);
		ASSERT_EQ(vm->GetGlobalStack().count, 1u);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::OBJECT);
		if (!c.created)
		{
			EXPECT_EQ(result.value.uintVal, 0u);
			EXPECT_EQ(registry->Count<Transform>(), transforms);
			EXPECT_EQ(registry->Raw().Alive(), ids); // no id taken either
			continue;
		}
		const Entity entity { result.value.uintVal };
		ASSERT_TRUE(registry->Valid(entity));
		const auto& transform = registry->Get<Transform>(entity);
		EXPECT_EQ(transform.position, glm::vec3(100, 20, 50)); // no landscape height applied
		EXPECT_EQ(transform.rotation, glm::mat3(1.0f));
		EXPECT_EQ(transform.scale, glm::vec3(1.0f));
		// The subtype, not the type code, is what the component keeps.
		EXPECT_EQ(registry->Get<ecs::components::MobileStatic>(entity).type,
		          static_cast<MobileStaticInfo>(c.subtype.intVal));
		EXPECT_TRUE(registry->AllOf<ecs::components::Mesh>(entity));
	}
	// The island records queries across all the cases, so a single height lookup by any of them
	// would show here.
	EXPECT_TRUE(island->queries.empty());
	EXPECT_TRUE(errors.empty());
}

TEST_F(NativeWorld, CreateWithAngleAndScaleTurnsAboutTheVerticalAndScales)
{
	vm->PushFloat(1.5f); // angle
	vm->PushFloat(2.0f); // scale
	vm->PushInt(33);
	vm->PushInt(0);
	PushPosition(10.0f, 0.0f, -10.0f);
	Call(CREATE_WITH_ANGLE_AND_SCALE);
	ASSERT_EQ(vm->GetGlobalStack().count, 1u);
	const Entity entity { vm->Pop() };
	const auto& transform = registry->Get<Transform>(entity);
	EXPECT_EQ(transform.position, glm::vec3(10, 0, -10));
	EXPECT_EQ(transform.scale, glm::vec3(2.0f));
	// Turned about y only: y stays up, and x has swung through 1.5 radians.
	ExpectNear(transform.rotation[1], { 0, 1, 0 });
	// Column 0 is where the x axis ends up: cos 1.5 is about 0.071 and sin 1.5 about 0.997. The
	// sign of z depends on the direction of turning, which abs leaves open.
	EXPECT_NEAR(transform.rotation[0].x, std::cos(1.5f), 1e-5f);
	EXPECT_NEAR(std::abs(transform.rotation[0].z), std::sin(1.5f), 1e-5f);
	EXPECT_NEAR(transform.rotation[0].y, 0.0f, 1e-6f);

	// Every argument is taken before the type is looked at.
	vm->PushFloat(1.5f);
	vm->PushFloat(2.0f);
	vm->PushInt(9);
	vm->PushInt(0);
	PushPosition(0, 0, 0);
	Call(CREATE_WITH_ANGLE_AND_SCALE);
	// Seven cells went in: angle, scale, type, subtype and three coordinates. Returning early on
	// type 9 would leave some of them under the result.
	ASSERT_EQ(vm->GetGlobalStack().count, 1u);
	EXPECT_EQ(vm->Pop(), 0u);
}

TEST_F(NativeWorld, PositionsAreReadAndPutOnTheGround)
{
	const auto object = registry->Create();
	// This reference is read after each native call to see what was written. No other Transform is
	// added or removed while it is in use.
	auto& transform = registry->Emplace<Transform>(object);
	transform.position = { 1, 1, 1 };
	// A turn and a scale that differ from the defaults, so that a native resetting them while it
	// moves the object would be noticed.
	transform.rotation = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 1, 0)));
	transform.scale = glm::vec3(4.0f);
	const auto rotation = transform.rotation;
	const auto bare = registry->Create();

	vm->PushObject(Id(object));
	PushPosition(5.0f, 999.0f, 7.0f);
	Call(SET_POSITION);
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
	// The given height of 999 is dropped for the land's height at x 5, z 7.
	EXPECT_EQ(transform.position, glm::vec3(5.0f, RecordingIsland::HeightFor({ 5.0f, 7.0f }), 7.0f));
	EXPECT_EQ(transform.rotation, rotation);
	EXPECT_EQ(transform.scale, glm::vec3(4.0f));
	ASSERT_EQ(island->queries.size(), 1u);
	EXPECT_EQ(island->queries[0], glm::vec2(5.0f, 7.0f));

	vm->PushObject(Id(object));
	Call(GET_POSITION);
	EXPECT_EQ(PopVector(), transform.position);

	// Object 0 takes its four values and asks nothing; an object without a Transform
	// changes nothing.
	island->queries.clear();
	vm->PushObject(0);
	PushPosition(8.0f, 8.0f, 8.0f);
	Call(SET_POSITION);
	EXPECT_TRUE(island->queries.empty());
	vm->PushObject(Id(bare));
	PushPosition(8.0f, 8.0f, 8.0f);
	Call(SET_POSITION);
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
	EXPECT_FALSE(registry->AllOf<Transform>(bare));
	// The first object still stands at 5, so neither call with 8 reached it.
	EXPECT_EQ(transform.position.x, 5.0f);

	// No object, no Transform, an old version: the origin.
	registry->Destroy(bare);
	for (const uint32_t id : { 0u, Id(bare), 0xFFFFFFFFu })
	{
		SCOPED_TRACE(id);
		vm->PushObject(id);
		Call(GET_POSITION);
		EXPECT_EQ(PopVector(), glm::vec3(0.0f));
	}
	EXPECT_TRUE(errors.empty());
}

TEST_F(NativeWorld, LandHeightIgnoresTheHeightArgument)
{
	// Heights on, below and far above the ground must all give the same answer for one x and z.
	for (const float y : { 0.0f, -50.0f, 1e6f })
	{
		PushPosition(12.0f, y, 30.0f);
		Call(GET_LAND_HEIGHT);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::FLOAT);
		EXPECT_EQ(result.value.floatVal, RecordingIsland::HeightFor({ 12.0f, 30.0f }));
	}
}

TEST_F(NativeWorld, ThePlaceholderIslandGivesLevelGround)
{
	// Replaces the fixture's recording island, so this test looks at results and not at recorded
	// queries.
	Locator::landIsland.emplace<UnloadedIsland>();
	PushPosition(12.0f, 3.0f, 30.0f);
	Call(GET_LAND_HEIGHT);
	EXPECT_EQ(vm->PopFloat(), 0.0f);

	const auto object = registry->Create();
	registry->Emplace<Transform>(object).position = { 1, 1, 1 };
	vm->PushObject(Id(object));
	PushPosition(5.0f, 999.0f, 7.0f);
	Call(SET_POSITION);
	EXPECT_EQ(registry->Get<Transform>(object).position, glm::vec3(5, 0, 7));
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
}

TEST_F(NativeWorld, ThingValidNeedsTheLiveIdExactly)
{
	// The hands were made first, so an entity with id 0 exists.
	ASSERT_EQ(Id(hands->hands[0]), 0u);
	const auto released = registry->Create();
	registry->Destroy(released);
	const auto reused = registry->Create();
	// The two ids share an index and differ in version. Without that, the released id's case would
	// not show that the version is compared.
	ASSERT_EQ(registry::ToIndex(reused), registry::ToIndex(released));

	// 0 means no object to a script, so it is not valid even though a live entity has that id.
	const std::pair<uint32_t, bool> cases[] = {
		{ 0u, false },          { Id(released), false }, { Id(reused), true }, { Id(hands->hands[1]), true },
		{ 0xFFFFFFFFu, false },
	};
	for (const auto& [id, valid] : cases)
	{
		SCOPED_TRACE(id);
		vm->PushObject(id);
		Call(THING_VALID);
		const auto result = vm->PopWithType();
		EXPECT_EQ(result.type, DataType::BOOLEAN);
		EXPECT_EQ(result.value.uintVal, valid ? 1u : 0u);
	}
}

TEST_F(NativeWorld, HandPositionIsTheFirstHands)
{
	registry->Get<Transform>(hands->hands[0]).position = { 3, 4, 5 };
	// A different place for the second hand, so that reading the wrong one fails.
	registry->Get<Transform>(hands->hands[1]).position = { 9, 9, 9 };
	Call(GET_HAND_POSITION);
	EXPECT_EQ(PopVector(), glm::vec3(3, 4, 5));

	// Without a live first hand there is no position: the origin stands in.
	registry->Destroy(hands->hands[0]);
	Call(GET_HAND_POSITION);
	EXPECT_EQ(PopVector(), glm::vec3(0.0f));
	// After Destroy the slot held a dead id; now it holds null. The native must cope with both.
	hands->hands[0] = registry::null;
	Call(GET_HAND_POSITION);
	EXPECT_EQ(PopVector(), glm::vec3(0.0f));
	EXPECT_TRUE(errors.empty());
}

TEST_F(NativeWorld, CitadelIsEnteredAndLeftOnlyOnChange)
{
	struct Case
	{
		bool active;
		cvvm::VMValue request;
		std::vector<std::string> calls;
	};
	const Case cases[] = {
		{ false, cvvm::VMValue(1u), { "Activate" } },   { true, cvvm::VMValue(1u), {} },
		{ true, cvvm::VMValue(0u), { "Deactivate" } },  { false, cvvm::VMValue(0u), {} },
		{ false, cvvm::VMValue(2.0f), { "Activate" } }, // any non-zero cell is true
	};
	for (const auto& c : cases)
	{
		// Sets the state directly, so that the calls recorded afterwards are the native's own.
		temple->active = c.active;
		temple->calls.clear();
		vm->Push(c.request, DataType::BOOLEAN);
		Call(ENTER_EXIT_CITADEL);
		EXPECT_EQ(temple->calls, c.calls);
	}
	// With no temple interior at all, the native must still take its argument.
	Locator::templeInterior.reset();
	vm->PushBool(true);
	Call(ENTER_EXIT_CITADEL);
	EXPECT_EQ(vm->GetGlobalStack().count, 0u);
}

TEST_F(NativeWorld, ReferencesComeBackAsObjectsAndReportThemselves)
{
	for (const auto& [row, function] :
	     { std::pair { ADD_REFERENCE, "AddReference" }, std::pair { REMOVE_REFERENCE, "RemoveReference" } })
	{
		SCOPED_TRACE(function);
		sink->records.clear();
		vm->PushInt(9);
		vm->PushFloat(2.0f);
		Call(row);
		ASSERT_EQ(vm->GetGlobalStack().count, 2u);
		const auto top = vm->PopWithType();
		EXPECT_EQ(top.type, DataType::OBJECT);
		// The cell is relabelled, not converted: the float's bits, 0x40000000, come back unchanged
		// under the OBJECT tag.
		EXPECT_EQ(top.value.uintVal, std::bit_cast<uint32_t>(2.0f));
		EXPECT_EQ(vm->Pop(), 9u);
		ASSERT_EQ(sink->records.size(), 1u);
		EXPECT_EQ(sink->records[0].text, std::string("CHLApi Function ") + function + "() not implemented.");
		EXPECT_EQ(sink->records[0].level, spdlog::level::err);
		// The record's function field must name the native itself, just as the text does.
		EXPECT_EQ(sink->records[0].function, function);
	}
}
