// The main menu bar.

#include "Debug/Gui.h"

namespace velmorand::debug::gui
{

bool Gui::ShowMenu()
{
	return false;
}

} // namespace velmorand::debug::gui
