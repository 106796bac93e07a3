// Preloaded into a program by a test (LD_PRELOAD): small blocks freed are held back a
// while, filled with a pattern, and looked at again before the C library gets them: a
// block something wrote into after its free is said on standard error (its size, the
// bytes written, where it was freed from) and the process ends with exit status 86.
// It sees what the C library's own heap checks see only by chance, when the bytes
// written happen to be a free list's: a thread of a library that writes into memory
// another thread freed, however seldom the one meets a block handed out again.
//
//   VELMORAND_FREED_HELD=N     blocks held back at once (default 8192), each of at
//                              most 1 KiB
//   VELMORAND_FREED_LOOKED=f   at the exit, "looked at N" is written to the file f: the
//                              blocks looked at again, so a test knows it watched
//   VELMORAND_SLOW_BROADCAST=N a thread other than the main one that wakes a
//                              condition's waiters is held up N microseconds first, as
//                              a busy machine may stop it there
//
// Built without the sanitizers, for programs built without them: a sanitizer's own
// quarantine would hold freed memory back already, and see nothing a library writes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" void __libc_free(void*);

namespace
{
using Free = void(void*);
using UsableSize = std::size_t(void*);

constexpr std::size_t k_Largest = 1024;
// Zero, as freed memory often is: a library's thread that still releases a lock or
// wakes a condition's waiters in it then finds them idle, instead of waiting for ever
// on garbage.
constexpr unsigned char k_Pattern = 0;
constexpr int k_WrittenExit = 86;

struct Held
{
	void* memory;
	std::size_t size;
	pid_t thread;
	void* caller;
};

Free* g_free = nullptr;
UsableSize* g_usableSize = nullptr;
Held* g_held = nullptr; // a ring of g_capacity, mapped apart from the heap
std::size_t g_capacity = 0;
std::size_t g_first = 0;
std::size_t g_count = 0;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::atomic<bool> g_ready { false };
std::atomic<uint64_t> g_looked { 0 };
thread_local bool t_inside = false;

void Say(const char* text)
{
	const std::size_t length = std::strlen(text);
	(void)!::write(2, text, length);
}

// Says what was written into a block since its free, and ends the process.
[[noreturn]] void Written(const Held& block, std::size_t from, std::size_t to)
{
	char line[512];
	int used = std::snprintf(line, sizeof(line),
	                         "freed-watch: a block of %zu bytes freed by %s %d was written after its free, "
	                         "bytes %zu to %zu:",
	                         block.size, block.thread == ::getpid() ? "the main thread" : "thread",
	                         static_cast<int>(block.thread), from, to);
	const auto* bytes = static_cast<const unsigned char*>(block.memory);
	for (std::size_t i = from; i < to && i < from + 32 && used < static_cast<int>(sizeof(line)) - 4; ++i)
	{
		used += std::snprintf(line + used, sizeof(line) - used, " %02x", bytes[i]);
	}
	Dl_info where {};
	const bool known = ::dladdr(block.caller, &where) != 0 && where.dli_fname != nullptr;
	std::snprintf(
	    line + used, sizeof(line) - used, "\nfreed-watch: freed from %s+0x%zx (%s)\n", known ? where.dli_fname : "?",
	    known ? static_cast<std::size_t>(static_cast<char*>(block.caller) - static_cast<char*>(where.dli_fbase))
	          : reinterpret_cast<std::size_t>(block.caller),
	    known && where.dli_sname != nullptr ? where.dli_sname : "?");
	Say(line);
	::_exit(k_WrittenExit);
}

void Check(const Held& block)
{
	g_looked.fetch_add(1, std::memory_order_relaxed);
	const auto* bytes = static_cast<const unsigned char*>(block.memory);
	std::size_t from = block.size;
	std::size_t to = 0;
	for (std::size_t i = 0; i < block.size; ++i)
	{
		if (bytes[i] != k_Pattern)
		{
			from = std::min(from, i);
			to = i + 1;
		}
	}
	if (to != 0)
	{
		Written(block, from, to);
	}
}

__attribute__((constructor)) void Start()
{
	g_free = reinterpret_cast<Free*>(::dlsym(RTLD_NEXT, "free"));
	g_usableSize = reinterpret_cast<UsableSize*>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
	const char* held = std::getenv("VELMORAND_FREED_HELD");
	g_capacity = held != nullptr ? std::strtoull(held, nullptr, 10) : 8192;
	if (g_free == nullptr || g_usableSize == nullptr || g_capacity == 0)
	{
		return;
	}
	g_held = static_cast<Held*>(std::calloc(g_capacity, sizeof(Held)));
	g_ready.store(g_held != nullptr, std::memory_order_release);
}

__attribute__((destructor)) void Stop()
{
	const char* file = std::getenv("VELMORAND_FREED_LOOKED");
	if (file == nullptr)
	{
		return;
	}
	if (FILE* out = std::fopen(file, "w"))
	{
		std::fprintf(out, "looked at %llu\n", static_cast<unsigned long long>(g_looked.load()));
		std::fclose(out);
	}
}
} // namespace

extern "C" void free(void* memory)
{
	if (memory == nullptr)
	{
		return;
	}
	if (g_free == nullptr)
	{
		__libc_free(memory); // before the constructor: what the loader frees goes straight back
		return;
	}
	if (!g_ready.load(std::memory_order_acquire) || t_inside)
	{
		g_free(memory);
		return;
	}
	const std::size_t size = g_usableSize(memory);
	if (size > k_Largest)
	{
		g_free(memory);
		return;
	}
	t_inside = true;
	// Only the caller: an unwinder asked from here would take the lock of the unwinder
	// that may be freeing.
	Held block { memory, size, static_cast<pid_t>(::syscall(SYS_gettid)), __builtin_return_address(0) };
	std::memset(memory, k_Pattern, size);
	while (g_lock.test_and_set(std::memory_order_acquire))
	{
	}
	Held oldest {};
	bool evict = g_count == g_capacity;
	if (evict)
	{
		oldest = g_held[g_first];
		g_held[g_first] = block;
		g_first = (g_first + 1) % g_capacity;
	}
	else
	{
		g_held[(g_first + g_count) % g_capacity] = block;
		++g_count;
	}
	g_lock.clear(std::memory_order_release);
	if (evict)
	{
		Check(oldest);
		g_free(oldest.memory);
	}
	t_inside = false;
}

// A thread other than the main one that wakes a condition's waiters is held up first.
extern "C" int pthread_cond_broadcast(pthread_cond_t* condition)
{
	using Broadcast = int(pthread_cond_t*);
	static Broadcast* const next =
	    reinterpret_cast<Broadcast*>(::dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2"));
	static const long pause = []
	{
		const char* text = std::getenv("VELMORAND_SLOW_BROADCAST");
		return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
	}();
	if (pause > 0 && ::syscall(SYS_gettid) != ::getpid())
	{
		::usleep(static_cast<useconds_t>(pause));
	}
	return next(condition);
}
