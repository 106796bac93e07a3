// 2D textures and texture arrays: creation checked against the capabilities,
// read-back, information and names.

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <spdlog/spdlog.h>
#include <string>

namespace velmorand::rhi
{
using namespace detail;

// Whoever calls this hands mem over: each return below, and the bad_alloc rethrow, releases it
// exactly once, so a new way out must do the same.
TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, TextureFormat format,
                              uint64_t flags, const Memory* mem)
{
	if (!Ready("createTexture2D"))
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	// Zero layers count as one, so 0 and 1 both skip the array checks below.
	numLayers = std::max<uint16_t>(numLayers, 1);
	// For refusals before a slot is taken: it records, logs and releases mem, but knows nothing of
	// idx. Once alloc has succeeded, giveBack has to be used instead.
	auto refuse = [&](const char* why)
	{
		RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle=invalid",
		           width, height, hasMips, numLayers, getName(format), flags);
		RHI_LOG(spdlog::level::err, "rhi: cannot create texture {}x{}x{} {}: {}", width, height, numLayers,
		        getName(format), why);
		release(mem);
		return TextureHandle {};
	};
	if (format >= TextureFormat::Count || format == TextureFormat::Unknown || format == TextureFormat::UnknownDepth)
	{
		return refuse("unknown format");
	}
	if (width == 0 || height == 0)
	{
		return refuse("empty size");
	}
	// Only real arrays need the capability. With a limit of 256 layers, 256 passes and 257 is
	// refused.
	if (numLayers > 1 &&
	    ((ctx.caps.supported & kCapsTexture2DArray) == 0 || numLayers > ctx.caps.limits.maxTextureLayers))
	{
		return refuse("too many layers");
	}
	TextureInfo info;
	calcTextureSize(info, width, height, 1, false, hasMips, numLayers, format);
	// Null mem skips this test and creates the texture without initial data; more bytes than
	// needed are accepted, fewer are not.
	if (mem != nullptr && mem->size < info.storageSize)
	{
		return refuse("fewer bytes than the texture holds");
	}
	const uint16_t idx = ctx.textures.alloc();
	if (idx == kInvalidHandle)
	{
		return refuse("too many textures");
	}
	// Undoes alloc at once instead of queueing in pendingDestroy as destroy does, since the
	// renderer has created nothing for this slot.
	const auto giveBack = [&]
	{
		ctx.textures.markDying(idx);
		ctx.textures.release(idx);
		release(mem);
	};
	bool created = false;
	try
	{
		created = ctx.renderer->createTexture({ idx }, info, flags, mem);
	}
	catch (const std::bad_alloc&)
	{
		// The driver's memory ran out: said as memory is, by the load that asked.
		giveBack();
		throw;
	}
	if (!created)
	{
		giveBack();
		RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle=invalid",
		           width, height, hasMips, numLayers, getName(format), flags);
		// Runs after the slot and mem are given back, so nothing is still held here while the
		// callback runs. If it returns, the caller gets an invalid handle.
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::UnableToCreateTexture,
		                    "Failed to create texture.");
		return {};
	}
	// The record is filled in only after the renderer succeeded, and before BytesOfItsKind is
	// handed it. readTexture and getTextureInfo later rely on this info.
	ctx.textures[idx].info = info;
	ctx.textures[idx].flags = flags;
	BytesOfItsKind(ctx, ctx.textures[idx]) += info.storageSize;
	RHI_RECORD("createTexture2D", "width={} height={} mips={} layers={} format={} flags={:#x} handle={}", width, height,
	           hasMips, numLayers, getName(format), flags, idx);
	release(mem);
	return { idx };
}

void setName(TextureHandle handle, const char* name, int32_t len)
{
	SetName(&Context::textures, "texture", handle.idx, name, len);
}

uint32_t readTexture(TextureHandle handle, void* data, uint8_t mip)
{
	RHI_RECORD("readTexture", "handle={} mip={}", HandleText(handle.idx), mip);
	if (!Ready("readTexture") || !s_ctx->textures.isAlive(handle.idx) || data == nullptr)
	{
		return 0;
	}
	s_ctx->renderer->readTexture(handle, s_ctx->textures[handle.idx].info, data, mip);
	// The current frame number is the success value; 0 is what the refused calls above return.
	return s_ctx->frameNumber;
}

bool getTextureInfo(TextureHandle handle, TextureInfo& info)
{
	// On false the caller's info is left untouched.
	if (!s_ctx || !s_ctx->textures.isAlive(handle.idx))
	{
		return false;
	}
	info = s_ctx->textures[handle.idx].info;
	return true;
}

void destroy(TextureHandle handle)
{
	RHI_RECORD("destroyTexture", "handle={}", HandleText(handle.idx));
	// Only a handle that markDying accepts is queued. The slot is not released here, so its index
	// stays taken until the queue is dealt with.
	if (s_ctx && s_ctx->textures.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::Texture, handle.idx);
	}
}

} // namespace velmorand::rhi
