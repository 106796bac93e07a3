/*
 * Begin and End write a stage's times into the current frame's slot of the ring, counting the
 * nesting level up and down, and Frame moves on to the next slot.
 */
#include "Common/Profiler.h"

#include <chrono>
#include <stdexcept>

namespace velmorand
{
namespace
{
std::size_t CheckedIndex(Profiler::Stage stage)
{
	const auto index = static_cast<std::size_t>(stage);
	if (index >= Profiler::StageCount)
	{
		throw std::out_of_range("Profiler stage out of range");
	}
	return index;
}
} // namespace

Profiler::TimePoint Profiler::Now()
{
	using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
	return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Profiler::Begin(Stage stage)
{
	auto& entry = _frames[_currentFrame].entries[CheckedIndex(stage)];
	entry.level = _currentLevel++;
	entry.start = Now();
	entry.ended = false;
}

void Profiler::End(Stage stage)
{
	auto& entry = _frames[_currentFrame].entries[CheckedIndex(stage)];
	--_currentLevel;
	entry.end = Now();
	entry.ended = true;
}

void Profiler::Frame()
{
	const auto previous = _currentFrame;
	// The ring wraps: after slot 99 comes (99 + 1) % 100 = 0, whose times are then overwritten.
	_currentFrame = static_cast<uint8_t>((previous + 1) % BufferSize);
	// One clock reading ends the old frame and starts the new, leaving no gap between them.
	const auto now = Now();
	_frames[_currentFrame].frameStart = now;
	_frames[previous].frameEnd = now;
}

} // namespace velmorand
