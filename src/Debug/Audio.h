#pragma once
// The "Audio Player" window: sound packs and their sounds, music entries and the
// live emitters, with playback buttons and the three volume sliders.

#include "Debug/Window.h"

#include <cstdint>
#include <string>
#include <velmorand/registry/Entity.h>

namespace velmorand::audio
{
class AudioManagerInterface;
}

namespace velmorand::debug::gui
{

class Audio final : public Window
{
public:
	Audio();

	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event&) override {}
	void ProcessEventAlways(const SDL_Event&) override {}

	[[nodiscard]] int GetPlayType() const { return _playType; }
	[[nodiscard]] uint32_t GetSelectedSound() const { return _selectedSound; }
	[[nodiscard]] const std::string& GetSelectedSoundPack() const { return _selectedSoundPack; }
	[[nodiscard]] const std::string& GetSelectedMusic() const { return _selectedMusic; }
	[[nodiscard]] registry::Entity GetSelectedEmitter() const { return _selectedEmitter; }

private:
	void DrawPlayTypeCombo();
	void DrawSoundTab(audio::AudioManagerInterface& audio);
	void DrawMusicTab(audio::AudioManagerInterface& audio);
	void DrawEmittersTab(audio::AudioManagerInterface& audio);

	int _playType = 1; // "Once"
	// A sound id counts as none when its low 20 bits are all set, as the null entity.
	uint32_t _selectedSound = 0xFFFFFFFF;
	std::string _selectedSoundPack;
	std::string _selectedMusic;
	registry::Entity _selectedEmitter = registry::null;
};

} // namespace velmorand::debug::gui
