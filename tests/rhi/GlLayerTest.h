#pragma once
// A case of the rendering layer on OpenGL, in a hidden window of its own: the layer is
// set up before the case, with view 0 over the window, and shut down after it.

#include "GlTestWindow.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::testing
{

inline constexpr uint16_t kLayerWidth = 64;
inline constexpr uint16_t kLayerHeight = 64;

class GlLayerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (_window.Get() == nullptr)
		{
			GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
		}
		rhi::Init desc;
		desc.type = rhi::RendererType::OpenGL;
		desc.platformData.nwh = _window.Get();
		desc.resolution.width = kLayerWidth;
		desc.resolution.height = kLayerHeight;
		desc.callback = &_callback;
		ASSERT_TRUE(rhi::init(desc));
		rhi::setViewRect(0, 0, 0, kLayerWidth, kLayerHeight);
	}
	void TearDown() override { rhi::shutdown(); }

	GlTestWindow _window { kLayerWidth, kLayerHeight };
	RecordingCallback _callback;
};

} // namespace velmorand::testing
