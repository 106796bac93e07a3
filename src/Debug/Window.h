#pragma once
// A tool window of the debug GUI. Windows start closed, keep their contents'
// state while closed, and draw between ImGui's Begin and End of their name.

#include <imgui.h>
#include <string>

union SDL_Event;

namespace velmorand::debug::gui
{

class Window
{
public:
	Window(std::string name, ImVec2 defaultSize);
	virtual ~Window() = default;

	virtual void Open() { _open = true; }
	virtual void Close() { _open = false; }
	// Through the virtual slots, so a window's own Open and Close apply.
	virtual void Toggle();

	// The contents, between Begin and End.
	virtual void Draw() = 0;
	// Work before the ImGui frame starts, such as drawing into an off-screen view.
	virtual void Update() = 0;
	virtual void ProcessEventOpen(const SDL_Event& event) = 0;
	virtual void ProcessEventAlways(const SDL_Event& event) = 0;

	void WindowDraw();
	void WindowUpdate();
	void ProcessEvent(const SDL_Event& event);

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] bool IsOpen() const { return _open; }

private:
	std::string _name;
	ImVec2 _defaultSize;
	bool _open = false;
};

} // namespace velmorand::debug::gui
