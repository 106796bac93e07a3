#include "Locator.h"

#include "3D/LandIsland.h"
#include "3D/LandIslandInterface.h"
#include "3D/Ocean.h"
#include "3D/Sky.h"
#include "3D/TempleInterior.h"
#include "3D/UnloadedIsland.h"
#include "Audio/AudioManager.h"
#include "Audio/AudioManagerNoOp.h"
#include "Audio/AudioPlayer.h"
#include "CHLApi/CHLApi.h"
#include "Camera/Camera.h"
#include "Common/EventManager.h"
#include "Common/Log.h"
#include "Common/Profiler.h"
#include "Common/RandomNumberManager.h"
#include "Debug/Gui.h"
#include "ECS/MapInterface.h"
#include "ECS/MapProduction.h"
#include "ECS/Registry.h"
#include "ECS/Systems/CameraBookmarkSystem.h"
#include "ECS/Systems/DynamicsSystem.h"
#include "ECS/Systems/HandSystem.h"
#include "ECS/Systems/LivingActionSystem.h"
#include "ECS/Systems/PathfindingSystem.h"
#include "ECS/Systems/PathfindingSystemInterface.h"
#include "ECS/Systems/PlayerSystem.h"
#include "ECS/Systems/RenderingSystem.h"
#include "ECS/Systems/TownSystem.h"
#include "EngineConfig.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "Input/GameActionMap.h"
#include "Resources/Resources.h"
#include "Windowing/Sdl2WindowingSystem.h"

#include <SDL_video.h>
#include <functional>
#include <iostream>
#include <new>
#include <stdexcept>
#include <velmorand/LoadWork.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand
{

void InitializeWindow(const std::string& title, uint16_t width, uint16_t height, windowing::DisplayMode displayMode,
                      uint32_t extraFlags)
{
	Locator::windowing.emplace<windowing::Sdl2WindowingSystem>(title, width, height, displayMode, extraFlags);
}

bool InitializeEngine(rhi::RendererType rendererType, bool vsync)
{
	SPDLOG_LOGGER_INFO(Log("game"), "EnTT version: {}", "3.13.2");
	SPDLOG_LOGGER_INFO(Log("game"), "GLM: version 1.0.1");

	Locator::profiler.emplace();

	Locator::renderer.set(
	    load::NamingStep("the renderer", [&] { return graphics::RendererInterface::Create(rendererType, vsync); }));
	if (!Locator::renderer)
	{
		SPDLOG_LOGGER_CRITICAL(Log("graphics"), "Failed to create renderer");
		return false;
	}

	Locator::debugGui.set(debug::gui::Gui::Create(graphics::RenderViewId::Imgui));
	Locator::eventManager.emplace();
	Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
	Locator::randomNumberManager.emplace<RandomNumberManagerProduction>();
	try
	{
		Locator::audioManager.emplace<audio::AudioManager>();
	}
	catch (const std::runtime_error& error)
	{
		SPDLOG_LOGGER_ERROR(Log("audio"), "Falling back to no-op audio: {}", error.what());
		// The log may be a file the user never opens: say once why there is no sound.
		const auto* device = dynamic_cast<const audio::AudioDeviceError*>(&error);
		std::cerr << "Sound is off: " << (device != nullptr ? device->UserText() : std::string(error.what()))
		          << std::endl;
		InitializeNoOpAudio();
	}
	Locator::chlApi.emplace();
	Locator::cvvm.emplace();
	return true;
}

audio::AudioManagerInterface& InitializeNoOpAudio()
{
	return Locator::audioManager.emplace<audio::AudioManagerNoOp>();
}

bool InitializeGame()
{
	Locator::landIsland.emplace<UnloadedIsland>();
	Locator::resources.emplace<resources::Resources>();
	Locator::playerSystem.emplace<ecs::systems::PlayerSystem>();
	Locator::gameAction.emplace<input::GameActionMap>();
	Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
	Locator::ecsRegistry.emplace();
	Locator::handSystem.emplace<ecs::systems::HandSystem>();
	Locator::templeInterior.emplace<TempleInterior>();
	Locator::ocean.emplace<Ocean>();
	Locator::sky.emplace<Sky>();
	return true;
}

void InitializeLevel(const std::filesystem::path& landscapePath)
{
	Locator::ecsMap.emplace<ecs::MapProduction>();
	Locator::dynamicsSystem.emplace<ecs::systems::DynamicsSystem>();
	Locator::livingActionSystem.emplace<ecs::systems::LivingActionSystem>();
	Locator::townSystem.emplace<ecs::systems::TownSystem>();
	Locator::pathfindingSystem.emplace<ecs::systems::PathfindingSystem>();
	Locator::cameraBookmarkSystem.emplace<ecs::systems::CameraBookmarkSystem>();
	// A file refused leaves the island as it was; the island it replaces goes before
	// the new one is built, with its charge and its GPU memory (whose release a frame
	// carries out): two islands never stand at once.
	auto island = std::make_shared<LandIsland>(landscapePath, LandIsland::Deferred {});
	island->CheckRoom(Locator::landIsland.get().get());
	Locator::landIsland.emplace<UnloadedIsland>();
	if (rhi::getCaps() != nullptr)
	{
		rhi::frame();
	}
	island->Build();
	Locator::landIsland.set(std::move(island));
}

namespace
{
// Erases the cache's entries one by one, so that `stop` is asked between them: a
// cache may hold thousands of meshes of thousands of parts each.
template <typename Cache> bool ClearUnless(Cache& cache, const std::function<bool()>& stop)
{
	if (!stop)
	{
		cache.Clear();
		return true;
	}
	for (auto it = cache.begin(); it != cache.end();)
	{
		if (stop())
		{
			return false;
		}
		it = cache.Erase(it);
	}
	return true;
}

// Empties the slots in their order, asking `stop` before each.
template <typename... Slots> bool ResetUnless(const std::function<bool()>& stop, Slots&... slots)
{
	return ((stop && stop() ? false : (slots.reset(), true)) && ...);
}
} // namespace

bool ShutDownServices(const std::function<bool()>& stop)
{
	// The sound device is closed first, whatever is left after it: a device that
	// records (the wave back end) writes its file whole only as it closes.
	if (Locator::audioManager)
	{
		try
		{
			Locator::audioManager.value().Stop();
		}
		catch (const std::bad_alloc&)
		{
			// Memory ran out: the sources go with the device below all the same.
		}
	}
	if (Locator::resources)
	{
		Locator::resources.value().GetSounds().Clear();
	}
	Locator::audioManager.reset();

	// The GPU objects of these caches go while the renderer still runs; levels,
	// creature minds and lights stay until the service itself goes.
	if (Locator::resources)
	{
		auto& resources = Locator::resources.value();
		if (!ClearUnless(resources.GetMeshes(), stop) || !ClearUnless(resources.GetTextures(), stop) ||
		    !ClearUnless(resources.GetAnimations(), stop))
		{
			return false;
		}
	}

	// Released here rather than at static destruction, so that no service destructor
	// runs after SDL and the loggers have been shut down.
	return ResetUnless(stop, Locator::renderingSystem, Locator::dynamicsSystem, Locator::cameraBookmarkSystem,
	                   Locator::livingActionSystem, Locator::townSystem, Locator::handSystem,
	                   Locator::pathfindingSystem, Locator::landIsland, Locator::fileSystem, Locator::gameAction,
	                   Locator::ocean, Locator::sky, Locator::debugGui, Locator::ecsRegistry, Locator::renderer,
	                   Locator::windowing, Locator::eventManager, Locator::camera, Locator::engineConfig,
	                   Locator::infoConstants, Locator::profiler, Locator::cvvm, Locator::chlApi, Locator::ecsMap,
	                   Locator::playerSystem, Locator::randomNumberManager, Locator::resources,
	                   Locator::templeInterior);
}

} // namespace velmorand
