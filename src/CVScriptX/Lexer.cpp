/*
 * Cuts a script into tokens with a single read position that only moves forward. GetToken skips
 * blanks and comments, then lets the next byte decide: punctuation and line ends become tokens at
 * once, while strings, numbers and words go to their own readers. A call that returns a token
 * before the end, or throws, has moved at least one byte on. The start of the latest token is kept
 * so that LineAt can later turn it into a line number.
 */
#include "Lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <velmorand/EchoText.h>

namespace velmorand::cvscriptx
{

namespace
{

// Takes an int so that Peek's -1 at the end of the text can be passed in and is simply no digit.
bool IsDigit(int c)
{
	return c >= '0' && c <= '9';
}

bool IsLetter(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlank(int c)
{
	return c == '\t' || c == '\r' || c == ' ';
}

// `upper` must be a capital letter. For 'R' the second test is 82 - 65 + 97 = 114, which is 'r'.
bool IsLetterOf(int c, char upper)
{
	return c == upper || c == upper - 'A' + 'a';
}

// The messages are those of the standard conversions, thrown here so they read the
// same on every platform.
float ConvertFloat(const std::string& text)
{
	float value = 0.0f;
	const char* first = text.data();
	// Where the conversion stopped is not examined: 1.2.3 arrives as one text and yields 1.2.
	const auto [end, error] = std::from_chars(first, first + text.size(), value, std::chars_format::fixed);
	if (error == std::errc::invalid_argument)
	{
		throw std::invalid_argument("invalid stof argument");
	}
	// from_chars lets subnormal results through; they count as underflow like
	// everything below the normal range.
	if (error == std::errc::result_out_of_range || std::isinf(value) ||
	    (value != 0.0f && std::fabs(value) < std::numeric_limits<float>::min()))
	{
		throw std::out_of_range("stof argument out of range");
	}
	return value;
}

int32_t ConvertInteger(const std::string& text)
{
	int32_t value = 0;
	const char* first = text.data();
	const auto [end, error] = std::from_chars(first, first + text.size(), value);
	// A lone minus sign ends here, because its text without the sign is empty.
	if (error == std::errc::invalid_argument)
	{
		throw std::invalid_argument("invalid stoi argument");
	}
	if (error == std::errc::result_out_of_range)
	{
		throw std::out_of_range("stoi argument out of range");
	}
	return value;
}

} // namespace

// _end is taken from the member, not from the moved-from parameter, so _source must stay declared
// before _end.
Lexer::Lexer(std::string source) : _source(std::move(source)), _position(0), _end(_source.size()) {}

int Lexer::Peek(size_t ahead) const
{
	// Subtracting cannot wrap, because _position never exceeds _end.
	if (_end - _position <= ahead)
	{
		return -1;
	}
	// Without the cast a byte such as 0xFF could come out as -1 and look like the end.
	return static_cast<unsigned char>(_source[_position + ahead]);
}

size_t Lexer::LineAt(size_t offset) const
{
	const auto last = _source.begin() + static_cast<std::ptrdiff_t>(std::min(offset, _end));
	return 1 + static_cast<size_t>(std::count(_source.begin(), last, '\n'));
}

// Stops before the newline, so a comment after a statement still leaves an EndOfLine token to
// close it.
void Lexer::SkipToLineEnd()
{
	while (_position < _end && _source[_position] != '\n')
	{
		++_position;
	}
}

Token Lexer::GetToken()
{
	while (_position < _end)
	{
		// Set again on each pass, so skipped blanks and comments are not part of the token's
		// start.
		_tokenStart = _position;
		const int c = Peek(0);
		if (IsBlank(c))
		{
			while (IsBlank(Peek(0)))
			{
				++_position;
			}
			continue;
		}
		switch (c)
		{
		case '\n':
			++_position;
			return Token::MakeEndOfLine();
		case '"':
			return ReadString();
		case '(':
			++_position;
			return Token::MakeOperator(OperatorType::OpenParenthesis);
		case ')':
			++_position;
			return Token::MakeOperator(OperatorType::CloseParenthesis);
		case ',':
			++_position;
			return Token::MakeOperator(OperatorType::Comma);
		case '=':
			++_position;
			return Token::MakeOperator(OperatorType::Equals);
		case '*':
			SkipToLineEnd();
			continue;
		default:
			break;
		}
		if (c == '/' && Peek(1) == '/')
		{
			SkipToLineEnd();
			continue;
		}
		// "rem" in any case opens a comment wherever a token could start, also as the
		// start of a longer word.
		if (IsLetterOf(c, 'R') && IsLetterOf(Peek(1), 'E') && IsLetterOf(Peek(2), 'M'))
		{
			SkipToLineEnd();
			continue;
		}
		// A minus always begins a number, as there is no subtraction: 5-3 gives 5 and then -3.
		if (c == '-' || IsDigit(c))
		{
			return ReadNumber();
		}
		if (IsLetter(c) || c == '_')
		{
			return ReadIdentifier();
		}
		// A lone slash included: no byte may stall the lexer.
		++_position;
		throw LexerException("unexpected character: " + EchoText(std::string(1, static_cast<char>(c))));
	}
	_tokenStart = _position;
	return Token::MakeEndOfFile();
}

Token Lexer::ReadIdentifier()
{
	const size_t start = _position;
	while (_position < _end)
	{
		const int c = Peek(0);
		if (IsLetter(c) || IsDigit(c) || c == '_')
		{
			++_position;
			continue;
		}
		// Other printable characters and whitespace end the word and stay for the next call;
		// control bytes and bytes above 126 are an error.
		if ((c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\r')
		{
			break;
		}
		throw LexerException("invalid character " + EchoText(std::string(1, static_cast<char>(c))) + "in identifer");
	}
	return Token::MakeIdentifier(_source.substr(start, _position - start));
}

Token Lexer::ReadNumber()
{
	bool negative = false;
	if (Peek(0) == '-')
	{
		negative = true;
		++_position;
	}
	const size_t start = _position;
	bool hasPoint = false;
	while (_position < _end)
	{
		const int c = Peek(0);
		if (c == '.')
		{
			hasPoint = true;
		}
		else if (!IsDigit(c))
		{
			break;
		}
		++_position;
	}
	const std::string text = _source.substr(start, _position - start);

	// The sign is applied after the conversion, so the digits alone must fit.
	if (hasPoint)
	{
		const float value = ConvertFloat(text);
		return Token::MakeFloat(negative ? -value : value);
	}
	const int32_t value = ConvertInteger(text);
	// The lowest integer is thus -2147483647, and the negation cannot overflow.
	return Token::MakeNumber(negative ? -value : value);
}

// There are no escapes, and a string may run across lines. Without a closing quote it takes the
// rest of the text and raises no error.
Token Lexer::ReadString()
{
	++_position; // the opening quote
	const size_t start = _position;
	while (_position < _end && _source[_position] != '"')
	{
		++_position;
	}
	std::string text = _source.substr(start, _position - start);
	// Stepping past _end here would make the subtraction in Peek wrap.
	if (_position < _end)
	{
		++_position; // the closing quote
	}
	return Token::MakeString(std::move(text));
}

} // namespace velmorand::cvscriptx
