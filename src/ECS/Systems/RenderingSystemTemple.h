#pragma once
// The temple interior's rendering system. Until draw lists exist it only keeps the
// dirty flag.

#include "ECS/Systems/RenderingSystemInterface.h"

namespace velmorand::ecs::systems
{

class RenderingSystemTemple final : public RenderingSystemInterface
{
public:
	void SetDirty() override { _dirty = true; }
	void PrepareDraw(bool, bool, bool) override { _dirty = false; }
	[[nodiscard]] bool IsDirty() const { return _dirty; }

private:
	bool _dirty = true;
};

} // namespace velmorand::ecs::systems
