// The back end without a device: every object exists only as the front end's
// bookkeeping, nothing is drawn or presented and no screenshot is taken.

#include "Internal.h"

namespace velmorand::rhi::detail
{
namespace
{

// Nothing passed to a create, update or destroy call is kept, so these calls have no effect in
// whatever order they come. The work is in submit, which derives its figures from the frame it is
// handed and from nothing remembered between frames.
class RendererNoop final : public RendererContextI
{
public:
	[[nodiscard]] RendererType getRendererType() const override { return RendererType::Noop; }
	void fillCaps(Caps& caps) override
	{
		caps.supported = kCapsTexture2DArray | kCapsInstancing | kCapsIndex32 | kCapsTextureReadBack;
		caps.homogeneousDepth = false;
		caps.originBottomLeft = false;
		// With no device to ask, the limits are plain constants.
		caps.limits.maxTextureSize = 16384;
		caps.limits.maxTextureLayers = 2048;
		caps.limits.maxFrameBufferAttachments = 8;
	}
	void reset(const Resolution&) override {}
	void createVertexLayout(VertexLayoutHandle, const VertexLayout&) override {}
	void destroyVertexLayout(VertexLayoutHandle) override {}
	void createVertexBuffer(VertexBufferHandle, const Memory*, VertexLayoutHandle) override {}
	void destroyVertexBuffer(VertexBufferHandle) override {}
	void createIndexBuffer(IndexBufferHandle, const Memory*, uint16_t) override {}
	void destroyIndexBuffer(IndexBufferHandle) override {}
	void createDynamicVertexBuffer(DynamicVertexBufferHandle, uint32_t, VertexLayoutHandle) override {}
	void updateDynamicVertexBuffer(DynamicVertexBufferHandle, uint32_t, uint32_t, const Memory*) override {}
	void destroyDynamicVertexBuffer(DynamicVertexBufferHandle) override {}
	// Succeeds without looking at the source and leaves the error text untouched, so a shader that
	// would not compile passes here.
	bool createShader(ShaderHandle, ShaderStage, const std::string&, std::string&) override { return true; }
	void destroyShader(ShaderHandle) override {}
	bool createProgram(ProgramHandle, ShaderHandle, ShaderHandle, const std::vector<ProgramUniform>&,
	                   std::string&) override
	{
		return true;
	}
	void destroyProgram(ProgramHandle) override {}
	bool createTexture(TextureHandle, const TextureInfo&, uint64_t, const Memory*) override { return true; }
	// The destination is left exactly as the caller filled it.
	void readTexture(TextureHandle, const TextureInfo&, void*, uint8_t) override {}
	void destroyTexture(TextureHandle) override {}
	bool createFrameBuffer(FrameBufferHandle, uint8_t, const TextureHandle*) override { return true; }
	void destroyFrameBuffer(FrameBufferHandle) override {}
	void createUniform(UniformHandle, UniformType, uint16_t) override {}
	void destroyUniform(UniformHandle) override {}

	void submit(const Frame& frame, CallbackI&, Stats& stats, std::vector<ViewStats>& views) override
	{
		// Counted afresh for each frame. Three draws of which one is touch-only give 2, yet the
		// view of the touch-only draw is still among the rendered views below.
		stats.numDraw = 0;
		for (const RenderDraw& draw : frame.draws)
		{
			stats.numDraw += draw.touchOnly ? 0 : 1;
		}
		// Nothing is rendered, so every view takes no time.
		views.clear();
		// The list was emptied above, so without the profiler flag the caller gets no views rather
		// than those of an earlier frame.
		if ((frame.debug & kDebugProfiler) != 0)
		{
			for (const ViewId view : RenderedViews(frame))
			{
				// This fills in only the view's number and name.
				views.push_back(MakeViewStats(frame, view));
			}
		}
	}
};

} // namespace

std::unique_ptr<RendererContextI> createRendererNoop()
{
	return std::make_unique<RendererNoop>();
}

} // namespace velmorand::rhi::detail
