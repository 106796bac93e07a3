// The game program: the quit signals caught from its first line to its last (a quit
// ends the process once its outputs and log are done), command line and its outputs
// judged, then the banner, start-up, frame loop, the reason start-up ended (or the
// asked-for screenshot was not written) on standard error, a log that lost lines as a
// failed run, memory that ran out said without needing more, and the last-resort
// handler that reports an escaping error there and in a message box.

#include "Arguments.h"
#include "Common/LogSink.h"
#include "Common/NotEnoughMemory.h"
#include "Game.h"
#include "Windowing/ErrorMessageBox.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <velmorand/output/WholeFile.h>

namespace
{
// Before main nothing can catch what a static initializer throws (the option reader
// compiles its patterns there): memory that runs out then is said, and the program
// ends as it does for memory anywhere. From main on the usual handler is back.
std::terminate_handler g_usualTerminate = nullptr;

[[noreturn]] void EndBeforeMain()
{
	// Without an exception in flight a rethrow would end here again, and again.
	if (std::current_exception() == nullptr)
	{
		g_usualTerminate();
		std::abort();
	}
	try
	{
		throw;
	}
	catch (const std::bad_alloc&)
	{
		velmorand::SayOnStandardError(velmorand::load::NotEnoughMemory("start-up").what());
		std::_Exit(1);
	}
	catch (...)
	{
	}
	g_usualTerminate();
	std::abort();
}

[[maybe_unused]] const bool k_TerminateBeforeMain = (g_usualTerminate = std::set_terminate(&EndBeforeMain), true);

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
		if (!velmorand::load::NamingStep("the command line",
		                                 [&] { return velmorand::ParseArguments(argc, argv, args, exitCode); }))
		{
			return exitCode;
		}
		// Only now: a standard output that is a file the game reads gets nothing.
		velmorand::PrintBanner();
		// Destroyed on every path out of here, so the services always shut down
		// before SDL and the loggers.
		auto game = std::make_unique<velmorand::Game>(std::move(args));
		exitCode = 0;
		// Noted before it is said: a quit's end may come while standard error is slow.
		if (!game->Initialize() || !game->Run())
		{
			exitCode = 1;
			velmorand::QuitRequest::NoteStatus(exitCode);
			// The log holds it too, but may be a file the user never opens.
			if (!game->GetStartUpError().empty())
			{
				std::cerr << game->GetStartUpError() << std::endl;
			}
		}
		else if (!game->GetScreenshotFailure().empty())
		{
			exitCode = 1;
			velmorand::QuitRequest::NoteStatus(exitCode);
			std::cerr << game->GetScreenshotFailure() << std::endl;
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
	// Each noted before it is said, as above.
	catch (const velmorand::load::NotEnoughMemory& error)
	{
		velmorand::QuitRequest::NoteStatus(1);
		// Before the game and its log: standard error alone.
		velmorand::SayOnStandardError(error.what());
		return 1;
	}
	catch (const std::bad_alloc&)
	{
		velmorand::QuitRequest::NoteStatus(1);
		velmorand::SayOnStandardError(velmorand::load::NotEnoughMemory("start-up").what());
		return 1;
	}
	catch (const std::exception& error)
	{
		velmorand::QuitRequest::NoteStatus(1);
		std::cerr << error.what() << std::endl;
		velmorand::ShowErrorMessageBox("Fatal error", error.what());
		return 1;
	}
}
} // namespace

int main(int argc, char** argv)
{
	std::set_terminate(g_usualTerminate);
	// From the first line: a quit signal never ends the program by its default action,
	// before the game catches it or after the game is gone; and it ends the process
	// within a second, wherever the main thread is.
	velmorand::QuitRequest::CatchForTheProcess();
	velmorand::QuitRequest::WatchTheEnd();
	const int exitCode = Play(argc, argv);
	if (velmorand::Game::LeftToTheSystem())
	{
		velmorand::QuitRequest::EndProcess(exitCode);
	}
	// A quit during the exit's own teardown ends the process with the run's status.
	velmorand::QuitRequest::NoteStatus(exitCode);
	return exitCode;
}
