// The game program as main runs it, but with the pause key pressed before the first
// frame, as no user does in a test: the quit tests need the challenge's tasks to take
// their turns, so that the log has repeated lines to count.

#include "Arguments.h"
#include "Game.h"

#include <SDL.h>
#include <utility>

int main(int argc, char** argv)
{
	int exitCode = 1;
	velmorand::Arguments args;
	if (!velmorand::ParseArguments(argc, argv, args, exitCode))
	{
		return exitCode;
	}
	velmorand::Game game(std::move(args));
	if (!game.Initialize() || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		return 1;
	}
	SDL_Event key {};
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_p;
	SDL_PushEvent(&key);
	return game.Run() ? 0 : 1;
}
