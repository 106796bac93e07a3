#include "velmorand/anm/ANMFile.h"

#include "velmorand/ChargedRead.h"
#include "velmorand/FileInput.h"
#include "velmorand/LoadWork.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

namespace velmorand::anm
{

std::string_view ResultToStr(ANMResult result)
{
	switch (result)
	{
	case ANMResult::Success:
		return "Success";
	case ANMResult::OpenFailed:
		return "Could not open file.";
	case ANMResult::Interrupted:
		return "a quit was asked for";
	default:
		return "File too small to be a valid ANM file.";
	}
}

ANMFile::ANMFile() = default;
ANMFile::~ANMFile() = default;

ANMResult ANMFile::Open(const std::filesystem::path& path)
{
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return ANMResult::OpenFailed;
	}
	return ReadFile(stream);
}

ANMResult ANMFile::ReadFile(std::istream& stream)
{
	stream.seekg(0, std::ios_base::end);
	if (stream.fail())
	{
		return ANMResult::FileTooSmall;
	}
	const auto measured = static_cast<int64_t>(stream.tellg());
	stream.seekg(0, std::ios_base::beg);
	if (measured < static_cast<int64_t>(sizeof(ANMHeader)) || stream.fail())
	{
		return ANMResult::FileTooSmall;
	}
	// Read whole, as the bytes come and no further than they go.
	std::vector<uint8_t> bytes;
	if (load::AppendCharged(stream, bytes, static_cast<uint64_t>(measured)).interrupted)
	{
		return ANMResult::Interrupted;
	}
	return OpenFromBuffer(bytes);
}

ANMResult ANMFile::OpenFromBuffer(std::span<const uint8_t> image)
{
	const uint64_t size = image.size();
	if (size < sizeof(ANMHeader))
	{
		return ANMResult::FileTooSmall;
	}
	std::memcpy(&_header, image.data(), sizeof(_header));

	// Every position and count is tested against the image before it is followed,
	// so a damaged image is reported rather than read as zeros.
	const auto fits = [size](uint64_t position, uint64_t bytes)
	{ return position <= size && bytes <= size - position; };
	const auto readU32 = [&](uint64_t position, uint32_t& value)
	{
		value = 0;
		if (!fits(position, sizeof(value)))
		{
			return false;
		}
		std::memcpy(&value, image.data() + position, sizeof(value));
		return true;
	};

	if (!fits(_header.framesBase, uint64_t { _header.frameCount } * sizeof(uint32_t)))
	{
		return ANMResult::FileTooSmall;
	}
	_keyframes.resize(_header.frameCount);
	// Keyframes whose positions lead to one place are one keyframe body, read once and
	// shared. Distinct bodies of a well-formed image do not overlap, so their bones
	// together fit in it: more would let a small image stand for a huge one.
	std::map<uint32_t, const SharedList<ANMBoneTransform>*> bodies;
	uint64_t bodyBytes = 0;
	for (uint32_t i = 0; i < _header.frameCount; ++i)
	{
		if (load::Charge())
		{
			return ANMResult::Interrupted;
		}
		uint32_t p1 = 0;
		uint32_t p2 = 0;
		uint32_t p3 = 0;
		if (!readU32(uint64_t { _header.framesBase } + 4 * uint64_t { i }, p1) || !readU32(p1, p2) || !readU32(p2, p3))
		{
			return ANMResult::FileTooSmall;
		}
		std::array<uint32_t, 2> head {}; // bone count, time
		if (!fits(p3, sizeof(head)))
		{
			return ANMResult::FileTooSmall;
		}
		std::memcpy(head.data(), image.data() + p3, sizeof(head));
		auto& frame = _keyframes[i];
		frame.time = head[1];
		if (const auto shared = bodies.find(p3); shared != bodies.end())
		{
			frame.bones = *shared->second;
			continue;
		}
		const uint64_t bytes = uint64_t { head[0] } * sizeof(ANMBoneTransform);
		bodyBytes += bytes;
		if (!fits(uint64_t { p3 } + sizeof(head), bytes) || bodyBytes > size)
		{
			return ANMResult::FileTooSmall;
		}
		if (load::Charge(load::BytesWork(bytes)))
		{
			return ANMResult::Interrupted;
		}
		std::vector<ANMBoneTransform> bones(head[0]);
		if (!bones.empty())
		{
			std::memcpy(bones.data(), image.data() + p3 + sizeof(head), static_cast<size_t>(bytes));
		}
		frame.bones = std::move(bones);
		bodies.emplace(p3, &frame.bones);
	}
	_isLoaded = true;
	return ANMResult::Success;
}

} // namespace velmorand::anm
