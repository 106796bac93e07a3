// Runs images in the machine bound to the game's native table, over stand-ins of
// the services the natives reach: the real camera and registry, an island that
// answers heights, the player's hands, a temple interior and an empty
// object-information image. "scripting" is off. No native may crash or throw out of
// a tick, whatever the image pushes.
#include "3D/TempleInteriorInterface.h"
#include "CHLApi/CHLApi.h"
#include "CVVMRunImage.h"
#include "Camera/Camera.h"
#include "ECS/Registry.h"
#include "Locator.h"
#include "Parsers/InfoConstants.h"
#include "core/Recorders.h"
#include "cvscriptx/RecordingIsland.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <velmorand/cvvm/CVVM.h>

namespace
{

using namespace velmorand;
using namespace velmorand::cvvm;

constexpr int TickBudget = 24;
constexpr size_t MaxTasks = 256;
constexpr uint32_t AllTypes = 0xFFFFFFFF;

class Temple final : public TempleInteriorInterface
{
public:
	bool active = false;
	[[nodiscard]] bool Active() const override { return active; }
	[[nodiscard]] glm::vec3 GetPosition() const override { return {}; }
	void Activate() override { active = true; }
	void Deactivate() override { active = false; }
};

void SetUpOnce()
{
	auto logger = std::make_shared<spdlog::logger>("scripting", std::make_shared<spdlog::sinks::null_sink_mt>());
	logger->set_level(spdlog::level::off);
	spdlog::drop("scripting");
	spdlog::register_logger(logger);
	Locator::camera.emplace(glm::vec3(0.0f));
	Locator::infoConstants.set(std::make_shared<const v120::InfoConstants>());
	Locator::chlApi.emplace();
	Locator::cvvm.emplace();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool once = (SetUpOnce(), true);
	(void)once;

	CVVMFile file;
	file.ReadFromBuffer({ data, size });
	if (!file.valid)
	{
		return 0;
	}
	velmorand::fuzzing::PrepareImageForRun(file);

	// A fresh world per input: what one image creates or moves never reaches the next.
	Locator::ecsRegistry.emplace();
	Locator::handSystem.emplace<velmorand::testing::FixedHands>();
	Locator::landIsland.emplace<velmorand::testing::RecordingIsland>();
	Locator::templeInterior.emplace<Temple>();

	auto& vm = Locator::cvvm.value();
	// The machine ends a native's exception as an error the script goes on from; here it
	// is a finding, since no native may throw.
	vm.Initialise(Locator::chlApi.value().GetFunctions(), {}, {}, {},
	              [&vm](ErrorCode, const std::string& text, uint32_t)
	              {
		              const CVVM::Refusal* refusal = vm.GetRefusal();
		              if (refusal != nullptr && (refusal->kind == CVVM::RefusalKind::NativeFailed ||
		                                         refusal->kind == CVVM::RefusalKind::RunFailed))
		              {
			              std::fprintf(stderr, "%s\n", text.c_str());
			              std::abort();
		              }
	              },
	              {}, {});
	if (vm.Load(file) != 0)
	{
		std::abort();
	}
	for (size_t i = 0; i < vm.GetScripts().size() && i < 4; ++i)
	{
		vm.PushFloat(static_cast<float>(i));
		vm.PushObject(static_cast<uint32_t>(i));
		const auto name = vm.GetScripts()[i].name;
		vm.StartScript(name, AllTypes);
	}
	const std::array<uint32_t, 3> masks = { AllTypes, 1u, 2u };
	for (int tick = 0; tick < TickBudget && !vm.GetTasks().empty() && vm.GetTasks().size() < MaxTasks; ++tick)
	{
		vm.RunTick(masks[static_cast<size_t>(tick) % masks.size()]);
	}
	vm.StopAllTasks();
	Locator::templeInterior.reset();
	Locator::landIsland.reset();
	Locator::handSystem.reset();
	Locator::ecsRegistry.reset();
	return 0;
}
