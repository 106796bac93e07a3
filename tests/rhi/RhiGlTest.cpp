// The OpenGL back end on a real device (Mesa llvmpipe through SDL's offscreen
// driver): what reaches the pixels, read back through back-buffer screenshots.

#include "GlLayerTest.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <velmorand/rhi/Binned.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{
namespace
{
using velmorand::testing::RecordingCallback;
using velmorand::testing::Shot;

constexpr uint16_t kWidth = velmorand::testing::kLayerWidth;
constexpr uint16_t kHeight = velmorand::testing::kLayerHeight;

// Position in clip space, colour from the vertex.
constexpr const char* kVsColor = R"(#version 330 core
in vec3 a_position;
in vec4 a_color0;
uniform mat4 u_modelViewProj;
out vec4 v_color0;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); v_color0 = a_color0; }
)";
constexpr const char* kFsColor = R"(#version 330 core
in vec4 v_color0;
out vec4 fragColor;
void main() { fragColor = v_color0; }
)";
// Colour from a uniform, in two programs that share it.
constexpr const char* kFsUniform = R"(#version 330 core
in vec4 v_color0;
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";
// Halves the shared colour so that a pixel tells which of the two programs drew it: a channel of
// 1.0 comes out near 0x80 instead of 0xff.
constexpr const char* kFsUniformHalf = R"(#version 330 core
in vec4 v_color0;
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = vec4(u_color.rgb * 0.5, 1.0); }
)";
// Texture coordinates come from the position: clip -1 gives 0 and 1 gives 1. The corners that
// Triangle() puts at 3 get 2, but they lie off screen, so what is visible stays within 0 to 1.
constexpr const char* kVsQuad = R"(#version 330 core
in vec3 a_position;
in vec4 a_color0;
out vec2 v_uv;
void main() { gl_Position = vec4(a_position, 1.0); v_uv = a_position.xy * 0.5 + 0.5; }
)";
constexpr const char* kFsTexture = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D s_tex;
out vec4 fragColor;
void main() { fragColor = texture(s_tex, v_uv); }
)";
// The back buffer may have no alpha channel: alpha is shown in red instead.
constexpr const char* kFsTextureAlpha = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D s_tex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(s_tex, v_uv).a, 0.0, 0.0, 1.0); }
)";
constexpr const char* kFsArray = R"(#version 330 core
in vec2 v_uv;
uniform sampler2DArray s_layers;
uniform vec4 u_layer;
out vec4 fragColor;
void main() { fragColor = texture(s_layers, vec3(v_uv, u_layer.x)); }
)";
// i_data0 is filled from the instance buffer, whose layout the test declares as four floats of
// TexCoord7; its xyz shifts the whole triangle in clip space.
constexpr const char* kVsInstanced = R"(#version 330 core
in vec3 a_position;
in vec4 a_color0;
in vec4 i_data0;
out vec4 v_color0;
void main() { gl_Position = vec4(a_position + i_data0.xyz, 1.0); v_color0 = a_color0; }
)";

// Its 16 bytes must stay in step with ColorLayout(): three floats, then four colour bytes, with no
// padding between. Tests upload arrays of it as raw memory.
struct Vertex
{
	float x, y, z;
	// Written as 0xAABBGGRR, so that a little-endian machine stores the bytes as R, G, B, A:
	// 0xffff0000 is opaque blue. Screenshots read through Shot::At are 0xRRGGBBAA, the other way
	// round.
	uint32_t abgr;
};

// The last argument of Color0 normalises the bytes, so the shader sees 0x80 as 128/255, about 0.5,
// and not as 128.
VertexLayout ColorLayout()
{
	VertexLayout layout;
	layout.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::Color0, 4, AttribType::Uint8, true).end();
	return layout;
}

// Adds to the layer fixture what the cases share: make a program, make a triangle, run one frame
// and read it back. A case sets its views and draws first and calls Capture() last, as that is
// what runs the frame. The handles returned belong to the case, which destroys them before the
// fixture shuts the layer down.
class RhiGl : public velmorand::testing::GlLayerTest
{
protected:
	ProgramHandle Program(const char* vs, const char* fs)
	{
		const std::string vsBlob = makeShaderBlob(ShaderStage::Vertex, vs);
		const std::string fsBlob = makeShaderBlob(ShaderStage::Fragment, fs);
		return createProgram(createShader(copy(vsBlob.data(), static_cast<uint32_t>(vsBlob.size()))),
		                     createShader(copy(fsBlob.data(), static_cast<uint32_t>(fsBlob.size()))), true);
	}

	// A triangle covering the screen's centre, counter-clockwise on screen unless
	// clockwise is asked for.
	VertexBufferHandle Triangle(uint32_t abgr, float z = 0.0f, bool clockwise = false)
	{
		// One triangle larger than the screen: its long edge runs from (3, -1) to (-1, 3) and
		// passes through (1, 1), so clipping leaves the full square from -1 to 1 without a
		// diagonal seam. With w = 1, z is the depth in clip space as it stands.
		std::array<Vertex, 3> vertices = { { { -1, -1, z, abgr }, { 3, -1, z, abgr }, { -1, 3, z, abgr } } };
		if (clockwise)
		{
			// Exchanging two corners reverses the winding and leaves the covered pixels as they
			// were, so a culling case differs in nothing else.
			std::swap(vertices[1], vertices[2]);
		}
		return createVertexBuffer(copy(vertices.data(), sizeof(vertices)), ColorLayout());
	}

	// Runs the frame holding what was submitted so far and returns its picture. The request goes
	// before frame(), and the callback must have been handed the shot by the time frame() returns.
	Shot Capture()
	{
		requestScreenShot({}, "shot.png");
		frame();
		// Not an ASSERT, since those return without a value and cannot stand in a function that
		// returns a Shot.
		EXPECT_EQ(_callback.shots.size(), 1u);
		Shot shot = _callback.shots.empty() ? Shot {} : _callback.shots.back();
		// Emptied so that the next capture in the same test again finds exactly one shot.
		_callback.shots.clear();
		return shot;
	}

	// Fills view 0 with the texture through a screen quad; returns the centre pixel.
	uint32_t SampleCentre(TextureHandle texture, const char* fs, UniformHandle sampler)
	{
		// Program and triangle are made anew on each call and destroyed after the capture, so a
		// caller can loop over textures. Uniforms the caller set beforehand are picked up by the
		// submit below. The triangle's white does not reach the picture, as kVsQuad passes no
		// colour on.
		const ProgramHandle program = Program(kVsQuad, fs);
		const VertexBufferHandle quad = Triangle(0xffffffff);
		// Opaque black shows through if the draw is lost, so a failed draw is not taken for the
		// picture of an earlier call.
		setViewClear(0, kClearColor, 0x000000ff);
		setVertexBuffer(0, quad);
		setTexture(0, sampler, texture);
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, program);
		const uint32_t pixel = Capture().At(kWidth / 2, kHeight / 2);
		destroy(quad);
		destroy(program);
		return pixel;
	}
};

// The two clears differ in colour and in height, so a picture upside down or with its channels
// swapped fails. The image is stored bottom row first, which yflip reports and At() undoes: At(1,
// 62) reads stored row 63 - 62 = 1.
TEST_F(RhiGl, ClearReachesScreenshotWithPitchAndFlip)
{
	// View 0 clears everything; view 1 clears only the top half afterwards.
	setViewClear(0, kClearColor | kClearDepth, 0x274659ff, 0.0f, 0);
	setViewClear(1, kClearColor, 0xff0000ff);
	// View rectangles count from the top: a height of 32 covers rows 0 to 31, so row 1 turns red
	// while row 62 keeps the colour of view 0.
	setViewRect(1, 0, 0, kWidth, kHeight / 2);
	// A touched view counts as used although nothing is drawn in it, which is enough for its clear
	// to run.
	touch(0);
	touch(1);
	const Shot shot = Capture();
	EXPECT_EQ(shot.path, "shot.png");
	EXPECT_EQ(shot.width, kWidth);
	EXPECT_EQ(shot.height, kHeight);
	EXPECT_EQ(shot.pitch, kWidth * 4u);
	EXPECT_TRUE(shot.yflip);
	EXPECT_EQ(shot.At(1, kHeight - 2), 0x274659ffu);
	EXPECT_EQ(shot.At(1, 1), 0xff0000ffu);
}

// The first frame paints green. In the second, view 0 has a blue clear but no use, and the view
// that is used clears nothing, so the green read back can come only from the frame before.
TEST_F(RhiGl, ViewWithoutUseIsNotCleared)
{
	setViewClear(0, kClearColor, 0x00ff00ff);
	touch(0);
	frame();
	setViewClear(0, kClearColor, 0x0000ffff); // set, but the view is not used this frame
	setViewClear(1, kClearNone);
	touch(1);
	EXPECT_EQ(Capture().At(10, 10), 0x00ff00ffu);
}

TEST_F(RhiGl, StateWordsDecidePixels)
{
	struct Case
	{
		const char* name;
		uint64_t state;
		bool clockwise;
		float z;
		uint32_t expected;
	};
	constexpr uint64_t kWrite = kStateWriteRgb | kStateWriteA | kStateWriteZ;
	const Case cases[] = {
		{ "no cull", kWrite, true, 0.5f, 0xff0000ff },
		{ "cull cw keeps ccw", kWrite | kStateCullCw, false, 0.5f, 0xff0000ff },
		{ "cull cw drops cw", kWrite | kStateCullCw, true, 0.5f, 0x000000ff },
		{ "cull ccw drops ccw", kWrite | kStateCullCcw, false, 0.5f, 0x000000ff },
		{ "greater passes over cleared 0", kWrite | kStateDepthTestGreater, false, 0.5f, 0xff0000ff },
		{ "less fails over cleared 0", kWrite | kStateDepthTestLess, false, 0.5f, 0x000000ff },
		{ "opaque hex value", UINT64_C(0x010000400000005F), false, 0.5f, 0xff0000ff },
	};
	const ProgramHandle program = Program(kVsColor, kFsColor);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const VertexBufferHandle triangle = Triangle(0xff0000ff, c.z, c.clockwise); // abgr: red
		// Depth has to start at 0 in each case: were the 0.75 written by an earlier case still
		// there, an equal depth would fail the greater test and the triangle would be missing for
		// the wrong reason.
		setViewClear(0, kClearColor | kClearDepth, 0x000000ff, 0.0f);
		setVertexBuffer(0, triangle);
		setState(c.state);
		submit(0, program);
		EXPECT_EQ(Capture().At(kWidth / 2, kHeight / 2), c.expected);
		destroy(triangle);
	}
	destroy(program);
}

// The nearer triangle is drawn first, so only the depth test can keep the later one out. Depth
// here grows towards the viewer: 0.5 becomes 0.75 and is kept, -0.5 becomes 0.25 and is rejected.
TEST_F(RhiGl, GreaterKeepsTheNearerOfTwoDraws)
{
	const ProgramHandle program = Program(kVsColor, kFsColor);
	const VertexBufferHandle nearRed = Triangle(0xff0000ff, 0.5f);
	const VertexBufferHandle farBlue = Triangle(0xffff0000, -0.5f);
	constexpr uint64_t kState = kStateWriteRgb | kStateWriteA | kStateWriteZ | kStateDepthTestGreater;
	setViewClear(0, kClearColor | kClearDepth, 0x000000ff, 0.0f);
	// Keeps the draws in the order submitted. With blue drawn first, red would end on top even
	// without a depth test, and the case would prove nothing.
	setViewMode(0, ViewMode::Sequential);
	setVertexBuffer(0, nearRed);
	setState(kState);
	submit(0, program);
	setVertexBuffer(0, farBlue);
	setState(kState);
	submit(0, program);
	EXPECT_EQ(Capture().At(kWidth / 2, kHeight / 2), 0xff0000ffu);
	destroy(nearRed);
	destroy(farBlue);
	destroy(program);
}

TEST_F(RhiGl, AlphaBlendMixesWithTheClearColour)
{
	const ProgramHandle program = Program(kVsColor, kFsColor);
	const VertexBufferHandle triangle = Triangle(0x800000ff); // red, alpha 0x80
	// The unblended pass is the control: alpha is ignored and red arrives as 0xff. Blended over
	// black it is 255 * 128/255 = 128, or 0x80, with 2 allowed for rounding.
	for (const bool blend : { false, true })
	{
		setViewClear(0, kClearColor, 0x000000ff);
		setVertexBuffer(0, triangle);
		setState(kStateWriteRgb | (blend ? kStateBlendAlpha : 0));
		submit(0, program);
		const uint32_t red = Capture().At(kWidth / 2, kHeight / 2) >> 24;
		if (blend)
		{
			EXPECT_NEAR(red, 0x80, 2);
		}
		else
		{
			EXPECT_EQ(red, 0xffu);
		}
	}
	destroy(triangle);
	destroy(program);
}

// Two views split the window, so that one picture shows both submits: the left half is the draw
// with all set, the right half the draw that sets nothing and lives on what the flags left over.
TEST_F(RhiGl, DiscardDecidesWhatTheNextSubmitInherits)
{
	const ProgramHandle program = Program(kVsColor, kFsColor);
	const VertexBufferHandle triangle = Triangle(0xff00ff00); // green
	struct Case
	{
		uint8_t flags;
		uint32_t rightHalf;
	};
	// Keeping everything draws green on the right. Dropping just the state, or just the vertex
	// streams, must already leave that half black: the second draw needs both.
	for (const Case c : { Case { kDiscardNone, 0x00ff00ff }, Case { kDiscardAll, 0x000000ff },
	                      Case { kDiscardState, 0x000000ff }, Case { kDiscardVertexStreams, 0x000000ff } })
	{
		SCOPED_TRACE(static_cast<int>(c.flags));
		setViewClear(0, kClearColor | kClearDepth, 0x000000ff, 0.0f);
		setViewRect(0, 0, 0, kWidth / 2, kHeight);
		setViewClear(1, kClearColor | kClearDepth, 0x000000ff, 0.0f);
		setViewRect(1, kWidth / 2, 0, kWidth / 2, kHeight);
		setVertexBuffer(0, triangle);
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, program, 0, c.flags);
		submit(1, program); // nothing set again
		const Shot shot = Capture();
		EXPECT_EQ(shot.At(kWidth / 4, kHeight / 2), 0x00ff00ffu);
		EXPECT_EQ(shot.At(3 * kWidth / 4, kHeight / 2), c.rightHalf);
	}
	setViewRect(0, 0, 0, kWidth, kHeight);
	destroy(triangle);
	destroy(program);
}

TEST_F(RhiGl, EachDrawSamplesTheTexturesBoundForIt)
{
	const ProgramHandle program = Program(kVsQuad, kFsTexture);
	const VertexBufferHandle quad = Triangle(0xffffffff);
	const UniformHandle sampler = createUniform("s_tex", UniformType::Sampler);
	const uint8_t red[4] = { 255, 0, 0, 255 };
	const uint8_t green[4] = { 0, 255, 0, 255 };
	const TextureHandle redTexture = createTexture2D(1, 1, false, 1, TextureFormat::RGBA8, kSamplerPoint, copy(red, 4));
	const TextureHandle greenTexture =
	    createTexture2D(1, 1, false, 1, TextureFormat::RGBA8, kSamplerPoint, copy(green, 4));
	// Both views get their clear and half of the window, so each half shows the texture sampled by
	// the draw of its own view.
	const auto halves = [&]
	{
		setViewClear(0, kClearColor, 0x000000ff);
		setViewRect(0, 0, 0, kWidth / 2, kHeight);
		setViewClear(1, kClearColor, 0x000000ff);
		setViewRect(1, kWidth / 2, 0, kWidth / 2, kHeight);
	};
	// Sets the vertex buffer and state but no texture: what is sampled depends on the setTexture
	// before the call or on bindings an earlier submit kept.
	const auto draw = [&](ViewId view, uint8_t flags)
	{
		setVertexBuffer(0, quad);
		setState(kStateWriteRgb | kStateWriteA);
		submit(view, program, 0, flags);
	};

	// Bindings kept by the first submit reach the second.
	halves();
	setTexture(1, sampler, redTexture);
	// Drops the vertex buffer and state but keeps the texture on stage 1, so the next draw, which
	// binds none, must sample red as well.
	draw(0, kDiscardAll & ~kDiscardBindings);
	draw(1, kDiscardAll);
	Shot shot = Capture();
	EXPECT_EQ(shot.At(kWidth / 4, kHeight / 2), 0xff0000ffu);
	EXPECT_EQ(shot.At(3 * kWidth / 4, kHeight / 2), 0xff0000ffu);

	// Draws of one frame on different stages, with an untextured draw between them.
	halves();
	setTexture(0, sampler, greenTexture);
	draw(0, kDiscardAll);
	touch(1);
	// The same program and sampler as the green draw, now on stage 3. The sampler has to be
	// pointed from stage 0 to stage 3 between two draws of one frame; left at 0, it would not find
	// red on the right.
	setTexture(3, sampler, redTexture);
	draw(1, kDiscardAll);
	shot = Capture();
	EXPECT_EQ(shot.At(kWidth / 4, kHeight / 2), 0x00ff00ffu);
	EXPECT_EQ(shot.At(3 * kWidth / 4, kHeight / 2), 0xff0000ffu);

	setViewRect(0, 0, 0, kWidth, kHeight);
	destroy(redTexture);
	destroy(greenTexture);
	destroy(sampler);
	destroy(quad);
	destroy(program);
	EXPECT_TRUE(_callback.fatals.empty());
}

TEST_F(RhiGl, GrownDynamicVertexBufferDrawsAllItsVertices)
{
	const ProgramHandle program = Program(kVsColor, kFsColor);
	// Made for 3 vertices, or 48 bytes; the update below brings 6, or 96 bytes, so the buffer has
	// to grow.
	const DynamicVertexBufferHandle vertices = createDynamicVertexBuffer(3, ColorLayout());
	// A degenerate triangle, then one over the whole screen that only the grown buffer holds.
	const std::array<Vertex, 6> grown = { { { 0, 0, 0, 0xff0000ff },
		                                    { 0, 0, 0, 0xff0000ff },
		                                    { 0, 0, 0, 0xff0000ff },
		                                    { -1, -1, 0, 0xff00ff00 },
		                                    { 3, -1, 0, 0xff00ff00 },
		                                    { -1, 3, 0, 0xff00ff00 } } };
	update(vertices, 0, copy(grown.data(), sizeof(grown)));
	setViewClear(0, kClearColor, 0x000000ff);
	// No range is given, so the number of vertices drawn must follow the grown size. Stopping at
	// the original 3 would draw the degenerate triangle alone and leave the centre black.
	setVertexBuffer(0, vertices);
	setState(kStateWriteRgb | kStateWriteA);
	submit(0, program);
	EXPECT_EQ(Capture().At(kWidth / 2, kHeight / 2), 0x00ff00ffu);
	destroy(vertices);
	destroy(program);
}

// In OpenGL each program keeps its own uniform values. One setUniform therefore has to reach both
// programs, the second of them in another view.
TEST_F(RhiGl, UniformsStayFromOneProgramToTheNext)
{
	const ProgramHandle full = Program(kVsColor, kFsUniform);
	const ProgramHandle half = Program(kVsColor, kFsUniformHalf);
	const VertexBufferHandle triangle = Triangle(0xffffffff);
	const UniformHandle color = createUniform("u_color", UniformType::Vec4);
	setViewClear(0, kClearColor, 0x000000ff);
	setViewRect(0, 0, 0, kWidth / 2, kHeight);
	setViewClear(1, kClearColor, 0x000000ff);
	setViewRect(1, kWidth / 2, 0, kWidth / 2, kHeight);
	const float blue[4] = { 0, 0, 1, 1 };
	setUniform(color, blue);
	setVertexBuffer(0, triangle);
	setState(kStateWriteRgb | kStateWriteA);
	submit(0, full);
	setVertexBuffer(0, triangle);
	setState(kStateWriteRgb | kStateWriteA);
	submit(1, half); // the value set before the first draw still holds
	const Shot shot = Capture();
	EXPECT_EQ(shot.At(kWidth / 4, kHeight / 2), 0x0000ffffu);
	// Shifting by 8 takes blue out of 0xRRGGBBAA. Half of 255 is 127.5, which may round to 127 or
	// 128, hence the tolerance of 1.
	EXPECT_NEAR(static_cast<int>((shot.At(3 * kWidth / 4, kHeight / 2) >> 8) & 0xff), 0x80, 1);
	destroy(color);
	destroy(triangle);
	destroy(full);
	destroy(half);
}

TEST_F(RhiGl, TextureFormatsSampleInTheirChannelOrder)
{
	struct Case
	{
		TextureFormat format;
		std::vector<uint8_t> texel;
		uint32_t expected; // 0xRRGGBBAA
	};
	// Texels are listed byte by byte as they lie in memory, so 16-bit formats have their low byte
	// first. Channels a format lacks read as 0, alpha as 1: R8 0x80 gives 0x800000ff. Narrow
	// channels are stretched to the full range: 4-bit 0xA becomes 0xAA, and 5-bit 16 becomes 16 *
	// 255/31, about 132 or 0x84.
	const Case cases[] = {
		{ TextureFormat::R8, { 0x80 }, 0x800000ff },
		{ TextureFormat::RGB8, { 0x10, 0x20, 0x30 }, 0x102030ff },
		{ TextureFormat::RGBA8, { 0x10, 0x20, 0x30, 0x40 }, 0x10203040 },
		{ TextureFormat::BGRA8, { 0x10, 0x20, 0x30, 0x40 }, 0x30201040 },
		// BGRA4 0xF0A5: alpha 0xF, red 0x0, green 0xA, blue 0x5.
		{ TextureFormat::BGRA4, { 0xa5, 0xf0 }, 0x00aa55ff },
		// BGR5A1 0xFC10: alpha 1, red 31, green 0, blue 16.
		{ TextureFormat::BGR5A1, { 0x10, 0xfc }, 0xff0084ff },
		// BC1 block: colour 0 pure red (565), colour 1 blue, every index 0.
		{ TextureFormat::BC1, { 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0 }, 0xff0000ff },
	};
	const UniformHandle sampler = createUniform("s_tex", UniformType::Sampler);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(getName(c.format));
		// BC1 stores blocks of 4 x 4 texels, so a compressed case is one whole block of 8 bytes,
		// appended once by the loop; the others are a single texel.
		const uint16_t side = isCompressed(c.format) ? 4 : 1;
		std::vector<uint8_t> texels;
		for (int i = 0; i < (isCompressed(c.format) ? 1 : side * side); ++i)
		{
			texels.insert(texels.end(), c.texel.begin(), c.texel.end());
		}
		const TextureHandle texture = createTexture2D(side, side, false, 1, c.format, kSamplerPoint,
		                                              copy(texels.data(), static_cast<uint32_t>(texels.size())));
		ASSERT_TRUE(isValid(texture));
		// Two draws for each format: the first gives the colour, the second shows alpha in red,
		// from where the shift by 24 takes it.
		const uint32_t rgb = SampleCentre(texture, kFsTexture, sampler);
		const uint32_t alpha = SampleCentre(texture, kFsTextureAlpha, sampler) >> 24;
		// The alpha of the first picture is masked off and replaced: 0x102030 from one draw and
		// 0x40 from the other make 0x10203040.
		const uint32_t pixel = (rgb & 0xffffff00u) | alpha;
		for (int shift : { 24, 16, 8, 0 })
		{
			EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xff), static_cast<int>((c.expected >> shift) & 0xff), 1)
			    << "channel at bit " << shift;
		}
		destroy(texture);
	}
	destroy(sampler);
	EXPECT_TRUE(_callback.fatals.empty());
}

// The bytes must come back as uploaded, with blue still first. No frame runs between the call and
// the comparison, so the data has to be there when readTexture returns.
TEST_F(RhiGl, ReadBackGivesMipZeroInTheTexturesFormat)
{
	const std::array<uint8_t, 8> texels = { 1, 2, 3, 4, 5, 6, 7, 8 };
	const TextureHandle texture = createTexture2D(2, 1, false, 1, TextureFormat::BGRA8, 0, copy(texels.data(), 8));
	// Must hold the whole mip: 2 x 1 texels of 4 bytes are 8. It starts as zeros, which differ
	// from every uploaded byte, so a read that writes nothing is noticed.
	std::array<uint8_t, 8> back {};
	readTexture(texture, back.data());
	EXPECT_EQ(back, texels);
	destroy(texture);
}

TEST_F(RhiGl, ArrayLayerIsChosenByTheShader)
{
	// Three layers of one RGBA texel each, one after the other: layer 1 is the four bytes from
	// index 4.
	const std::array<uint8_t, 12> layers = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255 };
	const TextureHandle texture =
	    createTexture2D(1, 1, false, 3, TextureFormat::RGBA8, kSamplerPoint, copy(layers.data(), 12));
	ASSERT_TRUE(isValid(texture));
	const UniformHandle sampler = createUniform("s_layers", UniformType::Sampler);
	const UniformHandle layer = createUniform("u_layer", UniformType::Vec4);
	const uint32_t expected[] = { 0xff0000ff, 0x00ff00ff, 0x0000ffff };
	for (int i = 0; i < 3; ++i)
	{
		const float value[4] = { static_cast<float>(i), 0, 0, 0 };
		// Set before SampleCentre makes its program, so the value must also reach a program
		// created after it was set.
		setUniform(layer, value);
		EXPECT_EQ(SampleCentre(texture, kFsArray, sampler), expected[i]) << "layer " << i;
	}
	destroy(layer);
	destroy(sampler);
	destroy(texture);
}

// Instances from a range of a static or a dynamic vertex buffer; a count past the
// buffer's end draws what it holds.
TEST_F(RhiGl, InstanceDataComesFromAStaticOrDynamicBufferRange)
{
	const ProgramHandle program = Program(kVsInstanced, kFsColor);
	// A small triangle near the bottom-left corner, moved by each instance.
	const std::array<Vertex, 3> small = {
		{ { -1, -1, 0, 0xff0000ff }, { -0.8f, -1, 0, 0xff0000ff }, { -1, -0.8f, 0, 0xff0000ff } }
	};
	const VertexBufferHandle triangle = createVertexBuffer(copy(small.data(), sizeof(small)), ColorLayout());
	VertexLayout instanceLayout;
	instanceLayout.begin().add(Attrib::TexCoord7, 4, AttribType::Float).end();
	// Four floats for each instance: the first stays at the corner, the second moves right by 1
	// (half the window), the third right and up by 1.
	const std::array<float, 12> offsets = { 0, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f, 1.0f, 0, 0 };
	for (const bool dynamic : { true, false })
	{
		SCOPED_TRACE(dynamic ? "dynamic" : "static");
		setViewClear(0, kClearColor, 0x000000ff);
		setVertexBuffer(0, triangle);
		DynamicVertexBufferHandle dynamicInstances;
		VertexBufferHandle staticInstances;
		// The second and third offsets only.
		if (dynamic)
		{
			dynamicInstances = createDynamicVertexBuffer(3, instanceLayout);
			update(dynamicInstances, 0, copy(offsets.data(), sizeof(offsets)));
			setInstanceDataBuffer(dynamicInstances, 1, 2);
		}
		else
		{
			staticInstances = createVertexBuffer(copy(offsets.data(), sizeof(offsets)), instanceLayout);
			// Starting at instance 1 of a buffer of 3, a count of 100 must shrink to the 2 that
			// remain, which gives the same picture as the dynamic case.
			setInstanceDataBuffer(staticInstances, 1, 100);
		}
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, program);
		const Shot shot = Capture();
		// The triangle's legs are 0.2 in clip space, about 6 pixels of 64, so a pixel one step in
		// from its corner lies well inside it. Instance 0 would colour this one if the start of
		// the range were ignored.
		EXPECT_EQ(shot.At(1, kHeight - 2), 0x000000ffu);                  // instance 0 not drawn
		EXPECT_EQ(shot.At(kWidth / 2 + 1, kHeight - 2), 0xff0000ffu);     // moved right
		EXPECT_EQ(shot.At(kWidth / 2 + 1, kHeight / 2 - 2), 0xff0000ffu); // moved right and up
		destroy(dynamicInstances); // one of them was never created: nothing to do
		destroy(staticInstances);
	}
	destroy(triangle);
	destroy(program);
}

// Many more primitives than the driver is let bin at once, each on one pixel of its
// own colour, in order: drawn in pieces, each pixel shows the last one drawn on it, as
// one draw of them all would.
TEST_F(RhiGl, DrawsPastWhatTheDriverMayBinDrawTheSameImageInPieces)
{
	// The view is 1024 x 1024, of which the window shows the top left: each primitive
	// is charged for 256 tiles.
	constexpr uint32_t kView = 1024;
	setViewRect(0, 0, 0, kView, kView);
	constexpr uint32_t kPixels = kWidth * kHeight;
	// The divisor is what one primitive is charged, so this is three pieces' worth, and the 777
	// more keep the total from ending just there.
	const auto count = static_cast<uint32_t>(3 * kBinnedPiece / (kBinnedPrimitive + 256 * kBinnedTile)) + 777;
	// The low byte of the index goes to red and the next to green: 0x1234 gives 0x341200ff.
	// Primitives that follow each other on one pixel are 4096 apart, which changes green by 0x10,
	// so a draw missing or out of order shows.
	const auto colour = [](uint32_t i) { return (i & 0xffu) << 24 | ((i >> 8) & 0xffu) << 16 | 0xffu; };
	// Which primitive is the last on each pixel.
	const auto expected = [&](uint32_t x, uint32_t y)
	{
		const uint32_t pixel = y * kWidth + x;
		// The largest index below count that falls on this pixel. With a count of 10000 and pixel
		// 0: 9999 % 4096 = 1807, and 9999 - 1807 = 8192, the third primitive on it. This needs
		// count to be at least kPixels, so that each pixel has one.
		const uint32_t last = (count - 1) - ((count - 1 - pixel) % kPixels);
		return colour(last);
	};
	// A small triangle over the centre of pixel i % (64 x 64), counted from the top left.
	const auto place = [&](uint32_t i, float& x, float& y)
	{
		const uint32_t pixel = i % kPixels;
		// Scaled by the view, not the window, since clip space spans all 1024 pixels: pixel 0 has
		// its centre at 0.5 * 2/1024 - 1, just inside the left edge. In y the sign turns, as rows
		// count downwards.
		x = (static_cast<float>(pixel % kWidth) + 0.5f) * 2.0f / kView - 1.0f;
		y = 1.0f - (static_cast<float>(pixel / kWidth) + 0.5f) * 2.0f / kView;
	};
	const auto check = [&](const Shot& shot)
	{
		uint32_t wrong = 0;
		for (uint32_t y = 0; y < kHeight; ++y)
		{
			for (uint32_t x = 0; x < kWidth; ++x)
			{
				// Counts wrong pixels, so that a bad picture gives one failure and not up to 4096.
				wrong += shot.At(x, y) != expected(x, y);
			}
		}
		EXPECT_EQ(wrong, 0u) << "top left " << std::hex << shot.At(0, 0) << " where " << expected(0, 0);
	};
	// A quarter of a pixel: the triangle holds its pixel's centre and no other.
	constexpr float kSize = 0.5f / kView;

	{
		SCOPED_TRACE("instances of one triangle");
		constexpr const char* kVsPlaced = R"(#version 330 core
in vec3 a_position;
in vec4 i_data0;
out vec4 v_color0;
void main() { gl_Position = vec4(a_position.xy + i_data0.xy, 0.0, 1.0); v_color0 = vec4(i_data0.zw, 0.0, 1.0); }
)";
		const ProgramHandle program = Program(kVsPlaced, kFsColor);
		// The corners average to the origin, so the triangle sits around the point it is moved to.
		// A pixel is 4 * kSize wide and the triangle reaches 2 * kSize at most, so it stops short
		// of the neighbouring centres.
		const std::array<Vertex, 3> small = {
			{ { -kSize, -kSize, 0, 0 }, { 2 * kSize, -kSize, 0, 0 }, { -kSize, 2 * kSize, 0, 0 } }
		};
		const VertexBufferHandle triangle = createVertexBuffer(copy(small.data(), sizeof(small)), ColorLayout());
		std::vector<float> data(size_t { count } * 4);
		for (uint32_t i = 0; i < count; ++i)
		{
			place(i, data[4 * i], data[4 * i + 1]);
			// Dividing by 255 lets the 8-bit back buffer return the very byte that colour()
			// expects.
			data[4 * i + 2] = static_cast<float>(i & 0xff) / 255.0f;
			data[4 * i + 3] = static_cast<float>((i >> 8) & 0xff) / 255.0f;
		}
		VertexLayout instanceLayout;
		instanceLayout.begin().add(Attrib::TexCoord7, 4, AttribType::Float).end();
		const VertexBufferHandle instances =
		    createVertexBuffer(copy(data.data(), static_cast<uint32_t>(data.size() * sizeof(float))), instanceLayout);
		setViewClear(0, kClearColor, 0x000000ff);
		setVertexBuffer(0, triangle);
		setInstanceDataBuffer(instances, 0, count);
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, program);
		check(Capture());
		destroy(instances);
		destroy(triangle);
		destroy(program);
	}
	constexpr const char* kVsPlain = R"(#version 330 core
in vec3 a_position;
in vec4 a_color0;
out vec4 v_color0;
void main() { gl_Position = vec4(a_position, 1.0); v_color0 = a_color0; }
)";
	{
		SCOPED_TRACE("one draw of many triangles, indexed and not");
		const ProgramHandle program = Program(kVsPlain, kFsColor);
		std::vector<Vertex> vertices;
		vertices.reserve(size_t { count } * 3);
		for (uint32_t i = 0; i < count; ++i)
		{
			float x = 0;
			float y = 0;
			place(i, x, y);
			// ABGR in memory order RGBA.
			const uint32_t abgr = 0xff000000u | ((i >> 8) & 0xffu) << 8 | (i & 0xffu);
			vertices.push_back({ x - kSize, y - kSize, 0, abgr });
			vertices.push_back({ x + 2 * kSize, y - kSize, 0, abgr });
			vertices.push_back({ x - kSize, y + 2 * kSize, 0, abgr });
		}
		const VertexBufferHandle triangles = createVertexBuffer(
		    copy(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(Vertex))), ColorLayout());
		// Each index names its own position, so the indexed draw must give the same picture as the
		// plain one. In both, a piece has to begin at a multiple of 3, or the triangles after the
		// cut would be put together from the wrong corners.
		std::vector<uint32_t> indices(vertices.size());
		for (uint32_t i = 0; i < indices.size(); ++i)
		{
			indices[i] = i;
		}
		const IndexBufferHandle indexBuffer =
		    createIndexBuffer(copy(indices.data(), static_cast<uint32_t>(indices.size() * 4)), kBufferIndex32);
		for (const bool indexed : { false, true })
		{
			SCOPED_TRACE(indexed ? "indexed" : "not indexed");
			setViewClear(0, kClearColor, 0x000000ff);
			setVertexBuffer(0, triangles);
			if (indexed)
			{
				setIndexBuffer(indexBuffer);
			}
			setState(kStateWriteRgb | kStateWriteA);
			submit(0, program);
			check(Capture());
		}
		destroy(indexBuffer);
		destroy(triangles);
		destroy(program);
	}
	{
		// A strip's triangles alternate their order: a piece must begin at an even one,
		// or all of it is wound the other way, and culled. A draw before it in the frame
		// (degenerate triangles) leaves its first piece room for an odd number.
		SCOPED_TRACE("one strip past a piece, its first piece odd, back faces culled");
		const ProgramHandle program = Program(kVsPlain, kFsColor);
		// How many primitives fit in one piece at this view's charge.
		const auto piece = static_cast<uint32_t>(kBinnedPiece / (kBinnedPrimitive + 256 * kBinnedTile));
		// Makes the room left in the first piece odd whatever piece is: 100 gives 1 before and 99
		// left, 101 gives 2 before and again 99 left.
		const uint32_t before = 1 + piece % 2;
		const std::vector<Vertex> degenerate(size_t { before } * 3, Vertex { -1, 1, 0, 0xff0000ffu });
		// Each pixel of the window a square of two triangles, row by row, counter-clockwise
		// on screen; a row ends in two repeated vertices, so that the next begins at an
		// even triangle. Degenerate triangles before it, so that the first piece ends
		// half way down.
		constexpr uint32_t kRow = 2 * (kWidth + 1) + 2;
		const auto at = [](uint32_t x, uint32_t y) {
			return Vertex { x * 2.0f / kView - 1.0f, 1.0f - y * 2.0f / kView, 0, 0xff00ff00u };
		};
		// Padding on one point, which covers no pixel. Each strip vertex adds a triangle, and half
		// the rows take 132 * 64 / 2 = 4224, so the first piece runs out about half way down.
		// Clearing the lowest bit keeps the count even, so the first row begins at an even
		// triangle. The piece must be larger than before + 4224, or the unsigned subtraction
		// wraps.
		std::vector<Vertex> strip((piece - before - kRow * kHeight / 2) & ~1u, at(0, 0));
		for (uint32_t y = 0; y < kHeight; ++y)
		{
			for (uint32_t x = 0; x <= kWidth; ++x)
			{
				// Top vertex, then the one below it: the first triangle goes top left, bottom
				// left, top right, which is counter-clockwise on screen.
				strip.push_back(at(x, y));
				strip.push_back(at(x, y + 1));
			}
			// Repeats the row's last vertex and then the first of the next row. The triangles that
			// join the rows have no area, and a row's 2 * 65 + 2 = 132 vertices keep the next row
			// on an even triangle.
			strip.push_back(at(kWidth, y + 1));
			strip.push_back(at(0, y + 1));
		}
		const VertexBufferHandle first = createVertexBuffer(
		    copy(degenerate.data(), static_cast<uint32_t>(degenerate.size() * sizeof(Vertex))), ColorLayout());
		const VertexBufferHandle band =
		    createVertexBuffer(copy(strip.data(), static_cast<uint32_t>(strip.size() * sizeof(Vertex))), ColorLayout());
		setViewClear(0, kClearColor, 0x000000ff);
		setVertexBuffer(0, first);
		setState(kStateWriteRgb | kStateWriteA);
		submit(0, program);
		setVertexBuffer(0, band);
		// Clockwise triangles are culled, so a piece begun at an odd triangle vanishes and its
		// pixels stay black, to be counted as missing below.
		setState(kStateWriteRgb | kStateWriteA | kStatePtTristrip | kStateCullCw);
		submit(0, program);
		const Shot shot = Capture();
		uint32_t missing = 0;
		for (uint32_t y = 0; y < kHeight; ++y)
		{
			for (uint32_t x = 0; x < kWidth; ++x)
			{
				missing += shot.At(x, y) != 0x00ff00ffu;
			}
		}
		EXPECT_EQ(missing, 0u) << "bottom left " << std::hex << shot.At(0, kHeight - 1);
		destroy(band);
		destroy(first);
		destroy(program);
	}
}

// The error must come out of createShader itself, with no frame run: an invalid handle and a
// single fatal report. The recording callback stores the report and returns, so the test goes on
// to look at it.
TEST_F(RhiGl, BrokenShaderReachesFatalAsInvalidShader)
{
	const std::string blob = makeShaderBlob(ShaderStage::Fragment, "#version 330 core\nvoid main() { oops }\n");
	const ShaderHandle shader = createShader(copy(blob.data(), static_cast<uint32_t>(blob.size())));
	EXPECT_FALSE(isValid(shader));
	ASSERT_EQ(_callback.fatals.size(), 1u);
	EXPECT_EQ(_callback.fatals[0].first, Fatal::InvalidShader);
}

TEST_F(RhiGl, CapsOfTheDevice)
{
	const Caps* caps = getCaps();
	EXPECT_EQ(caps->rendererType, RendererType::OpenGL);
	EXPECT_NE(caps->supported & kCapsTexture2DArray, 0u);
	EXPECT_GT(caps->limits.maxTextureLayers, 8u);
	// Clip depth runs from -1 to 1, which is why the depth cases above may use a negative z.
	EXPECT_TRUE(caps->homogeneousDepth);
	EXPECT_TRUE(caps->originBottomLeft);
}

TEST_F(RhiGl, StatsOverlayDimsTheBackBufferAndWritesText)
{
	constexpr uint32_t kClear = 0x274659ff;
	setViewClear(0, kClearColor, kClear);
	setDebug(kDebugStats);
	touch(0);
	const Shot withStats = Capture();
	// The panel covers this small back buffer: no pixel keeps the clear colour,
	// and the text is far brighter than the dimmed background.
	uint32_t bright = 0;
	for (uint16_t y = 0; y < kHeight; ++y)
	{
		for (uint16_t x = 0; x < kWidth; ++x)
		{
			const uint32_t pixel = withStats.At(x, y);
			ASSERT_NE(pixel, kClear) << x << "," << y;
			// Looks at red alone: the clear colour has 0x27 there and the dimmed panel is darker
			// still, so pixels above 0xc0 belong to the text.
			bright += (pixel >> 24) > 0xc0 ? 1 : 0;
		}
	}
	EXPECT_GT(bright, 20u);

	// The clear colour is not set again, so this frame differs from the one before by the overlay
	// alone, and each pixel must be back at the exact colour.
	setDebug(kDebugNone);
	touch(0);
	const Shot without = Capture();
	for (uint16_t y = 0; y < kHeight; ++y)
	{
		for (uint16_t x = 0; x < kWidth; ++x)
		{
			ASSERT_EQ(without.At(x, y), kClear) << x << "," << y;
		}
	}
}

TEST_F(RhiGl, ProfilerTimesEachViewOnTheGpu)
{
	const ProgramHandle program = Program(kVsColor, kFsColor);
	const VertexBufferHandle triangle = Triangle(0xff00ff00);
	setViewName(0, "Scene");
	setViewName(1, "Gui");
	setViewRect(1, 0, 0, kWidth, kHeight);
	setDebug(kDebugProfiler);
	const Stats* stats = getStats();
	// Timings arrive a few frames late.
	for (int i = 0; i < 8 && stats->numViews == 0; ++i)
	{
		for (ViewId view : { 0, 1 })
		{
			setVertexBuffer(0, triangle);
			setState(kStateWriteRgb);
			submit(view, program);
		}
		frame();
		// Fetched again after each frame; the loop ends at the first frame that brings timings, or
		// after 8 without any.
		stats = getStats();
	}
	// Stops the test here if no timings came, before the two entries below are read.
	ASSERT_EQ(stats->numViews, 2);
	EXPECT_EQ(stats->gpuTimerFreq, 1'000'000'000);
	EXPECT_LE(stats->maxGpuLatency, 4u) << "at most four frames wait for their timings";
	const ViewStats& scene = stats->viewStats[0];
	const ViewStats& gui = stats->viewStats[1];
	EXPECT_STREQ(scene.name, "Scene");
	EXPECT_STREQ(gui.name, "Gui");
	// The stamps must nest: frame begin, Scene, Gui, frame end. Neighbours may be equal, as little
	// work lies between them; only the frame as a whole must take time.
	EXPECT_LE(stats->gpuTimeBegin, scene.gpuTimeBegin);
	EXPECT_LE(scene.gpuTimeBegin, scene.gpuTimeEnd);
	EXPECT_LE(scene.gpuTimeEnd, gui.gpuTimeBegin);
	EXPECT_LE(gui.gpuTimeEnd, stats->gpuTimeEnd);
	EXPECT_LT(stats->gpuTimeBegin, stats->gpuTimeEnd);
	EXPECT_LE(scene.cpuTimeBegin, scene.cpuTimeEnd);
	EXPECT_LE(scene.cpuTimeEnd, gui.cpuTimeBegin);

	setDebug(kDebugNone);
	// One frame with the profiler off must be enough to empty the list, so old timings are not
	// shown as current ones.
	frame();
	EXPECT_EQ(getStats()->numViews, 0);
	destroy(triangle);
	destroy(program);
}

} // namespace
} // namespace velmorand::rhi
