/*
 * Runs script texts against a small command table whose handlers record their calls, so a test can
 * see which statements ran, in what order and with which converted arguments. Strings that hold a
 * position are converted through the island in Locator::landIsland, which here notes each height
 * query. Failing texts are judged by the message of the exception and by the calls made before it.
 * The call list and the island outlive a single Script, so the fixture renews both before each of
 * its tests. Some tests go around Load and call the conversion or the command lookup directly.
 */
#include "CVScriptX/Script.h"

#include "3D/UnloadedIsland.h"
#include "Locator.h"
#include "RecordingIsland.h"
#include "fixtures/LogCapture.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <velmorand/LoadWork.h>

namespace
{

using namespace velmorand::cvscriptx;
using velmorand::Locator;
using velmorand::testing::RecordingIsland;

// One handler run. The parameters are a copy of the handler's argument list, so they can be
// inspected after the script has ended.
struct Call
{
	std::string command;
	std::vector<ScriptCommandParameter> parameters;
};

// The handlers in the table capture nothing, so they need a place that is reachable without an
// object. The list is shared by all tests in the program and keeps growing until someone clears
// it.
std::vector<Call>& Calls()
{
	static std::vector<Call> calls;
	return calls;
}

constexpr auto N = ParameterType::Number;
constexpr auto F = ParameterType::Float;
constexpr auto S = ParameterType::String;
constexpr auto V = ParameterType::Vector;

// Makes a table row whose handler records its call. A handler receives only the parameters, so the
// command name is written into its body as a literal. The remaining arguments are the expected
// parameter types; NOARGS passes an empty one, which gives an empty list.
#define RECORDING_ROW(NAME, ...)                                                                                       \
	ScriptCommandSignature                                                                                             \
	{                                                                                                                  \
		MakeCommandName(NAME), [](const std::vector<ScriptCommandParameter>& p) { Calls().push_back({ NAME, p }); },   \
		{                                                                                                              \
			__VA_ARGS__                                                                                                \
		}                                                                                                              \
	}

// FAIL throws without recording anything, so a call to it does not show in Calls(). The second NUM
// row asks for a Float: if the lookup ever reached it, NUM(2.0) would run instead of raising a
// type error.
const std::array<ScriptCommandSignature, 8> k_TestTable {
	RECORDING_ROW("NOARGS", ),
	RECORDING_ROW("NUM", N),
	RECORDING_ROW("FLT", F),
	RECORDING_ROW("STR", S),
	RECORDING_ROW("VEC", V),
	RECORDING_ROW("MIX", N, V, S, F),
	RECORDING_ROW("NUM", F), // a second row of a name is never reached
	ScriptCommandSignature { MakeCommandName("FAIL"),
	                         [](const std::vector<ScriptCommandParameter>&)
	                         { throw std::runtime_error("handler failed"); },
	                         {} },
};

class ScriptTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		Calls().clear();
		// Replaces whatever island was there and keeps a pointer to the new one, which starts
		// without queries.
		island = &Locator::landIsland.emplace<RecordingIsland>();
	}
	void TearDown() override { Locator::landIsland.reset(); }

	// Uses a new Script for each text, so no position or error is carried from one text to the
	// next. Calls() is not cleared here: a test that runs several texts adds them up or clears in
	// between.
	static void Run(const std::string& text)
	{
		Script script(k_TestTable);
		script.Load(text);
	}

	// The message of the std::exception the text raises, or nothing.
	static std::optional<std::string> ErrorOf(const std::string& text)
	{
		try
		{
			Run(text);
		}
		catch (const std::exception& e)
		{
			// The message is copied because the exception is gone once the handler is left.
			return std::string(e.what());
		}
		return std::nullopt;
	}

	// Owned by Locator::landIsland. A test that emplaces another island must not use this pointer
	// afterwards.
	RecordingIsland* island = nullptr;
};

TEST_F(ScriptTest, TextsWithoutStatementsRunNothing)
{
	// Numbers, strings and operators that stand outside a statement are skipped without an error.
	// A command inside quotes is only a string.
	for (const std::string text :
	     { "", "* comment\n\n// more\nrem also\n", "5 \"text\" , = ( ) 1.5\n\r\n", "\"A(1)\"" })
	{
		EXPECT_EQ(ErrorOf(text), std::nullopt) << text;
	}
	EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptTest, RunsEachStatementWithItsArguments)
{
	// The last statement has no line break after it and must still run. NAME without quotes
	// arrives as a string, just as the quoted words do.
	Run("NOARGS()\r\nNUM(-7) // why\nFLT(2.300000)\nFLT(2.)\nSTR(NAME)\nSTR(\"two words\")\n"
	    "MIX(1, \"10,20\", X, 0.5)");
	ASSERT_EQ(Calls().size(), 7u);
	EXPECT_EQ(Calls()[0].command, "NOARGS");
	EXPECT_TRUE(Calls()[0].parameters.empty());
	EXPECT_EQ(Calls()[1].parameters.at(0).GetNumber(), -7);
	EXPECT_FLOAT_EQ(Calls()[2].parameters.at(0).GetFloat(), 2.3f);
	EXPECT_FLOAT_EQ(Calls()[3].parameters.at(0).GetFloat(), 2.0f);
	EXPECT_EQ(Calls()[4].parameters.at(0).GetString(), "NAME");
	EXPECT_EQ(Calls()[5].parameters.at(0).GetString(), "two words");

	const auto& mix = Calls()[6].parameters;
	ASSERT_EQ(mix.size(), 4u);
	EXPECT_EQ(mix[0].GetNumber(), 1);
	EXPECT_EQ(mix[1].type, ParameterType::Vector);
	// The two numbers of the position become x and z, with the height between them: 0.5 * 10 +
	// 0.25 * 20 + 7 = 17, so the vector is (10, 17, 20).
	EXPECT_EQ(mix[1].GetVector(), glm::vec3(10.0f, RecordingIsland::HeightFor({ 10.0f, 20.0f }), 20.0f));
	EXPECT_EQ(mix[2].GetString(), "X");
	EXPECT_EQ(mix[3].GetFloat(), 0.5f);
	// Exactly one query: the argument is converted once, and no other argument asks for a height.
	EXPECT_EQ(island->queries, std::vector<glm::vec2> { glm::vec2(10.0f, 20.0f) });
}

struct ErrorCase
{
	std::string text;
	std::string message;
};

// Adds the parameter to ScriptTest, so each case gets the cleared call list and the recording
// island as well.
class ScriptErrors : public ScriptTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(ScriptErrors, RaisesTheMessageAndRunsNothing)
{
	EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message) << GetParam().text;
	EXPECT_TRUE(Calls().empty()) << GetParam().text;
}

// Names are matched whole and by case, so num and NUMX are both unknown. The name is looked up
// before the parenthesis is required: BOGUS alone is an unknown command, while NUM alone lacks its
// parenthesis. Errors in the list come before any check of count or types, which is why MIX can be
// used with too few arguments.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ScriptErrors,
    ::testing::Values(ErrorCase { "num(1)", "unknown command: num" }, ErrorCase { "BOGUS", "unknown command: BOGUS" },
                      ErrorCase { "NUMX(1)", "unknown command: NUMX" },
                      ErrorCase { "NUM\n(1)", "expected ( after identifier NUM" },
                      ErrorCase { "NUM", "expected ( after identifier NUM" },
                      ErrorCase { "NUM = 1", "expected ( after identifier NUM" }, ErrorCase { "MIX(1 2)", "missing )" },
                      ErrorCase { "MIX(1 = 2)", "missing )" }, ErrorCase { "MIX(1,)", "missing )" },
                      ErrorCase { "MIX(1,\n2)", "missing )" }, ErrorCase { "MIX(1\n, 2)", "missing )" },
                      ErrorCase { "NUM(", "missing )" }, ErrorCase { "NUM(1", "missing )" },
                      ErrorCase { "NUM((1)", "missing )" }));

// A line break where an argument is due is taken as that argument and fails only when converted;
// in "MIX(1,\n2)" above, the 2 after it breaks the list first. Numbers and floats do not stand in
// for each other. A quoted "1,2" becomes a vector whatever the command expects, so STR refuses it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ScriptErrors,
    ::testing::Values(ErrorCase { "NUM(\n)", "Unexpected EOL in script" },
                      ErrorCase { "MIX(1,\n, 2)", "Unexpected EOL in script" },
                      ErrorCase { "NUM(,)", "Operator token as an argument is currently not supported" },
                      // Conversion comes before the count, the count before the types.
                      ErrorCase { "NOARGS(=, 1)", "Operator token as an argument is currently not supported" },
                      ErrorCase { "NUM()", "Invalid number of script arguments" },
                      ErrorCase { "NOARGS(1)", "Invalid number of script arguments" },
                      ErrorCase { "NUM(1.5, 2.5)", "Invalid number of script arguments" },
                      ErrorCase { "FLT(2)", "Invalid script argument type" },
                      ErrorCase { "NUM(2.0)", "Invalid script argument type" },
                      ErrorCase { "STR(\"1,2\")", "Invalid script argument type" },
                      ErrorCase { "VEC(here)", "Invalid script argument type" },
                      ErrorCase { "MIX(1, \"1,2\", 3, 0.5)", "Invalid script argument type" },
                      ErrorCase { "NUM(2147483648)", "stoi argument out of range" },
                      ErrorCase { "NUM(1) {", "unexpected character: {" }));

// No command takes more than nine arguments, and a line of a million is never held
// whole; its errors still come in their order, wherever they stand on the line: the
// list's (and the lexer's), then the first conversion that fails, then the count.
TEST_F(ScriptTest, ALineOfMoreArgumentsThanACommandTakesRaisesItsErrorsInTheirOrder)
{
	// Fills the nine places, so whatever a case adds behind it is the tenth argument or a later
	// one.
	const std::string nine = "1, 2, 3, 4, 5, 6, 7, 8, 9";
	struct Case
	{
		std::string text;
		std::string message;
		bool landscape = true; // else no landscape is loaded: a position does not convert
	};
	// In "10,,, 12,\n)" the middle comma is itself an argument between two separators. That makes
	// the operator the eleventh argument and the line break the thirteenth, so the operator's
	// message wins. With the two swapped, as in the row before, the line break wins.
	const Case cases[] {
		{ "NOARGS(" + nine + ", {", "unexpected character: {" },
		{ "NOARGS(" + nine + ", 10, {", "unexpected character: {" },
		{ "NOARGS(" + nine + ", 10 11)", "missing )" },
		{ "NOARGS(" + nine + ", 10, 11,)", "missing )" },
		{ "NOARGS(" + nine + ", 10)", "Invalid number of script arguments" },
		{ "MIX(" + nine + ", \"1,2\")", "Invalid number of script arguments" },
		// An argument that does not convert, before the ninth or after it.
		{ "NOARGS(1,\n, " + nine + ")", "Unexpected EOL in script" },
		{ "NOARGS(,, " + nine + ")", "Operator token as an argument is currently not supported" },
		{ "NOARGS(" + nine + ", 10, 11,\n)", "Unexpected EOL in script" },
		{ "NOARGS(" + nine + ", 10, 11,\n, 12,,)", "Unexpected EOL in script" },
		{ "NOARGS(" + nine + ", 10,,, 12,\n)", "Operator token as an argument is currently not supported" },
		{ "NOARGS(" + nine + ", \"1,2\")", "Cannot get landscape before any are loaded", false },
		{ "NOARGS(\"1,2\", " + nine + ", 10,\n)", "Cannot get landscape before any are loaded", false },
		{ "NOARGS(" + nine + ", \"1,2\", 10,\n)", "Cannot get landscape before any are loaded", false },
		{ "NOARGS(" + nine + ", 10,\n, \"1,2\")", "Unexpected EOL in script", false },
	};
	for (const auto& c : cases)
	{
		// Each case installs its own island, since the case before may have left the other kind.
		if (c.landscape)
		{
			Locator::landIsland.emplace<RecordingIsland>();
		}
		else
		{
			Locator::landIsland.emplace<velmorand::UnloadedIsland>();
		}
		EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
	}
	EXPECT_TRUE(Calls().empty());

	std::string line = "VEC(";
	for (int i = 0; i < 1000000; ++i)
	{
		line += "\"1,2\", ";
	}
	// The last case left no landscape loaded. The positions below have to convert, or their error
	// would hide the one about the count.
	Locator::landIsland.emplace<RecordingIsland>();
	EXPECT_EQ(ErrorOf(line + "\"1,2\")"), "Invalid number of script arguments");
	// The failing argument stands behind a million good ones, and its error still comes before the
	// count's.
	EXPECT_EQ(ErrorOf(line + "\"1,2\",\n)"), "Unexpected EOL in script");
	EXPECT_TRUE(Calls().empty());
}

// The tokens are charged as a load's work: a quit asked for while a long stretch
// without a statement is read stops the text before its next statement.
TEST_F(ScriptTest, AQuitWhileTokensAreReadStopsBeforeTheNextStatement)
{
	std::string text = "NUM(1)\n";
	for (int i = 0; i < 100000; ++i)
	{
		text += "5\n";
	}
	text += "NUM(2)\n";
	Script script(k_TestTable);
	velmorand::load::SetQuitCheck([] { return true; });
	script.Load(text);
	// The check is shared by the whole program and would interrupt later loads too. It is removed
	// before the assertions, because a failing ASSERT leaves the test at once.
	velmorand::load::SetQuitCheck({});
	ASSERT_EQ(Calls().size(), 1u);
	EXPECT_GT(script.InterruptedAtLine(), 1u);
	EXPECT_LT(script.InterruptedAtLine(), 100002u);
}

TEST_F(ScriptTest, ConversionFailureStopsBeforeLaterArguments)
{
	// The line break is the first argument and the position the second. Arguments are converted
	// from left to right and the first failure ends it, so the island is not asked for a height.
	EXPECT_EQ(ErrorOf("MIX(\n, \"1,2\", X, 0.5)"), "Unexpected EOL in script");
	EXPECT_TRUE(island->queries.empty());
}

TEST_F(ScriptTest, StatementsBeforeAFailureHaveRunAndAfterItHaveNot)
{
	// The text is not checked as a whole first: each statement runs as soon as it is read, so the
	// two calls before the wrong type remain done.
	EXPECT_EQ(ErrorOf("NUM(1)\nNUM(2)\nFLT(3)\nNUM(4)"), "Invalid script argument type");
	EXPECT_EQ(Calls().size(), 2u);

	Calls().clear();
	EXPECT_EQ(ErrorOf("NUM(1)\nFAIL()\nNUM(2)"), "handler failed");
	ASSERT_EQ(Calls().size(), 1u);
	EXPECT_EQ(Calls()[0].parameters.at(0).GetNumber(), 1);

	Calls().clear();
	EXPECT_EQ(ErrorOf("NUM(1)\nBOGUS\nNUM(2)"), "unknown command: BOGUS");
	EXPECT_EQ(Calls().size(), 1u);
}

// An error is placed at the line of its statement, whatever token raised it; bytes
// between statements are placed at their own line, without a command.
TEST_F(ScriptTest, AnErrorKnowsItsLineAndCommand)
{
	struct Case
	{
		const char* text;
		size_t line;
		const char* command;
		const char* message;
	};
	for (const auto& c : {
	         Case { "FAIL()", 1, "FAIL", "handler failed" },
	         Case { "NUM(1)\r\n* comment\r\n\r\nFAIL()\r\nNUM(2)", 4, "FAIL", "handler failed" },
	         Case { "STR(\"two\nlines\")\nNUM(1.5)", 3, "NUM", "Invalid script argument type" },
	         Case { "NUM(1)\nMIX(\n, \"1,2\", X, 0.5)", 2, "MIX", "Unexpected EOL in script" },
	         Case { "NUM(1)\nNUM(2\n", 2, "NUM", "missing )" },
	         Case { "NUM(1)\nNUM(2) .\n", 2, "NUM", "unexpected character: ." },
	         Case { "NUM(1)\nNUM(99999999999)", 2, "NUM", "stoi argument out of range" },
	         Case { "NUM(1)\n\n  .5\nNUM(2)", 3, "", "unexpected character: ." },
	         Case { "NUM(1)\nBOGUS(1)", 2, "BOGUS", "unknown command: BOGUS" },
	     })
	{
		SCOPED_TRACE(c.text);
		Script script(k_TestTable);
		try
		{
			script.Load(c.text);
			ADD_FAILURE() << "no error";
		}
		catch (const std::exception& error)
		{
			EXPECT_STREQ(error.what(), c.message);
		}
		// The script keeps the location after the exception has left Load, so a caller can read it
		// in or after its handler.
		EXPECT_EQ(script.ErrorLocation().line, c.line);
		EXPECT_EQ(script.ErrorLocation().command, c.command);
		// The same object's next, clean run has no error location.
		script.Load("NUM(3)");
		EXPECT_EQ(script.ErrorLocation().line, 0u);
		EXPECT_EQ(script.ErrorLocation().command, "");
	}
}

TEST_F(ScriptTest, PositionsBeforeALandscapeFail)
{
	Locator::landIsland.emplace<velmorand::UnloadedIsland>();
	EXPECT_EQ(ErrorOf("NUM(1)\nVEC(\"1,2\")\nNUM(3)"), "Cannot get landscape before any are loaded");
	EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(ScriptTest, ASecondStatementOnALineIsNotRunButReported)
{
	// Has to exist before the script runs in order to hold its messages. The whole text is
	// compared below, which also shows that the comment after NUM(3) causes no warning.
	velmorand::testing::LogCapture log("scripting");
	Run("NUM(1) NUM(2)\nNUM(3) // comment\n");
	ASSERT_EQ(Calls().size(), 2u);
	EXPECT_EQ(Calls()[1].parameters.at(0).GetNumber(), 3);
	EXPECT_EQ(log.Text(), "[warning] CVScriptX: identifier NUM after the closing parenthesis of NUM is not run\n");
}

TEST_F(ScriptTest, AnObjectRunsEachTextItIsGiven)
{
	Script script(k_TestTable);
	// An error must not spoil the object: the two loads after it start afresh and run their
	// statements.
	EXPECT_THROW(script.Load("BOGUS"), std::runtime_error);
	script.Load("NUM(1)");
	script.Load("NUM(2)");
	EXPECT_EQ(Calls().size(), 2u);
	EXPECT_EQ(script.CurrentToken().type, TokenType::EndOfFile);
}

struct PositionCase
{
	std::string text;
	std::optional<glm::vec2> position; // nothing: the text stays a String
};

class PositionRule : public ScriptTest, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(PositionRule, ConvertsOnlyExactPositions)
{
	const auto& param = GetParam();
	// No command is involved, so the form of the string alone decides between vector and string.
	const auto parameter = Script::TokenToParameter(Token::MakeString(param.text));
	if (param.position)
	{
		const glm::vec2 p = *param.position;
		ASSERT_EQ(parameter.type, ParameterType::Vector) << param.text;
		EXPECT_EQ(parameter.GetVector(), glm::vec3(p.x, RecordingIsland::HeightFor(p), p.y)) << param.text;
		EXPECT_EQ(island->queries, std::vector<glm::vec2> { p }) << param.text;
	}
	else
	{
		ASSERT_EQ(parameter.type, ParameterType::String) << param.text;
		EXPECT_EQ(parameter.GetString(), param.text);
		EXPECT_TRUE(island->queries.empty()) << param.text;
	}
}

// An empty half counts as zero, so "," is (0, 0). Leading blanks, a plus sign, exponents and
// hexadecimal digits are accepted. 1e-60 is too small for a float and becomes 0, where the lexer
// raises an error for such a number.
INSTANTIATE_TEST_SUITE_P(Accepted, PositionRule,
                         ::testing::Values(PositionCase { "2224.63,2372.52", glm::vec2(2224.63f, 2372.52f) },
                                           PositionCase { ",5", glm::vec2(0.0f, 5.0f) },
                                           PositionCase { "5,", glm::vec2(5.0f, 0.0f) },
                                           PositionCase { ",", glm::vec2(0.0f, 0.0f) },
                                           PositionCase { " 1,\t2", glm::vec2(1.0f, 2.0f) },
                                           PositionCase { "+3,-4", glm::vec2(3.0f, -4.0f) },
                                           PositionCase { "1e2,0x10", glm::vec2(100.0f, 16.0f) },
                                           PositionCase { "-10,1e-60", glm::vec2(-10.0f, 0.0f) }));

// Blanks may stand only directly before a number, so "1 ,2" and " ,2" stay strings, as do
// infinities, NaN and values beyond a float's range. The last text passes its length so that the
// NUL and what follows it are part of the string.
INSTANTIATE_TEST_SUITE_P(Refused, PositionRule,
                         ::testing::Values(PositionCase { "", std::nullopt }, PositionCase { "12", std::nullopt },
                                           PositionCase { "1,2,3", std::nullopt }, PositionCase { "a,b", std::nullopt },
                                           PositionCase { "1 ,2", std::nullopt }, PositionCase { "1,2 ", std::nullopt },
                                           PositionCase { " ,2", std::nullopt }, PositionCase { "1,2x", std::nullopt },
                                           PositionCase { "inf,5", std::nullopt },
                                           PositionCase { "nan,0", std::nullopt },
                                           PositionCase { "5,-infinity", std::nullopt },
                                           PositionCase { "1e39,0", std::nullopt },
                                           PositionCase { std::string("1\0,2", 4), std::nullopt }));

TEST(TokenToParameter, TokensWithoutAValueRaise)
{
	// The cast to 42 gives a type that no enumerator has, to reach the conversion's fallback
	// message.
	const std::vector<std::pair<Token, std::string>> cases {
		{ Token {}, "Invalid token. Unable to proceed" },
		{ Token::MakeEndOfFile(), "Unexpected EOF in script" },
		{ Token::MakeEndOfLine(), "Unexpected EOL in script" },
		{ Token::MakeOperator(OperatorType::Equals), "Operator token as an argument is currently not supported" },
		{ Token { static_cast<TokenType>(42), { 0 }, {} }, "Missing switch case for script token argument" },
	};
	for (const auto& [token, message] : cases)
	{
		try
		{
			Script::TokenToParameter(token);
			ADD_FAILURE() << "no error for " << message;
		}
		catch (const std::runtime_error& e)
		{
			EXPECT_EQ(e.what(), message);
		}
	}
}

TEST(RunCommand, UnknownNameHasNoSignature)
{
	Script script(k_TestTable);
	try
	{
		// Calls the command without Load, where an unknown name would already have raised "unknown
		// command". The name is looked up again here and has its own message.
		script.RunCommand("BOGUS", {});
		ADD_FAILURE() << "no error";
	}
	catch (const std::runtime_error& e)
	{
		EXPECT_STREQ(e.what(), "Missing script command signature");
	}
}

} // namespace
