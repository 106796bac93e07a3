// Compiled into every test program: the leak check at its end leaves out, by name,
// only what tests/LeakSuppressions.txt lists (the GL driver's own allocations).
extern "C" const char* __lsan_default_options()
{
	return "suppressions=" VELMORAND_LEAK_SUPPRESSIONS;
}

// The sanitizer's record of the dynamic thread-local blocks that the GL driver's threads
// take can keep one that is gone by the leak check, whose tracer then faults reading it
// ("Tracer caught signal 11") and fails a run that leaked nothing. The program's own
// thread-locals are static, so the check still sees everything of the project's. Weak:
// a program that draws nothing in its own process may set options of its own.
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
	return "intercept_tls_get_addr=0";
}
