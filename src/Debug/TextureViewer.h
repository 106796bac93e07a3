#pragma once
// The texture cache browser: the loaded textures by name, and the chosen one with
// its size and format.

#include "Debug/Window.h"

#include <cstdint>
#include <imgui.h>
#include <string>
#include <velmorand/rhi/TextureFormat.h>

namespace velmorand::debug::gui
{

class TextureViewer final : public Window
{
public:
	TextureViewer();

	void Draw() override;
	void Update() override;
	void ProcessEventOpen(const SDL_Event& event) override;
	void ProcessEventAlways(const SDL_Event& event) override;

	[[nodiscard]] uint32_t GetSelectedTexture() const { return _selectedTexture; }

private:
	uint32_t _selectedTexture = 0;
	ImGuiTextFilter _filter;
};

// The layer's name for the formats the game's textures come in, else its number.
[[nodiscard]] std::string TextureFormatText(rhi::TextureFormat format);

} // namespace velmorand::debug::gui
