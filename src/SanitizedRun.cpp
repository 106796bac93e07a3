// The sanitized game's leak check, as every test program has it: what
// tests/LeakSuppressions.txt names (the GL driver's own allocations) is left out, with
// the driver's modules kept loaded to the end so that its frames still have those names
// (SDL unloads them with its last GL window). Nothing in a build without the sanitizers.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <initializer_list>

extern "C" const char* __lsan_default_options()
{
	return "suppressions=" VELMORAND_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

namespace
{
struct KeepGlDriver
{
	KeepGlDriver()
	{
		for (const char* module : { "libEGL_mesa.so.0", "libGLX_mesa.so.0", VELMORAND_DRI_DIR "/swrast_dri.so" })
		{
			// A module this machine lacks is not loaded later either.
			(void)dlopen(module, RTLD_NOW | RTLD_NODELETE);
		}
	}
} const keepGlDriver;
} // namespace
#endif
