#include "GpuTimerGL.h"

#include <chrono>
#include <utility>

namespace velmorand::rhi::detail
{
namespace
{

int64_t NowNs()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

} // namespace

GpuTimerGL::~GpuTimerGL()
{
	for (QuerySet& set : _sets)
	{
		RetireQueries(set);
	}
}

void GpuTimerGL::RetireQueries(QuerySet& set)
{
	for (uint32_t i = 0; i < set.used; ++i)
	{
		_retiredGL.Retire(set.queries[i]);
	}
	set.used = 0;
}

// A set's vector keeps its size from use to use: once its frames have had their views,
// stamping allocates nothing.
void GpuTimerGL::Stamp(QuerySet& set)
{
	const GLuint query = _retiredGL.Query();
	if (set.used == set.queries.size())
	{
		set.queries.push_back(query);
	}
	else
	{
		set.queries[set.used] = query;
	}
	glQueryCounter(set.queries[set.used++], GL_TIMESTAMP);
}

// Stamps run frame begin, then begin and end of each view, then frame end. Allocates
// nothing: a frame drawn in the teardown reads what is pending, where memory may be gone.
void GpuTimerGL::Read(QuerySet& set)
{
	// Stamps complete in order: once the frame's last is there, all are. Otherwise the
	// driver is flushed, so that a frame that drew nothing is handed on to its threads
	// too, and the stamp is looked at until it comes, but not for ever: one still missing
	// then is read as none, and no stamp is waited for again: a driver that lost one may
	// lose more. The driver's own wait for a stamp is not used, as it may never end.
	const GLuint last = set.queries[set.used - 1];
	if (_waitForStamps && !Available(last))
	{
		_waitForStamps = LookUntilAvailable(last, kDriverWaitLimit);
	}
	const auto stamp = [&set](std::size_t i)
	{
		GLuint64 value = 0;
		if (Available(set.queries[i]))
		{
			glGetQueryObjectui64v(set.queries[i], GL_QUERY_RESULT, &value);
		}
		return static_cast<int64_t>(value);
	};
	set.timing.gpuBegin = stamp(0);
	for (size_t i = 0; i < set.timing.views.size(); ++i)
	{
		set.timing.views[i].gpuBegin = stamp(1 + 2 * i);
		set.timing.views[i].gpuEnd = stamp(2 + 2 * i);
	}
	set.timing.gpuEnd = stamp(set.used - 1);
	set.pending = false;
	RetireQueries(set);
	// The set's own timing is made anew when it is used again.
	std::swap(_latest, set.timing);
	_hasLatest = true;
}

void GpuTimerGL::BeginFrame(bool perView)
{
	QuerySet& set = _sets[_current];
	if (set.pending)
	{
		Read(set); // every set is in flight: wait for the oldest
	}
	set.timing.perView = perView;
	set.timing.views.clear();
	Stamp(set);
}

void GpuTimerGL::BeginView(ViewId view)
{
	QuerySet& set = _sets[_current];
	if (set.timing.perView)
	{
		set.timing.views.push_back({ view, NowNs() });
		Stamp(set);
	}
}

void GpuTimerGL::EndView()
{
	QuerySet& set = _sets[_current];
	if (set.timing.perView && !set.timing.views.empty())
	{
		set.timing.views.back().cpuEnd = NowNs();
		Stamp(set);
	}
}

void GpuTimerGL::EndFrame()
{
	QuerySet& set = _sets[_current];
	Stamp(set);
	set.pending = true;
	_current = (_current + 1) % kFramesInFlight;
}

bool GpuTimerGL::Collect(FrameTiming& timing)
{
	// Queries complete in order: the oldest set is the one after the newest.
	for (size_t i = 0; i < kFramesInFlight; ++i)
	{
		QuerySet& set = _sets[(_current + i) % kFramesInFlight];
		if (!set.pending)
		{
			continue;
		}
		if (!Available(set.queries[set.used - 1]))
		{
			break;
		}
		Read(set);
	}
	if (!_hasLatest)
	{
		return false;
	}
	timing = std::move(_latest);
	_hasLatest = false;
	return true;
}

uint32_t GpuTimerGL::InFlight() const
{
	uint32_t count = 0;
	for (const QuerySet& set : _sets)
	{
		count += set.pending ? 1 : 0;
	}
	return count;
}

} // namespace velmorand::rhi::detail
