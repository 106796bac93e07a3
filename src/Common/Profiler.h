#pragma once
// Per-frame timing of the main loop's and the renderer's 27 stages, kept for the
// last 100 frames in a ring. Time points are 100-nanosecond ticks of the steady
// clock, so a wall-clock step never yields a negative duration.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmorand
{

class Profiler
{
public:
	enum class Stage : uint8_t
	{
		PhysicsUpdate,
		PathfindingUpdate,
		LivingActionUpdate,
		SdlInput,
		UpdateUniforms,
		UpdateEntities,
		UpdateAudio,
		GuiLoop,
		GameLogic,
		SceneDraw,
		FootprintPass,
		ReflectionPass,
		ReflectionDrawSky,
		ReflectionDrawWater,
		ReflectionDrawIsland,
		ReflectionDrawModels,
		ReflectionDrawSprites,
		ReflectionDrawDebugCross,
		MainPass,
		MainPassDrawSky,
		MainPassDrawWater,
		MainPassDrawIsland,
		MainPassDrawModels,
		MainPassDrawSprites,
		MainPassDrawDebugCross,
		GuiDraw,
		RendererFrame,

		_count
	};
	static constexpr std::size_t StageCount = static_cast<std::size_t>(Stage::_count);
	static constexpr std::size_t BufferSize = 100;

	static constexpr std::array<std::string_view, StageCount> StageNames = {
		"Physics Update",
		"Pathfinding Update",
		"Living Action Update",
		"SDL Input",
		"Update Uniforms",
		"Entities",
		"Audio",
		"GUI Loop",
		"Game Logic",
		"Encode Draw Scene",
		"Footprint Pass",
		"Reflection Pass",
		"Draw Sky",
		"Draw Water",
		"Draw Island",
		"Draw Models",
		"Draw Sprites",
		"Draw Debug Cross",
		"Main Pass",
		"Draw Sky",
		"Draw Water",
		"Draw Island",
		"Draw Models",
		"Draw Sprites",
		"Draw Debug Cross",
		"Encode GUI Draw",
		"Renderer Frame",
	};

	// 100-nanosecond ticks.
	using TimePoint = int64_t;
	[[nodiscard]] static TimePoint Now();

	struct Entry
	{
		uint8_t level;
		TimePoint start;
		TimePoint end;
		bool ended;
	};

	struct FrameData
	{
		TimePoint frameStart;
		TimePoint frameEnd;
		std::array<Entry, StageCount> entries;
	};

	class Scope
	{
	public:
		Scope(Profiler& profiler, Stage stage) : _profiler(profiler), _stage(stage) { _profiler.Begin(_stage); }
		~Scope() { _profiler.End(_stage); }
		Scope(const Scope&) = delete;
		Scope& operator=(const Scope&) = delete;

	private:
		Profiler& _profiler;
		Stage _stage;
	};

	// A stage above 26 throws std::out_of_range and changes nothing.
	void Begin(Stage stage);
	void End(Stage stage);
	void Frame();

	[[nodiscard]] const std::array<FrameData, BufferSize>& GetFrames() const { return _frames; }
	[[nodiscard]] const FrameData& GetFrame(std::size_t index) const { return _frames.at(index); }
	[[nodiscard]] uint8_t GetCurrentFrameIndex() const { return _currentFrame; }
	[[nodiscard]] uint8_t GetCurrentLevel() const { return _currentLevel; }
	// The frame before the current one in the ring.
	[[nodiscard]] uint8_t GetPreviousFrameIndex() const
	{
		return static_cast<uint8_t>((_currentFrame + BufferSize - 1) % BufferSize);
	}

private:
	std::array<FrameData, BufferSize> _frames {};
	uint8_t _currentFrame = BufferSize - 1;
	uint8_t _currentLevel = 0;
};

} // namespace velmorand
