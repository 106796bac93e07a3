// The game program as main runs it, but with the pause key pressed before the first
// frame, as no user does in a test: the quit tests need the challenge's tasks to take
// their turns, so that the log has repeated lines to count. A log that lost lines fails
// the run, as in main.

#include "Arguments.h"
#include "Common/LogSink.h"
#include "Game.h"

#include <SDL.h>
#include <memory>
#include <utility>

int main(int argc, char** argv)
{
	velmorand::QuitRequest::CatchForTheProcess();
	velmorand::QuitRequest::WatchTheEnd();
	int exitCode = 1;
	velmorand::Arguments args;
	if (!velmorand::ParseArguments(argc, argv, args, exitCode))
	{
		return exitCode;
	}
	auto game = std::make_unique<velmorand::Game>(std::move(args));
	if (!game->Initialize() || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		return 1;
	}
	SDL_Event key {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_p;
	SDL_PushEvent(&key);
	const bool ran = game->Run();
	const auto log = game->GetLog();
	game.reset();
	exitCode = ran && !log->Failed() ? 0 : 1;
	if (velmorand::Game::LeftToTheSystem())
	{
		velmorand::QuitRequest::EndProcess(exitCode);
	}
	return exitCode;
}
