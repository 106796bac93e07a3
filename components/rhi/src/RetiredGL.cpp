#include "RetiredGL.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace velmorand::rhi::detail
{
namespace
{

// How long the teardown waits for its last mark: it draws nothing more, so a moment.
constexpr std::chrono::milliseconds k_LastMarkWait { 200 };
// The pauses between looks at a query: short at first, as most come within a frame's
// rasterising, then no longer than a small part of a frame.
constexpr std::chrono::microseconds k_FirstPause { 20 };
constexpr std::chrono::microseconds k_LongestPause { 100 };

} // namespace

bool Available(GLuint query)
{
	GLuint available = GL_FALSE;
	glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
	return available != GL_FALSE;
}

bool LookUntilAvailable(GLuint query, std::chrono::microseconds limit)
{
	glFlush();
	const auto until = std::chrono::steady_clock::now() + limit;
	for (auto pause = k_FirstPause; !Available(query) && std::chrono::steady_clock::now() < until;
	     pause = std::min(pause * 2, k_LongestPause))
	{
		std::this_thread::sleep_for(pause);
	}
	return Available(query);
}

RetiredGL::~RetiredGL()
{
	// A last mark for what is still held; once it is seen complete, all that came before
	// it is given back.
	EndFrame();
	if (_marks.count != 0 && LookUntilAvailable(_marks.Newest().query, k_LastMarkWait))
	{
		LookAtMarks();
	}
	// What is left (the last mark, which no later one can pass, and what a driver that
	// completed no mark still holds) goes with the context, whose end frees it.
	if (_freeCount != 0)
	{
		glDeleteQueries(static_cast<GLsizei>(_freeCount), _free.data());
	}
}

GLuint RetiredGL::Query()
{
	if (_freeCount != 0)
	{
		return _free[--_freeCount];
	}
	GLuint query = 0;
	glGenQueries(1, &query);
	return query;
}

void RetiredGL::Retire(GLuint query)
{
	Keep({ query, nullptr, _nextMark });
}

void RetiredGL::Retire(GLsync sync)
{
	Keep({ 0, sync, _nextMark });
}

void RetiredGL::Keep(Retired retired)
{
	if (_retired.Full())
	{
		LookAtMarks();
	}
	if (_retired.Full())
	{
		GiveBack(_retired.Pop());
	}
	_retired.Push(retired);
}

void RetiredGL::GiveBack(const Retired& retired)
{
	if (retired.sync != nullptr)
	{
		glDeleteSync(retired.sync);
	}
	else if (_freeCount < _free.size())
	{
		_free[_freeCount++] = retired.query;
	}
	else
	{
		glDeleteQueries(1, &retired.query);
	}
}

void RetiredGL::LookAtMarks()
{
	// Marks complete in order: the first still on its way ends the look.
	while (_marks.count != 0 && Available(_marks.Oldest().query))
	{
		const Mark mark = _marks.Pop();
		_passed = mark.number;
		// The mark itself is one more query the driver has just completed.
		if (_retired.Full())
		{
			GiveBack(_retired.Pop());
		}
		_retired.Push({ mark.query, nullptr, _nextMark });
	}
	while (_retired.count != 0 && _retired.Oldest().mark <= _passed)
	{
		GiveBack(_retired.Pop());
	}
}

void RetiredGL::EndFrame()
{
	LookAtMarks();
	// A mark only for what was retired since the last: the rest waits for marks made.
	const bool waiting = _retired.count != 0 && _retired.Newest().mark == _nextMark;
	if (!waiting || _marks.Full())
	{
		return;
	}
	const GLuint query = Query();
	glQueryCounter(query, GL_TIMESTAMP);
	_marks.Push({ query, _nextMark++ });
}

} // namespace velmorand::rhi::detail
