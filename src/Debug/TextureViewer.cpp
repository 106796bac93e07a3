/*
 * Shows a filtered list of the cached textures on the left and the picked one on the right. The
 * pick is kept as an id and looked up again on each draw, so a texture no longer in the cache
 * leaves the right pane empty. Both panes check for the resources first, and without them the
 * window still draws, with a count of 0.
 */
#include "Debug/TextureViewer.h"

#include "Debug/GuiImage.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

namespace velmorand::debug::gui
{

std::string TextureFormatText(rhi::TextureFormat format)
{
	switch (format)
	{
	case rhi::TextureFormat::R8:
		return "R8";
	case rhi::TextureFormat::RGB8:
		return "RGB8";
	default:
		return std::to_string(static_cast<unsigned>(format));
	}
}

TextureViewer::TextureViewer() : Window("Texture Viewer", ImVec2(950.0f, 780.0f)) {}

void TextureViewer::Draw()
{
	const float lineHeight = ImGui::GetTextLineHeight();
	_filter.Draw("Filter (inc,-exc)");

	ImGui::BeginChild("textures", ImVec2(15.0f * lineHeight, 0.0f));
	const ImVec2 available = ImGui::GetContentRegionAvail();
	// Leaves one text line and 5 pixels at the bottom, where the count goes once this child ends.
	ImGui::BeginChild("texturesSelect", ImVec2(available.x - 5.0f, available.y - lineHeight - 5.0f), true);
	uint32_t count = 0;
	if (Locator::resources)
	{
		for (const auto& [id, texture] : Locator::resources.value().GetTextures())
		{
			if (!texture)
			{
				continue;
			}
			const std::string& name = texture->GetName();
			if (!_filter.PassFilter(name.c_str(), name.c_str() + name.size()))
			{
				continue;
			}
			// Counted after the filter, so the total is of the rows shown.
			++count;
			if (ImGui::Selectable(name.c_str(), id == _selectedTexture))
			{
				_selectedTexture = id;
			}
			if (ImGui::IsItemHovered())
			{
				// The name goes in as an argument, so a percent sign in it is printed as it
				// stands.
				ImGui::SetTooltip("%s", name.c_str());
			}
		}
	}
	ImGui::EndChild();
	ImGui::Text("%u textures", count);
	ImGui::EndChild();

	ImGui::SameLine();
	ImGui::BeginChild("viewer");
	if (Locator::resources)
	{
		if (const auto texture = Locator::resources.value().GetTextures().Handle(_selectedTexture))
		{
			ImGui::Text("width: %u, height: %u, format: %s", unsigned { texture->GetWidth() },
			            unsigned { texture->GetHeight() }, TextureFormatText(texture->GetFormat()).c_str());
			ImageWithRendererFlip(texture->GetNativeHandle(), { 512.0f, 512.0f });
		}
	}
	ImGui::EndChild();
}

void TextureViewer::Update() {}
void TextureViewer::ProcessEventOpen(const SDL_Event&) {}
void TextureViewer::ProcessEventAlways(const SDL_Event&) {}

} // namespace velmorand::debug::gui
