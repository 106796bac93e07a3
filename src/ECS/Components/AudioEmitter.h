#pragma once
// A playing sound; the audio service writes it whole when it creates the emitter.

#include "Audio/AudioManagerInterface.h" // audio::PlayType

#include <cstdint>
#include <glm/vec3.hpp>
#include <utility>

namespace velmorand::ecs::components
{

struct AudioEmitter
{
	uint32_t sourceId = 0; // the audio player's source
	uint32_t soundId = 0;  // resource id of the sound
	uint32_t reserved = 0; // written 0
	glm::vec3 position { 0.0f };
	glm::vec3 velocity { 0.0f };
	std::pair<float, float> floatPair { 0.0f, 0.0f }; // stored, not read
	float volume = 0.0f;
	audio::PlayType type = audio::PlayType::Repeat;
	int32_t intParam = 0;  // stored, not read
	bool relative = false; // shown by the audio window as the world flag
};

} // namespace velmorand::ecs::components
