#pragma once
// Runs a feature script statement by statement: each command runs as soon as its
// closing parenthesis has been read, so it sees the world the lines above it built.

#include "Lexer.h"
#include "ScriptCommandParameter.h"
#include "ScriptCommandSignature.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace velmorand::cvscriptx
{

class Script
{
public:
	// Where a run of Load stopped with an error: the line of the statement that
	// raised it and that statement's command as written (as messages echo data
	// text: escaped and shortened), or, for bytes between statements, the line of
	// the bad token and no command.
	struct Location
	{
		size_t line = 0;
		std::string command;
	};

	// Runs against the game's command table.
	Script();
	// Runs against another table (tests and tools use a few rows of their own); the
	// table must outlive the object.
	explicit Script(ScriptCommandTable commands);

	// Runs every statement of the text. Errors leave as exceptions; statements before
	// the failing one keep their effects.
	void Load(std::string source);
	// Asked before each statement: once it answers true, Load stops there, as at the end
	// of the text (the game's quit during a long level). The tokens are charged as load
	// work (velmorand/LoadWork.h) too, and a quit that answers stops Load before the
	// statement being read.
	void SetInterruptCheck(std::function<bool()> check) { _interruptCheck = std::move(check); }
	// Why a statement's object was refused: what it would cost past the game's load
	// account, or no entity index left for it in the registry.
	enum class Refusal
	{
		PastTheAccount,
		NoEntityIndexLeft,
	};
	// Told of a statement whose object was refused (where it is, found when asked:
	// finding its line walks the text, why, and the reason's text): Load goes on with
	// the next statement. Without one the refusal ends Load as any error does.
	using RefusedObject =
	    std::function<void(const std::function<Location()>& where, Refusal refusal, const std::string& reason)>;
	void SetRefusedObject(RefusedObject refused) { _refusedObject = std::move(refused); }
	// The line of the statement Load stopped before when a quit stopped it; 0 otherwise.
	[[nodiscard]] size_t InterruptedAtLine() const { return _interruptedAtLine; }

	void RunCommand(const std::string& identifier, const std::vector<Token>& args);

	// A quoted "x,z" becomes a ground position through the island service.
	static ScriptCommandParameter TokenToParameter(const Token& token);

	[[nodiscard]] const Token& CurrentToken() const { return _token; }
	// Set when Load ends with an error; line 0 otherwise.
	[[nodiscard]] const Location& ErrorLocation() const { return _errorLocation; }

private:
	const ScriptCommandSignature& LookupOrThrow(const std::string& name) const;

	void RunStatements(Lexer& lexer, size_t& statementStart, std::string& command);

	// The arguments of a line past the most a command takes: counted, not held, and
	// the first of their conversions that fails kept to be raised in its turn.
	struct PastTheMost
	{
		size_t count = 0;
		std::exception_ptr failure;
	};
	void RunCommand(const std::string& identifier, const std::vector<Token>& args, const PastTheMost& past);

	ScriptCommandTable _commands;
	Token _token;
	Location _errorLocation;
	std::function<bool()> _interruptCheck;
	RefusedObject _refusedObject;
	size_t _interruptedAtLine = 0;
};

} // namespace velmorand::cvscriptx
