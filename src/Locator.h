#pragma once
// The service locator: one global typed slot per engine service. Services reach
// each other only through these slots, never by owning one another.

#include "Windowing/WindowingInterface.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <velmorand/rhi/RendererType.h>

namespace velmorand
{
class Camera;
struct EngineConfig;
class Profiler;
class EventManager;
class LandIslandInterface;
class OceanInterface;
class SkyInterface;
class TempleInteriorInterface;
class RandomNumberManagerInterface;

namespace filesystem
{
class FileSystemInterface;
}
namespace windowing
{
class WindowingInterface;
}
namespace input
{
class GameActionInterface;
}
namespace graphics
{
class RendererInterface;
}
namespace debug::gui
{
class DebugGuiInterface;
}
namespace audio
{
class AudioManagerInterface;
}
namespace resources
{
class ResourcesInterface;
}
namespace chlapi
{
class CHLApi;
}
namespace cvvm
{
class CVVM;
}
namespace v120
{
struct InfoConstants;
}
namespace ecs
{
class Registry;
class MapInterface;
namespace systems
{
class CameraBookmarkSystemInterface;
class PathfindingSystemInterface;
class LivingActionSystemInterface;
class DynamicsSystemInterface;
class HandSystemInterface;
class RenderingSystemInterface;
class PlayerSystemInterface;
class TownSystemInterface;
} // namespace systems
} // namespace ecs

// One slot: a shared service behind its interface type T. Reading an empty slot is
// a programming error and throws std::logic_error naming the slot.
template <typename T> class ServiceSlot
{
public:
	explicit constexpr ServiceSlot(const char* name) noexcept : _name(name) {}
	ServiceSlot(const ServiceSlot&) = delete;
	ServiceSlot& operator=(const ServiceSlot&) = delete;

	[[nodiscard]] T& value() const
	{
		if (!_service)
		{
			throw std::logic_error(std::string("Locator::") + _name + " holds no service");
		}
		return *_service;
	}

	// Constructs Impl (T itself by default) in place, releasing what the slot held.
	template <typename Impl = T, typename... Args> Impl& emplace(Args&&... args)
	{
		auto service = std::make_shared<Impl>(std::forward<Args>(args)...);
		Impl& ref = *service;
		_service = std::move(service);
		return ref;
	}

	// Takes over an already created service (for example one from a factory); an
	// empty pointer leaves the slot empty.
	template <typename Impl> void set(std::shared_ptr<Impl> service) noexcept { _service = std::move(service); }
	template <typename Impl> void set(std::unique_ptr<Impl>&& service)
	{
		_service = std::shared_ptr<Impl>(std::move(service));
	}

	void reset() noexcept { _service.reset(); }
	[[nodiscard]] bool has_value() const noexcept { return _service != nullptr; }
	explicit operator bool() const noexcept { return has_value(); }
	[[nodiscard]] const std::shared_ptr<T>& get() const noexcept { return _service; }
	[[nodiscard]] const char* name() const noexcept { return _name; }

private:
	const char* _name;
	std::shared_ptr<T> _service;
};

struct Locator
{
	static inline ServiceSlot<Camera> camera { "camera" };
	static inline ServiceSlot<EngineConfig> engineConfig { "engineConfig" };
	static inline ServiceSlot<windowing::WindowingInterface> windowing { "windowing" };
	static inline ServiceSlot<graphics::RendererInterface> renderer { "renderer" };
	static inline ServiceSlot<ecs::systems::CameraBookmarkSystemInterface> cameraBookmarkSystem {
		"cameraBookmarkSystem"
	};
	static inline ServiceSlot<ecs::Registry> ecsRegistry { "ecsRegistry" };
	static inline ServiceSlot<ecs::MapInterface> ecsMap { "ecsMap" };
	static inline ServiceSlot<Profiler> profiler { "profiler" };
	static inline ServiceSlot<ecs::systems::PathfindingSystemInterface> pathfindingSystem { "pathfindingSystem" };
	static inline ServiceSlot<ecs::systems::LivingActionSystemInterface> livingActionSystem { "livingActionSystem" };
	static inline ServiceSlot<cvvm::CVVM> cvvm { "cvvm" };
	static inline ServiceSlot<debug::gui::DebugGuiInterface> debugGui { "debugGui" };
	static inline ServiceSlot<ecs::systems::DynamicsSystemInterface> dynamicsSystem { "dynamicsSystem" };
	static inline ServiceSlot<input::GameActionInterface> gameAction { "gameAction" };
	static inline ServiceSlot<EventManager> eventManager { "eventManager" };
	static inline ServiceSlot<ecs::systems::HandSystemInterface> handSystem { "handSystem" };
	static inline ServiceSlot<ecs::systems::RenderingSystemInterface> renderingSystem { "renderingSystem" };
	static inline ServiceSlot<audio::AudioManagerInterface> audioManager { "audioManager" };
	static inline ServiceSlot<filesystem::FileSystemInterface> fileSystem { "fileSystem" };
	static inline ServiceSlot<resources::ResourcesInterface> resources { "resources" };
	static inline ServiceSlot<const v120::InfoConstants> infoConstants { "infoConstants" };
	static inline ServiceSlot<chlapi::CHLApi> chlApi { "chlApi" };
	static inline ServiceSlot<OceanInterface> ocean { "ocean" };
	static inline ServiceSlot<LandIslandInterface> landIsland { "landIsland" };
	static inline ServiceSlot<ecs::systems::PlayerSystemInterface> playerSystem { "playerSystem" };
	static inline ServiceSlot<SkyInterface> sky { "sky" };
	static inline ServiceSlot<TempleInteriorInterface> templeInterior { "templeInterior" };
	static inline ServiceSlot<RandomNumberManagerInterface> randomNumberManager { "randomNumberManager" };
	static inline ServiceSlot<ecs::systems::TownSystemInterface> townSystem { "townSystem" };
};

// Service phases: the window (only when a real renderer is wanted), the engine
// services, the game services; ShutDownServices empties every slot in one place.
void InitializeWindow(const std::string& title, uint16_t width, uint16_t height, windowing::DisplayMode displayMode,
                      uint32_t extraFlags);
// False only when no renderer could be created.
bool InitializeEngine(rhi::RendererType rendererType, bool vsync);
audio::AudioManagerInterface& InitializeNoOpAudio();
bool InitializeGame();
// The services of one landscape, replacing those of the previous one. When the
// island fails to load, the slot keeps the island it held.
void InitializeLevel(const std::filesystem::path& landscapePath);
// Closes the sound device, then empties the slots. `stop`, when given, is asked
// between the caches' entries and the slots: once it answers true the rest is left
// where it is and the answer is false (the process is about to end, and the system
// frees its memory at once).
bool ShutDownServices(const std::function<bool()>& stop = {});

} // namespace velmorand
