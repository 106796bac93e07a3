#pragma once
// GPU timing of frames and views with timestamp queries. Results are read a few
// frames later, so the CPU waits for the GPU only when every query set is still
// in flight. A query read is never stamped again at once: it is retired, and the
// next use of its set takes queries the driver is surely done with (RetiredGL.h).

#include "RetiredGL.h"

#include <array>
#include <cstdint>
#include <epoxy/gl.h>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi::detail
{

class GpuTimerGL
{
public:
	struct ViewTiming
	{
		ViewId view = 0;
		int64_t cpuBegin = 0; // steady clock, nanoseconds
		int64_t cpuEnd = 0;
		int64_t gpuBegin = 0; // GPU clock, nanoseconds
		int64_t gpuEnd = 0;
	};
	struct FrameTiming
	{
		int64_t gpuBegin = 0;
		int64_t gpuEnd = 0;
		bool perView = false;
		std::vector<ViewTiming> views;
	};

	static constexpr size_t kFramesInFlight = 4;

	explicit GpuTimerGL(RetiredGL& retired) : _retiredGL(retired) {}
	GpuTimerGL(const GpuTimerGL&) = delete;
	GpuTimerGL& operator=(const GpuTimerGL&) = delete;
	// Retires what it holds, read or not.
	~GpuTimerGL();

	void BeginFrame(bool perView);
	void BeginView(ViewId view);
	void EndView();
	void EndFrame();

	// The newest frame whose timings arrived since the last call, if any.
	bool Collect(FrameTiming& timing);
	// Frames whose timings are still on their way.
	[[nodiscard]] uint32_t InFlight() const;

private:
	struct QuerySet
	{
		std::vector<GLuint> queries; // this use's, each stamped once
		uint32_t used = 0;
		bool pending = false;
		FrameTiming timing;
	};

	void Stamp(QuerySet& set);
	void Read(QuerySet& set);
	void RetireQueries(QuerySet& set);

	RetiredGL& _retiredGL;
	std::array<QuerySet, kFramesInFlight> _sets;
	size_t _current = 0;
	FrameTiming _latest;
	bool _hasLatest = false;
	bool _waitForStamps = true; // until a stamp never came
};

} // namespace velmorand::rhi::detail
