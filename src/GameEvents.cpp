// The game's own handling of SDL events: the handler that offers each event to the
// debug GUI first, then quits, window close and resize, the bookmark keys,
// fullscreen, pause, the statistics overlay, the mouse and the held buttons.

#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "Debug/DebugGuiInterface.h"
#include "ECS/Components/CameraBookmark.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystemInterface.h"
#include "EngineConfig.h"
#include "Game.h"
#include "Graphics/RendererInterface.h"
#include "Input/GameActionInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>

namespace velmorand
{

// The lambda captures this and looks up the services afresh for each event, so a service that is
// set after the registration is still reached.
void Game::RegisterEventHandler()
{
	Locator::eventManager.value().GetQueue<SDL_Event>().AddHandler(
	    [this](const SDL_Event& event)
	    {
		    if (Locator::debugGui && Locator::debugGui.value().ProcessEvent(event))
		    {
			    // An event the GUI takes goes no further: neither ProcessEvents nor the game
			    // actions see it.
			    return;
		    }
		    // A quit stands: no event after it in the same frame takes it back.
		    if (!ProcessEvents(event))
		    {
			    _quit.Request();
		    }
		    // Taken from _quit, not from this event's result: Escape followed by a mouse move
		    // makes ProcessEvents return false and then true, yet running stays false.
		    Locator::engineConfig.value().running = !_quit.Asked();
		    if (Locator::gameAction)
		    {
			    Locator::gameAction.value().ProcessEvent(event);
		    }
	    });
}

// Returns false just for the events that ask to end the game; the handler turns that into a quit
// request. Every other event returns true, whether it was used or not.
bool Game::ProcessEvents(const SDL_Event& event)
{
	// Set on press and cleared on release, so one missed event cannot invert them.
	if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
	{
		const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
		if (event.button.button == SDL_BUTTON_LEFT)
		{
			_leftButtonHeld = pressed;
		}
		else if (event.button.button == SDL_BUTTON_MIDDLE)
		{
			_middleButtonHeld = pressed;
		}
	}
	// Derived from both flags, so letting go of one button keeps the grip while the other is down:
	// left down, middle down, left up leaves false || true.
	_handGripping = _leftButtonHeld || _middleButtonHeld;

	auto& config = Locator::engineConfig.value();
	switch (event.type)
	{
	case SDL_QUIT:
		return false;
	case SDL_WINDOWEVENT:
		switch (event.window.event)
		{
		case SDL_WINDOWEVENT_CLOSE:
			// SDL names the window being closed, and the close of some other window is no quit.
			if (Locator::windowing && event.window.windowID == Locator::windowing.value().GetWindowId())
			{
				return false;
			}
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
		{
			const glm::u16vec2 size(static_cast<uint16_t>(event.window.data1),
			                        static_cast<uint16_t>(event.window.data2));
			auto& renderer = Locator::renderer.value();
			// The view and the projection both depend on the size, so they are set again along
			// with the reset; an old aspect ratio would stretch the picture.
			renderer.Reset(size);
			renderer.ConfigureView(graphics::RenderViewId::Main, size, ClearColour);
			const float aspect = Locator::windowing ? Locator::windowing.value().GetAspectRatio() : 1.0f;
			Locator::camera.value().SetProjectionMatrixPerspective(config.cameraXFov, aspect, config.cameraNearClip,
			                                                       config.cameraFarClip);
			break;
		}
		default:
			break;
		}
		break;
	case SDL_KEYDOWN:
	{
		const auto key = event.key.keysym.sym;
		if (key == SDLK_ESCAPE)
		{
			return false;
		}
		if (key >= SDLK_1 && key <= SDLK_8)
		{
			// The digit key codes are consecutive, so keys 1 to 8 give 0 to 7: key 3 gives index
			// 2.
			const auto index = static_cast<uint8_t>(key - SDLK_1);
			if (!Locator::cameraBookmarkSystem)
			{
				break;
			}
			auto& bookmarks = Locator::cameraBookmarkSystem.value();
			if ((event.key.keysym.mod & KMOD_CTRL) != 0)
			{
				// Column 3 of the transform is its translation, so the bookmark marks the hand's
				// position and keeps the camera's origin to fly back to.
				bookmarks.SetBookmark(index, glm::vec3(_handTransform[3]), Locator::camera.value().GetOrigin());
			}
			else if (Locator::ecsRegistry)
			{
				auto& registry = Locator::ecsRegistry.value();
				const auto entity = bookmarks.GetBookmarks().at(index);
				const auto* bookmark = registry.TryGet<ecs::components::CameraBookmark>(entity);
				const auto* transform = registry.TryGet<ecs::components::Transform>(entity);
				auto* model = Locator::camera.value().GetModel();
				// The key does nothing unless the entity has both components and the camera has a
				// model.
				if (bookmark != nullptr && transform != nullptr && model != nullptr)
				{
					model->FlyTo(bookmark->savedOrigin, transform->position);
				}
			}
		}
		else if (key == SDLK_f)
		{
			if (Locator::windowing)
			{
				Locator::windowing.value().SetDisplayMode(windowing::DisplayMode::Fullscreen);
			}
		}
		else if (key == SDLK_p)
		{
			_paused = !_paused;
		}
		else if (key == SDLK_F1)
		{
			auto& renderer = Locator::renderer.value();
			renderer.SetBgfxDebug(!renderer.GetBgfxDebug());
		}
		break;
	}
	case SDL_MOUSEMOTION:
		// Reads SDL's current position rather than the event's own, so several queued motions all
		// yield the latest one.
		SDL_GetMouseState(&_mousePosition.x, &_mousePosition.y);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		if (event.button.button == SDL_BUTTON_MIDDLE && Locator::windowing)
		{
			auto& window = Locator::windowing.value();
			const auto size = window.GetSize();
			SDL_SetRelativeMouseMode(event.type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
			// Done on press and release alike, after the mode switch, to put the cursor in the
			// middle: a 1280x720 window gives 640, 360.
			SDL_WarpMouseInWindow(window.GetWindow(), size.x / 2, size.y / 2);
		}
		break;
	default:
		break;
	}
	return true;
}

} // namespace velmorand
