// The draw being built (state, scissor, transforms, uniforms, buffers, textures)
// and its submission into the frame's draw list.

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

namespace velmorand::rhi
{
using namespace detail;

// Puts the chosen parts of the draw back to their defaults. drawSet remembers which parts were
// set, so untouched ones cost nothing. It reads s_ctx without a check, so callers must know that a
// context exists.
void detail::ResetDraw(uint8_t flags)
{
	Context& ctx = *s_ctx;
	flags &= ctx.drawSet;
	if (flags == kDiscardNone)
	{
		return;
	}
	ctx.drawSet &= static_cast<uint8_t>(~flags);
	RenderDraw& draw = ctx.draw;
	if (flags & kDiscardBindings)
	{
		// Only the stages below numBindings can have been set, so the rest of the array is already
		// at its defaults.
		std::fill_n(ctx.bindings.begin(), ctx.numBindings, Binding {});
		ctx.numBindings = 0;
	}
	if (flags & kDiscardIndexBuffer)
	{
		draw.index = {};
	}
	if (flags & kDiscardInstanceData)
	{
		draw.instance = {};
	}
	if (flags & kDiscardState)
	{
		draw.state = kStateDefault;
		draw.rgba = 0;
		// The scissor belongs to the state group, so discarding state drops it as well. UINT16_MAX
		// means no scissor.
		draw.scissor = UINT16_MAX;
	}
	if (flags & kDiscardTransform)
	{
		draw.matrixStart = 0;
		draw.matrixNum = 0;
	}
	if (flags & kDiscardVertexStreams)
	{
		draw.streams = {};
	}
}

void Encoder::setState(uint64_t state, uint32_t rgba)
{
	RHI_RECORD("setState", "state={:#018x} rgba={:#010x}", state, rgba);
	if (s_ctx)
	{
		s_ctx->draw.state = state;
		s_ctx->draw.rgba = rgba;
		s_ctx->drawSet |= kDiscardState;
	}
}

// Adds a rectangle to the frame's list and returns its index, which the other overload accepts for
// later draws of the same frame.
uint16_t Encoder::setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setScissor", "x={} y={} width={} height={}", x, y, width, height);
	if (!s_ctx)
	{
		return UINT16_MAX;
	}
	auto& scissors = s_ctx->frame.scissors;
	// Keeps the highest index at 65534, since 65535 is the mark for no scissor.
	if (scissors.size() >= UINT16_MAX)
	{
		return UINT16_MAX;
	}
	scissors.push_back({ x, y, width, height });
	s_ctx->draw.scissor = static_cast<uint16_t>(scissors.size() - 1);
	s_ctx->drawSet |= kDiscardState;
	return s_ctx->draw.scissor;
}

void Encoder::setScissor(uint16_t cache)
{
	RHI_RECORD("setScissor", "cache={}", cache);
	if (s_ctx)
	{
		// An index outside this frame's list turns the scissor off rather than keeping the
		// previous one.
		s_ctx->draw.scissor = cache < s_ctx->frame.scissors.size() ? cache : UINT16_MAX;
		s_ctx->drawSet |= kDiscardState;
	}
}

// Copies the matrices into the frame, so the caller's memory is free after the call. The returned
// start index can be given to the other overload until frame() clears the list.
uint32_t Encoder::setTransform(const void* mtx, uint16_t num)
{
	num = std::min(num, kMaxTransformMatrices);
	RHI_RECORD("setTransform", "num={}", num);
	if (!s_ctx || mtx == nullptr || num == 0)
	{
		return 0;
	}
	auto& matrices = s_ctx->frame.matrices;
	const auto start = static_cast<uint32_t>(matrices.size());
	const auto* floats = static_cast<const float*>(mtx);
	for (uint16_t i = 0; i < num; ++i)
	{
		// Each matrix is 16 consecutive floats in column order.
		matrices.push_back(glm::make_mat4(floats + 16 * i));
	}
	s_ctx->draw.matrixStart = start;
	s_ctx->draw.matrixNum = num;
	s_ctx->drawSet |= kDiscardTransform;
	return start;
}

void Encoder::setTransform(uint32_t cache, uint16_t num)
{
	RHI_RECORD("setTransform", "cache={} num={}", cache, num);
	if (!s_ctx)
	{
		return;
	}
	const auto size = static_cast<uint32_t>(s_ctx->frame.matrices.size());
	// With an index past the end, the draw keeps the transform it had.
	if (cache >= size)
	{
		return;
	}
	s_ctx->draw.matrixStart = cache;
	// Cut to what the list holds from there: with 10 matrices, index 8 and num 4 give 2.
	s_ctx->draw.matrixNum = static_cast<uint16_t>(std::min<uint32_t>({ num, size - cache, kMaxTransformMatrices }));
	s_ctx->drawSet |= kDiscardTransform;
}

// Appends a header and the value to the frame's uniform stream instead of storing it in the draw.
// The next successful submit claims everything written since the one before, and ResetDraw does
// not take it back.
void Encoder::setUniform(UniformHandle handle, const void* value, uint16_t num)
{
	RHI_RECORD("setUniform", "handle={} num={}", HandleText(handle.idx), num);
	if (!s_ctx || !s_ctx->uniforms.isAlive(handle.idx) || value == nullptr)
	{
		return;
	}
	const UniformRec& rec = s_ctx->uniforms[handle.idx];
	if (rec.type == UniformType::Sampler)
	{
		return; // samplers take their stage from setTexture
	}
	// Never more elements than the uniform was declared with.
	num = std::min(num == UINT16_MAX ? rec.num : num, rec.num);
	const uint32_t bytes = uniformElementSize(rec.type) * num;
	auto& stream = s_ctx->frame.uniforms;
	const UniformWrite header { handle.idx, num, bytes };
	const size_t at = stream.size();
	stream.resize(at + sizeof(header) + bytes);
	std::memcpy(stream.data() + at, &header, sizeof(header));
	// The value is copied now, so the caller may change it straight away; it must hold at least
	// num elements after the clamp.
	std::memcpy(stream.data() + at + sizeof(header), value, bytes);
}

namespace
{
IndexRef StaticIndex(IndexBufferHandle handle, uint32_t first, uint32_t num)
{
	IndexRef ref;
	// A dead handle gives an empty reference, which also clears an index buffer set earlier.
	if (!s_ctx->indexBuffers.isAlive(handle.idx))
	{
		return ref;
	}
	const IndexBufferRec& rec = s_ctx->indexBuffers[handle.idx];
	const uint32_t count = rec.size / (rec.index32 ? 4 : 2);
	ref.kind = BufferKind::Static;
	ref.handle = handle.idx;
	ref.index32 = rec.index32;
	// The start is clamped first, so the subtraction cannot wrap. A 12-byte buffer of 16-bit
	// indices holds 6; first 4 with num UINT32_MAX gives 2.
	ref.firstIndex = std::min(first, count);
	ref.numIndices = std::min(num, count - ref.firstIndex);
	return ref;
}

IndexRef TransientIndex(const TransientIndexBuffer* tib, uint32_t first, uint32_t num)
{
	IndexRef ref;
	if (tib == nullptr || tib->data == nullptr)
	{
		return ref;
	}
	const uint32_t indexSize = tib->isIndex16 ? 2 : 4;
	const uint32_t count = tib->size / indexSize;
	ref.kind = BufferKind::Transient;
	ref.index32 = !tib->isIndex16;
	// Clamping is done within the caller's own block and only then shifted to its place in the
	// shared buffer. With startIndex 100, 6 indices and first 4, this is 104 and 2 remain.
	ref.firstIndex = tib->startIndex + std::min(first, count);
	ref.numIndices = std::min(num, count - std::min(first, count));
	return ref;
}

// Keeps the range inside the count vertices available. baseVertex is added after clamping: it
// moves the start within a shared buffer and takes no part in the limit.
StreamRef MakeStream(BufferKind kind, uint16_t handle, uint32_t count, uint16_t layout, uint32_t startVertex,
                     uint32_t numVertices, uint32_t baseVertex)
{
	StreamRef ref;
	ref.kind = kind;
	ref.handle = handle;
	ref.layout = layout;
	ref.startVertex = baseVertex + std::min(startVertex, count);
	ref.numVertices = std::min(numVertices, count - std::min(startVertex, count));
	return ref;
}

// A missing or dead override falls back to the buffer's own layout.
uint16_t LayoutOverride(VertexLayoutHandle override, uint16_t own)
{
	return isValid(override) && s_ctx->layouts.isAlive(override.idx) ? override.idx : own;
}

// A stream over a whole vertex buffer, read through its own layout or another.
template <typename Rec>
StreamRef BufferStream(BufferKind kind, uint16_t handle, const Rec& rec, VertexLayoutHandle layoutHandle,
                       uint32_t startVertex, uint32_t numVertices)
{
	const uint16_t layout = LayoutOverride(layoutHandle, rec.layout);
	const uint16_t stride = layout == rec.layout ? rec.stride : s_ctx->layouts[layout].layout.getStride();
	// Without a stride there is no vertex count to work out, and the division below would be by
	// zero.
	if (stride == 0)
	{
		return {};
	}
	// Another layout changes how many vertices fit: 1200 bytes are 50 vertices at stride 24 but
	// 100 at stride 12.
	const uint32_t count = layout == rec.layout ? rec.numVertices : rec.size / stride;
	return MakeStream(kind, handle, count, layout, startVertex, numVertices, 0);
}
} // namespace

void Encoder::setIndexBuffer(IndexBufferHandle handle)
{
	// UINT32_MAX asks for everything, and the clamp reduces it to the real count.
	setIndexBuffer(handle, 0, UINT32_MAX);
}

void Encoder::setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
{
	RHI_RECORD("setIndexBuffer", "handle={} first={} num={}", HandleText(handle.idx), firstIndex, numIndices);
	if (s_ctx)
	{
		s_ctx->draw.index = StaticIndex(handle, firstIndex, numIndices);
		s_ctx->drawSet |= kDiscardIndexBuffer;
	}
}

void Encoder::setIndexBuffer(const TransientIndexBuffer* tib)
{
	setIndexBuffer(tib, 0, UINT32_MAX);
}

void Encoder::setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
{
	RHI_RECORD("setIndexBuffer", "transient first={} num={}", firstIndex, numIndices);
	if (s_ctx)
	{
		s_ctx->draw.index = TransientIndex(tib, firstIndex, numIndices);
		s_ctx->drawSet |= kDiscardIndexBuffer;
	}
}

void Encoder::setVertexBuffer(uint8_t stream, VertexBufferHandle handle)
{
	setVertexBuffer(stream, handle, 0, UINT32_MAX);
}

void Encoder::setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
                              VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} handle={} start={} num={}", stream, HandleText(handle.idx), startVertex,
	           numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	if (!s_ctx->vertexBuffers.isAlive(handle.idx))
	{
		// A dead handle empties the stream, so the draw cannot go on using the buffer set there
		// before.
		s_ctx->draw.streams[stream] = {};
		return;
	}
	s_ctx->draw.streams[stream] = BufferStream(BufferKind::Static, handle.idx, s_ctx->vertexBuffers[handle.idx],
	                                           layoutHandle, startVertex, numVertices);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex,
                              uint32_t numVertices, VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} dynamic={} start={} num={}", stream, HandleText(handle.idx), startVertex,
	           numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	if (!s_ctx->dynamicVertexBuffers.isAlive(handle.idx))
	{
		s_ctx->draw.streams[stream] = {};
		return;
	}
	s_ctx->draw.streams[stream] = BufferStream(BufferKind::Dynamic, handle.idx, s_ctx->dynamicVertexBuffers[handle.idx],
	                                           layoutHandle, startVertex, numVertices);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb)
{
	setVertexBuffer(stream, tvb, 0, UINT32_MAX);
}

void Encoder::setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex,
                              uint32_t numVertices, VertexLayoutHandle layoutHandle)
{
	RHI_RECORD("setVertexBuffer", "stream={} transient start={} num={}", stream, startVertex, numVertices);
	if (!s_ctx || stream >= kMaxVertexStreams)
	{
		return;
	}
	// The block's own layout must be alive even when an override is given, as it is the fallback.
	if (tvb == nullptr || tvb->data == nullptr || !s_ctx->layouts.isAlive(tvb->layoutHandle.idx))
	{
		s_ctx->draw.streams[stream] = {};
		return;
	}
	const uint16_t layout = LayoutOverride(layoutHandle, tvb->layoutHandle.idx);
	// The stride is tested first because the vertex count is found by dividing by it.
	s_ctx->draw.streams[stream] = tvb->stride == 0
	                                  ? StreamRef {}
	                                  : MakeStream(BufferKind::Transient, kInvalidHandle, tvb->size / tvb->stride,
	                                               layout, startVertex, numVertices, tvb->startVertex);
	s_ctx->drawSet |= kDiscardVertexStreams;
}

void Encoder::setInstanceDataBuffer(const InstanceDataBuffer* idb)
{
	setInstanceDataBuffer(idb, 0, UINT32_MAX);
}

// Points the draw at instances start onwards of a transient block. A null, empty or strideless
// block clears the instance data.
void Encoder::setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "transient start={} num={}", start, num);
	if (!s_ctx)
	{
		return;
	}
	InstanceRef ref;
	if (idb != nullptr && idb->data != nullptr && idb->stride != 0)
	{
		start = std::min(start, idb->num);
		ref.kind = BufferKind::Transient;
		ref.stride = idb->stride;
		// The offset counts from the start of the transient buffer: a block at 256 with stride 64
		// and start 2 gives 384.
		ref.byteOffset = idb->offset + start * idb->stride;
		ref.num = std::min(num, idb->num - start);
	}
	s_ctx->draw.instance = ref;
	s_ctx->drawSet |= kDiscardInstanceData;
}

namespace
{
// Instance data from vertices startVertex.. of a vertex buffer of the pool, as many
// as it holds of num; none from a buffer that is gone or has no layout.
template <typename Rec>
void SetInstanceVertices(Pool<Rec>& pool, BufferKind kind, uint16_t idx, uint32_t startVertex, uint32_t num)
{
	InstanceRef ref;
	if (pool.isAlive(idx) && pool[idx].stride != 0)
	{
		const Rec& rec = pool[idx];
		// Each vertex serves as one instance, so the vertex count limits the instance count.
		const uint32_t count = rec.numVertices;
		startVertex = std::min(startVertex, count);
		ref.kind = kind;
		ref.handle = idx;
		ref.stride = rec.stride;
		ref.byteOffset = startVertex * rec.stride;
		ref.num = std::min(num, count - startVertex);
	}
	s_ctx->draw.instance = ref;
	s_ctx->drawSet |= kDiscardInstanceData;
}
} // namespace

void Encoder::setInstanceDataBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "vertexBuffer={} start={} num={}", HandleText(handle.idx), startVertex, num);
	if (s_ctx)
	{
		SetInstanceVertices(s_ctx->vertexBuffers, BufferKind::Static, handle.idx, startVertex, num);
	}
}

void Encoder::setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num)
{
	RHI_RECORD("setInstanceDataBuffer", "dynamic={} start={} num={}", HandleText(handle.idx), startVertex, num);
	if (s_ctx)
	{
		SetInstanceVertices(s_ctx->dynamicVertexBuffers, BufferKind::Dynamic, handle.idx, startVertex, num);
	}
}

// Records texture, sampler uniform and flags for one stage; submit copies them into the frame.
// Setting the same stage again replaces its binding.
void Encoder::setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
{
	RHI_RECORD("setTexture", "stage={} sampler={} texture={} flags={:#x}", stage, HandleText(sampler.idx),
	           HandleText(handle.idx), flags);
	if (!s_ctx || stage >= kMaxTextureSamplers)
	{
		return;
	}
	Context& ctx = *s_ctx;
	Binding& binding = ctx.bindings[stage];
	// Dead handles are stored as invalid ones. The stage still counts, and the GL back end passes
	// over it when its texture is invalid.
	binding.texture = ctx.textures.isAlive(handle.idx) ? handle : TextureHandle {};
	binding.sampler = ctx.uniforms.isAlive(sampler.idx) ? sampler : UniformHandle {};
	binding.flags = flags;
	// Holds the highest stage plus one, not the number of textures. Setting only stage 3 gives 4,
	// with stages 0 to 2 left at their defaults.
	ctx.numBindings = std::max(ctx.numBindings, static_cast<uint8_t>(stage + 1));
	ctx.drawSet |= kDiscardBindings;
}

// Adds a record that marks the view as used without drawing.
void Encoder::touch(ViewId id)
{
	RHI_RECORD("touch", "view={}", id);
	if (!s_ctx || id >= kMaxViews)
	{
		return;
	}
	RenderDraw marker;
	marker.view = id;
	marker.touchOnly = true;
	marker.sequence = static_cast<uint32_t>(s_ctx->frame.draws.size());
	// An empty range: uniform values written so far stay waiting for the next real draw.
	marker.uniformBegin = marker.uniformEnd = s_ctx->uniformBegin;
	s_ctx->frame.draws.push_back(marker);
}

// Copies the draw being built into the frame's list and gives it its slices of the uniform and
// binding streams. Afterwards flags choose which parts are reset; the others carry over to the
// next draw.
void Encoder::submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
{
	RHI_RECORD("submit", "view={} program={} depth={} flags={:#04x}", id, HandleText(program.idx), depth, flags);
	if (!s_ctx || id >= kMaxViews)
	{
		return;
	}
	Context& ctx = *s_ctx;
	if (!ctx.programs.isAlive(program.idx))
	{
		// Nothing to draw with: the view still counts as used this frame.
		touch(id);
	}
	else
	{
		// Built in place in the draw list: the record is large.
		const auto sequence = static_cast<uint32_t>(ctx.frame.draws.size());
		RenderDraw& draw = ctx.frame.draws.emplace_back(ctx.draw);
		draw.view = id;
		draw.program = program;
		draw.depth = depth;
		draw.sequence = sequence;
		// The slice runs from the end of the previous draw's writes to the current end. If that
		// draw stopped at byte 96 and the stream is now 176 long, this one owns 96 to 176.
		draw.uniformBegin = ctx.uniformBegin;
		draw.uniformEnd = static_cast<uint32_t>(ctx.frame.uniforms.size());
		ctx.uniformBegin = draw.uniformEnd;
		if (ctx.numBindings != 0)
		{
			draw.bindingBegin = static_cast<uint32_t>(ctx.frame.bindings.size());
			draw.numBindings = ctx.numBindings;
			// Copied because ctx.bindings can change before the frame is executed.
			ctx.frame.bindings.insert(ctx.frame.bindings.end(), ctx.bindings.begin(),
			                          ctx.bindings.begin() + ctx.numBindings);
		}
	}
	// Runs for a dead program too, so its state does not leak into the next draw.
	ResetDraw(flags);
}

// Drops parts of the pending draw without submitting it. Uniform values already written stay in
// the stream.
void Encoder::discard(uint8_t flags)
{
	RHI_RECORD("discard", "flags={:#04x}", flags);
	if (s_ctx)
	{
		ResetDraw(flags);
	}
}

} // namespace velmorand::rhi
