// Frame buffers over textures the layer creates or the caller gives, optionally
// destroying them with the frame buffer.

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

namespace velmorand::rhi
{
using namespace detail;

// Creates a single texture with the render target flag added and no mips, then hands it to the
// overload below, with destroyTextures set so that it goes with the frame buffer.
FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat format, uint64_t textureFlags)
{
	RHI_RECORD("createFrameBuffer", "width={} height={} format={} flags={:#x}", width, height, getName(format),
	           textureFlags);
	if (!Ready("createFrameBuffer"))
	{
		return {};
	}
	const TextureHandle texture = createTexture2D(width, height, false, 1, format, textureFlags | kTextureRt);
	if (!isValid(texture))
	{
		return {};
	}
	return createFrameBuffer(1, &texture, true);
}

// Needs at least one texture, all of them alive, before a slot is taken. The call is recorded once
// its outcome is known, so the record can hold the resulting handle.
FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures)
{
	if (!Ready("createFrameBuffer"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	std::string list;
	for (uint8_t i = 0; i < num; ++i)
	{
		if (i != 0)
		{
			list += ',';
		}
		list += HandleText(handles[i].idx);
	}
	const bool texturesValid =
	    num > 0 &&
	    std::all_of(handles, handles + num, [&](TextureHandle texture) { return ctx.textures.isAlive(texture.idx); });
	const uint16_t idx = texturesValid ? ctx.frameBuffers.alloc() : kInvalidHandle;
	if (idx != kInvalidHandle && !ctx.renderer->createFrameBuffer({ idx }, num, handles))
	{
		// The slot was already allocated, so it is given back at once, through the dying state,
		// without going through pendingDestroy.
		ctx.frameBuffers.markDying(idx);
		ctx.frameBuffers.release(idx);
		RHI_LOG(spdlog::level::err, "rhi: frame buffer of textures {} is incomplete", list);
		RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle=invalid", list, destroyTextures);
		return {};
	}
	// Reached when no textures were given, one of them is not alive, or no slot was free.
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle=invalid", list, destroyTextures);
		return {};
	}
	FrameBufferRec& rec = ctx.frameBuffers[idx];
	rec.textures.assign(handles, handles + num);
	rec.destroyTextures = destroyTextures;
	// The frame buffer takes its size from the first attachment; the others are not compared with
	// it here.
	rec.width = ctx.textures[handles[0].idx].info.width;
	rec.height = ctx.textures[handles[0].idx].info.height;
	RHI_RECORD("createFrameBuffer", "textures={} destroyTextures={} handle={}", list, destroyTextures, idx);
	return { idx };
}

// Gives an invalid handle for a dead frame buffer or an attachment past the last one.
TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
{
	if (!s_ctx || !s_ctx->frameBuffers.isAlive(handle.idx))
	{
		return {};
	}
	const FrameBufferRec& rec = s_ctx->frameBuffers[handle.idx];
	return attachment < rec.textures.size() ? rec.textures[attachment] : TextureHandle {};
}

void setName(FrameBufferHandle handle, const char* name, int32_t len)
{
	SetName(&Context::frameBuffers, "frameBuffer", handle.idx, name, len);
}

void destroy(FrameBufferHandle handle)
{
	RHI_RECORD("destroyFrameBuffer", "handle={}", HandleText(handle.idx));
	// The mark comes first and decides the rest: if it is refused, nothing is queued and no
	// texture is destroyed.
	if (!s_ctx || !s_ctx->frameBuffers.markDying(handle.idx))
	{
		return;
	}
	s_ctx->pendingDestroy.emplace_back(Kind::FrameBuffer, handle.idx);
	// The record is still read after the mark, since the slot is only dying and its release is
	// left to the pending list.
	const FrameBufferRec& rec = s_ctx->frameBuffers[handle.idx];
	if (rec.destroyTextures)
	{
		// By index, with no copy: a texture's destroy leaves the frame buffers alone,
		// and a destroy must not allocate.
		for (std::size_t i = 0; i < rec.textures.size(); ++i)
		{
			destroy(rec.textures[i]);
		}
	}
}

} // namespace velmorand::rhi
