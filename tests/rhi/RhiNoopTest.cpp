// The layer's front end on the Noop back end: layouts, sizes, handles and their
// release, uniforms by name, transient memory, and the recorder.

#include "Internal.h"
#include "fixtures/LogCapture.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{
namespace
{

// Drives the layer's public calls on a back end that needs no window, so handle lifetimes,
// counters and recorded calls can be checked directly. The fixture starts the layer before a test
// and shuts it down afterwards, collecting the calls in between as text. Creation shows in
// getStats() at once, while destruction is counted only at the next frame(), so tests destroy, run
// a frame, then read the counters. Layout, texture size and statistics text are plain
// calculations, tested without the fixture and without starting the layer.
class RhiNoop : public ::testing::Test
{
protected:
	void SetUp() override
	{
		velmorand::testing::EnsureLoggers();
		// Installed before init() so that the init call itself becomes the first entry, which
		// RecorderSeesEveryCall expects. The views are turned into owned strings because calls is
		// read long after the callback returns.
		setRecorder([this](std::string_view call, std::string_view args)
		            { calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
		Init desc;
		desc.type = RendererType::Noop;
		// A fatal failure here makes the test framework skip the test body, but TearDown still
		// runs.
		ASSERT_TRUE(init(desc));
	}
	void TearDown() override
	{
		// The recorder is removed after the shutdown, so calls recorded on the way down still land
		// in a live vector. It captures this and so must be gone before the fixture is destroyed.
		shutdown();
		setRecorder({});
		clearNoopCapsOverride();
	}

	// Packs the stage together with the source, because createShader refuses bare text. The blob
	// is a local, so its bytes last only until this function returns.
	ShaderHandle Shader(ShaderStage stage, const char* source)
	{
		const std::string blob = makeShaderBlob(stage, source);
		return createShader(copy(blob.data(), static_cast<uint32_t>(blob.size())));
	}

	std::vector<std::string> calls;
};

// Each attribute starts where the previous one ended, in the order of the add() calls, with its
// size rounded up to a multiple of four bytes. The stride is the end of the last one.
TEST(VertexLayout, OffsetsAndStridesFollowThePaddedSizes)
{
	struct Attr
	{
		Attrib attrib;
		uint8_t num;
		AttribType type;
		bool normalized;
	};
	struct Case
	{
		const char* name;
		std::vector<Attr> attributes;
		// Runs parallel to attributes: entry i is the expected offset of attribute i, so both
		// lists need the same length.
		std::vector<uint16_t> offsets;
		uint16_t stride;
	};
	// In the land block row the two float triples end at 24. Each three-byte attribute then takes
	// four bytes, giving 28, 32 and 36; the four-byte colour leads to 40, and the last float
	// closes the stride at 44. In the last row one Int16 grows from 2 to 4 bytes and three grow
	// from 6 to 8.
	const Case cases[] = {
		{ "position and colour",
		  { { Attrib::Position, 3, AttribType::Float, false }, { Attrib::Color0, 4, AttribType::Uint8, true } },
		  { 0, 12 },
		  16 },
		{ "land block vertex",
		  { { Attrib::Position, 3, AttribType::Float, false },
		    { Attrib::TexCoord1, 3, AttribType::Float, false },
		    { Attrib::Color1, 3, AttribType::Uint8, false },
		    { Attrib::Color2, 3, AttribType::Uint8, false },
		    { Attrib::TexCoord2, 3, AttribType::Uint8, true },
		    { Attrib::Color0, 4, AttribType::Uint8, true },
		    { Attrib::Color3, 1, AttribType::Float, true } },
		  { 0, 12, 24, 28, 32, 36, 40 },
		  44 },
		{ "submesh vertex",
		  { { Attrib::Position, 3, AttribType::Float, false },
		    { Attrib::TexCoord0, 2, AttribType::Float, false },
		    { Attrib::Normal, 3, AttribType::Float, false },
		    { Attrib::Indices, 2, AttribType::Int16, false } },
		  { 0, 12, 20, 32 },
		  36 },
		{ "small integers pad to four bytes",
		  { { Attrib::Indices, 1, AttribType::Int16, false },
		    { Attrib::Weight, 3, AttribType::Int16, false },
		    { Attrib::Color0, 1, AttribType::Uint8, false } },
		  { 0, 4, 12 },
		  16 },
	};
	for (const Case& c : cases)
	{
		// All rows share one test, so the trace tells which row a failure belongs to.
		SCOPED_TRACE(c.name);
		VertexLayout layout;
		layout.begin();
		for (const Attr& a : c.attributes)
		{
			layout.add(a.attrib, a.num, a.type, a.normalized);
		}
		layout.end();
		EXPECT_EQ(layout.getStride(), c.stride);
		for (size_t i = 0; i < c.attributes.size(); ++i)
		{
			EXPECT_TRUE(layout.has(c.attributes[i].attrib));
			EXPECT_EQ(layout.getOffset(c.attributes[i].attrib), c.offsets[i]) << "attribute " << i;
		}
	}
}

TEST(TextureSize, StorageOfFormatsLayersAndMips)
{
	struct Case
	{
		uint16_t width, height, layers;
		bool mips;
		TextureFormat format;
		// Total bytes over all layers and mips.
		uint32_t storage;
		uint8_t numMips;
	};
	// Five layers of 256x256 at two bytes a texel make 655360. BC1 stores a 4x4 block in 8 bytes,
	// BC2 and BC3 in 16, so 5x5 texels need 2x2 blocks, or 64 bytes. The RGB8 row shows that rows
	// are not padded: 3 * 3 * 3 = 27.
	const Case cases[] = {
		{ 256, 256, 5, false, TextureFormat::BGR5A1, 655360, 1 },
		{ 4, 4, 1, false, TextureFormat::BC1, 8, 1 },
		{ 8, 8, 1, false, TextureFormat::BC3, 64, 1 },
		{ 5, 5, 1, false, TextureFormat::BC2, 64, 1 }, // partial blocks count whole
		{ 3, 3, 1, false, TextureFormat::RGB8, 27, 1 },
		{ 4, 4, 1, true, TextureFormat::RGBA8, 64 + 16 + 4, 3 },
		{ 256, 256, 1, false, TextureFormat::R8, 65536, 1 },
	};
	for (const Case& c : cases)
	{
		// The format alone identifies the row, as no format appears twice; a new row repeating one
		// would make the trace ambiguous.
		SCOPED_TRACE(getName(c.format));
		TextureInfo info;
		calcTextureSize(info, c.width, c.height, 1, false, c.mips, c.layers, c.format);
		EXPECT_EQ(info.storageSize, c.storage);
		EXPECT_EQ(info.numMips, c.numMips);
		EXPECT_EQ(info.numLayers, c.layers);
	}
}

TEST_F(RhiNoop, ReportsTextureArraysWith2048LayersAndTakesNoScreenshot)
{
	const Caps* caps = getCaps();
	EXPECT_EQ(getRendererType(), RendererType::Noop);
	EXPECT_NE(caps->supported & kCapsTexture2DArray, 0u);
	EXPECT_EQ(caps->limits.maxTextureLayers, 2048u);
	requestScreenShot({}, "never.png");
	// The returned number counts frames from init(), starting at 1.
	EXPECT_EQ(frame(), 1u);
	EXPECT_EQ(frame(), 2u);
}

TEST_F(RhiNoop, RecorderSeesEveryCall)
{
	// SetUp fills in only the type, so the size and reset flags here are the defaults of Init.
	ASSERT_EQ(calls, std::vector<std::string> { "init(type=0 width=1280 height=720 reset=0x0)" });
	calls.clear();
	setViewClear(2, kClearColor | kClearDepth, 0x274659ff, 0.0f, 0);
	setViewRect(2, 0, 0, 1280, 1024);
	touch(2);
	frame();
	const std::vector<std::string> expected = {
		"setViewClear(view=2 flags=0x3 rgba=0x274659ff depth=0 stencil=0)",
		"setViewRect(view=2 x=0 y=0 width=1280 height=1024)",
		"touch(view=2)",
		"frame(capture=false)",
	};
	// Comparing the whole list also catches an extra, missing or reordered call, not just a wrong
	// argument.
	EXPECT_EQ(calls, expected);
}

TEST_F(RhiNoop, UnsupportedTypeFallsBackToOpenGLWithAnInfoLine)
{
	// SetUp has already started the Noop back end, which must go before another init() can choose
	// a renderer.
	shutdown();
	velmorand::testing::LogCapture log("graphics");
	Init desc;
	desc.type = RendererType::Vulkan; // OpenGL without a window then fails to start
	EXPECT_FALSE(init(desc));
	EXPECT_TRUE(log.Contains("[info] rhi: renderer Vulkan is not supported, falling back to OpenGL")) << log.Text();
	EXPECT_TRUE(log.Contains("rhi: cannot start OpenGL: no native window")) << log.Text();
	desc.type = RendererType::Noop;
	// Starts the layer again after the failed init, so TearDown shuts down a running one.
	ASSERT_TRUE(init(desc));
}

// Creating a name that already exists returns the same handle and adds a reference, so every
// create needs its own destroy.
TEST_F(RhiNoop, UniformsAreGlobalByName)
{
	const UniformHandle first = createUniform("u_tint", UniformType::Vec4);
	const UniformHandle second = createUniform("u_tint", UniformType::Vec4);
	EXPECT_EQ(first, second);
	UniformInfo info;
	getUniformInfo(first, info);
	EXPECT_STREQ(info.name, "u_tint");
	EXPECT_EQ(info.type, UniformType::Vec4);
	EXPECT_EQ(info.num, 1);

	// One reference gone: still there; both gone: released after the frame.
	destroy(first);
	frame();
	EXPECT_EQ(getStats()->numUniforms, 1);
	destroy(second);
	frame();
	EXPECT_EQ(getStats()->numUniforms, 0);
}

TEST_F(RhiNoop, ShaderDeclaresItsUserUniformsFromTheSource)
{
	// The source mixes what the scan has to cope with: both comment styles, a precision qualifier,
	// two names in one declaration and an array. The predefined matrix and the float, which has no
	// matching uniform type, must be left out.
	const ShaderHandle shader = Shader(ShaderStage::Vertex, R"(#version 330 core
// uniform vec4 u_commentedOut;
/* uniform vec4 u_alsoCommentedOut; */
in vec3 a_position;
uniform mat4 u_modelViewProj;    // filled by the layer, not the shader's own
uniform highp vec4 u_first, u_second;
uniform mat4 u_bones[32];
uniform mat3 u_normal;
uniform sampler2DArray s_layers;
uniform float u_unsupported;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); }
)");
	ASSERT_TRUE(isValid(shader));
	// Called without a buffer it only returns the count, which sizes the vector for the second
	// call.
	const uint16_t count = getShaderUniforms(shader);
	std::vector<UniformHandle> handles(count);
	ASSERT_EQ(getShaderUniforms(shader, handles.data(), count), count);
	std::vector<std::string> found;
	for (UniformHandle handle : handles)
	{
		UniformInfo info;
		getUniformInfo(handle, info);
		// Written as name:type:count with the type as its enum number, so the 32 bone matrices
		// become u_bones:4:32. The order of declaration is checked too.
		found.push_back(std::string(info.name) + ":" + std::to_string(static_cast<int>(info.type)) + ":" +
		                std::to_string(info.num));
	}
	const std::vector<std::string> expected = { "u_first:2:1", "u_second:2:1", "u_bones:4:32", "u_normal:3:1",
		                                        "s_layers:0:1" };
	EXPECT_EQ(found, expected);
	destroy(shader);
}

TEST_F(RhiNoop, ShaderBlobWithoutStageIsRefused)
{
	// Plain source carries no stage, which Shader() would have added, so the result is an invalid
	// handle.
	const char text[] = "void main() {}";
	EXPECT_FALSE(isValid(createShader(copy(text, sizeof(text)))));
}

TEST_F(RhiNoop, FrameBufferOwnedTextureIsReleasedOnce)
{
	const FrameBufferHandle frameBuffer = createFrameBuffer(64, 32, TextureFormat::RGBA8);
	const TextureHandle own = getTexture(frameBuffer, 0);
	// A bystander that must survive: the texture count has to drop from 2 to exactly 1.
	const TextureHandle other = createTexture2D(4, 4, false, 1, TextureFormat::RGBA8);
	ASSERT_TRUE(isValid(own));
	TextureInfo info;
	ASSERT_TRUE(getTextureInfo(own, info));
	EXPECT_EQ(info.width, 64);
	EXPECT_EQ(info.height, 32);
	EXPECT_EQ(getStats()->numTextures, 2);
	EXPECT_EQ(getStats()->numFrameBuffers, 1);

	destroy(frameBuffer);
	destroy(own); // already going with its frame buffer: no second release
	frame();
	EXPECT_EQ(getStats()->numFrameBuffers, 0);
	EXPECT_EQ(getStats()->numTextures, 1);
	EXPECT_TRUE(getTextureInfo(other, info));

	// Textures handed in stay with the caller unless the frame buffer is told to take them.
	const TextureHandle color = createTexture2D(8, 8, false, 1, TextureFormat::RGBA8, kTextureRt);
	const TextureHandle depth = createTexture2D(8, 8, false, 1, TextureFormat::D24S8, kTextureRt);
	const TextureHandle pair[] = { color, depth };
	// The false leaves both attachments with the caller, so they join the surviving texture for a
	// count of 3.
	destroy(createFrameBuffer(2, pair, false));
	frame();
	EXPECT_EQ(getStats()->numTextures, 3);
}

// The statistics' texture memory is what the live textures store, render targets
// apart, from their making to the frame that destroys them.
TEST_F(RhiNoop, TextureMemoryIsWhatTheLiveTexturesStore)
{
	const auto bytes = [](TextureHandle texture)
	{
		TextureInfo info;
		EXPECT_TRUE(getTextureInfo(texture, info));
		return static_cast<int64_t>(info.storageSize);
	};
	const TextureHandle small = createTexture2D(4, 4, false, 1, TextureFormat::RGBA8);
	const TextureHandle layered = createTexture2D(16, 8, true, 3, TextureFormat::RGBA8);
	const FrameBufferHandle frameBuffer = createFrameBuffer(64, 32, TextureFormat::RGBA8);
	const int64_t target = bytes(getTexture(frameBuffer, 0));
	const int64_t both = bytes(small) + bytes(layered);
	// The right side is the top level alone, 1536 bytes over three layers; the mip chain has to
	// add to it.
	EXPECT_GT(bytes(layered), 16 * 8 * 4 * 3);
	EXPECT_EQ(getStats()->textureMemoryUsed, both);
	// The frame buffer's texture is counted here and not in textureMemoryUsed, so the two figures
	// never overlap.
	EXPECT_EQ(getStats()->rtMemoryUsed, target);

	destroy(layered);
	destroy(frameBuffer);
	EXPECT_EQ(getStats()->textureMemoryUsed, both) << "until the frame";
	frame();
	EXPECT_EQ(getStats()->textureMemoryUsed, bytes(small));
	EXPECT_EQ(getStats()->rtMemoryUsed, 0);
	destroy(small);
	frame();
	EXPECT_EQ(getStats()->textureMemoryUsed, 0);
}

TEST_F(RhiNoop, HandlesAreReusedOnlyAfterTheirFrame)
{
	VertexLayout layout;
	layout.begin().add(Attrib::Position, 2, AttribType::Float).end();
	const float data[4] = {};
	const VertexBufferHandle first = createVertexBuffer(copy(data, sizeof(data)), layout);
	destroy(first);
	const VertexBufferHandle second = createVertexBuffer(copy(data, sizeof(data)), layout);
	// The destroyed handle stays taken until frame(), so commands already queued for it cannot
	// reach a newer buffer.
	EXPECT_NE(first, second);
	frame();
	EXPECT_EQ(getStats()->numVertexBuffers, 1);
	// Both buffers were made with an equal layout and share a single layout entry.
	EXPECT_EQ(getStats()->numVertexLayouts, 1);
	destroy(second);
	frame();
	EXPECT_EQ(getStats()->numVertexBuffers, 0);
	EXPECT_EQ(getStats()->numVertexLayouts, 0); // the layout went with its last buffer
}

TEST_F(RhiNoop, TextureCreationRefusesShortDataAndTooManyLayers)
{
	velmorand::testing::LogCapture log("graphics");
	const uint8_t texels[15] = {};
	// Four RGBA8 texels need 16 bytes, and this offers 15.
	EXPECT_FALSE(isValid(createTexture2D(2, 2, false, 1, TextureFormat::RGBA8, 0, copy(texels, sizeof(texels)))));
	EXPECT_TRUE(log.Contains("fewer bytes than the texture holds")) << log.Text();
	EXPECT_TRUE(isValid(createTexture2D(2, 2, false, 1, TextureFormat::RGBA8, 0, makeRef(texels, 16))));
	EXPECT_TRUE(isValid(createTexture2D(1, 1, false, 2048, TextureFormat::R8)));
	// One above the 2048 layers reported in the caps; the limit itself is accepted.
	EXPECT_FALSE(isValid(createTexture2D(1, 1, false, 2049, TextureFormat::R8)));
}

TEST_F(RhiNoop, ReferencedMemoryIsReleasedInsideTheCall)
{
	static int releases = 0;
	// The initialiser runs once per process, so a repeated run of the test would otherwise start
	// from the old count.
	releases = 0;
	const uint8_t bytes[6] = {};
	const IndexBufferHandle indices =
	    createIndexBuffer(makeRef(bytes, sizeof(bytes), [](void*, void*) { ++releases; }));
	EXPECT_TRUE(isValid(indices));
	// No frame() is needed: the release callback has run by the time the create call returns.
	EXPECT_EQ(releases, 1);
}

TEST_F(RhiNoop, TransientMemoryIsHandedOutUntilItRunsOut)
{
	// Limits are read at init(), so the layer is restarted with pools small enough to exhaust.
	shutdown();
	Init desc;
	desc.type = RendererType::Noop;
	desc.limits.transientVbSize = 1024;
	desc.limits.transientIbSize = 64;
	ASSERT_TRUE(init(desc));
	VertexLayout layout;
	layout.begin().add(Attrib::Position, 2, AttribType::Float).add(Attrib::Color0, 4, AttribType::Uint8, true).end();
	// A vertex takes 8 + 4 = 12 bytes, so 85 fit into 1024 however many are asked for.
	EXPECT_EQ(getAvailTransientVertexBuffer(1000, layout), 1024u / 12);

	TransientVertexBuffer a;
	TransientVertexBuffer b;
	allocTransientVertexBuffer(&a, 10, layout);
	allocTransientVertexBuffer(&b, 10, layout);
	EXPECT_EQ(a.size, 120u);
	// Both allocations come from one pool: the second begins at byte 120, which is vertex 10.
	// Together they use 240 bytes and leave room for 65 more.
	EXPECT_EQ(b.startVertex, 10u);
	EXPECT_EQ(getAvailTransientVertexBuffer(1000, layout), (1024u - 240) / 12);

	TransientIndexBuffer indices;
	allocTransientIndexBuffer(&indices, 40);
	EXPECT_EQ(indices.size, 64u); // only 32 16-bit indices fit
	EXPECT_EQ(getAvailTransientIndexBuffer(1), 0u);

	InstanceDataBuffer instances;
	allocInstanceDataBuffer(&instances, 100, 64);
	// Instance data comes out of the vertex pool. Its start is rounded up from 240 to 256, leaving
	// 768 bytes, or 12 instances of the 100 requested.
	EXPECT_EQ(instances.num, (1024u - 256) / 64); // aligned to the stride after 240 bytes
	frame();
	EXPECT_EQ(getAvailTransientIndexBuffer(32), 32u); // a new frame starts empty
}

TEST_F(RhiNoop, SubmitCountsDrawsOfValidPrograms)
{
	// The true hands both shaders to the program; their handles are not kept here, so destroying
	// the program has to release them.
	const ProgramHandle program = createProgram(Shader(ShaderStage::Vertex, "void main() {}"),
	                                            Shader(ShaderStage::Fragment, "void main() {}"), true);
	ASSERT_TRUE(isValid(program));
	submit(0, program);
	submit(0, ProgramHandle {}); // counts as a touch of the view
	frame();
	EXPECT_EQ(getStats()->numDraw, 1u);
	EXPECT_EQ(getStats()->numShaders, 2);
	destroy(program);
	frame();
	EXPECT_EQ(getStats()->numPrograms, 0);
	EXPECT_EQ(getStats()->numShaders, 0); // they went with the program
}

TEST_F(RhiNoop, VertexBufferWhoseLayoutFoundNoSlotIsStillDrawn)
{
	std::vector<VertexLayoutHandle> layouts;
	// The three counts are the base-4 digits of i plus one, which makes all 64 layouts different;
	// equal ones would share an entry and leave the table short of full. For i = 27 they are 4, 3
	// and 2 floats.
	for (uint8_t i = 0; i < 64; ++i)
	{
		VertexLayout layout;
		layout.begin()
		    .add(Attrib::Position, 3, AttribType::Float)
		    .add(Attrib::TexCoord0, 1 + i % 4, AttribType::Float)
		    .add(Attrib::TexCoord1, 1 + i / 4 % 4, AttribType::Float)
		    .add(Attrib::TexCoord2, 1 + i / 16, AttribType::Float)
		    .end();
		layouts.push_back(createVertexLayout(layout));
		ASSERT_TRUE(isValid(layouts.back()));
	}
	VertexLayout extra;
	extra.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::TexCoord3, 2, AttribType::Float).end();
	EXPECT_FALSE(isValid(createVertexLayout(extra))); // the layout table is full
	// Three vertices of five floats, 20 bytes each.
	const std::array<float, 15> vertices {};
	const VertexBufferHandle buffer = createVertexBuffer(copy(vertices.data(), sizeof(vertices)), extra);
	// Creating the buffer must succeed even though its layout got no table entry, and the draw
	// below must still count.
	ASSERT_TRUE(isValid(buffer));
	const ProgramHandle program = createProgram(Shader(ShaderStage::Vertex, "void main() {}"),
	                                            Shader(ShaderStage::Fragment, "void main() {}"), true);
	setVertexBuffer(0, buffer);
	submit(0, program);
	frame();
	EXPECT_EQ(getStats()->numDraw, 1u);
	destroy(program);
	destroy(buffer);
	for (const VertexLayoutHandle layout : layouts)
	{
		destroy(layout);
	}
}

TEST_F(RhiNoop, ProfilerListsTheRenderedViewsByName)
{
	setViewName(0, "Main");
	setViewName(1, "Reflection"); // named, never used
	setViewName(3, "Gui");
	touch(3);
	touch(0);
	frame();
	EXPECT_EQ(getStats()->numViews, 0) << "views are timed only with the profiler on";

	setDebug(kDebugProfiler);
	// Touched in the order 3, 0, yet reported by ascending view number; the named but unused view
	// 1 does not appear.
	touch(3);
	touch(0);
	frame();
	const Stats* stats = getStats();
	ASSERT_EQ(stats->numViews, 2);
	EXPECT_EQ(stats->viewStats[0].view, 0);
	EXPECT_STREQ(stats->viewStats[0].name, "Main");
	EXPECT_EQ(stats->viewStats[1].view, 3);
	EXPECT_STREQ(stats->viewStats[1].name, "Gui");

	// Switching the profiler off has to empty the list again, not leave the last frame's entries
	// standing.
	setDebug(kDebugNone);
	touch(0);
	frame();
	EXPECT_EQ(getStats()->numViews, 0);
}

TEST_F(RhiNoop, FrameTimeRunsFromOneFrameToTheNext)
{
	// Sets the starting point, so the sleep falls wholly between two frames and the measured time
	// is at least 30 ms.
	frame();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	frame();
	const Stats* stats = getStats();
	EXPECT_GE(stats->cpuTimeFrame, 30'000'000);
	EXPECT_LT(stats->cpuTimeEnd - stats->cpuTimeBegin, stats->cpuTimeFrame) << "submit is a part of the frame";
}

TEST(StatsText, ReportsTheFrameInMillisecondsAndCounts)
{
	Stats stats;
	// A billion ticks a second makes every time below a count of nanoseconds: 20'000'000 is 20 ms,
	// hence 50 FPS.
	stats.cpuTimerFreq = 1'000'000'000;
	stats.gpuTimerFreq = 1'000'000'000;
	stats.cpuTimeFrame = 20'000'000;
	stats.cpuTimeBegin = 1'000'000;
	stats.cpuTimeEnd = 1'500'000;
	stats.gpuTimeBegin = 7'000'000;
	stats.gpuTimeEnd = 9'250'000;
	stats.maxGpuLatency = 2;
	stats.numDraw = 12;
	// Primitives are summed by kind: the list and the strip give 120 triangles, and the line strip
	// counts under lines.
	stats.numPrims[static_cast<size_t>(Topology::TriList)] = 100;
	stats.numPrims[static_cast<size_t>(Topology::TriStrip)] = 20;
	stats.numPrims[static_cast<size_t>(Topology::LineStrip)] = 3;
	stats.width = 1280;
	stats.height = 720;
	stats.numTextures = 4;
	stats.textureMemoryUsed = 3 * 1024 * 1024;
	ViewStats view;
	view.view = 2;
	std::snprintf(view.name, sizeof(view.name), "Gui");
	view.gpuTimeBegin = 8'000'000;
	view.gpuTimeEnd = 8'125'000;
	stats.numViews = 1;
	// Points at the local view, which therefore has to outlive the StatsText call. Its CPU times
	// stay unset and print as 0.000.
	stats.viewStats = &view;

	const std::vector<std::string> lines = detail::StatsText(stats, RendererType::OpenGL);
	const std::vector<std::string> expected = {
		"Renderer OpenGL, back buffer 1280x720",
		"Frame 20.000 ms, 50.0 FPS",
		"Submit CPU 0.500 ms, GPU 2.250 ms (GPU latency 2)",
		"Draws 12, triangles 120, lines 3, points 0",
		"Textures 4 (3.00 MiB), render targets 0.00 MiB, frame buffers 0",
		"Vertex buffers 0 (dynamic 0), index buffers 0, layouts 0",
		"Programs 0, shaders 0, uniforms 0",
		"Transient vertices 0 bytes, indices 0 bytes",
		"View 2 Gui: CPU 0.000 ms, GPU 0.125 ms",
	};
	EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace velmorand::rhi
