#pragma once
// The debug GUI: Dear ImGui in a context of its own, drawn through the rendering
// layer into its own view, with the main menu bar, the villager labels, the
// game-details overlay and the tool windows.

#include "Debug/DebugGuiInterface.h"
#include "Debug/KeyTaps.h"
#include "Debug/Window.h"
#include "Graphics/RenderViewId.h"

#include <imgui.h>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/VertexLayout.h>

struct ImGuiContext;

namespace velmorand::debug::gui
{

class Gui final : public DebugGuiInterface
{
public:
	// Null when ImGui's SDL2 back end cannot be set up for the window. Without a
	// window (no window service, or one with no SDL window) the GUI runs headless:
	// the display size is the configured resolution, the time step 1/60 s, and
	// whoever drives it sets both and the input in ImGui's io.
	[[nodiscard]] static std::unique_ptr<DebugGuiInterface> Create(graphics::RenderViewId viewId);

	~Gui() override;
	Gui(const Gui&) = delete;
	Gui& operator=(const Gui&) = delete;

	[[nodiscard]] bool StealsFocus() const override { return _stealsFocus; }
	void SetScale(float scale) override;
	bool ProcessEvent(const SDL_Event& event) override;
	bool Loop() override;
	void Draw() override;

	// The draw data of a frame, through the rendering layer into the GUI's view.
	void RenderDrawData(ImDrawData* drawData);

	[[nodiscard]] ImGuiContext* GetContext() const { return _context; }
	[[nodiscard]] bool IsHeadless() const { return _headless; }
	[[nodiscard]] const std::vector<std::unique_ptr<Window>>& GetWindows() const { return _windows; }
	// Null when no window has that name.
	[[nodiscard]] Window* FindWindow(const std::string& name) const;
	[[nodiscard]] ImVec2 GetMenuBarSize() const { return _menuBarSize; }
	[[nodiscard]] const std::string& GetScreenshotPath() const { return _screenshotPath; }

private:
	Gui(ImGuiContext* context, bool headless, graphics::RenderViewId viewId,
	    std::vector<std::unique_ptr<Window>>&& windows);

	bool CreateRenderResources();
	// The windows' places and sizes kept for the settings file after a frame, and
	// written whole when ImGui says a save is due.
	void KeepSettings(const char* file);
	// Hands the back end the key events kept for the frame after the one whose input
	// ImGui has read; before the next frame's own events, so their order holds.
	void HandOnKeptKeys();
	bool ShowMenu();
	void ShowVillagerNames();
	void ShowGameDetailsOverlay();

	ImGuiContext* _context;
	bool _headless;
	ImVec2 _menuBarSize { 0.0f, 0.0f };
	rhi::VertexLayout _vertexLayout;
	rhi::ProgramHandle _program;
	rhi::ProgramHandle _imageProgram;
	rhi::TextureHandle _fontTexture;
	rhi::UniformHandle _sTex;
	rhi::UniformHandle _uImageLodEnabled;
	uint8_t _viewId;
	std::vector<std::unique_ptr<Window>> _windows;
	std::string _screenshotPath = "screenshot.png";
	bool _stealsFocus = false;
	KeyTaps _keyTaps;
	bool _inputRead = false; // ImGui has read the input of the frame begun last
	float _scale = 0.0f;     // the scale the style was last built for; 0: none yet
	int _keptWindows = -1;   // ImGui's windows when the settings were last kept
};

} // namespace velmorand::debug::gui
