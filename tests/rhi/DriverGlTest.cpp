// The OpenGL back end's dealings with the driver, seen through the driver's entry
// points, which the test replaces as libepoxy keeps them in pointers. A query or fence
// seen complete is given back (stamped again, deleted) only once a stamp made after
// that is seen complete too: a thread of the driver may still be finishing with it.
// On a driver that never completes what it is waited for (a stamp it lost, a fence it
// never signals), a wait ends within the back end's limit, is made by looking, never
// inside the driver's own wait, and is not made again for what the driver has lost.

#include "GlLayerTest.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>
#include <velmorand/rhi/Binned.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{
namespace
{
using velmorand::testing::Shot;

constexpr uint16_t kWidth = velmorand::testing::kLayerWidth;
constexpr uint16_t kHeight = velmorand::testing::kLayerHeight;
// The back end's limit on a wait for the driver, and what a test allows past it.
constexpr std::chrono::seconds kLimit { 10 };
constexpr std::chrono::seconds kLeeway { 3 };

constexpr const char* kVsPlaced = R"(#version 330 core
in vec3 a_position;
in vec4 i_data0;
void main() { gl_Position = vec4(a_position.xy + i_data0.xy, 0.0, 1.0); }
)";
constexpr const char* kFsGreen = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
)";

struct Vertex
{
	float x, y, z;
	uint32_t abgr;
};

// What the replaced entry points saw.
struct Seen
{
	uint64_t availabilityChecks = 0;
	uint64_t resultsAsked = 0;          // a stamp's value asked for: the driver waits for it
	std::chrono::nanoseconds waited {}; // asked of glClientWaitSync, as a real driver waits it
	uint64_t waits = 0;
};
Seen g_seen;
// Past this the replaced wait says signalled, so that a wait that would never end
// ends the test by what it asked.
constexpr std::chrono::seconds kMostWaited { 15 };

PFNGLGETQUERYOBJECTUIVPROC g_realAvailable = nullptr;
PFNGLGETQUERYOBJECTUI64VPROC g_realResult = nullptr;
PFNGLCLIENTWAITSYNCPROC g_realWait = nullptr;
PFNGLQUERYCOUNTERPROC g_realStamp = nullptr;
PFNGLDELETESYNCPROC g_realDeleteSync = nullptr;
PFNGLDELETEQUERIESPROC g_realDeleteQueries = nullptr;

// When each object was made or seen complete, on one clock of the calls the back end
// makes, and what was given back too soon: before a stamp made after it was seen
// complete had been seen complete itself.
struct GiveBacks
{
	uint64_t clock = 0;
	std::map<GLuint, uint64_t> stamped;   // a query's last stamp
	std::map<GLuint, uint64_t> queryDone; // a query's stamp seen complete
	std::map<GLsync, uint64_t> fenceDone; // a fence seen signalled
	uint64_t newestStampSeenDone = 0;     // the latest stamp seen complete
	uint64_t fencesDeleted = 0;
	uint64_t stampedAgain = 0;
	std::vector<std::string> tooSoon;
};
GiveBacks g_giveBacks;

bool PassedSince(uint64_t done)
{
	return g_giveBacks.newestStampSeenDone > done;
}

void GLAPIENTRY WatchedAvailable(GLuint query, GLenum name, GLuint* value)
{
	g_realAvailable(query, name, value);
	const auto stamp = g_giveBacks.stamped.find(query);
	if (name == GL_QUERY_RESULT_AVAILABLE && *value != GL_FALSE && stamp != g_giveBacks.stamped.end())
	{
		g_giveBacks.queryDone.emplace(query, ++g_giveBacks.clock);
		g_giveBacks.newestStampSeenDone = std::max(g_giveBacks.newestStampSeenDone, stamp->second);
	}
}

void GLAPIENTRY WatchedStamp(GLuint query, GLenum target)
{
	const auto done = g_giveBacks.queryDone.find(query);
	if (done != g_giveBacks.queryDone.end())
	{
		++g_giveBacks.stampedAgain;
		if (!PassedSince(done->second))
		{
			g_giveBacks.tooSoon.push_back("query " + std::to_string(query) + " stamped again");
		}
		g_giveBacks.queryDone.erase(done);
	}
	g_giveBacks.stamped[query] = ++g_giveBacks.clock;
	g_realStamp(query, target);
}

void GLAPIENTRY WatchedDeleteQueries(GLsizei count, const GLuint* queries)
{
	for (GLsizei i = 0; i < count; ++i)
	{
		const auto done = g_giveBacks.queryDone.find(queries[i]);
		if (done != g_giveBacks.queryDone.end() && !PassedSince(done->second))
		{
			g_giveBacks.tooSoon.push_back("query " + std::to_string(queries[i]) + " deleted");
		}
		g_giveBacks.queryDone.erase(queries[i]);
		g_giveBacks.stamped.erase(queries[i]);
	}
	g_realDeleteQueries(count, queries);
}

GLenum GLAPIENTRY WatchedWait(GLsync fence, GLbitfield flags, GLuint64 timeout)
{
	const GLenum status = g_realWait(fence, flags, timeout);
	if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED)
	{
		g_giveBacks.fenceDone.emplace(fence, ++g_giveBacks.clock);
	}
	return status;
}

void GLAPIENTRY WatchedDeleteSync(GLsync fence)
{
	const auto done = g_giveBacks.fenceDone.find(fence);
	if (done != g_giveBacks.fenceDone.end())
	{
		++g_giveBacks.fencesDeleted;
		if (!PassedSince(done->second))
		{
			g_giveBacks.tooSoon.push_back("a fence deleted");
		}
		g_giveBacks.fenceDone.erase(done);
	}
	g_realDeleteSync(fence);
}

// A driver that lost every stamp: none is ever available.
void GLAPIENTRY StampsLost(GLuint query, GLenum name, GLuint* value)
{
	if (name == GL_QUERY_RESULT_AVAILABLE)
	{
		++g_seen.availabilityChecks;
		*value = GL_FALSE;
		return;
	}
	g_realAvailable(query, name, value);
}

void GLAPIENTRY ResultAsked(GLuint query, GLenum name, GLuint64* value)
{
	++g_seen.resultsAsked;
	g_realResult(query, name, value);
}

// A driver that never rasterises a piece: every fence times out, after the time asked.
GLenum GLAPIENTRY NeverSignalled(GLsync, GLbitfield, GLuint64 timeout)
{
	if (g_seen.waited >= kMostWaited)
	{
		return GL_ALREADY_SIGNALED;
	}
	if (timeout != 0)
	{
		const auto asked = std::chrono::nanoseconds(std::min<GLuint64>(timeout, 100'000'000));
		++g_seen.waits;
		g_seen.waited += asked;
		std::this_thread::sleep_for(asked);
	}
	return GL_TIMEOUT_EXPIRED;
}

class DriverGl : public velmorand::testing::GlLayerTest
{
protected:
	void SetUp() override
	{
		GlLayerTest::SetUp();
		if (IsSkipped() || HasFatalFailure())
		{
			return;
		}
		g_seen = {};
		// Frames that draw and read their stamps, and calls of the rest, so that libepoxy
		// has found every entry point the back end calls before they are replaced.
		for (int i = 0; i < 6; ++i)
		{
			Draw(1);
			frame();
		}
		glDeleteQueries(0, nullptr);
		glDeleteSync(nullptr);
		g_realAvailable = epoxy_glGetQueryObjectuiv;
		g_realResult = epoxy_glGetQueryObjectui64v;
		g_realWait = epoxy_glClientWaitSync;
		g_realStamp = epoxy_glQueryCounter;
		g_realDeleteSync = epoxy_glDeleteSync;
		g_realDeleteQueries = epoxy_glDeleteQueries;
	}
	// Shuts the layer down while the replaced entry points still watch it, then puts
	// libepoxy's back; once, whether the test asked for it first or not.
	void TearDown() override
	{
		if (_shut)
		{
			return;
		}
		_shut = true;
		for (auto handle : _buffers)
		{
			destroy(handle);
		}
		if (isValid(_program))
		{
			destroy(_program);
		}
		GlLayerTest::TearDown();
		if (g_realAvailable != nullptr)
		{
			epoxy_glGetQueryObjectuiv = g_realAvailable;
			epoxy_glGetQueryObjectui64v = g_realResult;
			epoxy_glClientWaitSync = g_realWait;
			epoxy_glQueryCounter = g_realStamp;
			epoxy_glDeleteSync = g_realDeleteSync;
			epoxy_glDeleteQueries = g_realDeleteQueries;
		}
	}

	// `count` small triangles over the view, as instances of one; a view of 1024 x 1024
	// of which the window shows the top left, so each is charged for 256 tiles.
	void Draw(uint32_t count)
	{
		if (!isValid(_program))
		{
			const std::string vs = makeShaderBlob(ShaderStage::Vertex, kVsPlaced);
			const std::string fs = makeShaderBlob(ShaderStage::Fragment, kFsGreen);
			_program = createProgram(createShader(copy(vs.data(), static_cast<uint32_t>(vs.size()))),
			                         createShader(copy(fs.data(), static_cast<uint32_t>(fs.size()))), true);
		}
		constexpr float kSize = 2.0f / 64;
		const std::array<Vertex, 3> small = { { { -1, 1 - kSize, 0, 0 }, { -1 + kSize, 1, 0, 0 }, { -1, 1, 0, 0 } } };
		VertexLayout layout;
		layout.begin()
		    .add(Attrib::Position, 3, AttribType::Float)
		    .add(Attrib::Color0, 4, AttribType::Uint8, true)
		    .end();
		const VertexBufferHandle triangle = createVertexBuffer(copy(small.data(), sizeof(small)), layout);
		std::vector<float> data(size_t { count } * 4, 0.0f);
		VertexLayout instanceLayout;
		instanceLayout.begin().add(Attrib::TexCoord7, 4, AttribType::Float).end();
		const VertexBufferHandle instances =
		    createVertexBuffer(copy(data.data(), static_cast<uint32_t>(data.size() * sizeof(float))), instanceLayout);
		_buffers.push_back(triangle);
		_buffers.push_back(instances);
		setViewRect(0, 0, 0, 1024, 1024);
		setViewClear(0, kClearColor, 0xff0000ff);
		setVertexBuffer(0, triangle);
		setInstanceDataBuffer(instances, 0, count);
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, _program);
	}

	ProgramHandle _program;
	std::vector<VertexBufferHandle> _buffers;
	bool _shut = false;
};

template <typename Step> std::chrono::milliseconds Timed(Step step)
{
	const auto start = std::chrono::steady_clock::now();
	step();
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Frames timed view by view and drawn in pieces, some drawing nothing (as start-up's,
// whose stamps are read within microseconds of the driver completing them), and the
// teardown: every stamp and fence the back end saw complete is given back, and none
// before a later stamp was seen complete.
TEST_F(DriverGl, WhatTheDriverCompletedIsGivenBackOnlyOnceALaterStampIsSeenComplete)
{
	epoxy_glGetQueryObjectuiv = WatchedAvailable;
	epoxy_glQueryCounter = WatchedStamp;
	epoxy_glDeleteQueries = WatchedDeleteQueries;
	epoxy_glClientWaitSync = WatchedWait;
	epoxy_glDeleteSync = WatchedDeleteSync;
	g_giveBacks = {};
	setDebug(kDebugProfiler);
	const auto count = static_cast<uint32_t>(3 * kBinnedPiece / (kBinnedPrimitive + 256 * kBinnedTile));
	for (int i = 0; i < 40; ++i)
	{
		if (i % 4 == 0)
		{
			Draw(count);
		}
		frame();
	}
	// The teardown gives back the rest while the entry points are still watched.
	TearDown();
	EXPECT_EQ(g_giveBacks.tooSoon, std::vector<std::string> {});
	EXPECT_GT(g_giveBacks.stampedAgain, 20u);
	EXPECT_GT(g_giveBacks.fencesDeleted, 20u);
}

TEST_F(DriverGl, AStampTheDriverLostIsLookedForUntilTheLimitOnceAndNeverWaitedForInIt)
{
	epoxy_glGetQueryObjectuiv = StampsLost;
	epoxy_glGetQueryObjectui64v = ResultAsked;
	// Within as many frames as are in flight, one waits for a stamp the driver lost.
	const auto lost = Timed(
	    []
	    {
		    for (int i = 0; i < 5; ++i)
		    {
			    frame();
		    }
	    });
	EXPECT_GE(lost, kLimit - kLeeway);
	EXPECT_LE(lost, kLimit + kLeeway);
	// Looked for in short pauses, not once at the end.
	EXPECT_GT(g_seen.availabilityChecks, 1000u);
	// Lost once, looked for no more: a frame looks at each stamp in flight once at most.
	for (int i = 0; i < 3; ++i)
	{
		const uint64_t last = g_seen.availabilityChecks;
		frame();
		ASSERT_LE(g_seen.availabilityChecks - last, 16u) << "frame " << i << " after the stamp was lost";
	}
	// A stamp's value is asked for only once it is there: the driver's own wait for it
	// may never end.
	EXPECT_EQ(g_seen.resultsAsked, 0u);
}

TEST_F(DriverGl, PiecesTheDriverNeverRasterisesAreWaitedForUntilTheLimitOnce)
{
	epoxy_glClientWaitSync = NeverSignalled;
	// Three pieces' worth: the third waits for the first.
	const auto count = static_cast<uint32_t>(3 * kBinnedPiece / (kBinnedPrimitive + 256 * kBinnedTile));
	Draw(count);
	const auto first = Timed([] { frame(); });
	EXPECT_GE(g_seen.waited, kLimit - kLeeway);
	EXPECT_LE(g_seen.waited, kLimit + kLeeway) << "the wait went on past its limit";
	EXPECT_LE(first, kLimit + kLeeway);
	// The driver lost a piece: no piece is waited for again, and every draw still reaches
	// the pixels.
	const uint64_t waits = g_seen.waits;
	Draw(count);
	requestScreenShot({}, "shot.png");
	frame();
	EXPECT_EQ(g_seen.waits, waits);
	ASSERT_EQ(_callback.shots.size(), 1u);
	const Shot& shot = _callback.shots.back();
	EXPECT_EQ(shot.At(0, 0), 0x00ff00ffu);
	EXPECT_EQ(shot.At(kWidth - 1, kHeight - 1), 0xff0000ffu);
}

} // namespace
} // namespace velmorand::rhi
