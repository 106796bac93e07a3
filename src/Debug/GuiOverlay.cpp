// The labels over villagers, their editor, and the game-details panel.

#include "Debug/Gui.h"

namespace velmorand::debug::gui
{

void Gui::ShowVillagerNames() {}

void Gui::ShowGameDetailsOverlay() {}

} // namespace velmorand::debug::gui
