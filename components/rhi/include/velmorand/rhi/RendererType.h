#pragma once
// The back ends a caller may ask for. Only Noop and OpenGL exist here; any other
// request falls back to OpenGL at init, the way a multi-back-end library falls
// back to the next one it supports.

#include <cstdint>

namespace velmorand::rhi
{

enum class RendererType : int32_t
{
	Noop = 0,
	Direct3D11,
	Direct3D12,
	Gnm,
	Metal,
	Nvn,
	OpenGLES,
	OpenGL,
	Vulkan,

	Count
};

// The back end that serves a request: Noop for Noop, OpenGL for everything else.
constexpr RendererType SupportedRendererType(RendererType requested)
{
	return requested == RendererType::Noop ? RendererType::Noop : RendererType::OpenGL;
}

// The back end's display name ("Noop", "OpenGL", ...).
const char* GetRendererName(RendererType type);

} // namespace velmorand::rhi
