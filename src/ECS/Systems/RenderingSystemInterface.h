#pragma once
// The service that turns the registry's drawable entities into instanced draw lists.

namespace velmorand::ecs::systems
{
struct RenderContext;

class RenderingSystemInterface
{
public:
	virtual ~RenderingSystemInterface() = default;

	// Marks the draw lists for rebuilding on the next PrepareDraw; nothing else.
	virtual void SetDirty() = 0;
	// Rebuilds the draw lists when dirty or when one of the switches changed.
	virtual void PrepareDraw(bool drawBoundingBoxes, bool drawFootpaths, bool drawStreams) = 0;
	[[nodiscard]] virtual const RenderContext& GetContext() const = 0;
	// The two halves of a rebuild, called by PrepareDraw only.
	virtual void PrepareDrawDescs(bool drawBoundingBoxes) = 0;
	virtual void PrepareDrawUploadUniforms(bool drawBoundingBoxes) = 0;
};

} // namespace velmorand::ecs::systems
