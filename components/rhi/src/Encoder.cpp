// The default encoder: the free functions that build a draw on the main thread.

#include <velmorand/rhi/Rhi.h>

namespace velmorand::rhi
{

namespace
{
// Holds no draw of its own: the Encoder methods work on the draw in s_ctx. Calls made here and
// calls on the encoder lent by begin() therefore build the same draw and must not be interleaved
// by accident.
Encoder s_defaultEncoder;
}

void setState(uint64_t state, uint32_t rgba)
{
	s_defaultEncoder.setState(state, rgba);
}
// UINT16_MAX comes back when there is no context or the frame's list is full.
uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	return s_defaultEncoder.setScissor(x, y, width, height);
}
void setScissor(uint16_t cache)
{
	s_defaultEncoder.setScissor(cache);
}
uint32_t setTransform(const void* mtx, uint16_t num)
{
	return s_defaultEncoder.setTransform(mtx, num);
}
// Lets several draws share matrices already stored this frame without copying them again.
void setTransform(uint32_t cache, uint16_t num)
{
	s_defaultEncoder.setTransform(cache, num);
}
// Must come before the submit that needs it, as each draw takes only the writes made up to that
// point.
void setUniform(UniformHandle handle, const void* value, uint16_t num)
{
	s_defaultEncoder.setUniform(handle, value, num);
}
void setIndexBuffer(IndexBufferHandle handle)
{
	s_defaultEncoder.setIndexBuffer(handle);
}
void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
{
	s_defaultEncoder.setIndexBuffer(handle, firstIndex, numIndices);
}
// The fields are copied into the draw during the call, so the struct itself need not outlive it.
void setIndexBuffer(const TransientIndexBuffer* tib)
{
	s_defaultEncoder.setIndexBuffer(tib);
}
void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
{
	s_defaultEncoder.setIndexBuffer(tib, firstIndex, numIndices);
}
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle);
}
// Streams are independent: setting one leaves the others as they were.
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle, startVertex, numVertices, layoutHandle);
}
void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, handle, startVertex, numVertices, layoutHandle);
}
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb)
{
	s_defaultEncoder.setVertexBuffer(stream, tvb);
}
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle)
{
	s_defaultEncoder.setVertexBuffer(stream, tvb, startVertex, numVertices, layoutHandle);
}
void setInstanceDataBuffer(const InstanceDataBuffer* idb)
{
	s_defaultEncoder.setInstanceDataBuffer(idb);
}
void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(idb, start, num);
}
// Reads instances from an ordinary vertex buffer, using the buffer's own stride as the size of one
// instance.
void setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(handle, startVertex, num);
}
void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	s_defaultEncoder.setInstanceDataBuffer(handle, startVertex, num);
}
// A stage at or above kMaxTextureSamplers is ignored.
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
{
	s_defaultEncoder.setTexture(stage, sampler, handle, flags);
}
void touch(ViewId id)
{
	s_defaultEncoder.touch(id);
}
// Ends one draw and starts the next; what flags do not discard need not be set again.
void submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
{
	s_defaultEncoder.submit(id, program, depth, flags);
}
// Useful when a draw is abandoned halfway, so its settings do not reach the next one.
void discard(uint8_t flags)
{
	s_defaultEncoder.discard(flags);
}

} // namespace velmorand::rhi
