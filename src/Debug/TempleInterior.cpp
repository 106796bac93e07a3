/*
 * Draws one button chosen by the temple's own active state, which is read afresh on each draw, so
 * the window keeps no flag that could disagree with it.
 */
#include "Debug/TempleInterior.h"

#include "3D/TempleInteriorInterface.h"
#include "Locator.h"

namespace velmorand::debug::gui
{

TempleInterior::TempleInterior() : Window("Citadel", ImVec2(250.0f, 165.0f)) {}

void TempleInterior::Draw()
{
	if (!Locator::templeInterior)
	{
		ImGui::TextUnformatted("No temple");
		return;
	}
	auto& temple = Locator::templeInterior.value();
	if (temple.Active())
	{
		if (ImGui::Button("Exit temple"))
		{
			temple.Deactivate();
		}
	}
	else if (ImGui::Button("Enter temple"))
	{
		temple.Activate();
	}
}

} // namespace velmorand::debug::gui
