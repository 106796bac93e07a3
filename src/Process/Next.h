#pragma once
// How the process's own definitions of the C library's calls (this folder: the
// allocator, threads, mappings and priorities) reach the definitions they stand before:
// the next in the loader's order (the sanitizers' runtime, or the C library), looked up
// at a call's first use and kept. dlsym may allocate or map while it looks: a call of
// the process's own that it makes then finds no next definition and is served another
// way, never by a lookup of its own (the allocator from a static buffer, a mapping by
// the system call).
// Compiled without the sanitizers, with every file here: the loader allocates through
// them before their runtime has started.

#include <atomic>

namespace velmorand::process
{

// dlsym(RTLD_NEXT, name), with Looking() true on this thread while it runs (asked by
// Next alone, never while a lookup runs).
void* FindNext(const char* name) noexcept;

// A lookup runs on this thread: the call asking is one dlsym itself made.
bool Looking() noexcept;

// One call's next definition, found once. Constant-initialised, so that it may be asked
// before any constructor of the program has run.
template <typename Function> class Next
{
public:
	constexpr explicit Next(const char* name) noexcept : _name(name) {}
	Next(const Next&) = delete;
	Next& operator=(const Next&) = delete;

	// Null while this thread's lookup runs, or where the process has none.
	Function* operator()() noexcept
	{
		if (__builtin_expect(_found.load(std::memory_order_acquire), 1))
		{
			return _function.load(std::memory_order_relaxed);
		}
		if (Looking())
		{
			return nullptr;
		}
		// Two threads that both look find the same.
		_function.store(reinterpret_cast<Function*>(FindNext(_name)), std::memory_order_relaxed);
		_found.store(true, std::memory_order_release);
		return _function.load(std::memory_order_relaxed);
	}

private:
	const char* _name;
	std::atomic<Function*> _function = nullptr;
	std::atomic<bool> _found = false;
};

} // namespace velmorand::process
