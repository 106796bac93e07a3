// The OpenGL back end's resources: buffers, shaders and programs with their
// uniform locations, textures, frame buffers, uniform storage and the sampler cache.

#include "RendererGL.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

namespace velmorand::rhi::detail::gl
{

void RendererGL::createVertexLayout(VertexLayoutHandle handle, const VertexLayout& layout)
{
	// No GL object stands behind a layout: it is copied under its index, and the buffers below
	// store just that index.
	Slot(_layouts, handle.idx) = layout;
}

void RendererGL::createVertexBuffer(VertexBufferHandle handle, const Memory* mem, VertexLayoutHandle layout)
{
	BufferGL& buffer = Slot(_vertexBuffers, handle.idx);
	CreateBuffer(buffer, GL_ARRAY_BUFFER, mem->size, mem->data, GL_STATIC_DRAW);
	// Set after CreateBuffer, which fills in only the id and the size. If that throws, the slot
	// has already been cleared and no layout is recorded.
	buffer.layout = layout.idx;
}

void RendererGL::createIndexBuffer(IndexBufferHandle handle, const Memory* mem, uint16_t)
{
	// Element buffers are bound through the array target so the vertex array's
	// element binding is left alone.
	CreateBuffer(Slot(_indexBuffers, handle.idx), GL_ARRAY_BUFFER, mem->size, mem->data, GL_STATIC_DRAW);
}

// Also called for a handle that already has a buffer. The handle then stays the same while the GL
// buffer behind it is replaced.
void RendererGL::createDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t size, VertexLayoutHandle layout)
{
	BufferGL& buffer = Slot(_dynamicVertexBuffers, handle.idx);
	if (buffer.id != 0)
	{
		// Growing: keep what the smaller buffer held.
		GLuint grown = 0;
		glGenBuffers(1, &grown);
		glBindBuffer(GL_COPY_WRITE_BUFFER, grown);
		glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
		glBindBuffer(GL_COPY_READ_BUFFER, buffer.id);
		// Copied before the old buffer is deleted, and no further than the smaller of the two
		// sizes: going from 1024 to 4096 bytes copies 1024 and leaves the other 3072 undefined.
		glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, std::min(size, buffer.size));
		glDeleteBuffers(1, &buffer.id);
		buffer.id = grown;
		buffer.size = size;
	}
	else
	{
		CreateBuffer(buffer, GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
	}
	buffer.layout = layout.idx;
}

void RendererGL::updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t offset, uint32_t size,
                                           const Memory* mem)
{
	// Indexed directly, so the buffer must have been created before. The range from offset to
	// offset + size, in bytes, has to lie within its current size, as GL rejects an update that
	// runs past the end.
	BufferGL& buffer = _dynamicVertexBuffers[handle.idx];
	glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
	glBufferSubData(GL_ARRAY_BUFFER, offset, size, mem->data);
	// The buffer stays bound, so the remembered binding is brought in line with it.
	_boundArrayBuffer = buffer.id;
	_attribKey = {};
}

void RendererGL::destroyDynamicVertexBuffer(DynamicVertexBufferHandle handle)
{
	DeleteBuffer(_dynamicVertexBuffers[handle.idx]);
}

// A failed compile returns false with the driver's log in error and leaves the handle's slot
// alone; running out of memory throws instead.
bool RendererGL::createShader(ShaderHandle handle, ShaderStage stage, const std::string& source, std::string& error)
{
	const GLuint id = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
	const char* text = source.c_str();
	glShaderSource(id, 1, &text, nullptr);
	glCompileShader(id);
	GLint ok = GL_FALSE;
	glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
	if (ok != GL_TRUE)
	{
		// The driver's memory that ran out is that, not a fault of the shader.
		const bool outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
		// The log belongs to the shader object, so it is fetched before the object is deleted. The
		// error flag was read before both, so neither call can disturb it.
		error = InfoLog(id, false);
		glDeleteShader(id);
		if (outOfMemory)
		{
			throw std::bad_alloc();
		}
		return false;
	}
	Slot(_shaders, handle.idx).id = id;
	return true;
}

void RendererGL::destroyShader(ShaderHandle handle)
{
	glDeleteShader(_shaders[handle.idx].id);
	_shaders[handle.idx] = {};
}

bool RendererGL::createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh,
                               const std::vector<ProgramUniform>& uniforms, std::string& error)
{
	const GLuint id = glCreateProgram();
	glAttachShader(id, _shaders[vsh.idx].id);
	glAttachShader(id, _shaders[fsh.idx].id);
	glLinkProgram(id);
	GLint ok = GL_FALSE;
	glGetProgramiv(id, GL_LINK_STATUS, &ok);
	if (ok != GL_TRUE)
	{
		const bool outOfMemory = glGetError() == GL_OUT_OF_MEMORY;
		error = InfoLog(id, true);
		glDeleteProgram(id);
		if (outOfMemory)
		{
			throw std::bad_alloc();
		}
		return false;
	}
	// The linked program keeps its own executable. Once detached, a shader is really freed when
	// destroyShader deletes it, instead of living on until the program goes.
	glDetachShader(id, _shaders[vsh.idx].id);
	glDetachShader(id, _shaders[fsh.idx].id);

	ProgramGL& program = Slot(_programs, handle.idx);
	// Starts from an empty record, as the lists below are appended to and would otherwise keep the
	// entries of an earlier program under this index.
	program = ProgramGL {};
	program.id = id;
	for (size_t i = 0; i < program.attribs.size(); ++i)
	{
		// An attribute the program does not use is stored as -1, and so are the instance and
		// predefined locations that follow, so -1 has to be read as absent.
		program.attribs[i] = glGetAttribLocation(id, getAttribName(static_cast<Attrib>(i)));
	}
	for (size_t i = 0; i < program.instance.size(); ++i)
	{
		const std::string name = "i_data" + std::to_string(i);
		program.instance[i] = glGetAttribLocation(id, name.c_str());
	}
	for (size_t i = 0; i < PredefinedCount; ++i)
	{
		program.predefined[i] = glGetUniformLocation(id, kPredefinedNames[i]);
	}
	for (const ProgramUniform& uniform : uniforms)
	{
		const GLint location = glGetUniformLocation(id, uniform.name.c_str());
		if (location < 0)
		{
			continue; // declared but optimised away
		}
		// Samplers go into a list of their own because they are given texture units below.
		const ProgramUniformGL entry { location, uniform.handle.idx, uniform.type, uniform.num };
		(uniform.type == UniformType::Sampler ? program.samplers : program.uniforms).push_back(entry);
	}
	// Every sampler starts on a unit of its own, so samplers of different kinds
	// never share one.
	glUseProgram(id);
	for (size_t i = 0; i < program.samplers.size(); ++i)
	{
		// Units are handed out from the top down: if the limit were 16, the first three samplers
		// would start on 15, 14 and 13. samplerUnits runs parallel to samplers, so both must keep
		// the same order, and there may be no more samplers than units.
		const GLint unit = static_cast<GLint>(kMaxTextureSamplers - 1 - i);
		glUniform1i(program.samplers[i].location, unit);
		program.samplerUnits.push_back(unit);
	}
	_currentProgram = id;
	return true;
}

void RendererGL::destroyProgram(ProgramHandle handle)
{
	// GL puts off deleting a program that is in use, so it is released first. Clearing the
	// remembered id also keeps a later program that is given the same number from being taken for
	// the current one.
	if (_currentProgram == _programs[handle.idx].id)
	{
		glUseProgram(0);
		_currentProgram = 0;
	}
	glDeleteProgram(_programs[handle.idx].id);
	_programs[handle.idx] = {};
	_attribKey = {};
}

bool RendererGL::createTexture(TextureHandle handle, const TextureInfo& info, uint64_t flags, const Memory* mem)
{
	const GlFormat& format = kGlFormats[static_cast<size_t>(info.format)];
	const bool compressed = isCompressed(info.format);
	// Checked before a slot is filled or a GL name made, so an unsupported format leaves nothing
	// to undo.
	if (format.internalFormat == GL_ZERO || (compressed && !_hasS3tc))
	{
		return false;
	}
	TextureGL& texture = Slot(_textures, handle.idx);
	texture.target = info.numLayers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
	texture.info = info;
	texture.flags = flags;
	glGenTextures(1, &texture.id);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture.target, texture.id);
	glTexParameteri(texture.target, GL_TEXTURE_BASE_LEVEL, 0);
	// GL's default highest level is far above what is uploaded here, and a texture lacking levels
	// it expects cannot be sampled with mipmap filters. A mip count of 0 is treated as 1, which
	// gives a highest level of 0.
	glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, std::max(info.numMips, uint8_t { 1 }) - 1);

	// The data holds, for each layer, its mips from the largest down.
	std::vector<uint32_t> mipSizes;
	for (uint8_t mip = 0; mip < std::max(info.numMips, uint8_t { 1 }); ++mip)
	{
		TextureInfo level;
		calcTextureSize(level, static_cast<uint16_t>(std::max(info.width >> mip, 1)),
		                static_cast<uint16_t>(std::max(info.height >> mip, 1)), 1, false, false, 1, info.format);
		mipSizes.push_back(level.storageSize);
	}
	// An 8x2 texture at four bytes a texel has mips of 64, 16, 8 and 4 bytes, so a layer takes 92.
	// Mip 2 of layer 1 then starts at 92 + 64 + 16 = 172 bytes into the data.
	const uint32_t layerSize = std::accumulate(mipSizes.begin(), mipSizes.end(), 0u);
	const uint8_t* data = mem != nullptr ? mem->data : nullptr;
	for (uint8_t mip = 0; mip < mipSizes.size(); ++mip)
	{
		const GLsizei w = std::max(info.width >> mip, 1);
		const GLsizei h = std::max(info.height >> mip, 1);
		const uint32_t mipOffset = std::accumulate(mipSizes.begin(), mipSizes.begin() + mip, 0u);
		if (texture.target == GL_TEXTURE_2D)
		{
			const uint8_t* pixels = data != nullptr ? data + mipOffset : nullptr;
			if (compressed)
			{
				if (pixels != nullptr)
				{
					glCompressedTexImage2D(GL_TEXTURE_2D, mip, format.internalFormat, w, h, 0,
					                       static_cast<GLsizei>(mipSizes[mip]), pixels);
				}
				else
				{
					// Without data a compressed level is filled with zeros of its exact size,
					// while an uncompressed one is given a null pointer, which leaves its contents
					// undefined.
					std::vector<uint8_t> zeros(mipSizes[mip]);
					glCompressedTexImage2D(GL_TEXTURE_2D, mip, format.internalFormat, w, h, 0,
					                       static_cast<GLsizei>(zeros.size()), zeros.data());
				}
			}
			else
			{
				glTexImage2D(GL_TEXTURE_2D, mip, static_cast<GLint>(format.internalFormat), w, h, 0, format.format,
				             format.type, pixels);
			}
			continue;
		}
		const GLsizei layers = info.numLayers;
		if (compressed)
		{
			// Storage for all layers of a level is made in one call, then filled layer by layer
			// below: the data keeps each layer's mips together, whereas a single upload would need
			// all layers of one mip side by side. The product is widened first so that it cannot
			// overflow 32 bits.
			std::vector<uint8_t> zeros(size_t { mipSizes[mip] } * layers);
			glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, mip, format.internalFormat, w, h, layers, 0,
			                       static_cast<GLsizei>(zeros.size()), zeros.data());
		}
		else
		{
			glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, static_cast<GLint>(format.internalFormat), w, h, layers, 0,
			             format.format, format.type, nullptr);
		}
		if (data == nullptr)
		{
			continue;
		}
		for (GLsizei layer = 0; layer < layers; ++layer)
		{
			const uint8_t* pixels = data + size_t { layerSize } * layer + mipOffset;
			if (compressed)
			{
				glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, w, h, 1, format.internalFormat,
				                          static_cast<GLsizei>(mipSizes[mip]), pixels);
			}
			else
			{
				glTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, layer, w, h, 1, format.format, format.type, pixels);
			}
		}
	}
	// Unit 0 was bound here without going through the cache, so its entry is cleared rather than
	// left naming some other texture.
	_boundTextures[0] = 0;
	const GLenum error = glGetError();
	if (error == GL_OUT_OF_MEMORY)
	{
		// The half-made texture is released before the throw, so the slot is empty again when the
		// caller sees the exception.
		destroyTexture(handle);
		throw std::bad_alloc();
	}
	return error == GL_NO_ERROR;
}

void RendererGL::destroyTexture(TextureHandle handle)
{
	glDeleteTextures(1, &_textures[handle.idx].id);
	_textures[handle.idx] = {};
	// Deleting a texture unbinds it in the current context, and its number may be handed out
	// again. The entries of all units are cleared, as it may have been bound to several.
	_boundTextures.fill(0);
}

// The textures must exist already. One that makes no complete frame buffer is deleted and its slot
// cleared before false is returned.
bool RendererGL::createFrameBuffer(FrameBufferHandle handle, uint8_t num, const TextureHandle* textures)
{
	FrameBufferGL& frameBuffer = Slot(_frameBuffers, handle.idx);
	glGenFramebuffers(1, &frameBuffer.id);
	glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer.id);
	std::vector<GLenum> drawBuffers;
	for (uint8_t i = 0; i < num; ++i)
	{
		const TextureGL& texture = _textures[textures[i].idx];
		GLenum attachment;
		if (texture.info.format == TextureFormat::D24S8)
		{
			attachment = GL_DEPTH_STENCIL_ATTACHMENT;
		}
		else if (isDepth(texture.info.format))
		{
			attachment = GL_DEPTH_ATTACHMENT;
		}
		else
		{
			// Numbered by the colour textures seen so far, not by i: depth, colour, colour gives
			// the depth attachment and then colour attachments 0 and 1.
			attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(drawBuffers.size());
			drawBuffers.push_back(attachment);
		}
		if (texture.target == GL_TEXTURE_2D_ARRAY)
		{
			// An array texture is attached by its first layer and largest mip only.
			glFramebufferTextureLayer(GL_FRAMEBUFFER, attachment, texture.id, 0, 0);
		}
		else
		{
			glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.id, 0);
		}
		// The first texture alone sets the recorded size.
		if (i == 0)
		{
			frameBuffer.width = texture.info.width;
			frameBuffer.height = texture.info.height;
		}
	}
	if (drawBuffers.empty())
	{
		// A new frame buffer draws to colour attachment 0 by default. With depth alone there is
		// none, and GL versions that check draw buffers would call it incomplete, so this comes
		// before the status check.
		glDrawBuffer(GL_NONE);
	}
	else
	{
		glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
	}
	const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	if (!complete)
	{
		glDeleteFramebuffers(1, &frameBuffer.id);
		frameBuffer = {};
	}
	return complete;
}

void RendererGL::destroyFrameBuffer(FrameBufferHandle handle)
{
	glDeleteFramebuffers(1, &_frameBuffers[handle.idx].id);
	_frameBuffers[handle.idx] = {};
}

void RendererGL::createUniform(UniformHandle handle, UniformType type, uint16_t num)
{
	UniformStore& store = Slot(_uniforms, handle.idx);
	store.type = type;
	store.num = num;
	// Room for all elements of the array: three Vec4 need 16 * 3 = 48.
	store.data.resize(size_t { uniformElementSize(type) } * num);
}

std::string RendererGL::InfoLog(GLuint id, bool program)
{
	GLint length = 0;
	program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
	// GL's length counts the closing null and is 0 when there is no log. At least one character is
	// therefore kept, which makes an absent log an empty string, and the null is trimmed below: a
	// log of 10 characters reports 11 and ends as 10.
	std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
	program ? glGetProgramInfoLog(id, length, nullptr, log.data())
	        : glGetShaderInfoLog(id, length, nullptr, log.data());
	log.resize(std::strlen(log.c_str()));
	return log;
}

// Shared by the static buffers and the first creation of a dynamic one. Data may be null, which
// reserves the size without filling it. When memory runs out the buffer is deleted before the
// throw, so the caller's record is left empty.
void RendererGL::CreateBuffer(BufferGL& buffer, GLenum target, uint32_t size, const void* data, GLenum usage)
{
	glGenBuffers(1, &buffer.id);
	glBindBuffer(target, buffer.id);
	glBufferData(target, size, data, usage);
	// The cache is set to none although the new buffer may still be bound. That costs at most a
	// needless bind, whereas a stale id could have one wrongly skipped.
	_boundArrayBuffer = 0;
	_attribKey = {};
	if (glGetError() == GL_OUT_OF_MEMORY)
	{
		DeleteBuffer(buffer);
		throw std::bad_alloc();
	}
	buffer.size = size;
}

void RendererGL::DeleteBuffer(BufferGL& buffer)
{
	glDeleteBuffers(1, &buffer.id);
	// Clears the size and layout along with the id, and a cleared id of 0 is what
	// createDynamicVertexBuffer takes to mean a first creation.
	buffer = {};
	_attribKey = {};
}

GLuint RendererGL::Sampler(uint32_t flags)
{
	// Masked before the lookup, so flags that differ only in bits unrelated to sampling share one
	// sampler object.
	flags &= static_cast<uint32_t>(kSamplerBitsMask);
	if (auto it = _samplers.find(flags); it != _samplers.end())
	{
		return it->second;
	}
	auto wrap = [](uint32_t mode) -> GLint
	{
		switch (mode)
		{
		case 1:
			return GL_MIRRORED_REPEAT;
		case 2:
			return GL_CLAMP_TO_EDGE;
		case 3:
			return GL_CLAMP_TO_BORDER;
		default:
			return GL_REPEAT;
		}
	};
	GLuint sampler = 0;
	glGenSamplers(1, &sampler);
	glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(flags & kSamplerUMask));
	// Each axis has its mode shifted down to the same small range before wrap reads it: a V mode
	// of 2 is held as 8, and 8 >> 2 = 2 selects clamping to the edge.
	glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap((flags & kSamplerVMask) >> 2));
	glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap((flags & kSamplerWMask) >> 4));
	const bool minPoint = (flags & kSamplerMinPoint) != 0;
	const bool magPoint = (flags & kSamplerMagPoint) != 0;
	const bool mipPoint = (flags & kSamplerMipPoint) != 0;
	// The first half of each name is the filter within a mip, the second the one between mips. All
	// four read mipmaps, which also works for a texture with one level because createTexture caps
	// its highest level.
	const GLint minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
	                                 : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
	glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
	glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magPoint ? GL_NEAREST : GL_LINEAR);
	_samplers.emplace(flags, sampler);
	return sampler;
}

} // namespace velmorand::rhi::detail::gl
