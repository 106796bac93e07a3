/*
 * Shows an error in SDL's simple message box without a parent window, or on Linux returns quietly
 * when neither display variable is set.
 */
#include "ErrorMessageBox.h"

#include <SDL_messagebox.h>
#include <cstdlib>

namespace velmorand
{

void ShowErrorMessageBox(const char* title, const std::string& message)
{
#if defined(__linux__)
	if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
	{
		return;
	}
#endif
	SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message.c_str(), nullptr);
}

} // namespace velmorand
