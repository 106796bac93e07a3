// The whole table: its rows, and the rule every unimplemented native follows.
#include "NativeWorld.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::DataType;

namespace
{

// The natives with work of their own, and those that only honour their row.
const std::set<std::string> k_Working = {
	"SET_CAMERA_POSITION",
	"SET_CAMERA_FOCUS",
	"GET_CAMERA_POSITION",
	"GET_CAMERA_FOCUS",
	"GET_POSITION",
	"SET_POSITION",
	"GET_DISTANCE",
	"CREATE",
	"RANDOM",
	"GET_HAND_POSITION",
	"ADD_REFERENCE",
	"REMOVE_REFERENCE",
	"GET_LAND_HEIGHT",
	"STOP_ALL_SCRIPTS_EXCLUDING",
	"STOP_ALL_SCRIPTS_IN_FILES_EXCLUDING",
	"STOP_SCRIPT",
	"STOP_SCRIPTS_IN_FILES",
	"CREATE_WITH_ANGLE_AND_SCALE",
	"THING_VALID",
	"ENTER_EXIT_CITADEL",
	"STOP_SCRIPTS_IN_FILES_EXCLUDING",
	"SQUARE_ROOT",
};
// Rows that do no work but, unlike the unimplemented ones, log nothing. With the 22 names above
// they make the 25 rows that are left out of the 439 counted below, so a native that gets work of
// its own must join k_Working and lower that count.
const std::set<std::string> k_Silent = { "NONE", "DLL_GETTIME", "LOAD_MAP" };

// Each word capitalised, the rest lower case; a name two rows share carries the row.
std::string FunctionName(const std::vector<cvvm::NativeFunction>& rows, size_t row)
{
	const auto& name = rows[row].name;
	std::string function;
	bool wordStart = true;
	for (const char c : name)
	{
		if (c == '_')
		{
			wordStart = true;
			continue;
		}
		// The first letter is kept as it stands, so names must be in upper case:
		// GET_MOON_PERCENTAGE becomes GetMoonPercentage. The cast keeps std::tolower within its
		// defined range for negative chars.
		function += static_cast<char>(wordStart ? c : std::tolower(static_cast<unsigned char>(c)));
		wordStart = false;
	}
	// The count includes the row itself, so 1 means a unique name. GET_REAL_DAY stands at 115 and
	// 116, which makes GetRealDay115 and GetRealDay116.
	size_t uses = 0;
	for (const auto& other : rows)
	{
		uses += other.name == name ? 1 : 0;
	}
	return uses > 1 ? function + std::to_string(row) : function;
}

// Laid beneath the arguments so that a native popping more than it declares shows.
constexpr uint32_t k_Sentinel = 0x5EED5EED;

} // namespace

TEST_F(NativeWorld, TableHoldsEveryRowInItsPlace)
{
	const auto& rows = api->GetFunctions();
	ASSERT_EQ(rows.size(), 464u);
	EXPECT_EQ(rows.capacity(), 464u);
	EXPECT_EQ(rows.front().name, "NONE");
	EXPECT_EQ(rows.back().name, "CURRENT_PROFILE_HAS_CREATURE");
	// The first row of each registration step.
	EXPECT_EQ(rows[108].name, "GET_MOON_PERCENTAGE");
	EXPECT_EQ(rows[200].name, "HELP_SYSTEM_ON");
	EXPECT_EQ(rows[300].name, "SPIRIT_APPEAR");
	EXPECT_EQ(rows[400].name, "GET_PLAYER_WIND_RESISTANCE");
	// The last rows of the steps: together with the first rows above they catch a step one row too
	// long beside one too short.
	EXPECT_EQ(rows[107].name, "MOVE_CAMERA_TO_FACE_OBJECT");
	EXPECT_EQ(rows[199].name, "GET_OBJECT_HELD");
	EXPECT_EQ(rows[299].name, "SET_GRAPHICS_CLIPPING");
	EXPECT_EQ(rows[399].name, "SET_PLAYER_WIND_RESISTANCE");
	for (const auto& row : rows)
	{
		EXPECT_TRUE(row.impl) << row.name;
	}
	// The machine reads the table in place.
	EXPECT_EQ(&vm->GetFunctions(), &rows);
	EXPECT_EQ(FunctionName(rows, 115), "GetRealDay115");
	EXPECT_EQ(FunctionName(rows, 350), "MusicPlayed350");
}

// Every row as scripts are compiled for it, read from data/native_table.txt: its place,
// name and counts, and the type of what it leaves when called with its arguments.
TEST_F(NativeWorld, RowsMatchTheTableScriptsAreCompiledFor)
{
	struct Row
	{
		size_t row;
		std::string name;
		int32_t in;
		uint32_t out;
		char type;
	};
	std::vector<Row> expected;
	std::ifstream in(VELMORAND_SOURCE_DIR "/tests/chlapi/data/native_table.txt");
	std::string line;
	while (std::getline(in, line))
	{
		if (line.empty() || line[0] == '#')
		{
			continue;
		}
		std::istringstream fields(line);
		// The dash stands for no type to check, since it is missing from the map of types below.
		Row row { 0, {}, 0, 0, '-' };
		char slash = 0;
		// Reads lines shaped like 26 CALL 6/1 f; slash takes up the character between the two
		// counts.
		fields >> row.row >> row.name >> row.in >> slash >> row.out >> row.type;
		expected.push_back(row);
	}
	const std::map<char, DataType> types = {
		{ 'f', DataType::FLOAT }, { 'b', DataType::BOOLEAN }, { 'o', DataType::OBJECT },
		{ 'i', DataType::INT },   { 'v', DataType::VECTOR },
	};

	const auto& rows = api->GetFunctions();
	// Stops here if the file was not found, as the loop indexes expected by the table's row.
	ASSERT_EQ(expected.size(), 464u) << "the table data did not load";
	ASSERT_EQ(rows.size(), expected.size());
	for (size_t i = 0; i < rows.size(); ++i)
	{
		const Row& want = expected[i];
		const auto& native = rows[i];
		SCOPED_TRACE(std::to_string(i) + " " + want.name);
		EXPECT_EQ(want.row, i);
		EXPECT_EQ(native.name, want.name);
		EXPECT_EQ(native.stackIn, want.in);
		EXPECT_EQ(native.stackOut, want.out);
		if (want.type == 'v')
		{
			EXPECT_EQ(want.out, 3u);
		}
		ClearStack();
		// A row that declares -1 arguments, such as SNAPSHOT, gets nothing pushed, because the
		// signed counter ends the loop at once.
		for (int32_t a = 0; a < want.in; ++a)
		{
			vm->PushFloat(0.0f);
		}
		Call(static_cast<uint32_t>(i));
		const auto left = StackValues();
		EXPECT_EQ(left.size(), want.out);
		if (types.contains(want.type))
		{
			for (const auto& value : left)
			{
				EXPECT_EQ(value.type, types.at(want.type));
			}
		}
	}
}

TEST_F(NativeWorld, EveryRowTakesAndLeavesWhatItDeclares)
{
	const auto& rows = api->GetFunctions();
	std::map<DataType, int> unimplementedResults;
	int unimplemented = 0;
	for (size_t row = 0; row < rows.size(); ++row)
	{
		const auto& native = rows[row];
		SCOPED_TRACE(std::to_string(row) + " " + native.name);
		ClearStack();
		sink->records.clear();
		errors.clear();
		vm->Push(cvvm::VMValue(k_Sentinel), DataType::INT);
		for (int32_t i = 0; i < native.stackIn; ++i)
		{
			vm->PushInt(0);
		}

		Call(static_cast<uint32_t>(row));

		const auto stack = StackValues();
		// One more than declared, for the sentinel. This has to stop the test, because the checks
		// that follow index the stack.
		ASSERT_EQ(stack.size(), 1 + native.stackOut);
		EXPECT_EQ(stack[0].value.uintVal, k_Sentinel);
		EXPECT_EQ(stack[0].type, DataType::INT);
		EXPECT_TRUE(errors.empty());
		std::set<DataType> types;
		for (size_t i = 1; i < stack.size(); ++i)
		{
			types.insert(stack[i].type);
		}
		EXPECT_LE(types.size(), 1u);

		const bool isUnimplemented = !k_Working.contains(native.name) && !k_Silent.contains(native.name);
		if (isUnimplemented)
		{
			++unimplemented;
			for (size_t i = 1; i < stack.size(); ++i)
			{
				EXPECT_EQ(stack[i].value.uintVal, 0u);
			}
			// The set is expected to hold one type at most, so its first element speaks for the
			// whole result; an empty set means the row leaves nothing.
			const DataType type = types.empty() ? DataType::NONE : *types.begin();
			if (type == DataType::VECTOR)
			{
				EXPECT_EQ(native.stackOut, 3u);
			}
			else if (type != DataType::NONE)
			{
				EXPECT_EQ(native.stackOut, 1u);
			}
			++unimplementedResults[type];
			// The log was cleared before the call, so the single record is this row's own.
			// Stopping on any other count keeps the access to records[0] in range.
			ASSERT_EQ(sink->records.size(), 1u);
			const auto& record = sink->records[0];
			const auto function = FunctionName(rows, row);
			EXPECT_EQ(record.level, spdlog::level::err);
			EXPECT_EQ(record.text, "CHLApi Function " + function + "() not implemented.");
			EXPECT_EQ(record.function, function);
			EXPECT_NE(record.file.find("src/CHLApi/"), std::string::npos) << record.file;
		}
		else if (k_Silent.contains(native.name) || native.name == "CREATE" || native.name == "SQUARE_ROOT")
		{
			// Working natives other than CREATE and SQUARE_ROOT are not checked for log lines
			// here.
			EXPECT_TRUE(sink->records.empty());
		}
	}
	// 464 rows less 22 working and 3 silent. The result types below add up to the same 439.
	EXPECT_EQ(unimplemented, 439);
	const std::map<DataType, int> expected = {
		{ DataType::NONE, 252 },  { DataType::BOOLEAN, 59 }, { DataType::FLOAT, 52 },
		{ DataType::OBJECT, 46 }, { DataType::INT, 17 },     { DataType::VECTOR, 13 },
	};
	EXPECT_EQ(unimplementedResults, expected);
}

TEST_F(NativeWorld, RowsOfNoteLeaveTheirDeclaredResults)
{
	struct Case
	{
		uint32_t row;
		std::string name;
		int32_t in;
		uint32_t out;
		DataType type;
	};
	const Case cases[] = {
		{ 26, "CALL", 6, 1, DataType::FLOAT },
		{ 81, "CONVERT_CAMERA_POSITION", 1, 3, DataType::VECTOR },
		{ 57, "SNAPSHOT", -1, 0, DataType::NONE },
		{ 238, "UPDATE_SNAPSHOT", -1, 0, DataType::NONE },
		{ 115, "GET_REAL_DAY", 0, 1, DataType::FLOAT },
		{ 116, "GET_REAL_DAY", 0, 1, DataType::FLOAT },
		{ 29, "DLL_GETTIME", 0, 1, DataType::FLOAT },
		{ 152, "LOAD_MAP", 1, 0, DataType::NONE },
		{ 463, "CURRENT_PROFILE_HAS_CREATURE", 0, 1, DataType::BOOLEAN },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto& native = api->GetFunctions().at(c.row);
		EXPECT_EQ(native.name, c.name);
		EXPECT_EQ(native.stackIn, c.in);
		EXPECT_EQ(native.stackOut, c.out);
		ClearStack();
		// The marker under the arguments; it must still lie at the bottom afterwards, whatever the
		// row took.
		vm->PushFloat(5.0f);
		for (int32_t i = 0; i < c.in; ++i)
		{
			vm->PushFloat(1.0f);
		}
		Call(c.row);
		const auto stack = StackValues();
		ASSERT_EQ(stack.size(), 1 + c.out);
		EXPECT_EQ(stack[0].value.floatVal, 5.0f);
		for (size_t i = 1; i < stack.size(); ++i)
		{
			EXPECT_EQ(stack[i].type, c.type);
			// Reading the float serves the other types too, as a value whose bits are all zero
			// reads as 0.0.
			EXPECT_EQ(stack[i].value.floatVal, 0.0f);
		}
	}
}

TEST_F(NativeWorld, MissingArgumentsAreReportedAndResultsStillPushed)
{
	// Called on an empty stack: the six pops each report an error, and the one result is pushed
	// all the same, so the stack keeps the declared shape.
	Call(26); // CALL, 6/1
	ASSERT_EQ(errors.size(), 6u);
	for (const auto& error : errors)
	{
		EXPECT_EQ(error.code, cvvm::ErrorCode::STACK_EMPTY);
	}
	auto stack = StackValues();
	ASSERT_EQ(stack.size(), 1u);
	EXPECT_EQ(stack[0].type, DataType::FLOAT);

	ClearStack();
	errors.clear();
	vm->PushFloat(1.0f);
	Call(82); // CONVERT_CAMERA_FOCUS, 1/3, given its one argument
	EXPECT_TRUE(errors.empty());
	stack = StackValues();
	ASSERT_EQ(stack.size(), 3u);

	// A full stack refuses what does not fit, and the native completes.
	ClearStack();
	errors.clear();
	sink->records.clear();
	for (uint32_t i = 0; i < cvvm::VMStack::Capacity; ++i)
	{
		vm->PushInt(7);
	}
	// It takes no arguments and so frees no slot: its three pushes each fail with an error. The
	// single log record is its usual line about not being implemented.
	Call(314); // GET_STORED_CAMERA_POSITION, 0/3
	EXPECT_EQ(errors.size(), 3u);
	EXPECT_EQ(sink->records.size(), 1u);
}
