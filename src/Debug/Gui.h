#pragma once
// The debug GUI. Until its windows exist it takes no events, never asks to quit
// and draws nothing.

#include "Debug/DebugGuiInterface.h"
#include "Graphics/RenderViewId.h"

#include <memory>

namespace velmorand::debug::gui
{

class Gui final : public DebugGuiInterface
{
public:
	// Null on failure.
	[[nodiscard]] static std::unique_ptr<DebugGuiInterface> Create(graphics::RenderViewId viewId);

	[[nodiscard]] bool StealsFocus() const override { return false; }
	void SetScale(float scale) override { _scale = scale; }
	bool ProcessEvent(const SDL_Event&) override { return false; }
	bool Loop() override { return false; }
	void Draw() override {}

	[[nodiscard]] float GetScale() const { return _scale; }

private:
	explicit Gui(graphics::RenderViewId viewId) : _viewId(viewId) {}

	graphics::RenderViewId _viewId;
	float _scale = 1.0f;
};

inline std::unique_ptr<DebugGuiInterface> Gui::Create(graphics::RenderViewId viewId)
{
	return std::unique_ptr<DebugGuiInterface>(new Gui(viewId));
}

} // namespace velmorand::debug::gui
