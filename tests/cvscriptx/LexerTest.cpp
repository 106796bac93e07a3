/*
 * Checks the lexer by turning script text into a list of short strings, one per token, and
 * comparing it with the expected list. Tokens pulls from a Lexer up to its end-of-file token and
 * Describe renders each token, so a case needs only a text and a list. Texts that must fail go
 * through a second fixture, which pulls tokens until an exception comes and compares its class and
 * message. The plain tests hold a Lexer themselves, as they look at a token's raw value or at how
 * the lexer goes on after an end or an error.
 */
#include "CVScriptX/Lexer.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using velmorand::cvscriptx::Lexer;
using velmorand::cvscriptx::LexerException;
using velmorand::cvscriptx::OperatorType;
using velmorand::cvscriptx::Token;
using velmorand::cvscriptx::TokenType;

// "Ident", "Str:text", "Num:5", "Flt:1.2", "Op:(", "EOL"; the list ends at the first
// EndOfFile, which is not listed.
std::string Describe(const Token& token)
{
	// The value is read only through the accessor that fits the type. std::to_string writes six
	// decimals, so a Float of 1.2 becomes "Flt:1.200000", while a Number of -5 becomes "Num:-5".
	switch (token.type)
	{
	case TokenType::EndOfFile:
		return "EOF";
	case TokenType::EndOfLine:
		return "EOL";
	case TokenType::Identifier:
		return "Id:" + token.text;
	case TokenType::String:
		return "Str:" + token.text;
	case TokenType::Number:
		return "Num:" + std::to_string(token.Number());
	case TokenType::Float:
		return "Flt:" + std::to_string(token.Float());
	case TokenType::Operator:
		switch (token.Operator())
		{
		case OperatorType::Equals:
			return "Op:=";
		case OperatorType::Comma:
			return "Op:,";
		case OperatorType::OpenParenthesis:
			return "Op:(";
		case OperatorType::CloseParenthesis:
			return "Op:)";
		}
		// Reached for an operator value outside the four cases above, so that it shows up in the
		// compared list.
		return "Op:?";
	default:
		return "?";
	}
}

std::vector<std::string> Tokens(const std::string& text)
{
	Lexer lexer(text);
	std::vector<std::string> tokens;
	// The type is tested before the token is stored, so the end-of-file token stays out of the
	// list and an empty text gives an empty list.
	for (auto token = lexer.GetToken(); token.type != TokenType::EndOfFile; token = lexer.GetToken())
	{
		tokens.push_back(Describe(token));
		// Without this bound a lexer that never reports the end would hang the test. The loop
		// gives up at the 101st token, so a case must stay at 100 or fewer.
		if (tokens.size() > 100)
		{
			ADD_FAILURE() << "the lexer does not reach the end";
			break;
		}
	}
	return tokens;
}

// Formats an expected float the same way as Describe, so both sides round alike. Floats that
// differ only beyond the sixth decimal compare equal here.
std::string Flt(float f)
{
	return "Flt:" + std::to_string(f);
}

struct TokenCase
{
	std::string text;
	std::vector<std::string> tokens;
};

class LexerTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(LexerTokens, YieldsTheTokens)
{
	EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens) << "text: " << GetParam().text;
}

// A comment ends before its line break, which still yields EOL: "A * c\nB" gives A, EOL, B. The
// carriage return is skipped, so "\r\n" is one EOL. The word rem starts a comment in any case and
// also as the beginning of a longer word, so REMOVE_ALL(1) leaves only its EOL, while TREM and Rex
// are identifiers.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndWhitespace, LexerTokens,
    ::testing::Values(TokenCase { "", {} }, TokenCase { " \t\r  \t", {} },
                      TokenCase { "A\r\nB\r\n", { "Id:A", "EOL", "Id:B", "EOL" } }, TokenCase { "* star comment", {} },
                      TokenCase { "// slashes", {} }, TokenCase { "rem to the end", {} },
                      TokenCase { "A * c\nB // c\nC rem c\nD",
                                  { "Id:A", "EOL", "Id:B", "EOL", "Id:C", "EOL", "Id:D" } },
                      TokenCase { "Remark x\nrem\nReMx(1)\nREMOVE_ALL(1)\nA", { "EOL", "EOL", "EOL", "EOL", "Id:A" } },
                      TokenCase { "TREM Rex R", { "Id:TREM", "Id:Rex", "Id:R" } },
                      TokenCase { "a=b", { "Id:a", "Op:=", "Id:b" } },
                      TokenCase { "F(x, y)", { "Id:F", "Op:(", "Id:x", "Op:,", "Id:y", "Op:)" } },
                      TokenCase { "AB\tC_9", { "Id:AB", "Id:C_9" } }));

// "1.2.3" is a single token: the second dot and what follows are swallowed, and the value is 1.2.
// A minus belongs to the number after it, so "5-3" gives 5 and -3 with no operator between them.
// Leading zeros do not make a number octal.
INSTANTIATE_TEST_SUITE_P(Numbers, LexerTokens,
                         ::testing::Values(TokenCase { "1.2.3", { Flt(1.2f) } }, TokenCase { "-5", { "Num:-5" } },
                                           TokenCase { "5.", { Flt(5.0f) } }, TokenCase { "-.5", { Flt(-0.5f) } },
                                           TokenCase { "2147483647", { "Num:2147483647" } },
                                           TokenCase { "12abc", { "Num:12", "Id:abc" } },
                                           TokenCase { "5-3", { "Num:5", "Num:-3" } },
                                           TokenCase { "007,0.25", { "Num:7", "Op:,", Flt(0.25f) } }));

// A quote that is not closed runs to the end of the text, and a line break inside quotes is part
// of the string, not an EOL. A doubled quote is no escape: it closes an empty string and opens the
// next one.
INSTANTIATE_TEST_SUITE_P(Strings, LexerTokens,
                         ::testing::Values(TokenCase { "\"a,b\"", { "Str:a,b" } },
                                           TokenCase { "X \"abc", { "Id:X", "Str:abc" } },
                                           TokenCase { "\"a\nb\"\n", { "Str:a\nb", "EOL" } },
                                           TokenCase { "\"\"\"* //\"", { "Str:", "Str:* //" } },
                                           TokenCase { "\"rem\"", { "Str:rem" } }));

TEST(Lexer, NegativeZeroKeepsItsSign)
{
	Lexer lexer("-0.0");
	const auto token = lexer.GetToken();
	// Stops the test here if the type is wrong, before Float() is asked of a token that holds
	// something else.
	ASSERT_EQ(token.type, TokenType::Float);
	EXPECT_EQ(token.Float(), 0.0f);
	// -0.0f equals 0.0f, so the comparison above cannot tell them apart; only the sign bit can.
	EXPECT_TRUE(std::signbit(token.Float()));
}

TEST(Lexer, EndOfFileRepeats)
{
	Lexer lexer("A");
	EXPECT_EQ(lexer.GetToken().type, TokenType::Identifier);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(lexer.GetToken().type, TokenType::EndOfFile);
	}
}

struct ErrorCase
{
	std::string text;
	std::string message;
	// Which standard error: 'L' lexer error, 'I' invalid argument, 'R' out of range.
	char kind;
};

class LexerErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(LexerErrors, RaisesTheError)
{
	const auto& param = GetParam();
	Lexer lexer(param.text);
	try
	{
		// Ten tokens are more than any case needs to reach its bad bytes. Since the end-of-file
		// token repeats, a text that raises nothing just runs out the loop and fails below.
		for (int i = 0; i < 10; ++i)
		{
			lexer.GetToken();
		}
		ADD_FAILURE() << "no error for " << param.text;
	}
	catch (const LexerException& e)
	{
		EXPECT_EQ(param.kind, 'L') << param.text;
		// The message is a std::string, so this compares the characters and not two pointers.
		EXPECT_EQ(e.what(), param.message) << param.text;
	}
	catch (const std::invalid_argument& e)
	{
		EXPECT_EQ(param.kind, 'I') << param.text;
		EXPECT_EQ(e.what(), param.message) << param.text;
	}
	catch (const std::out_of_range& e)
	{
		EXPECT_EQ(param.kind, 'R') << param.text;
		EXPECT_EQ(e.what(), param.message) << param.text;
	}
}

// -2147483648 is refused although a 32-bit int can hold it. A minus without digits reaches the
// number conversion and fails there, not as a bad character. The long float lies exactly halfway
// between the largest float and 2^128, and rounds up out of range.
INSTANTIATE_TEST_SUITE_P(
    BadNumbers, LexerErrors,
    ::testing::Values(ErrorCase { "2147483648", "stoi argument out of range", 'R' },
                      ErrorCase { "-2147483648", "stoi argument out of range", 'R' },
                      ErrorCase { "- 5", "invalid stoi argument", 'I' },
                      ErrorCase { "A(-)", "invalid stoi argument", 'I' },
                      ErrorCase { "-", "invalid stoi argument", 'I' }, ErrorCase { "-.", "invalid stof argument", 'I' },
                      ErrorCase { "-..5", "invalid stof argument", 'I' },
                      ErrorCase { "340282356779733661637539395458142568448.0", "stof argument out of range", 'R' },
                      // Underflow to zero and into the subnormal range both count as out of range.
                      ErrorCase { "0.000000000000000000000000000000000000000000000000001", "stof argument out of range",
                                  'R' },
                      ErrorCase { "-0.00000000000000000000000000000000000000001", "stof argument out of range", 'R' }));

// A number may not begin with a dot, though "-.5" is accepted. The literal after \xBF is split
// because a hex escape would otherwise take the A as another digit. The NUL case passes its
// length, as the text would else end after the blank and raise nothing.
INSTANTIATE_TEST_SUITE_P(BadBytes, LexerErrors,
                         ::testing::Values(ErrorCase { ".5", "unexpected character: .", 'L' },
                                           ErrorCase { "A {", "unexpected character: {", 'L' },
                                           ErrorCase { "\xEF\xBB\xBF"
                                                       "A",
                                                       "unexpected character: \xEF", 'L' },
                                           ErrorCase { "a / b", "unexpected character: /", 'L' },
                                           // Control bytes are shown escaped: a NUL would end the
                                           // message, others would reach the terminal as they are.
                                           ErrorCase { std::string(" \0", 2), "unexpected character: \\0", 'L' },
                                           ErrorCase { "\x1b[2J", "unexpected character: \\x1b", 'L' },
                                           ErrorCase { "AB\x01", "invalid character \\x01in identifer", 'L' },
                                           ErrorCase { "AB\x7f", "invalid character \\x7fin identifer", 'L' },
                                           ErrorCase { "AB\xC3\xA9", "invalid character \xC3in identifer", 'L' }));

TEST(Lexer, GoesOnPastABadByte)
{
	Lexer lexer("/A");
	// The lexer has to step past the byte it complains about; otherwise the next call would raise
	// the same error again instead of returning A.
	EXPECT_THROW(lexer.GetToken(), LexerException);
	const auto token = lexer.GetToken();
	EXPECT_EQ(token.type, TokenType::Identifier);
	EXPECT_EQ(token.text, "A");
}

} // namespace
