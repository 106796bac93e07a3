#pragma once
// Lines of text over a dimmed panel in the top-left corner of the bound target,
// for the statistics overlay.

#include <cstdint>
#include <epoxy/gl.h>
#include <string>
#include <vector>

namespace velmorand::rhi::detail
{

class TextOverlayGL
{
public:
	TextOverlayGL() = default;
	TextOverlayGL(const TextOverlayGL&) = delete;
	TextOverlayGL& operator=(const TextOverlayGL&) = delete;
	~TextOverlayGL();

	// Leaves its own program, vertex array and array buffer bound, and blending
	// on with depth, stencil, cull and scissor tests off.
	void Draw(const std::vector<std::string>& lines, uint16_t width, uint16_t height);

private:
	struct Vertex
	{
		float x;
		float y;
		uint8_t rgba[4];
	};

	bool Create();

	GLuint _program = 0;
	GLuint _vao = 0;
	GLuint _vbo = 0;
	GLint _screen = -1;
	bool _failed = false;
	std::vector<Vertex> _vertices;
	std::vector<char> _quads;
};

} // namespace velmorand::rhi::detail
