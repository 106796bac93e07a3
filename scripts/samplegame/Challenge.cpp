// challenge.chl: a compiled challenge whose LandControlAll, started every game,
// makes a statue, starts a helper script and then, every half second, walks the
// statue one unit east along the ground, reads the land height under it, and
// reads and writes back the camera's position and focus.

#include "SampleGame.h"
#include "fixtures/CVVMImageBuilder.h"

namespace fs = std::filesystem;
using velmorand::cvvm::DataType;
using velmorand::cvvm::Opcode;
using velmorand::testing::Op;

namespace velmorand::samplegame
{
namespace
{
// Native ids of the table the engine binds.
enum Native : uint32_t
{
	kSetCameraPosition = 1,
	kSetCameraFocus = 2,
	kGetCameraPosition = 5,
	kGetCameraFocus = 6,
	kGetPosition = 23,
	kSetPosition = 24,
	kCreate = 27,
	kGetLandHeight = 151,
	kCreateWithAngleAndScale = 252,
	kThingValid = 256,
};

// Global variable ids (id n is the n-th name).
enum Global : uint32_t
{
	kStatue = 1,
	kHeight = 2,
	kSteps = 3,
	kHelperStatue = 4,
	kHelperValid = 5,
};

constexpr int32_t kMobileStaticType = 8;
constexpr float kStatueX = 470;
constexpr float kStatueZ = 515;
constexpr float kHelperX = 505;
constexpr float kHelperZ = 470;
constexpr float kSleepSeconds = 0.5f;

void PushVector(testing::CVVMImageBuilder& image, float x, float y, float z)
{
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, x));
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, y));
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, z));
}
} // namespace

void WriteChallenge(const fs::path& game, nlohmann::json& manifest)
{
	testing::CVVMImageBuilder image;
	image.globals = { "SampleStatue", "SampleHeight", "SampleSteps", "HelperStatue", "HelperStatueValid" };

	// LandControlAll.
	image.Emit(Op(Opcode::PUSH, 0, DataType::INT, kMobileStaticType));
	image.Emit(Op(Opcode::PUSH, 0, DataType::INT, int32_t { 3 }));
	PushVector(image, kStatueX, IslandHeight(kStatueX, kStatueZ), kStatueZ);
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kCreate }));
	image.Emit(Op(Opcode::POP, 1, DataType::OBJECT, uint32_t { kStatue }));
	const uint32_t runHelper = image.Emit(Op(Opcode::RUN, 1, DataType::NONE, uint32_t { 2 }));
	const uint32_t loop = image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, kSleepSeconds));
	image.Emit(Op(Opcode::SLEEP));
	image.Emit(Op(Opcode::JZ, 0, DataType::NONE, loop)); // not yet: wait for the next turn
	// One step east, put on the ground by SET_POSITION.
	image.Emit(Op(Opcode::PUSH, 1, DataType::OBJECT, uint32_t { kStatue }));
	image.Emit(Op(Opcode::PUSH, 1, DataType::OBJECT, uint32_t { kStatue }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kGetPosition }));
	PushVector(image, 1, 0, 0);
	image.Emit(Op(Opcode::ADD, 0, DataType::VECTOR));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kSetPosition }));
	// The land height under it.
	image.Emit(Op(Opcode::PUSH, 1, DataType::OBJECT, uint32_t { kStatue }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kGetPosition }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kGetLandHeight }));
	image.Emit(Op(Opcode::POP, 1, DataType::FLOAT, uint32_t { kHeight }));
	// The camera stays where it is: its position and focus read and written back.
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kGetCameraPosition }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kSetCameraPosition }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kGetCameraFocus }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kSetCameraFocus }));
	image.Emit(Op(Opcode::PUSH, 1, DataType::FLOAT, uint32_t { kSteps }));
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 1.0f));
	image.Emit(Op(Opcode::ADD, 0, DataType::FLOAT));
	image.Emit(Op(Opcode::POP, 1, DataType::FLOAT, uint32_t { kSteps }));
	image.Emit(Op(Opcode::JMP, 0, DataType::NONE, loop));

	// LandControlHelper: a second statue, turned and scaled, then checked and done.
	const uint32_t helper = image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 0.785f));
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, 2.0f));
	image.Emit(Op(Opcode::PUSH, 0, DataType::INT, int32_t { 33 }));
	image.Emit(Op(Opcode::PUSH, 0, DataType::INT, int32_t { 5 }));
	PushVector(image, kHelperX, IslandHeight(kHelperX, kHelperZ), kHelperZ);
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kCreateWithAngleAndScale }));
	image.Emit(Op(Opcode::POP, 1, DataType::OBJECT, uint32_t { kHelperStatue }));
	image.Emit(Op(Opcode::PUSH, 1, DataType::OBJECT, uint32_t { kHelperStatue }));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, uint32_t { kThingValid }));
	image.Emit(Op(Opcode::POP, 1, DataType::BOOLEAN, uint32_t { kHelperValid }));
	image.Emit(Op(Opcode::END));

	image.AddScript("LandControlAll", 0, {}, 0, 1, "challenge.txt");
	image.AddScript("LandControlHelper", helper, {}, 0, 1, "challenge.txt");
	(void)runHelper;

	fs::create_directories(game / "Scripts/Quests");
	WriteFile(game / "Scripts/Quests/challenge.chl", image.Build());
	manifest["challenge"] = {
		{ "file", "Scripts/Quests/challenge.chl" },
		{ "scripts", { "LandControlAll", "LandControlHelper" } },
		{ "globals", image.globals },
		{ "statue",
		  { { "type", kMobileStaticType },
		    { "subtype", 3 },
		    { "start", { kStatueX, IslandHeight(kStatueX, kStatueZ), kStatueZ } },
		    { "stepX", 1.0 },
		    { "sleepSeconds", kSleepSeconds } } },
		{ "helperStatue",
		  { { "type", 33 },
		    { "subtype", 5 },
		    { "angle", 0.785 },
		    { "scale", 2.0 },
		    { "position", { kHelperX, IslandHeight(kHelperX, kHelperZ), kHelperZ } } } },
	};
}

} // namespace velmorand::samplegame
