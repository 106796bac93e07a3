#pragma once
// The audio service over the default audio device. Playback is not built yet, so
// for now it behaves as the silent service; construction is where a device that
// cannot be opened raises std::runtime_error.

#include "Audio/AudioManagerNoOp.h"

namespace velmorand::audio
{

class AudioManager final : public AudioManagerNoOp
{
};

} // namespace velmorand::audio
