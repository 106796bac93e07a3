#pragma once
// The ANM animation format: an 84-byte header and keyframes, each a time and one
// transform per bone, reached from a frame table through three positions.

#include "velmorand/SharedList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand::anm
{

enum class ANMResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	FileTooSmall = 2,
	Interrupted = 3,
};

// Every value other than 0, 1 and 3 gives the text of 2.
std::string_view ResultToStr(ANMResult result);

// A frame table may be of any length the image holds: each of its 4-byte entries makes
// a keyframe of 24 bytes, and the keyframes that name one body share its bones, so an
// image costs at most some six times its bytes while it is read.

struct ANMHeader
{
	std::array<char, 32> name; // NUL-padded, not always NUL-terminated
	uint32_t unknown0x20;
	float unknown0x24;
	float unknown0x28;
	float unknown0x2C;
	float unknown0x30;
	float unknown0x34;
	uint32_t frameCount;
	uint32_t unknown0x3C;
	uint32_t animation_duration; // in the unit of the keyframe times
	uint32_t unknown0x44;
	uint32_t unknown0x48;
	uint32_t framesBase; // position of the frame table
	uint32_t unknown0x50;

	// The name up to its first NUL, never beyond the field.
	[[nodiscard]] std::string_view Name() const { return { name.data(), strnlen(name.data(), name.size()) }; }
};
static_assert(sizeof(ANMHeader) == 84);
static_assert(offsetof(ANMHeader, frameCount) == 0x38 && offsetof(ANMHeader, framesBase) == 0x4C);

// A 4 x 3 affine transform stored column after column: three axes, then the translation.
struct ANMBoneTransform
{
	std::array<std::array<float, 3>, 4> columns;
};
static_assert(sizeof(ANMBoneTransform) == 48);

struct ANMFrame
{
	uint32_t time;
	// Keyframes that the frame table leads to one place share their bones.
	SharedList<ANMBoneTransform> bones;
};

class ANMFile
{
public:
	ANMFile();
	virtual ~ANMFile();

	// Reads the stream whole, as far as it goes, then the image as OpenFromBuffer does.
	ANMResult ReadFile(std::istream& stream);
	// Reads an image already in memory; the bytes must outlive the call only.
	ANMResult OpenFromBuffer(std::span<const uint8_t> buffer);
	// Opens the path in binary mode; 1 when it does not open.
	ANMResult Open(const std::filesystem::path& path);
	// Writes the 84 header bytes as held; true when the file does not open.
	bool Write(const std::filesystem::path& path) const;

	[[nodiscard]] bool IsLoaded() const { return _isLoaded; }
	[[nodiscard]] const ANMHeader& GetHeader() const { return _header; }
	// For building a file to write.
	[[nodiscard]] ANMHeader& GetHeader() { return _header; }
	[[nodiscard]] const std::vector<ANMFrame>& GetKeyframes() const { return _keyframes; }

private:
	bool _isLoaded { false };
	ANMHeader _header {};
	std::vector<ANMFrame> _keyframes;
};

} // namespace velmorand::anm
