#include "GpuTimerGL.h"

#include <chrono>
#include <thread>
#include <utility>

namespace velmorand::rhi::detail
{
namespace
{

// How long a stamp is waited for, in milliseconds: far past any frame the driver draws.
constexpr int k_StampTries = 10000;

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
		if (!set.queries.empty())
		{
			glDeleteQueries(static_cast<GLsizei>(set.queries.size()), set.queries.data());
		}
	}
}

void GpuTimerGL::Stamp(QuerySet& set)
{
	if (set.used == set.queries.size())
	{
		GLuint query = 0;
		glGenQueries(1, &query);
		set.queries.push_back(query);
	}
	glQueryCounter(set.queries[set.used++], GL_TIMESTAMP);
}

// Stamps run frame begin, then begin and end of each view, then frame end. Allocates
// nothing: a frame drawn in the teardown reads what is pending, where memory may be gone.
void GpuTimerGL::Read(QuerySet& set)
{
	// A stamp is waited for only once the driver has it: one it never handed on to its
	// threads (a frame that drew nothing) would be waited for for ever, so it is flushed
	// on, and a stamp still missing after a while is read as none.
	const auto stamp = [&set](std::size_t i)
	{
		GLuint available = GL_FALSE;
		for (int tries = 0; tries < k_StampTries; ++tries)
		{
			glGetQueryObjectuiv(set.queries[i], GL_QUERY_RESULT_AVAILABLE, &available);
			if (available != GL_FALSE)
			{
				break;
			}
			glFlush();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		GLuint64 value = 0;
		if (available != GL_FALSE)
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
	set.used = 0;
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
		GLuint available = GL_FALSE;
		glGetQueryObjectuiv(set.queries[set.used - 1], GL_QUERY_RESULT_AVAILABLE, &available);
		if (available == GL_FALSE)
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
