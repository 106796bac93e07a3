/*
 * Fills a Sound from a sample's header and its encoded files, and answers a request for a creature
 * mind with an empty one. The overload that takes byte vectors copies them and passes on to the
 * other, so the header is mapped in one place.
 */
#include "3D/CreatureMind.h"
#include "Audio/Sound.h"
#include "Resources/Loaders.h"

#include <velmorand/pack/PackFile.h>

namespace velmorand::resources
{

std::shared_ptr<audio::Sound> SoundLoader::operator()(FromBufferTag, const pack::AudioSampleHeader& header,
                                                      const std::vector<std::vector<uint8_t>>& sampleData) const
{
	return (*this)(FromBufferTag {}, header, audio::SampleFiles::Copy(sampleData));
}

std::shared_ptr<audio::Sound> SoundLoader::operator()(FromBufferTag, const pack::AudioSampleHeader& header,
                                                      audio::SampleFiles files) const
{
	auto sound = std::make_shared<audio::Sound>();
	// The header names the sample's original file path, in either separator.
	const std::string_view path = header.Name();
	// "a\b/step.wav" gives "step.wav"; a path without a separator is kept whole, and one that ends
	// in a separator gives an empty name.
	const auto slash = path.find_last_of("\\/");
	sound->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
	sound->id = static_cast<int32_t>(header.unknown0);
	sound->sampleRate = static_cast<int32_t>(header.sampleRate);
	sound->unknown576 = header.unknown4;
	sound->unknownZero = 0;
	sound->volume = 1.0f;
	sound->pitch = static_cast<int32_t>(header.pitch);
	sound->unknown612 = header.unknown6;
	sound->unknown628 = header.unknown8;
	// The files and the bytes they share move together, so the sound keeps both.
	sound->sampleData = std::move(files.files);
	sound->sampleBytes = std::move(files.bytes);
	return sound;
}

std::shared_ptr<creature::CreatureMind> CreatureMindLoader::operator()(FromDiskTag,
                                                                       const std::filesystem::path& /*path*/) const
{
	return std::make_shared<creature::CreatureMind>();
}

} // namespace velmorand::resources
