#include "Graphics/Renderer.h"

#include "Graphics/DebugLines.h"
#include "Graphics/Primitive.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <array>
#include <new>
#include <spdlog/spdlog.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

std::unique_ptr<RendererInterface> RendererInterface::Create(rhi::RendererType rendererType, bool vsync)
{
	auto logger = spdlog::get("graphics");
	rhi::Init init;
	init.type = rendererType;
	if (rendererType != rhi::RendererType::Noop && Locator::windowing)
	{
		const auto& windowing = Locator::windowing.value();
		const glm::ivec2 size = windowing.GetSize();
		const windowing::NativeHandles handles = windowing.GetNativeHandles();
		init.resolution.width = static_cast<uint32_t>(size.x);
		init.resolution.height = static_cast<uint32_t>(size.y);
		init.platformData.nwh = handles.nativeWindow;
		init.platformData.ndt = handles.nativeDisplay;
	}
	auto callback = std::make_unique<BgfxCallback>();
	const uint32_t resetFlags = vsync ? rhi::kResetVsync : rhi::kResetNone;
	init.resolution.reset = resetFlags;
	init.callback = callback.get();

	if (!rhi::init(init))
	{
		if (logger)
		{
			SPDLOG_LOGGER_CRITICAL(logger, "Failed to initialize bgfx.");
		}
		return nullptr;
	}

	const rhi::Caps* caps = rhi::getCaps();
	if ((caps->supported & rhi::kCapsTexture2DArray) == 0 || caps->limits.maxTextureLayers <= 8)
	{
		if (logger)
		{
			SPDLOG_LOGGER_CRITICAL(logger, "Graphics device must support texture layers.");
		}
		// The layer holds the callback until it is shut down.
		rhi::shutdown();
		return nullptr;
	}
	return std::make_unique<Renderer>(resetFlags, std::move(callback));
}

Renderer::Renderer(uint32_t resetFlags, std::unique_ptr<BgfxCallback> callback)
    : _shaderManager(std::make_unique<ShaderManager>()), _bgfxCallback(std::move(callback)), _resetFlags(resetFlags)
{
	try
	{
		_shaderManager->LoadShaders();
		_debugCross = DebugLines::CreateCross();
		_plane = Primitive::CreatePlane();
	}
	catch (...)
	{
		// A fatal error of the layer (a shader that does not build): release what was
		// made and stop the layer while its callback and GL context still exist, so
		// nothing of it is left to run at exit.
		_plane.reset();
		_debugCross.reset();
		_shaderManager.reset();
		rhi::shutdown();
		throw;
	}

	static constexpr std::array<std::pair<RenderViewId, const char*>, 5> kViewNames = { {
		{ RenderViewId::Footprint, "Footprint Pass" },
		{ RenderViewId::Reflection, "Reflection Pass" },
		{ RenderViewId::Main, "Main Pass" },
		{ RenderViewId::Imgui, "ImGui Pass" },
		{ RenderViewId::MeshViewer, "Mesh Viewer Pass" },
	} };
	for (const auto& [id, name] : kViewNames)
	{
		rhi::setViewName(static_cast<rhi::ViewId>(id), name);
	}
}

Renderer::~Renderer()
{
	_plane.reset();
	_shaderManager.reset();
	_debugCross.reset();
	try
	{
		rhi::frame();
	}
	catch (const std::bad_alloc&)
	{
		// The last frame only lets go of what was destroyed, which the shutdown frees too.
	}
	rhi::shutdown();
	_bgfxCallback.reset();
}

void Renderer::ConfigureView(RenderViewId viewId, glm::u16vec2 size, uint32_t clearRgba) const
{
	const auto id = static_cast<rhi::ViewId>(viewId);
	rhi::setViewClear(id, rhi::kClearColor | rhi::kClearDepth, clearRgba, 0.0f, 0);
	rhi::setViewRect(id, 0, 0, size.x, size.y);
}

void Renderer::Reset(glm::u16vec2 size) const
{
	rhi::reset(size.x, size.y, _resetFlags, rhi::TextureFormat::Count);
}

void Renderer::Frame() const
{
	rhi::frame();
}

void Renderer::RequestScreenshot(const std::filesystem::path& filepath) const
{
	rhi::requestScreenShot(rhi::FrameBufferHandle {}, filepath.string().c_str());
}

} // namespace velmorand::graphics
