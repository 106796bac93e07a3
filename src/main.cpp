// The game program: the quit signals caught from its first line to its last (a quit
// ends the process once its outputs and log are done), command line and its outputs
// judged, then the banner, start-up, frame loop, the reason start-up ended (or the
// asked-for screenshot was not written) on standard error, a log that lost lines as a
// failed run, and the last-resort handler that reports an escaping error there and in
// a message box.

#include "Arguments.h"
#include "Common/LogSink.h"
#include "Game.h"

#include <SDL_messagebox.h>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <velmorand/output/WholeFile.h>

namespace
{
// The run from the command line to the game's end; its exit status.
int Play(int argc, char** argv)
{
	// A file-size limit fails the write that meets it, which each writer reports,
	// instead of ending the game by SIGXFSZ.
	velmorand::output::MeetFileSizeLimitAsError();

	int exitCode = 1;
	velmorand::Arguments args;
	try
	{
		if (!velmorand::ParseArguments(argc, argv, args, exitCode))
		{
			return exitCode;
		}
		// Only now: a standard output that is a file the game reads gets nothing.
		velmorand::PrintBanner();
		// Destroyed on every path out of here, so the services always shut down
		// before SDL and the loggers.
		auto game = std::make_unique<velmorand::Game>(std::move(args));
		exitCode = 0;
		if (!game->Initialize() || !game->Run())
		{
			// The log holds it too, but may be a file the user never opens.
			if (!game->GetStartUpError().empty())
			{
				std::cerr << game->GetStartUpError() << std::endl;
			}
			exitCode = 1;
		}
		else if (!game->GetScreenshotFailure().empty())
		{
			std::cerr << game->GetScreenshotFailure() << std::endl;
			exitCode = 1;
		}
		// The game's end writes the last lines; a log that lost lines fails the run,
		// which it has said on standard error.
		const auto log = game->GetLog();
		game.reset();
		if (log->Failed())
		{
			exitCode = 1;
		}
		return exitCode;
	}
	catch (const std::exception& error)
	{
		std::cerr << error.what() << std::endl;
		SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Fatal error", error.what(), nullptr);
		return 1;
	}
}
} // namespace

int main(int argc, char** argv)
{
	// From the first line: a quit signal never ends the program by its default action,
	// before the game catches it or after the game is gone.
	velmorand::QuitRequest::CatchForTheProcess();
	const int exitCode = Play(argc, argv);
	if (velmorand::Game::LeftToTheSystem())
	{
		velmorand::QuitRequest::EndProcess(exitCode);
	}
	return exitCode;
}
