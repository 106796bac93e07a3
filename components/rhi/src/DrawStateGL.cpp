// The OpenGL back end's draw state: blend, depth, cull and write state from the
// state word, the render target, vertex attributes over the draw's streams and
// instance data, uniform values and texture bindings.

#include "RendererGL.h"

#include <algorithm>
#include <cstring>

namespace velmorand::rhi::detail::gl
{

namespace
{

// Indexed by one four-bit factor of the state word. All sixteen values have an entry, so no masked
// factor can read outside the table.
constexpr GLenum kBlendFactors[] = {
	GL_ZERO, // unset
	GL_ZERO,
	GL_ONE,
	GL_SRC_COLOR,
	GL_ONE_MINUS_SRC_COLOR,
	GL_SRC_ALPHA,
	GL_ONE_MINUS_SRC_ALPHA,
	GL_DST_ALPHA,
	GL_ONE_MINUS_DST_ALPHA,
	GL_DST_COLOR,
	GL_ONE_MINUS_DST_COLOR,
	GL_SRC_ALPHA_SATURATE,
	GL_CONSTANT_COLOR,
	GL_ONE_MINUS_CONSTANT_COLOR,
	GL_ZERO,
	GL_ZERO,
};

// Indexed by three bits, hence eight entries; the values past GL_MAX act as a plain add.
constexpr GLenum kBlendEquations[] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
	                                   GL_MIN,      GL_MAX,           GL_FUNC_ADD,
	                                   GL_FUNC_ADD, GL_FUNC_ADD };

// Entry 0 stands for no depth test in the state word. It is GL_ALWAYS because ApplyState still
// uses it when depth is written without being tested.
constexpr GLenum kDepthFuncs[] = { GL_ALWAYS,  GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
	                               GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS };

// Indexed by the numeric value of AttribType, so the order here must follow that enum.
constexpr GLenum kAttribTypes[] = { GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_2_10_10_10_REV, GL_SHORT, GL_HALF_FLOAT,
	                                GL_FLOAT };

} // namespace

// Issues only the GL calls whose bits differ from the last applied state. The result relies on
// _state and _rgba matching what GL holds; after anything else has changed that state, force makes
// every group be sent again.
void RendererGL::ApplyState(uint64_t state, uint32_t rgba, bool force)
{
	// The exclusive or leaves a one for each differing bit; force sets them all, so every group
	// below is taken.
	const uint64_t changed = force ? ~uint64_t { 0 } : state ^ _state;
	if (!force && changed == 0 && rgba == _rgba)
	{
		return;
	}
	if (changed & kStateWriteMask)
	{
		glColorMask((state & kStateWriteR) != 0, (state & kStateWriteG) != 0, (state & kStateWriteB) != 0,
		            (state & kStateWriteA) != 0);
		glDepthMask((state & kStateWriteZ) != 0);
	}
	// The depth write bit counts here too, because it decides whether the test can be switched
	// off.
	if (changed & (kStateDepthTestMask | kStateWriteZ))
	{
		const uint64_t func = (state & kStateDepthTestMask) >> kStateDepthTestShift;
		// OpenGL does not write depth while the depth test is disabled. A draw that writes without
		// testing therefore keeps the test on with GL_ALWAYS.
		if (func == 0 && (state & kStateWriteZ) == 0)
		{
			glDisable(GL_DEPTH_TEST);
		}
		else
		{
			glEnable(GL_DEPTH_TEST);
			glDepthFunc(kDepthFuncs[std::min<uint64_t>(func, 8)]);
		}
	}
	// The blend colour lives outside the state word, so it needs a comparison of its own.
	if ((changed & (kStateBlendMask | kStateBlendEquationMask)) || rgba != _rgba)
	{
		const uint64_t blend = (state & kStateBlendMask) >> kStateBlendShift;
		if (blend == 0)
		{
			glDisable(GL_BLEND);
		}
		else
		{
			// Four factors of four bits each, from the lowest: source colour, destination colour,
			// source alpha, destination alpha. For example 0x65 gives source 5, GL_SRC_ALPHA, and
			// destination 6, GL_ONE_MINUS_SRC_ALPHA.
			const uint64_t srcRgb = blend & 0xf;
			const uint64_t dstRgb = (blend >> 4) & 0xf;
			uint64_t srcA = (blend >> 8) & 0xf;
			uint64_t dstA = (blend >> 12) & 0xf;
			// With both alpha factors unset, alpha blends like colour, so 0x65 acts as 0x6565.
			if (srcA == 0 && dstA == 0)
			{
				srcA = srcRgb;
				dstA = dstRgb;
			}
			glEnable(GL_BLEND);
			glBlendFuncSeparate(kBlendFactors[srcRgb], kBlendFactors[dstRgb], kBlendFactors[srcA], kBlendFactors[dstA]);
			const uint64_t equation = (state & kStateBlendEquationMask) >> kStateBlendEquationShift;
			// The low three bits hold the colour equation and the next three the alpha equation.
			glBlendEquationSeparate(kBlendEquations[equation & 7], kBlendEquations[(equation >> 3) & 7]);
			// Red is in the top byte and alpha in the lowest: 0xff000080 gives red 1.0 and alpha
			// of about 0.5.
			glBlendColor(static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
			             static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
			             static_cast<float>((rgba >> 8) & 0xff) / 255.0f, static_cast<float>(rgba & 0xff) / 255.0f);
		}
	}
	if (changed & kStateCullMask)
	{
		const uint64_t cull = (state & kStateCullMask) >> kStateCullShift;
		if (cull == 0)
		{
			glDisable(GL_CULL_FACE);
		}
		else
		{
			// Front faces wind counter-clockwise on screen; CULL_CW drops the others.
			glEnable(GL_CULL_FACE);
			glCullFace(cull == 1 ? GL_BACK : GL_FRONT);
		}
	}
	_state = state;
	_rgba = rgba;
}

// Binds the frame buffer and reports its size through width and height. A handle that is invalid,
// out of range or without a GL object falls back to the back buffer at the current resolution, and
// _backBufferUsed records that it was drawn to.
void RendererGL::BindTarget(FrameBufferHandle handle, uint16_t& width, uint16_t& height)
{
	if (isValid(handle) && handle.idx < _frameBuffers.size() && _frameBuffers[handle.idx].id != 0)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffers[handle.idx].id);
		width = _frameBuffers[handle.idx].width;
		height = _frameBuffers[handle.idx].height;
	}
	else
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		width = static_cast<uint16_t>(_resolution.width);
		height = static_cast<uint16_t>(_resolution.height);
		_backBufferUsed = true;
	}
}

// Returns 0, GL's name for no buffer, when the handle is outside the table or the kind is none of
// these.
GLuint RendererGL::StreamBuffer(BufferKind kind, uint16_t handle) const
{
	switch (kind)
	{
	case BufferKind::Static:
		return handle < _vertexBuffers.size() ? _vertexBuffers[handle].id : 0;
	case BufferKind::Dynamic:
		return handle < _dynamicVertexBuffers.size() ? _dynamicVertexBuffers[handle].id : 0;
	case BufferKind::Transient:
		return _transientVb;
	default:
		return 0;
	}
}

// Mirrors GL's enabled arrays in a 64-bit mask to skip repeated calls. The location must be 0 to
// 63, as the shift is undefined outside that range; BindAttributes checks this first.
void RendererGL::SetAttribEnabled(GLint location, bool enabled)
{
	const uint64_t bit = uint64_t { 1 } << location;
	if (enabled && (_enabledAttribs & bit) == 0)
	{
		glEnableVertexAttribArray(static_cast<GLuint>(location));
		_enabledAttribs |= bit;
	}
	else if (!enabled && (_enabledAttribs & bit) != 0)
	{
		glDisableVertexAttribArray(static_cast<GLuint>(location));
		_enabledAttribs &= ~bit;
	}
}

void RendererGL::BindArrayBuffer(GLuint id)
{
	if (_boundArrayBuffer != id)
	{
		glBindBuffer(GL_ARRAY_BUFFER, id);
		_boundArrayBuffer = id;
	}
}

// Points each attribute of the program at its stream or instance data, then switches off the
// arrays left over from earlier draws. Nothing is done when program, streams and instance data
// equal those of the last call.
void RendererGL::BindAttributes(const ProgramGL& program, const RenderDraw& draw, uint32_t firstInstance)
{
	AttribKey key;
	key.program = program.id;
	key.streams = draw.streams;
	key.instance = draw.instance;
	// The first instance is folded into the byte offset: instance 3 at a stride of 64 adds 192
	// bytes. It is part of the key, so a different first instance sets the pointers again.
	key.instance.byteOffset += firstInstance * uint32_t { draw.instance.stride };
	if (key == _attribKey)
	{
		return;
	}
	_attribKey = key;
	uint64_t used = 0;
	for (size_t a = 0; a < program.attribs.size(); ++a)
	{
		const GLint location = program.attribs[a];
		// A negative location means the program has no such attribute; GL reports -1 for one.
		if (location < 0 || location >= 64)
		{
			continue;
		}
		for (const StreamRef& stream : draw.streams)
		{
			if (stream.kind == BufferKind::None || stream.layout >= _layouts.size())
			{
				continue;
			}
			const VertexLayout& layout = _layouts[stream.layout];
			const auto attrib = static_cast<Attrib>(a);
			if (!layout.has(attrib))
			{
				continue;
			}
			const VertexLayout::Decl& decl = layout.decode(attrib);
			// The start vertex goes into the pointer. Vertex 10 at stride 24, with the attribute
			// at byte 12, gives 252.
			const uintptr_t offset = uintptr_t { stream.startVertex } * layout.getStride() + layout.getOffset(attrib);
			BindArrayBuffer(StreamBuffer(stream.kind, stream.handle));
			SetAttribEnabled(location, true);
			const GLenum type = kAttribTypes[static_cast<size_t>(decl.type)];
			if (decl.asInt && decl.type != AttribType::Half && decl.type != AttribType::Float)
			{
				glVertexAttribIPointer(static_cast<GLuint>(location), decl.num, type, layout.getStride(),
				                       reinterpret_cast<const void*>(offset));
			}
			else
			{
				glVertexAttribPointer(static_cast<GLuint>(location), decl.num, type, decl.normalized,
				                      layout.getStride(), reinterpret_cast<const void*>(offset));
			}
			// A location may have served instance data in an earlier draw, so the divisor is put
			// back to one step per vertex.
			glVertexAttribDivisor(static_cast<GLuint>(location), 0);
			used |= uint64_t { 1 } << location;
			// The first stream whose layout has the attribute supplies it; later streams are not
			// searched.
			break;
		}
	}
	for (size_t i = 0; i < program.instance.size(); ++i)
	{
		const GLint location = program.instance[i];
		// Each instance attribute is a vec4 of 16 bytes. One that would start at or past the
		// stride is skipped, so a stride of 64 feeds at most four.
		if (location < 0 || location >= 64 || draw.instance.kind == BufferKind::None || 16 * i >= draw.instance.stride)
		{
			continue;
		}
		GLuint buffer = 0;
		if (draw.instance.kind == BufferKind::Transient)
		{
			buffer = _transientVb;
		}
		else
		{
			buffer = StreamBuffer(draw.instance.kind, draw.instance.handle);
		}
		BindArrayBuffer(buffer);
		SetAttribEnabled(location, true);
		glVertexAttribPointer(static_cast<GLuint>(location), 4, GL_FLOAT, GL_FALSE, draw.instance.stride,
		                      reinterpret_cast<const void*>(uintptr_t { key.instance.byteOffset } + 16 * i));
		glVertexAttribDivisor(static_cast<GLuint>(location), 1);
		used |= uint64_t { 1 } << location;
	}
	// An array left enabled from an earlier draw could still read a buffer this draw does not use.
	for (GLint location = 0; location < 64; ++location)
	{
		if ((_enabledAttribs & (uint64_t { 1 } << location)) != 0 && (used & (uint64_t { 1 } << location)) == 0)
		{
			SetAttribEnabled(location, false);
		}
	}
}

// Replays the bytes begin to end of the uniform stream into the stored values. Each record is a
// header followed by its data, as Encoder::setUniform writes it. Values stay in the store, so
// later draws see them until they are written again.
void RendererGL::ApplyUniformWrites(const Frame& frame, uint32_t begin, uint32_t end)
{
	uint32_t at = begin;
	while (at + sizeof(UniformWrite) <= end)
	{
		UniformWrite header;
		// Copied out because a record can start at any byte and need not be aligned for the
		// struct.
		std::memcpy(&header, frame.uniforms.data() + at, sizeof(header));
		at += sizeof(header);
		if (header.handle < _uniforms.size())
		{
			UniformStore& store = _uniforms[header.handle];
			std::memcpy(store.data.data(), frame.uniforms.data() + at,
			            std::min<size_t>(header.bytes, store.data.size()));
		}
		// Advances by the recorded size even when the handle is unknown or the copy was cut short,
		// so the next header is found.
		at += header.bytes;
	}
}

// Sends the stored values to the program. glUniform calls act on the program in use, so it must be
// current, and ApplyUniformWrites must already have run for this draw.
void RendererGL::UploadUniforms(const ProgramGL& program)
{
	for (const ProgramUniformGL& uniform : program.uniforms)
	{
		if (uniform.uniform >= _uniforms.size())
		{
			continue;
		}
		const UniformStore& store = _uniforms[uniform.uniform];
		const auto* values = reinterpret_cast<const float*>(store.data.data());
		// The smaller of the two counts keeps the read inside the store and the write inside the
		// shader's array.
		const GLsizei count = std::min(uniform.num, store.num);
		switch (uniform.type)
		{
		case UniformType::Vec4:
			glUniform4fv(uniform.location, count, values);
			break;
		case UniformType::Mat3:
			glUniformMatrix3fv(uniform.location, count, GL_FALSE, values);
			break;
		case UniformType::Mat4:
			glUniformMatrix4fv(uniform.location, count, GL_FALSE, values);
			break;
		default:
			break;
		}
	}
}

// Binds the draw's textures and points the program's sampler uniforms at their stages. The program
// must be current, and its samplerUnits mirror the values GL holds.
void RendererGL::BindTextures(ProgramGL& program, const Frame& frame, const RenderDraw& draw)
{
	for (uint8_t stage = 0; stage < draw.numBindings; ++stage)
	{
		const Binding& binding = frame.bindings[draw.bindingBegin + stage];
		if (!isValid(binding.texture) || binding.texture.idx >= _textures.size())
		{
			continue;
		}
		const TextureGL& texture = _textures[binding.texture.idx];
		// Selected even if the texture is already bound, so the active unit always follows the
		// stage being handled.
		glActiveTexture(GL_TEXTURE0 + stage);
		if (_boundTextures[stage] != texture.id)
		{
			glBindTexture(texture.target, texture.id);
			_boundTextures[stage] = texture.id;
		}
		const uint32_t flags =
		    binding.flags == kSamplerFromTexture ? static_cast<uint32_t>(texture.flags) : binding.flags;
		glBindSampler(stage, Sampler(flags));
		if (!isValid(binding.sampler))
		{
			continue;
		}
		for (size_t i = 0; i < program.samplers.size(); ++i)
		{
			if (program.samplers[i].uniform != binding.sampler.idx)
			{
				continue;
			}
			// Another sampler of this program may sit on that unit: move it to
			// the unit this one leaves.
			for (size_t j = 0; j < program.samplers.size(); ++j)
			{
				if (j != i && program.samplerUnits[j] == stage)
				{
					// With A on unit 0 and B on unit 1, binding A to stage 1 first moves B to 0
					// and then A to 1. GL rejects a draw in which samplers of different types
					// share a unit, so the two trade places.
					program.samplerUnits[j] = program.samplerUnits[i];
					glUniform1i(program.samplers[j].location, program.samplerUnits[j]);
				}
			}
			if (program.samplerUnits[i] != stage)
			{
				program.samplerUnits[i] = stage;
				glUniform1i(program.samplers[i].location, stage);
			}
		}
	}
}

} // namespace velmorand::rhi::detail::gl
