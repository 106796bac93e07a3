// Transient vertex, index and instance data: ranges of the frame's own memory,
// handed out until it is full and reused from the next frame on.

#include "Context.h"

#include <algorithm>

namespace velmorand::rhi
{
using namespace detail;

namespace
{
// Uses the remainder, not a bit mask, because strides need not be powers of two: 100 aligned to 12
// leaves 4 over, so 8 is added to give 108. An alignment of 0 returns the value as is and avoids
// dividing by zero.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
	if (alignment == 0)
	{
		return value;
	}
	const uint32_t rem = value % alignment;
	return rem == 0 ? value : value + (alignment - rem);
}
} // namespace

// Reserves nothing; the answer holds until the next allocation from the same memory. With 100
// bytes used of 1000 and a stride of 12, the offset is 108 and 892 / 12 leaves room for 74
// vertices, so a request for 100 yields 74.
uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout)
{
	if (!s_ctx || layout.getStride() == 0)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	const uint32_t offset = AlignUp(frame.transientVbUsed, layout.getStride());
	const uint32_t capacity = static_cast<uint32_t>(frame.transientVb.size());
	// Alignment can push the offset past the end, where the unsigned subtraction would wrap to a
	// huge count.
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / layout.getStride();
	return std::min(avail, num);
}

uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32)
{
	if (!s_ctx)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	const uint32_t indexSize = index32 ? 4 : 2;
	const uint32_t offset = AlignUp(frame.transientIbUsed, indexSize);
	const uint32_t capacity = static_cast<uint32_t>(frame.transientIb.size());
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / indexSize;
	return std::min(avail, num);
}

uint32_t getAvailInstanceDataBuffer(uint32_t num, uint16_t stride)
{
	if (!s_ctx || stride == 0)
	{
		return 0;
	}
	const Frame& frame = s_ctx->frame;
	// Instance data shares transientVb and its counter with the vertices, so each allocation of
	// one kind leaves less for the other.
	const uint32_t offset = AlignUp(frame.transientVbUsed, stride);
	const uint32_t capacity = static_cast<uint32_t>(frame.transientVb.size());
	const uint32_t avail = offset >= capacity ? 0 : (capacity - offset) / stride;
	return std::min(avail, num);
}

void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout)
{
	RHI_RECORD("allocTransientVertexBuffer", "num={} stride={}", num, layout.getStride());
	*tvb = TransientVertexBuffer {};
	if (!Ready("allocTransientVertexBuffer") || layout.getStride() == 0)
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	// May be less than num, even 0, so callers must go by the resulting size. It has to be
	// computed before transientVbUsed moves, to match the offset below.
	const uint32_t granted = getAvailTransientVertexBuffer(num, layout);
	const uint32_t offset = AlignUp(frame.transientVbUsed, layout.getStride());
	// The clamp keeps the pointer no further than one past the end when padding overshoots the
	// buffer; size is then 0.
	tvb->data = frame.transientVb.data() + std::min<size_t>(offset, frame.transientVb.size());
	tvb->size = granted * layout.getStride();
	// Divides without remainder because the offset was aligned to the stride, not to a fixed
	// boundary.
	tvb->startVertex = offset / layout.getStride();
	tvb->stride = layout.getStride();
	tvb->layoutHandle = { AcquireLayout(layout) };
	// Transient layouts stay registered for the layer's lifetime: there are few.
	if (s_ctx->layouts.isAlive(tvb->layoutHandle.idx) && s_ctx->layouts[tvb->layoutHandle.idx].refs > 1)
	{
		// The test for more than 1 means this step never drops the last reference.
		--s_ctx->layouts[tvb->layoutHandle.idx].refs;
	}
	// A grant of nothing leaves the counter alone, so padding is not charged and a later request
	// with a smaller stride can still use the tail.
	frame.transientVbUsed = granted == 0 ? frame.transientVbUsed : offset + tvb->size;
}

void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32)
{
	RHI_RECORD("allocTransientIndexBuffer", "num={} index32={}", num, index32);
	*tib = TransientIndexBuffer {};
	if (!Ready("allocTransientIndexBuffer"))
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	const uint32_t indexSize = index32 ? 4 : 2;
	const uint32_t granted = getAvailTransientIndexBuffer(num, index32);
	// Both index widths share one buffer: after three 16-bit indices 6 bytes are used, so 32-bit
	// ones start at byte 8, which makes startIndex 2.
	const uint32_t offset = AlignUp(frame.transientIbUsed, indexSize);
	tib->data = frame.transientIb.data() + std::min<size_t>(offset, frame.transientIb.size());
	tib->size = granted * indexSize;
	tib->startIndex = offset / indexSize;
	tib->isIndex16 = !index32;
	frame.transientIbUsed = granted == 0 ? frame.transientIbUsed : offset + tib->size;
}

void allocInstanceDataBuffer(InstanceDataBuffer* idb, uint32_t num, uint16_t stride)
{
	RHI_RECORD("allocInstanceDataBuffer", "num={} stride={}", num, stride);
	*idb = InstanceDataBuffer {};
	if (!Ready("allocInstanceDataBuffer") || stride == 0)
	{
		return;
	}
	Frame& frame = s_ctx->frame;
	const uint32_t granted = getAvailInstanceDataBuffer(num, stride);
	const uint32_t offset = AlignUp(frame.transientVbUsed, stride);
	idb->data = frame.transientVb.data() + std::min<size_t>(offset, frame.transientVb.size());
	idb->size = granted * stride;
	// In bytes, unlike startVertex and startIndex, which count elements.
	idb->offset = offset;
	idb->num = granted;
	idb->stride = stride;
	frame.transientVbUsed = granted == 0 ? frame.transientVbUsed : offset + idb->size;
}

} // namespace velmorand::rhi
