// The main menu bar: levels, world, debug switches and windows, capture, quit.

#include "3D/SkyInterface.h"
#include "Camera/Camera.h"
#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Level.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"
#include "Windowing/WindowingInterface.h"

#include <algorithm>
#include <cmath>
#include <imgui_stdlib.h>
#include <memory>
#include <utility>
#include <vector>

namespace velmorand::debug::gui
{
namespace
{

using LevelList = std::vector<std::shared_ptr<Level>>;

// Campaign levels and the rest, each by name in byte order.
std::pair<LevelList, LevelList> SortedLevels()
{
	// Both lists stay empty without a resources service, so the submenus still open but show no
	// items.
	std::pair<LevelList, LevelList> lists;
	if (!Locator::resources)
	{
		return lists;
	}
	for (const auto& [id, level] : Locator::resources.value().GetLevels())
	{
		(level->IsCampaign() ? lists.first : lists.second).push_back(level);
	}
	// Sorting is by name alone and not stable, so two levels of the same name may come out in
	// either order.
	const auto byName = [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); };
	std::sort(lists.first.begin(), lists.first.end(), byName);
	std::sort(lists.second.begin(), lists.second.end(), byName);
	return lists;
}

void LevelItems(const LevelList& levels)
{
	for (const auto& level : levels)
	{
		// An invalid level is drawn greyed out and cannot be clicked. MenuItem stands first in the
		// condition so that the row is drawn even when there is no game.
		if (ImGui::MenuItem(level->GetName().c_str(), nullptr, false, level->IsValid()) && Game::Instance != nullptr)
		{
			// Loads at once, in the middle of this frame.
			Game::Instance->LoadMap(level->GetScriptPath());
		}
		// The hover test refers to the item drawn last, so it has to stay right after the
		// MenuItem. ImGui reports no hover on a disabled item here, so invalid levels show no
		// tooltip.
		if (ImGui::IsItemHovered() && !level->GetDescription().empty())
		{
			// The "%s" keeps a percent sign in a description from being read as a format.
			ImGui::SetTooltip("%s", level->GetDescription().c_str());
		}
	}
}

void LoadIslandMenu()
{
	if (!ImGui::BeginMenu("Load Island"))
	{
		return;
	}
	// Built and sorted again in each frame the menu is open, so no cached list has to follow
	// changes in the resources.
	const auto [campaign, playground] = SortedLevels();
	if (ImGui::BeginMenu("Story Islands"))
	{
		LevelItems(campaign);
		ImGui::EndMenu();
	}
	if (ImGui::BeginMenu("Playground Islands"))
	{
		LevelItems(playground);
		ImGui::EndMenu();
	}
	ImGui::EndMenu();
}

void WorldMenu(EngineConfig& config)
{
	// EndMenu may be called only after a BeginMenu that returned true, hence the early return in
	// each of these menus.
	if (!ImGui::BeginMenu("World"))
	{
		return;
	}
	if (ImGui::SliderFloat("Time of Day", &config.timeOfDay, 0.0f, 24.0f, "%.3f") && Game::Instance != nullptr)
	{
		// The slider's right end wraps round: 24.0 is passed to the game as 0.0, while the config
		// keeps 24.0 and the slider stays where it was dragged.
		Game::Instance->SetTime(std::fmod(config.timeOfDay, 24.0f));
	}
	if (Locator::sky)
	{
		ImGui::Text("Sky Type Index %f", static_cast<double>(Locator::sky.value().GetCurrentSkyType()));
	}
	ImGui::SliderFloat("Sky alignment", &config.skyAlignment, -1.0f, 1.0f, "%.3f");
	ImGui::EndMenu();
}

void ViewMenu(EngineConfig& config)
{
	if (!ImGui::BeginMenu("View"))
	{
		return;
	}
	// Each row pairs a label with a pointer to a bool member, so a new switch needs one more row
	// and no other code.
	const std::pair<const char*, bool EngineConfig::*> switches[] = {
		{ "Game Detail Overlay", &EngineConfig::showGameDetailOverlay },
		{ "Sky", &EngineConfig::drawSky },
		{ "Water", &EngineConfig::drawWater },
		{ "Island", &EngineConfig::drawIsland },
		{ "Entities", &EngineConfig::drawEntities },
		{ "Sprites", &EngineConfig::drawSprites },
		{ "TestModel", &EngineConfig::drawTestModel },
		{ "Debug Cross", &EngineConfig::drawDebugCross },
		{ "Wireframe", &EngineConfig::wireframe },
		{ "Bounding Boxes", &EngineConfig::drawBoundingBoxes },
		{ "Footpaths", &EngineConfig::drawFootpaths },
		{ "Streams", &EngineConfig::drawStreams },
	};
	for (const auto& [label, field] : switches)
	{
		ImGui::Checkbox(label, &(config.*field));
	}
	ImGui::EndMenu();
}

void FieldOfViewMenu(const EngineConfig& config)
{
	if (!ImGui::BeginMenu("Field of View"))
	{
		return;
	}
	if (Locator::camera)
	{
		Camera& camera = Locator::camera.value();
		// Radians to degrees, 180 / pi: 1.5708 shows as 90. The slider works in degrees and hands
		// its value back to the camera in that unit.
		float fov = camera.GetHorizontalFieldOfView() * 57.29578f;
		// Without a window the aspect ratio falls back to a square 1.0.
		const float aspect = Locator::windowing ? Locator::windowing.value().GetAspectRatio() : 1.0f;
		ImGui::Text("Aspect Ratio %.3f", static_cast<double>(aspect));
		if (ImGui::MenuItem("Reset"))
		{
			camera.SetProjectionMatrixPerspective(config.cameraXFov, aspect, config.cameraNearClip,
			                                      config.cameraFarClip);
		}
		if (ImGui::SliderFloat("Field of View", &fov, 30.0f, 179.0f, "%.1f"))
		{
			camera.SetProjectionMatrixPerspective(fov, aspect, config.cameraNearClip, config.cameraFarClip);
		}
	}
	ImGui::EndMenu();
}

void GameSpeedMenu()
{
	if (!ImGui::BeginMenu("Game Speed"))
	{
		return;
	}
	if (Game::Instance != nullptr)
	{
		Game& game = *Game::Instance;
		float multiplier = game.GetGameSpeed();
		// The multiplier stretches the turn, so a larger one is slower: 2.0 gives 200 ms (5 Hz),
		// 0.5 gives 50 ms (20 Hz).
		const double turnMs = 100.0 * static_cast<double>(multiplier);
		ImGui::Text("Scaled game duration: %.3fms (%.3f Hz)", turnMs, 1000.0 / turnMs);
		for (const auto& [label, value] : { std::pair { "Slow", 2.0f }, { "Normal", 1.0f }, { "Fast", 0.5f } })
		{
			if (ImGui::MenuItem(label))
			{
				game.SetGameSpeed(value);
			}
		}
		// On the logarithmic scale 1.0 sits in the middle, with equal room for 0.1 to 1 and 1 to
		// 10.
		if (ImGui::SliderFloat("Multiplier", &multiplier, 0.1f, 10.0f, "%.3f", ImGuiSliderFlags_Logarithmic))
		{
			game.SetGameSpeed(multiplier);
		}
	}
	ImGui::EndMenu();
}

} // namespace

// Returns true only when Quit is chosen. A bar that is not drawn returns false and leaves the
// stored bar size as it was.
bool Gui::ShowMenu()
{
	if (!ImGui::BeginMainMenuBar())
	{
		return false;
	}
	// Without a config service the widgets edit this local copy, so the menus still work but the
	// changes are gone when the call returns.
	EngineConfig fallback;
	EngineConfig& config = Locator::engineConfig ? Locator::engineConfig.value() : fallback;

	LoadIslandMenu();
	WorldMenu(config);
	if (ImGui::BeginMenu("Debug"))
	{
		if (ImGui::BeginMenu("Windows"))
		{
			for (const auto& window : _windows)
			{
				if (ImGui::MenuItem(window->GetName().c_str()))
				{
					window->Open();
				}
			}
			ImGui::EndMenu();
		}
		if (ImGui::BeginMenu("Villager Names"))
		{
			ImGui::Checkbox("Show", &config.showVillagerNames);
			ImGui::Checkbox("Show States", &config.showVillagerStates);
			ImGui::Checkbox("Debug", &config.debugVillagerNames);
			ImGui::EndMenu();
		}
		ViewMenu(config);
		FieldOfViewMenu(config);
		GameSpeedMenu();
		ImGui::EndMenu();
	}
	if (ImGui::BeginMenu("Capture"))
	{
		if (ImGui::Button("Capture") && Game::Instance != nullptr)
		{
			Game::Instance->RequestScreenshot(std::filesystem::path(_screenshotPath));
		}
		ImGui::SameLine();
		ImGui::InputText("Screenshot", &_screenshotPath);
		ImGui::EndMenu();
	}
	if (ImGui::MenuItem("Quit", "Esc"))
	{
		// Closed without the frame rate or a new size, so the frame can end cleanly.
		ImGui::EndMainMenuBar();
		return true;
	}

	const float frameRate = ImGui::GetIO().Framerate;
	ImGui::SameLine(ImGui::GetWindowWidth() - 154.0f);
	ImGui::Text("%.2f FPS (%.2f ms)", static_cast<double>(frameRate), 1000.0 / static_cast<double>(frameRate));
	// Read while the bar is still the current window. ShowVillagerNames passes the height on as
	// the limit for labels that move up.
	_menuBarSize = ImGui::GetWindowSize();
	ImGui::EndMainMenuBar();
	return false;
}

} // namespace velmorand::debug::gui
