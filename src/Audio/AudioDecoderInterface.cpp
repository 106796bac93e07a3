#include "Audio/AudioDecoderInterface.h"

#include <stdexcept>

namespace velmorand::audio
{

ChannelLayout ChannelLayoutFromCount(int channels)
{
	switch (channels)
	{
	case 1:
		return ChannelLayout::Mono;
	case 2:
		return ChannelLayout::Stereo;
	default:
		throw std::runtime_error("Unsupported channel layout");
	}
}

} // namespace velmorand::audio
