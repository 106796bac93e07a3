// The sanitized game's leak check, as every test program has it: what
// tests/LeakSuppressions.txt names (the GL driver's own allocations) is left out, with
// the driver's modules kept loaded to the end once a GL context has loaded them, so that
// its frames still have those names (SDL unloads them with its last GL window). A run
// that draws nothing loads no driver. Nothing in a build without the sanitizers.

#if defined(__SANITIZE_ADDRESS__)
#include "Process/Next.h"

#include <SDL_video.h>
#include <dlfcn.h>
#include <initializer_list>

extern "C" const char* __lsan_default_options()
{
	return "suppressions=" VELMORAND_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

// SDL's, with the driver's modules it loaded kept to the end.
extern "C" SDL_GLContext SDL_GL_CreateContext(SDL_Window* window)
{
	constinit static velmorand::process::Next<SDL_GLContext(SDL_Window*)> next { "SDL_GL_CreateContext" };
	SDL_GLContext context = next()(window);
	for (const char* module : { "libEGL_mesa.so.0", "libGLX_mesa.so.0", VELMORAND_DRI_DIR "/swrast_dri.so" })
	{
		// Only one already loaded: no other is mapped.
		(void)dlopen(module, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
	}
	return context;
}
#endif
