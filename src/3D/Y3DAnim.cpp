#include "3D/Y3DAnim.h"

#include "Common/BuiltCosts.h"
#include "Common/FileLines.h"
#include "Common/Log.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Locator.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>
#include <velmorand/FileInput.h>
#include <velmorand/LoadWork.h>
#include <velmorand/anm/ANMFile.h>

namespace velmorand
{

void Y3DAnim::Load(const anm::ANMFile& file, const std::filesystem::path& source)
{
	_cost.Release();
	_cost.Add(cost::Animation, source);
	const auto& header = file.GetHeader();
	_name.assign(header.name.data(), header.name.size());
	_unknown0x20 = header.unknown0x20;
	_headerFloats = { header.unknown0x24, header.unknown0x28, header.unknown0x2C, header.unknown0x30,
		              header.unknown0x34 };
	_unknown0x3C = header.unknown0x3C;
	_duration = header.animation_duration;
	_unknown0x44 = header.unknown0x44;
	_unknown0x48 = header.unknown0x48;
	_unknown0x50 = header.unknown0x50;

	_keyframes.clear();
	// The reader shares one bone list among the keyframes of one body; the matrices
	// are built once per list, so the animation stays as small as the file.
	std::unordered_map<const anm::ANMBoneTransform*, SharedList<glm::mat4>> built;
	const auto& frames = file.GetKeyframes();
	// A sample at a time meets the first keyframe later than every one before it, or
	// the keyframe just before such a one, or the last: no other keyframe is ever
	// sampled, so none is made. A frame table that names one keyframe again and again
	// thus makes it once.
	uint32_t latest = 0; // the latest time of the keyframes before
	for (size_t i = 0; i < frames.size(); ++i)
	{
		load::ChargeOrStop();
		const auto& frame = frames[i];
		const bool sampled = i == 0 || frame.time > latest;
		latest = i == 0 ? frame.time : std::max(latest, frame.time);
		const bool beforeSampled = i + 1 < frames.size() && frames[i + 1].time > latest;
		if (!sampled && !beforeSampled && i + 1 < frames.size())
		{
			continue;
		}
		_cost.Add(cost::AnimationKeyframe, source);
		Keyframe keyframe { frame.time, {} };
		if (frame.bones.empty())
		{
			_keyframes.push_back(std::move(keyframe));
			continue;
		}
		auto [found, added] = built.try_emplace(frame.bones.data());
		if (added)
		{
			load::ChargeOrStop(load::BytesWork(frame.bones.size() * sizeof(glm::mat4)));
			_cost.Add(cost::AnimationBones + frame.bones.size() * cost::AnimationBone, source);
			std::vector<glm::mat4> bones;
			bones.reserve(frame.bones.size());
			for (const auto& bone : frame.bones)
			{
				const auto& c = bone.columns;
				bones.emplace_back(
				    glm::vec4(c[0][0], c[0][1], c[0][2], 0.0f), glm::vec4(c[1][0], c[1][1], c[1][2], 0.0f),
				    glm::vec4(c[2][0], c[2][1], c[2][2], 0.0f), glm::vec4(c[3][0], c[3][1], c[3][2], 1.0f));
			}
			found->second = SharedList<glm::mat4>(std::move(bones));
		}
		keyframe.bones = found->second;
		_keyframes.push_back(std::move(keyframe));
	}
	_keyframes.shrink_to_fit();
}

bool Y3DAnim::LoadFromBuffer(std::span<const uint8_t> bytes, FileLines* lines)
{
	anm::ANMFile file;
	const auto result = file.OpenFromBuffer(bytes);
	if (result == anm::ANMResult::Interrupted)
	{
		throw load::Interrupted();
	}
	std::string failure;
	if (result != anm::ANMResult::Success)
	{
		failure = anm::ResultToStr(result);
	}
	else
	{
		try
		{
			Load(file, lines != nullptr ? std::filesystem::path(lines->File()) : std::filesystem::path("animation"));
			return true;
		}
		catch (const load::Refused& refusal)
		{
			// As a damaged entry: the pack keeps its slot, empty.
			Forget();
			failure = refusal.Reason();
		}
	}
	// A pack of many broken entries says so once, with the count.
	if (lines == nullptr || lines->First(spdlog::level::err, "Failed to open y3d animation from buffer"))
	{
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d animation from buffer: {}", failure);
	}
	return false;
}

bool Y3DAnim::LoadFromFilesystem(const std::filesystem::path& path, std::string* failure)
{
	// The reader reads the file whole and lets its bytes go before the keyframes are made.
	anm::ANMFile file;
	std::string reason;
	const auto result = filesystem::ReadGameFile<anm::ANMResult>(
	    Locator::fileSystem.value(), path, reason, [&](std::istream& stream) { return file.ReadFile(stream); });
	if (result == anm::ANMResult::Interrupted)
	{
		throw load::Interrupted();
	}
	if (result != anm::ANMResult::Success)
	{
		const auto text = WithReason(anm::ResultToStr(result), reason);
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d animation from filesystem {}: {}", path.string(), text);
		if (failure != nullptr)
		{
			*failure = text;
		}
		return false;
	}
	try
	{
		Load(file, path);
	}
	catch (const load::Refused& refusal)
	{
		Forget();
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open y3d animation from filesystem {}: {}", path.string(),
		                    refusal.Reason());
		if (failure != nullptr)
		{
			*failure = refusal.Reason();
		}
		return false;
	}
	return true;
}

void Y3DAnim::Forget()
{
	_name.clear();
	_unknown0x20 = 0;
	_headerFloats = {};
	_unknown0x3C = 0;
	_duration = 0;
	_unknown0x44 = 0;
	_unknown0x48 = 0;
	_unknown0x50 = 0;
	std::vector<Keyframe>().swap(_keyframes);
	_cost.Release();
}

std::vector<glm::mat4> Y3DAnim::GetBoneMatrices(uint32_t time) const
{
	if (_keyframes.empty())
	{
		return {};
	}
	const auto copy = [](const SharedList<glm::mat4>& bones)
	{ return std::vector<glm::mat4>(bones.begin(), bones.end()); };
	if (_duration == 0)
	{
		return copy(_keyframes.front().bones);
	}
	const uint32_t t = time % _duration;
	size_t i = 0;
	uint32_t previousTime = 0;
	while (i < _keyframes.size() && _keyframes[i].time < t)
	{
		previousTime = _keyframes[i].time;
		++i;
	}
	if (i == 0)
	{
		return copy(_keyframes.front().bones);
	}
	if (i == _keyframes.size())
	{
		return copy(_keyframes.back().bones);
	}
	const auto& from = _keyframes[i - 1].bones;
	const auto& to = _keyframes[i].bones;
	const float h = static_cast<float>(t - previousTime) / static_cast<float>(_keyframes[i].time - previousTime);
	// Bones the earlier keyframe lacks come from the later one unblended.
	std::vector<glm::mat4> result = copy(to);
	const size_t blended = std::min(from.size(), to.size());
	for (size_t b = 0; b < blended; ++b)
	{
		result[b] = to[b] * h + from[b] * (1.0f - h);
	}
	return result;
}

} // namespace velmorand
