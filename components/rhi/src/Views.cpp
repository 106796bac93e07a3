// The views' settings for the frame: name, rectangle, scissor, clear, sort mode,
// target and transforms.

#include "Context.h"

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace velmorand::rhi
{
using namespace detail;

namespace
{
// Gives null without a context or for an id of kMaxViews or more, and the setters then change
// nothing. They record the call before asking, so ignored calls appear in the record as well.
ViewState* View(ViewId id)
{
	if (!s_ctx || id >= kMaxViews)
	{
		return nullptr;
	}
	return &s_ctx->frame.views[id];
}
} // namespace

void setViewName(ViewId id, const char* name, int32_t len)
{
	// Converted once, so the record and the view hold the same text.
	const std::string text = NameText(name, len);
	RHI_RECORD("setViewName", "view={} name={}", id, text);
	if (ViewState* view = View(id))
	{
		view->name = text;
	}
}

void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setViewRect", "view={} x={} y={} width={} height={}", id, x, y, width, height);
	if (ViewState* view = View(id))
	{
		// Stored as given, without clamping to any target size.
		view->rect = { x, y, width, height };
	}
}

void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
	RHI_RECORD("setViewScissor", "view={} x={} y={} width={} height={}", id, x, y, width, height);
	if (ViewState* view = View(id))
	{
		view->scissor = { x, y, width, height };
	}
}

void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil)
{
	// The colour is padded to ten characters including the 0x, so 0xff is recorded as 0x000000ff.
	RHI_RECORD("setViewClear", "view={} flags={:#x} rgba={:#010x} depth={} stencil={}", id, flags, rgba, depth,
	           stencil);
	if (ViewState* view = View(id))
	{
		// All four values are replaced together; a caller changing just the depth must pass the
		// others again.
		view->clearFlags = flags;
		view->clearRgba = rgba;
		view->clearDepth = depth;
		view->clearStencil = stencil;
	}
}

void setViewMode(ViewId id, ViewMode mode)
{
	RHI_RECORD("setViewMode", "view={} mode={}", id, static_cast<int>(mode));
	if (ViewState* view = View(id))
	{
		view->mode = mode;
	}
}

void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
{
	RHI_RECORD("setViewFrameBuffer", "view={} frameBuffer={}", id, HandleText(handle.idx));
	if (ViewState* view = View(id))
	{
		view->frameBuffer = handle;
	}
}

void setViewTransform(ViewId id, const void* viewMtx, const void* projMtx)
{
	// Records only whether each matrix was given, not its values.
	RHI_RECORD("setViewTransform", "view={} viewMatrix={} projMatrix={}", id, viewMtx != nullptr, projMtx != nullptr);
	if (ViewState* view = View(id))
	{
		// make_mat4 copies sixteen floats in column-major order, so the caller's memory is not
		// needed after the call. Null means identity, not "keep the last one": passing only a
		// projection resets the view matrix.
		view->view = viewMtx != nullptr ? glm::make_mat4(static_cast<const float*>(viewMtx)) : glm::mat4(1.0f);
		view->proj = projMtx != nullptr ? glm::make_mat4(static_cast<const float*>(projMtx)) : glm::mat4(1.0f);
	}
}

} // namespace velmorand::rhi
