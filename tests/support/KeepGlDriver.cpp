// Compiled into the GL test programs: the GL driver's modules stay loaded to the end of
// the program. SDL unloads them with its last GL window, and the leak check at exit
// would then see what they hold as lost and their frames without names, which no
// suppression can match; loaded, what they keep is reachable and what they lose is
// left out by their names (tests/LeakSuppressions.txt).
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{

struct KeepGlDriver
{
	KeepGlDriver()
	{
		// The leak check's own test runs a child without it, to see the check as it was.
		if (std::getenv("VELMORAND_GL_DRIVER_UNLOADED") != nullptr)
		{
			return;
		}
		for (const char* module : { "libEGL_mesa.so.0", "libGLX_mesa.so.0", VELMORAND_DRI_DIR "/swrast_dri.so" })
		{
			// A module this machine lacks is not loaded later either.
			(void)dlopen(module, RTLD_NOW | RTLD_NODELETE);
		}
	}
} const keepGlDriver;

} // namespace
