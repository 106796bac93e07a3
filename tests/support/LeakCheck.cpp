// Compiled into every test program: the leak check at its end leaves out, by name,
// only what tests/LeakSuppressions.txt lists (the GL driver's own allocations).
extern "C" const char* __lsan_default_options()
{
	return "suppressions=" VELMORAND_LEAK_SUPPRESSIONS;
}
