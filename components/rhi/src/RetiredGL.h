#pragma once
// GL queries and sync objects the back end is done with, given back to the driver only
// once the driver is surely done with them too. A check that does not wait can see an
// object complete while the driver's thread that completed it is still finishing:
// Mesa's software rasteriser raises a fence's count under its lock, then wakes the
// fence's waiters and unlocks it, and a check reads the count without the lock. An
// object given back at once (a query stamped again, a sync object deleted) can then
// free the driver's fence under that thread, which goes on writing into memory the
// C library has handed out again.
//
// So each object is kept until a mark made after it was retired (a timestamp query,
// which every driver completes only after all the work before it) is seen complete
// itself: by then every thread of the driver has finished what it did before. Marks
// are made at a frame's end and looked at without waiting; a query given back may be
// stamped again, and is handed out before a new one is made. Nothing is allocated
// after the start: a frame drawn in the teardown may find no memory left.

#include <array>
#include <chrono>
#include <cstdint>
#include <epoxy/gl.h>

namespace velmorand::rhi::detail
{

// The longest the back end waits for the driver to complete anything, far past any
// frame it draws: the driver's own wait may never end, and one that lost what it was
// waited for is not waited for again.
inline constexpr std::chrono::seconds kDriverWaitLimit { 10 };

// Whether the driver has completed a query, asked without waiting.
bool Available(GLuint query);
// Flushes the driver, then looks at a query until it is complete, in short pauses that
// grow, for no longer than `limit`: the driver's own wait for it may never end.
bool LookUntilAvailable(GLuint query, std::chrono::microseconds limit);

class RetiredGL
{
public:
	// Retired objects kept at most, and marks in flight at most: a driver that
	// completes no mark (one that lost it) holds a bounded number, the oldest retired
	// then given back, as such a driver is finishing nothing.
	static constexpr size_t kMostHeld = 4096;
	static constexpr size_t kMostMarks = 8;

	RetiredGL() = default;
	RetiredGL(const RetiredGL&) = delete;
	RetiredGL& operator=(const RetiredGL&) = delete;
	// Gives back what a last mark passes (waited for no longer than a moment); the rest
	// goes with the context.
	~RetiredGL();

	// A query to stamp: one given back, or a new one.
	GLuint Query();
	// Objects the back end will not look at again.
	void Retire(GLuint query);
	void Retire(GLsync sync);

	// At a frame's end: gives back what the marks seen complete have passed, and makes
	// a new mark.
	void EndFrame();

private:
	struct Retired
	{
		GLuint query = 0;
		GLsync sync = nullptr;
		uint64_t mark = 0; // the first mark made after it was retired
	};
	struct Mark
	{
		GLuint query = 0;
		uint64_t number = 0;
	};

	void Keep(Retired retired);
	void GiveBack(const Retired& retired);
	// Marks seen complete, oldest first, retired in turn; what they passed given back.
	void LookAtMarks();

	// Oldest first, in rings of a fixed size.
	template <typename T, size_t N> struct Ring
	{
		std::array<T, N> items {};
		size_t first = 0;
		size_t count = 0;
		[[nodiscard]] bool Full() const { return count == N; }
		T& Oldest() { return items[first]; }
		T& Newest() { return items[(first + count - 1) % N]; }
		void Push(const T& item) { items[(first + count++) % N] = item; }
		T Pop()
		{
			T item = items[first];
			first = (first + 1) % N;
			--count;
			return item;
		}
	};

	Ring<Retired, kMostHeld> _retired;
	Ring<Mark, kMostMarks> _marks;
	// Queries given back, to be stamped again.
	std::array<GLuint, kMostHeld> _free {};
	size_t _freeCount = 0;
	uint64_t _nextMark = 1;
	uint64_t _passed = 0; // the newest mark seen complete
};

} // namespace velmorand::rhi::detail
