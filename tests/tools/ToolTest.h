#pragma once
// What the black-box tests of the tools share: running a tool and checking a
// table of command lines against the tools' help and exit-code rules.

#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::testing
{

struct CommandLineCase
{
	std::vector<std::string> args;
	int exitCode;
	enum Output
	{
		HelpOnStdout, // the help text on standard output, nothing on standard error
		HelpOnStderr, // the help text on standard error after the error line, if any; nothing on standard output
		ParserError,  // a message (not the help) on standard error
		Silent,       // nothing on either
	} output;
	// With HelpOnStderr: the line before the help that says what is wrong (a
	// subcommand without an option it needs, an unknown subcommand); empty: none.
	std::string error = {};
};

// A usage error: exit 1, the line that says what is wrong and the help on standard error.
inline CommandLineCase UsageError(std::vector<std::string> args, std::string error)
{
	return { std::move(args), 1, CommandLineCase::HelpOnStderr, std::move(error) };
}

// Runs every case; `helpMarker` is a line only the help text holds.
inline void ExpectCommandLines(const std::string& tool, const std::string& helpMarker,
                               const std::vector<CommandLineCase>& cases)
{
	const std::string help = RunProgram(ProgramPath(tool), { "--help" }).out;
	ASSERT_NE(help.find(helpMarker), std::string::npos);
	for (const auto& c : cases)
	{
		std::string line = tool;
		for (const auto& a : c.args)
		{
			line += " " + a;
		}
		SCOPED_TRACE(line);
		const auto run = RunProgram(ProgramPath(tool), c.args);
		EXPECT_EQ(run.exitCode, c.exitCode);
		const bool helpOut = run.out.find(helpMarker) != std::string::npos;
		const bool helpErr = run.err.find(helpMarker) != std::string::npos;
		switch (c.output)
		{
		case CommandLineCase::HelpOnStdout:
			EXPECT_TRUE(helpOut);
			EXPECT_EQ(run.err, "");
			// The help text and a line end: it ends in an empty line.
			EXPECT_TRUE(run.out.ends_with("\n\n"));
			break;
		case CommandLineCase::HelpOnStderr:
			EXPECT_EQ(run.err, c.error.empty() ? help : c.error + "\n" + help);
			EXPECT_EQ(run.out, "");
			break;
		case CommandLineCase::ParserError:
			EXPECT_FALSE(helpErr);
			EXPECT_FALSE(run.err.empty());
			EXPECT_EQ(run.out, "");
			break;
		case CommandLineCase::Silent:
			EXPECT_EQ(run.err, "");
			EXPECT_EQ(run.out, "");
			break;
		}
	}
}

} // namespace velmorand::testing
