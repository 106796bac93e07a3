#include "Script.h"

#include "3D/LandIslandInterface.h"
#include "Common/FileLines.h"
#include "ECS/Archetypes/ArchetypeUtils.h"
#include "FeatureScriptCommands.h"
#include "Locator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <optional>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <velmorand/EchoText.h>
#include <velmorand/LoadWork.h>
#include <velmorand/registry/Registry.h>

namespace velmorand::cvscriptx
{

namespace
{

// Converts one side of a position the way the standard conversion does; the side
// must be used up entirely. An empty side converts nothing and counts as 0.
std::optional<float> ConvertCoordinate(const std::string& text)
{
	const char* first = text.c_str();
	char* end = nullptr;
	const float value = std::strtof(first, &end);
	if (end != first + text.size() || !std::isfinite(value))
	{
		return std::nullopt;
	}
	return value;
}

// A quoted text "x,z" with exactly one comma and two finite numbers.
std::optional<glm::vec2> ParsePosition(const std::string& text)
{
	if (std::count(text.begin(), text.end(), ',') != 1)
	{
		return std::nullopt;
	}
	const size_t comma = text.find(',');
	const auto x = ConvertCoordinate(text.substr(0, comma));
	if (!x)
	{
		return std::nullopt;
	}
	const auto z = ConvertCoordinate(text.substr(comma + 1));
	if (!z)
	{
		return std::nullopt;
	}
	return glm::vec2(*x, *z);
}

// Ends a run at a quit asked for while its tokens are read; the statement being read
// is not run.
struct StopForQuit
{
};

std::string DescribeToken(const Token& token)
{
	switch (token.type)
	{
	case TokenType::Identifier:
		return "identifier " + EchoText(token.text);
	case TokenType::String:
		return "string \"" + EchoText(token.text) + "\"";
	case TokenType::Number:
		return fmt::format("number {}", token.Number());
	case TokenType::Float:
		return fmt::format("number {}", token.Float());
	case TokenType::Operator:
		switch (token.Operator())
		{
		case OperatorType::Equals:
			return "operator =";
		case OperatorType::Comma:
			return "operator ,";
		case OperatorType::OpenParenthesis:
			return "operator (";
		case OperatorType::CloseParenthesis:
			return "operator )";
		}
		return "operator";
	default:
		return "token";
	}
}

} // namespace

Script::Script() : Script(FeatureScriptCommands::Signatures) {}

Script::Script(ScriptCommandTable commands) : _commands(commands) {}

const ScriptCommandSignature& Script::LookupOrThrow(const std::string& name) const
{
	const auto* signature = FindCommand(_commands, name);
	if (signature == nullptr)
	{
		throw std::runtime_error("unknown command: " + EchoText(name));
	}
	return *signature;
}

void Script::Load(std::string source)
{
	// The lexer takes the text rather than a copy: a level is held once.
	Lexer lexer(std::move(source));
	_errorLocation = {};
	_interruptedAtLine = 0;
	// The statement being run, for the error's location; none between statements.
	size_t statementStart = 0;
	std::string command;
	try
	{
		RunStatements(lexer, statementStart, command);
	}
	catch (const StopForQuit&)
	{
		_interruptedAtLine = lexer.LineAt(command.empty() ? lexer.TokenStart() : statementStart);
	}
	catch (...)
	{
		_errorLocation.line = lexer.LineAt(command.empty() ? lexer.TokenStart() : statementStart);
		_errorLocation.command = EchoText(command);
		throw;
	}
}

void Script::RunStatements(Lexer& lexer, size_t& statementStart, std::string& command)
{
	// Every token is charged with the bytes it took, so a quit is obeyed inside a level
	// of millions of lines, comments or tokens, not only before each statement.
	const auto fetch = [&]()
	{
		const size_t from = lexer.Position();
		_token = lexer.GetToken();
		if (load::Charge(load::BytesWork(lexer.Position() - from)))
		{
			throw StopForQuit {};
		}
	};

	// A token left from an earlier text belongs to that text's lexer.
	_token = Token {};
	fetch();

	while (_token.type != TokenType::EndOfFile)
	{
		if (_token.type == TokenType::Identifier)
		{
			if (_interruptCheck && _interruptCheck())
			{
				_interruptedAtLine = lexer.LineAt(lexer.TokenStart());
				return;
			}
			const std::string name = _token.text;
			statementStart = lexer.TokenStart();
			command = name;
			LookupOrThrow(name);

			fetch();
			if (!_token.IsOperator(OperatorType::OpenParenthesis))
			{
				throw std::runtime_error("expected ( after identifier " + EchoText(name));
			}

			std::vector<Token> arguments;
			PastTheMost past;
			fetch();
			if (!_token.IsOperator(OperatorType::CloseParenthesis))
			{
				while (true)
				{
					// No command takes more: a line of a million arguments is not held
					// whole. Its errors still come in their order (the list's, then the
					// conversions', then the count): a conversion asks nothing that the
					// rest of the line could change, so the first that fails is found now
					// and raised after those of the arguments before it.
					if (arguments.size() == k_MaxCommandParameters)
					{
						++past.count;
						if (!past.failure)
						{
							try
							{
								(void)TokenToParameter(_token);
							}
							catch (const std::exception&)
							{
								past.failure = std::current_exception();
							}
						}
					}
					else
					{
						arguments.push_back(_token);
					}
					fetch();
					if (_token.type != TokenType::Operator)
					{
						throw std::runtime_error("missing )");
					}
					if (_token.Operator() != OperatorType::Comma)
					{
						break;
					}
					fetch();
				}
				if (!_token.IsOperator(OperatorType::CloseParenthesis))
				{
					throw std::runtime_error("missing )");
				}
			}

			// The token that ends the statement: normally the line end. Anything else on
			// the line is passed over, so say so rather than lose it silently.
			fetch();
			if (_token.type != TokenType::EndOfLine && _token.type != TokenType::EndOfFile)
			{
				if (auto logger = spdlog::get("scripting");
				    logger &&
				    FirstInLoad(logger, spdlog::level::warn, "CVScriptX: text after a closing parenthesis is not run"))
				{
					SPDLOG_LOGGER_WARN(logger, "CVScriptX: {} after the closing parenthesis of {} is not run",
					                   DescribeToken(_token), EchoText(name));
				}
			}

			try
			{
				RunCommand(name, arguments, past);
			}
			catch (const ecs::archetypes::ObjectRefused& refusal)
			{
				if (!_refusedObject)
				{
					throw;
				}
				_refusedObject(
				    [&] {
					    return Location { lexer.LineAt(statementStart), EchoText(name) };
				    },
				    Refusal::PastTheAccount, refusal.what());
			}
			catch (const registry::NoEntityIndexLeft&)
			{
				// A level of more objects than the registry has indices keeps the ones it
				// made and goes on, as one past the account does.
				if (!_refusedObject)
				{
					throw;
				}
				_refusedObject(
				    [&] {
					    return Location { lexer.LineAt(statementStart), EchoText(name) };
				    },
				    Refusal::NoEntityIndexLeft, "the registry has no entity index left; no object is created");
			}
			command.clear();
		}
		fetch();
	}
}

void Script::RunCommand(const std::string& identifier, const std::vector<Token>& args)
{
	RunCommand(identifier, args, PastTheMost {});
}

void Script::RunCommand(const std::string& identifier, const std::vector<Token>& args, const PastTheMost& past)
{
	const auto* signature = FindCommand(_commands, identifier);
	if (signature == nullptr)
	{
		throw std::runtime_error("Missing script command signature");
	}

	std::vector<ScriptCommandParameter> parameters;
	parameters.reserve(args.size());
	for (const auto& arg : args)
	{
		parameters.push_back(TokenToParameter(arg));
	}
	if (past.failure)
	{
		std::rethrow_exception(past.failure);
	}

	const size_t expected = signature->ParameterCount();
	if (parameters.size() + past.count != expected)
	{
		throw std::runtime_error("Invalid number of script arguments");
	}
	for (size_t i = 0; i < expected; ++i)
	{
		if (parameters[i].type != signature->parameters[i])
		{
			throw std::runtime_error("Invalid script argument type");
		}
	}

	signature->command(parameters);
}

ScriptCommandParameter Script::TokenToParameter(const Token& token)
{
	switch (token.type)
	{
	case TokenType::Identifier:
		return ScriptCommandParameter(token.text);
	case TokenType::String:
		if (const auto position = ParsePosition(token.text))
		{
			const float height = Locator::landIsland.value().GetHeightAt(*position);
			return ScriptCommandParameter::MakeVector(glm::vec3(position->x, height, position->y));
		}
		return ScriptCommandParameter(token.text);
	case TokenType::Number:
		return ScriptCommandParameter::MakeNumber(token.Number());
	case TokenType::Float:
		return ScriptCommandParameter::MakeFloat(token.Float());
	case TokenType::None:
		throw std::runtime_error("Invalid token. Unable to proceed");
	case TokenType::EndOfFile:
		throw std::runtime_error("Unexpected EOF in script");
	case TokenType::EndOfLine:
		throw std::runtime_error("Unexpected EOL in script");
	case TokenType::Operator:
		throw std::runtime_error("Operator token as an argument is currently not supported");
	}
	throw std::runtime_error("Missing switch case for script token argument");
}

const ScriptCommandSignature* FindCommand(ScriptCommandTable table, std::string_view name)
{
	// A plain scan: the table is small and is searched twice per statement.
	const auto it = std::find_if(table.begin(), table.end(),
	                             [name](const ScriptCommandSignature& row) { return row.Name() == name; });
	return it == table.end() ? nullptr : &*it;
}

} // namespace velmorand::cvscriptx
