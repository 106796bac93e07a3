#pragma once
// The work a load does, counted so that a quit is obeyed inside any one file's load
// and not only between files. Readers and loaders charge what they do as they go (an
// entry, a record, a KiB of bytes looked at, inflated or copied); every CheckWork
// units the check the host installed is asked. The tools install none, so for them
// charging costs a counter and nothing ever stops.
//
// Once the check has answered yes it stays yes: a reader returns its Interrupted
// result, and a loader that meets that result (or sees Quitting) throws Interrupted,
// which passes the handlers that skip a broken file and ends the load where it is.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace velmorand::load
{

// Units of work between two asks. A unit costs at most a few microseconds (an entry
// made into a mesh, a KiB inflated), so the check is asked many times a second
// whatever a file holds.
inline constexpr uint64_t CheckWork = 4096;

// What ends a whole load, not just one file's: not a runtime error, so that no
// handler of a broken file takes it for one. A handler that catches every exception
// lets these through first (`catch (const load::Ended&) { throw; }`).
class Ended : public std::exception
{
};

// What a loader throws once a quit was asked for.
class Interrupted final : public Ended
{
public:
	[[nodiscard]] const char* what() const noexcept override { return "the load stopped: a quit was asked for"; }
};

// What a load throws when memory runs out for a file or a step of the game: "<file or
// step>: not enough memory to load it". Not a runtime error either: the game cannot go
// on from it, so it ends start-up with that line instead of skipping the file. Made
// and said without allocating, since no more memory may be had: the text is held in
// the object (a name past its room is cut short).
class NotEnoughMemory final : public Ended
{
public:
	explicit NotEnoughMemory(const std::filesystem::path& file) noexcept : NotEnoughMemory(file.native().c_str()) {}
	explicit NotEnoughMemory(const char* subject) noexcept
	{
		static constexpr char reason[] = ": not enough memory to load it";
		const std::size_t room = sizeof(_text) - sizeof(reason);
		std::size_t length = 0;
		while (length < room && subject[length] != '\0')
		{
			_text[length] = subject[length];
			++length;
		}
		for (std::size_t i = 0; i < sizeof(reason); ++i)
		{
			_text[length + i] = reason[i];
		}
	}
	[[nodiscard]] const char* what() const noexcept override { return _text; }

private:
	char _text[4096 + 64];
};

// The file or step being loaded now, as NamingFile and NamingStep name it, kept where
// the end for memory that ran out in an allocation no handler sees (a library's, another
// thread's) can read it without allocating: two fixed buffers, the one not being read
// written and then made current. A step stays named once it is over, so that the
// teardown after it is said as part of it.
namespace detail
{
struct Named
{
	char text[2][4096] = { "start-up", "start-up" };
	std::atomic<int> current { 0 };
	const char* subject = nullptr; // of the innermost naming, main thread only
};
inline Named& GetNamed()
{
	static Named named;
	return named;
}
inline void Publish(const char* subject) noexcept
{
	auto& named = GetNamed();
	const int next = 1 - named.current.load(std::memory_order_relaxed);
	std::size_t length = 0;
	for (; length + 1 < sizeof(named.text[next]) && subject[length] != '\0'; ++length)
	{
		named.text[next][length] = subject[length];
	}
	named.text[next][length] = '\0';
	named.current.store(next, std::memory_order_release);
}
} // namespace detail

// Names the subject for as long as it lives; the outer one is named again after it.
class Naming
{
public:
	explicit Naming(const char* subject) noexcept : _outer(detail::GetNamed().subject)
	{
		detail::GetNamed().subject = subject;
		detail::Publish(subject);
	}
	~Naming()
	{
		detail::GetNamed().subject = _outer;
		if (_outer != nullptr)
		{
			detail::Publish(_outer);
		}
	}
	Naming(const Naming&) = delete;
	Naming& operator=(const Naming&) = delete;

private:
	const char* _outer;
};

// What is being loaded now: the innermost file or step named, or the last step; "start-up"
// before any. Any thread may ask; the text is not copied.
[[nodiscard]] inline const char* NamedNow() noexcept
{
	auto& named = detail::GetNamed();
	return named.text[named.current.load(std::memory_order_acquire)];
}

// Runs the load of one file; an allocation that fails in it becomes NotEnoughMemory
// naming the file (the innermost file named, where loads nest).
template <typename Load> decltype(auto) NamingFile(const std::filesystem::path& file, Load&& load)
{
	const Naming naming(file.c_str());
	try
	{
		return std::forward<Load>(load)();
	}
	catch (const std::bad_alloc&)
	{
		throw NotEnoughMemory(file);
	}
}

// As NamingFile, for a step of the game that is no file ("start-up").
template <typename Step> decltype(auto) NamingStep(const char* step, Step&& run)
{
	const Naming naming(step);
	try
	{
		return std::forward<Step>(run)();
	}
	catch (const std::bad_alloc&)
	{
		throw NotEnoughMemory(step);
	}
}

namespace detail
{
struct State
{
	std::function<bool()> check;
	uint64_t work = 0;
	uint64_t askAt = CheckWork;
	bool quitting = false;
};
inline State& GetState()
{
	static State state;
	return state;
}
} // namespace detail

// The host's check (main thread only), asked during every load until replaced; an
// empty one removes it. Installing forgets an earlier answer.
inline void SetQuitCheck(std::function<bool()> check)
{
	auto& state = detail::GetState();
	state.check = std::move(check);
	state.askAt = state.work + CheckWork;
	state.quitting = false;
}

// True once the check has answered yes.
[[nodiscard]] inline bool Quitting()
{
	return detail::GetState().quitting;
}

// Charges the work; true once a quit was asked for. The check is asked when the work
// since the last ask reaches CheckWork, so one charge of many units asks at once.
inline bool Charge(uint64_t units = 1)
{
	auto& state = detail::GetState();
	state.work += units;
	if (state.work >= state.askAt && !state.quitting)
	{
		state.askAt = state.work + CheckWork;
		state.quitting = state.check && state.check();
	}
	return state.quitting;
}

// As Charge, for a loader: throws Interrupted once a quit was asked for.
inline void ChargeOrStop(uint64_t units = 1)
{
	if (Charge(units))
	{
		throw Interrupted();
	}
}

// All the work charged so far, for tests and benchmarks that weigh a load.
[[nodiscard]] inline uint64_t WorkCharged()
{
	return detail::GetState().work;
}

// Units for so many bytes looked at, copied or made: one a KiB, at least one.
[[nodiscard]] constexpr uint64_t BytesWork(uint64_t bytes)
{
	return bytes / 1024 + 1;
}

} // namespace velmorand::load
