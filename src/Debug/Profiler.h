#pragma once
// The profiler window: the rendering layer's frame timing and resource counts, the
// engine's per-stage CPU timing and the GPU time of each view as flame graphs.
// While it is open the layer measures GPU times.

#include "Common/Profiler.h"
#include "Debug/Window.h"

#include <array>
#include <cstdint>

namespace velmorand::rhi
{
struct Stats;
}

namespace velmorand::debug::gui
{

// Flame items of one engine frame record: stage i in milliseconds from the frame's
// start, with its nesting level and name.
void CpuStageGetter(float* start, float* end, uint8_t* level, const char** caption, const void* data, int index);
// Flame items of the layer's statistics (rhi::Stats): view i in milliseconds from
// the GPU frame's start, all at level 0, with the view's name.
void GpuViewGetter(float* start, float* end, uint8_t* level, const char** caption, const void* data, int index);

class Profiler final : public Window
{
public:
	static constexpr std::size_t RingSize = 100;

	Profiler();

	void Open() override;
	void Close() override;
	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event&) override {}
	void ProcessEventAlways(const SDL_Event&) override {}

	[[nodiscard]] const std::array<float, RingSize>& GetFrameTimes() const { return _frameTimes; }
	[[nodiscard]] const std::array<float, RingSize>& GetFpsValues() const { return _fpsValues; }
	[[nodiscard]] uint8_t GetFrameTimesIndex() const { return _frameTimesIndex; }

private:
	void DrawCounts(const rhi::Stats& stats) const;
	static void DrawDetails(const velmorand::Profiler::FrameData& frame, const rhi::Stats& stats);

	std::array<float, RingSize> _frameTimes {};
	uint8_t _frameTimesIndex = 0;
	std::array<float, RingSize> _fpsValues {};
	uint8_t _fpsIndex = 0;
};

} // namespace velmorand::debug::gui
