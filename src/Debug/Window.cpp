#include "Debug/Window.h"

#include <utility>

namespace velmorand::debug::gui
{

Window::Window(std::string name, ImVec2 defaultSize) : _name(std::move(name)), _defaultSize(defaultSize) {}

void Window::Toggle()
{
	if (_open)
	{
		Close();
	}
	else
	{
		Open();
	}
}

void Window::WindowDraw()
{
	if (!_open)
	{
		return;
	}
	ImGui::SetNextWindowSize(_defaultSize, ImGuiCond_FirstUseEver);
	const bool wasOpen = _open;
	ImGui::Begin(_name.c_str(), &_open);
	// Drawn also while collapsed, as the windows keep per-frame state in Draw.
	Draw();
	ImGui::End();
	// The title-bar button clears the flag; run the window's own Close so its
	// side effects (the profiler switching the layer's profiling off) happen.
	if (wasOpen && !_open)
	{
		_open = true;
		Close();
	}
}

void Window::WindowUpdate()
{
	if (_open)
	{
		Update();
	}
}

void Window::ProcessEvent(const SDL_Event& event)
{
	ProcessEventAlways(event);
	if (_open)
	{
		ProcessEventOpen(event);
	}
}

} // namespace velmorand::debug::gui
