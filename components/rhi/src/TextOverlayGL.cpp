/*
 * Draws lines of text on a translucent black panel in the top left corner of the screen. Each call
 * to Draw turns the panel and the glyphs into coloured triangles in pixels, then uploads and draws
 * them in one go. The GL objects are made on the first Draw that has something to show, and a
 * failure there is remembered so that it is not tried every frame. Draw sets the blending, mask,
 * viewport, program and bindings it needs and does not restore them, so later drawing must set its
 * own.
 */
#include "TextOverlayGL.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace velmorand::rhi::detail
{
namespace
{

// Positions come in pixels with y downwards and are mapped to clip space: on a screen 800 wide, x
// of 0, 400 and 800 becomes -1, 0 and 1, while y is flipped so that 0 is the top.
constexpr const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color0;
uniform vec2 u_screen;
out vec4 v_color0;
void main()
{
	gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
	v_color0 = a_color0;
}
)";

constexpr const char* kFragmentSource = R"(#version 330 core
in vec4 v_color0;
out vec4 fragColor;
void main() { fragColor = v_color0; }
)";

// The font's quads: four corners of x, y, z and a colour, 16 bytes each.
struct FontVertex
{
	float x;
	float y;
	float z;
	uint8_t rgba[4];
};
// The font's output is copied bytewise into this struct, so padding or a changed field would
// misread each corner.
static_assert(sizeof(FontVertex) == 16);

constexpr int kLineHeight = 12;
constexpr float kMargin = 4.0f;
constexpr uint8_t kPanel[4] = { 0, 0, 0, 160 };
constexpr uint8_t kText[4] = { 255, 255, 255, 255 };

GLuint Compile(GLenum stage, const char* source)
{
	const GLuint shader = glCreateShader(stage);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint ok = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (ok == GL_FALSE)
	{
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

} // namespace

TextOverlayGL::~TextOverlayGL()
{
	// GL ignores the name 0, so an overlay that never drew is destroyed without effect. The
	// context must still be current.
	glDeleteProgram(_program);
	glDeleteBuffers(1, &_vbo);
	glDeleteVertexArrays(1, &_vao);
}

bool TextOverlayGL::Create()
{
	const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource);
	const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
	if (vs != 0 && fs != 0)
	{
		_program = glCreateProgram();
		glAttachShader(_program, vs);
		glAttachShader(_program, fs);
		glLinkProgram(_program);
		GLint ok = GL_FALSE;
		glGetProgramiv(_program, GL_LINK_STATUS, &ok);
		if (ok == GL_FALSE)
		{
			glDeleteProgram(_program);
			_program = 0;
		}
	}
	// A shader attached to a program is only marked for deletion and goes with it, so both can be
	// dropped here whether or not the link succeeded.
	glDeleteShader(vs);
	glDeleteShader(fs);
	if (_program == 0)
	{
		return false;
	}
	_screen = glGetUniformLocation(_program, "u_screen");

	glGenVertexArrays(1, &_vao);
	glBindVertexArray(_vao);
	glGenBuffers(1, &_vbo);
	glBindBuffer(GL_ARRAY_BUFFER, _vbo);
	glEnableVertexAttribArray(0);
	// The vertex array records the buffer bound at this moment, so the buffer has to be bound
	// before the pointers are set.
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
	                      reinterpret_cast<const void*>(offsetof(Vertex, rgba)));
	return true;
}

// The text grows in whole steps, as the height is divided as an integer: 1079 gives a scale of 1
// and 1080 a scale of 2.
void TextOverlayGL::Draw(const std::vector<std::string>& lines, uint16_t width, uint16_t height)
{
	if (lines.empty() || width == 0 || height == 0 || _failed)
	{
		return;
	}
	if (_program == 0 && !Create())
	{
		_failed = true;
		return;
	}

	// Readable on large back buffers without covering small ones.
	const float scale = std::max(1.0f, static_cast<float>(height / 540));
	_vertices.clear();
	const auto quad = [&](float x0, float y0, float x1, float y1, const uint8_t* rgba)
	{
		const Vertex corners[4] = {
			{ x0, y0, { rgba[0], rgba[1], rgba[2], rgba[3] } },
			{ x1, y0, { rgba[0], rgba[1], rgba[2], rgba[3] } },
			{ x1, y1, { rgba[0], rgba[1], rgba[2], rgba[3] } },
			{ x0, y1, { rgba[0], rgba[1], rgba[2], rgba[3] } },
		};
		// Two triangles sharing the diagonal from corner 0 to corner 2.
		for (const int corner : { 0, 1, 2, 0, 2, 3 })
		{
			_vertices.push_back(corners[corner]);
		}
	};

	// The font has the printable ASCII characters only.
	std::vector<std::string> texts = lines;
	int textWidth = 0;
	for (std::string& text : texts)
	{
		// Bytes above 126 are caught whether char is signed or not, and a character of several
		// bytes becomes as many question marks. Line breaks are replaced too, so each string keeps
		// to one line.
		std::replace_if(
		    text.begin(), text.end(), [](char c) { return c < 32 || c > 126; }, '?');
		textWidth = std::max(textWidth, stb_easy_font_width(text.data()));
	}
	// Added first so that the text blends over it. Three lines make it 3 * 12 + 2 * 4 = 44 units
	// high before scaling.
	quad(0, 0, (static_cast<float>(textWidth) + 2 * kMargin) * scale,
	     (static_cast<float>(kLineHeight * lines.size()) + 2 * kMargin) * scale, kPanel);

	float y = kMargin;
	for (std::string& text : texts)
	{
		// The font asks for about 270 bytes a character.
		_quads.resize(text.size() * 300 + 64);
		uint8_t color[4] = { kText[0], kText[1], kText[2], kText[3] };
		const int count =
		    stb_easy_font_print(kMargin, y, text.data(), color, _quads.data(), static_cast<int>(_quads.size()));
		for (int q = 0; q < count; ++q)
		{
			FontVertex corners[4];
			// A quad is four corners of 16 bytes, hence 64. Copying avoids reading the character
			// buffer through a pointer to another type.
			std::memcpy(corners, _quads.data() + size_t { 64 } * static_cast<size_t>(q), sizeof(corners));
			// Corners 0 and 2 lie opposite each other, which is enough for an upright rectangle.
			quad(corners[0].x * scale, corners[0].y * scale, corners[2].x * scale, corners[2].y * scale, kText);
		}
		// Kept in font units, as the scale is applied when the quads are made.
		y += kLineHeight;
	}

	glDisable(GL_DEPTH_TEST);
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	glEnable(GL_BLEND);
	glBlendEquation(GL_FUNC_ADD);
	// Alpha has factors of its own so that it adds up as coverage: over an opaque target the panel
	// leaves alpha at 1.
	glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glViewport(0, 0, width, height);

	glUseProgram(_program);
	glUniform2f(_screen, width, height);
	glBindVertexArray(_vao);
	glBindBuffer(GL_ARRAY_BUFFER, _vbo);
	// The store is replaced on each draw, so its size follows the text.
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
	             GL_STREAM_DRAW);
	glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
}

} // namespace velmorand::rhi::detail
