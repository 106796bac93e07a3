// Preloaded into a program by a test (LD_PRELOAD): acts at a frame's end, as the frame
// calls SDL_GL_SwapWindow. The swap numbered VELMORAND_SWAP_AT (counted from 1) creates
// the file VELMORAND_SWAP_FILE names, so that the test knows the frames got that far,
// then does what VELMORAND_SWAP_DO says: "block" never returns, as a driver that waits
// for ever; "escape" or "close" pushes the Esc key's press or the window's close into
// SDL's queue, as a user would, and swaps. Every other swap is SDL's own.

#include <SDL.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
	using Swap = void (*)(SDL_Window*);
	using Push = int (*)(SDL_Event*);
	using WindowId = Uint32 (*)(SDL_Window*);
	static const auto system = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
	static std::atomic<long> calls = 0;
	const char* at = std::getenv("VELMORAND_SWAP_AT");
	if (at == nullptr || ++calls != std::atol(at))
	{
		system(window);
		return;
	}
	if (const char* file = std::getenv("VELMORAND_SWAP_FILE"); file != nullptr)
	{
		::close(::open(file, O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
	}
	const char* push = std::getenv("VELMORAND_SWAP_DO");
	if (push != nullptr && std::strcmp(push, "block") == 0)
	{
		for (;;)
		{
			::pause(); // a signal's handler runs, and the wait goes on
		}
	}
	if (push != nullptr && (std::strcmp(push, "escape") == 0 || std::strcmp(push, "close") == 0))
	{
		SDL_Event event {};
		if (std::strcmp(push, "escape") == 0)
		{
			event.type = SDL_KEYDOWN;
			event.key.state = SDL_PRESSED;
			event.key.keysym.sym = SDLK_ESCAPE;
			event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
		}
		else
		{
			event.type = SDL_WINDOWEVENT;
			event.window.event = SDL_WINDOWEVENT_CLOSE;
			event.window.windowID = reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "SDL_GetWindowID"))(window);
		}
		reinterpret_cast<Push>(dlsym(RTLD_DEFAULT, "SDL_PushEvent"))(&event);
	}
	system(window);
}
