/*
 * Draws a window over the live engine state: sliders write straight into the engine configuration,
 * and the rest reads the current landscape. Draw shows the sliders whenever there is a
 * configuration, but returns before it touches the island if no real one is loaded. Both textures
 * go through ResolutionAndImage, which scales them to one width.
 */
#include "Debug/LandIsland.h"

#include "3D/LandBlock.h"
#include "3D/LandIslandInterface.h"
#include "3D/UnloadedIsland.h"
#include "Debug/GuiImage.h"
#include "EngineConfig.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Texture2D.h"
#include "Locator.h"

#include <cstdint>
#include <velmorand/lnd/LNDFile.h>

namespace velmorand::debug::gui
{

namespace
{

constexpr float k_ImageWidth = 512.0f;

void ResolutionAndImage(uint16_t width, uint16_t height, const graphics::Texture2D& texture)
{
	ImGui::Text("Resolution: %ux%u", width, height);
	// An empty extent would divide by zero.
	if (width > 0 && height > 0)
	{
		// The width is fixed and the height keeps the proportions: a 1024x512 texture is drawn at
		// 512x256.
		ImageWithRendererFlip(texture.GetNativeHandle(),
		                      ImVec2(k_ImageWidth, k_ImageWidth * static_cast<float>(height) / width));
	}
}

} // namespace

LandIsland::LandIsland() : Window("Land Island", ImVec2(600.0f, 600.0f)) {}

void LandIsland::Draw()
{
	if (Locator::engineConfig)
	{
		auto& config = Locator::engineConfig.value();
		ImGui::SliderFloat("Bump", &config.bumpMapStrength, 0.0f, 1.0f, "%.3f");
		ImGui::SliderFloat("Small Bump", &config.smallBumpMapStrength, 0.0f, 1.0f, "%.3f");
		ImGui::Separator();
	}

	// The placeholder held before any landscape is loaded throws from every call.
	if (!Locator::landIsland || dynamic_cast<const UnloadedIsland*>(Locator::landIsland.get().get()) != nullptr)
	{
		ImGui::TextUnformatted("No landscape loaded");
		return;
	}
	auto& island = Locator::landIsland.value();

	ImGui::Text("Block Count: %zu", island.GetBlocks().size());
	ImGui::Text("Country Count: %zu", island.GetCountries().size());
	ImGui::Separator();

	if (ImGui::TreeNodeEx("Height Map", ImGuiTreeNodeFlags_DefaultOpen))
	{
		const auto extent = island.GetIndexExtent();
		// Elements 0 and 2 bound the width, 1 and 3 the height, at 16 texels an index: from 2 to
		// 34 gives 512.
		const auto width = static_cast<uint16_t>((extent[2] - extent[0]) * 16);
		const auto height = static_cast<uint16_t>((extent[3] - extent[1]) * 16);
		ResolutionAndImage(width, height, island.GetHeightMap());
		ImGui::TreePop();
	}
	if (ImGui::TreeNodeEx("Footprints", ImGuiTreeNodeFlags_DefaultOpen))
	{
		const auto& footprints = island.GetFootprintFramebuffer();
		ResolutionAndImage(footprints.GetWidth(), footprints.GetHeight(), footprints.GetColorAttachment());
		ImGui::TreePop();
	}

	ImGui::Separator();
	// A button returns true only in the frame it is clicked, so one click makes one dump.
	if (ImGui::Button("Dump Textures"))
	{
		island.DumpTextures();
	}
	if (ImGui::Button("Dump Heightmap"))
	{
		island.DumpMaps();
	}
}

} // namespace velmorand::debug::gui
