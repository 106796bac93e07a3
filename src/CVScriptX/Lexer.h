#pragma once
// Cuts feature-script text into tokens, one per call. Works on raw bytes and knows
// nothing of commands; bad input raises an error that ends the run of the text.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmorand::cvscriptx
{

enum class TokenType : uint32_t
{
	None = 0, // never produced; the parser's state before its first token
	EndOfFile = 1,
	EndOfLine = 2,
	Identifier = 3,
	String = 4,
	Number = 5,
	Float = 6,
	Operator = 7,
};

enum class OperatorType : uint32_t
{
	Equals = 1,
	Comma = 2,
	OpenParenthesis = 3,
	CloseParenthesis = 4,
};

struct Token
{
	// One 32-bit cell whose meaning follows from the token's type.
	union Value
	{
		int32_t number;
		float floatNumber;
		OperatorType op;
	};

	TokenType type = TokenType::None;
	Value value { 0 };
	std::string text;

	static Token MakeEndOfFile() { return Token { TokenType::EndOfFile, { 0 }, {} }; }
	static Token MakeEndOfLine() { return Token { TokenType::EndOfLine, { 0 }, {} }; }
	static Token MakeIdentifier(std::string name) { return Token { TokenType::Identifier, { 0 }, std::move(name) }; }
	static Token MakeString(std::string text) { return Token { TokenType::String, { 0 }, std::move(text) }; }
	static Token MakeNumber(int32_t number) { return Token { TokenType::Number, { .number = number }, {} }; }
	static Token MakeFloat(float number) { return Token { TokenType::Float, { .floatNumber = number }, {} }; }
	static Token MakeOperator(OperatorType op) { return Token { TokenType::Operator, { .op = op }, {} }; }

	[[nodiscard]] int32_t Number() const { return value.number; }
	[[nodiscard]] float Float() const { return value.floatNumber; }
	[[nodiscard]] OperatorType Operator() const { return value.op; }
	[[nodiscard]] bool IsOperator(OperatorType op) const { return type == TokenType::Operator && value.op == op; }
};

class LexerException : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

class Lexer
{
public:
	explicit Lexer(std::string source);

	// The next token; EndOfFile for ever once the end is reached. Throws LexerException
	// for bytes that cannot start or continue a token, std::invalid_argument and
	// std::out_of_range for number literals that do not convert.
	Token GetToken();

	// Where the last token began (or the byte that failed to begin one), as a byte
	// offset and as a 1-based line of the source. Lines are counted only when asked
	// for, so that a run costs nothing for them until it reports one.
	[[nodiscard]] size_t TokenStart() const { return _tokenStart; }
	// The byte offset the next token is looked for from.
	[[nodiscard]] size_t Position() const { return _position; }
	[[nodiscard]] size_t LineAt(size_t offset) const;

private:
	Token ReadIdentifier();
	Token ReadNumber();
	Token ReadString();
	void SkipToLineEnd();
	// The byte `ahead` places past the read position, or -1 past the end.
	[[nodiscard]] int Peek(size_t ahead) const;

	std::string _source;
	size_t _position = 0;
	size_t _end = 0;
	size_t _tokenStart = 0;
};

} // namespace velmorand::cvscriptx
