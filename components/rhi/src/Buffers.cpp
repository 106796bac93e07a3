// Vertex layouts, and the static and dynamic vertex and index buffers.

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velmorand::rhi
{
using namespace detail;

namespace
{
// Counts whole vertices only: 100 bytes at stride 12 give 8, and the last 4 bytes are left out. A
// zero stride gives 0 instead of dividing by zero.
uint32_t VertexCount(uint32_t size, uint16_t stride)
{
	return stride == 0 ? 0 : size / stride;
}

// Saturates instead of wrapping: 268435456 vertices of 32 bytes need 2^33 bytes, which a plain
// cast would turn into 0, while this gives 4294967295.
uint32_t Clamp32(uint64_t value)
{
	return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}
} // namespace

// Equal layouts come back as the same handle, and each successful call adds a reference, so each
// needs its own destroy.
VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
{
	if (!Ready("createVertexLayout"))
	{
		return {};
	}
	const VertexLayoutHandle handle { AcquireLayout(layout) };
	RHI_RECORD("createVertexLayout", "stride={} handle={}", layout.getStride(), HandleText(handle.idx));
	return handle;
}

// Gives back one reference. Buffers made with the layout hold their own, so it outlives this call
// while one of them remains.
void destroy(VertexLayoutHandle handle)
{
	RHI_RECORD("destroyVertexLayout", "handle={}", HandleText(handle.idx));
	if (Ready("destroy"))
	{
		ReleaseLayout(handle.idx);
	}
}

// Takes over mem on every path, failures included, so the caller must not release it again. A full
// pool yields an invalid handle, and the call is still recorded.
VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createVertexBuffer") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.vertexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		// This reference belongs to the buffer; FlushDestroys gives it back after the back end has
		// destroyed the buffer.
		const uint16_t layoutIdx = AcquireLayout(layout);
		VertexBufferRec& rec = ctx.vertexBuffers[idx];
		rec.size = mem->size;
		rec.layout = layoutIdx;
		rec.stride = layout.getStride();
		rec.numVertices = VertexCount(rec.size, rec.stride);
		ctx.renderer->createVertexBuffer({ idx }, mem, { layoutIdx });
	}
	RHI_RECORD("createVertexBuffer", "size={} stride={} flags={:#x} handle={}", mem->size, layout.getStride(), flags,
	           HandleText(idx));
	// Must follow the recording above, which still reads mem->size.
	release(mem);
	return { idx };
}

IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags)
{
	if (!Ready("createIndexBuffer") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.indexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		ctx.indexBuffers[idx].size = mem->size;
		ctx.indexBuffers[idx].index32 = (flags & kBufferIndex32) != 0;
		ctx.renderer->createIndexBuffer({ idx }, mem, flags);
	}
	RHI_RECORD("createIndexBuffer", "size={} flags={:#x} handle={}", mem->size, flags, HandleText(idx));
	release(mem);
	return { idx };
}

DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createDynamicVertexBuffer"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	const uint16_t idx = ctx.dynamicVertexBuffers.alloc();
	if (idx != kInvalidHandle)
	{
		const uint16_t layoutIdx = AcquireLayout(layout);
		DynamicVertexBufferRec& rec = ctx.dynamicVertexBuffers[idx];
		// The product is taken in 64 bits before clamping, and the vertex count is derived from
		// the clamped size, so it never exceeds what the buffer holds.
		rec.size = Clamp32(uint64_t { num } * layout.getStride());
		rec.layout = layoutIdx;
		rec.stride = layout.getStride();
		rec.numVertices = VertexCount(rec.size, rec.stride);
		ctx.renderer->createDynamicVertexBuffer({ idx }, rec.size, { layoutIdx });
	}
	RHI_RECORD("createDynamicVertexBuffer", "num={} stride={} flags={:#x} handle={}", num, layout.getStride(), flags,
	           HandleText(idx));
	return { idx };
}

// Sizes the buffer for the whole vertices in mem, then passes mem to update, which releases it
// even if the creation failed. With 100 bytes at stride 12 the buffer starts at 96 bytes and
// update grows it to 100.
DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
{
	if (!Ready("createDynamicVertexBuffer") || mem == nullptr || layout.getStride() == 0)
	{
		release(mem);
		return {};
	}
	const uint32_t num = mem->size / layout.getStride();
	const DynamicVertexBufferHandle handle = createDynamicVertexBuffer(num, layout, flags);
	update(handle, 0, mem);
	return handle;
}

void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem)
{
	RHI_RECORD("update", "dynamicVertexBuffer={} startVertex={} size={}", HandleText(handle.idx), startVertex,
	           mem != nullptr ? mem->size : 0);
	if (!Ready("update") || mem == nullptr || !s_ctx->dynamicVertexBuffers.isAlive(handle.idx))
	{
		release(mem);
		return;
	}
	Context& ctx = *s_ctx;
	DynamicVertexBufferRec& rec = ctx.dynamicVertexBuffers[handle.idx];
	// Computed in 64 bits so that a large startVertex cannot wrap and slip under the size test. At
	// stride 16, startVertex 10 with 64 bytes ends at 224, so a 200-byte buffer grows to 224
	// bytes, or 14 vertices.
	const uint64_t offset = uint64_t { startVertex } * rec.stride;
	if (offset + mem->size > rec.size)
	{
		// Growing keeps the buffer's earlier contents out of it; instance data is
		// rewritten whole each time, as this engine uses it.
		rec.size = Clamp32(offset + mem->size);
		rec.numVertices = VertexCount(rec.size, rec.stride);
		// Reuses the handle and layout index without another AcquireLayout, since FlushDestroys
		// releases just one reference per buffer.
		ctx.renderer->createDynamicVertexBuffer(handle, rec.size, { rec.layout });
	}
	ctx.renderer->updateDynamicVertexBuffer(handle, static_cast<uint32_t>(offset), mem->size, mem);
	release(mem);
}

// A negative len gives an empty name. For a handle that is not alive the call is recorded but
// changes no record.
void setName(VertexBufferHandle handle, const char* name, int32_t len)
{
	SetName(&Context::vertexBuffers, "vertexBuffer", handle.idx, name, len);
}

void setName(IndexBufferHandle handle, const char* name, int32_t len)
{
	SetName(&Context::indexBuffers, "indexBuffer", handle.idx, name, len);
}

// markDying succeeds once per live handle, so a repeated destroy queues nothing.
void destroy(VertexBufferHandle handle)
{
	RHI_RECORD("destroyVertexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->vertexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::VertexBuffer, handle.idx);
	}
}

void destroy(IndexBufferHandle handle)
{
	RHI_RECORD("destroyIndexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->indexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::IndexBuffer, handle.idx);
	}
}

// The layout reference is not dropped here but in FlushDestroys, because the back end's buffer
// exists until then.
void destroy(DynamicVertexBufferHandle handle)
{
	RHI_RECORD("destroyDynamicVertexBuffer", "handle={}", HandleText(handle.idx));
	if (s_ctx && s_ctx->dynamicVertexBuffers.markDying(handle.idx))
	{
		s_ctx->pendingDestroy.emplace_back(Kind::DynamicVertexBuffer, handle.idx);
	}
}

} // namespace velmorand::rhi
