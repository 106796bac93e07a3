#pragma once
// A skeletal animation: keyframes of one matrix per bone, sampled at a time in the
// file's own unit with the two neighbouring keyframes blended.

#include <array>
#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <span>
#include <string>
#include <vector>
#include <velmorand/LoadAccount.h>
#include <velmorand/SharedList.h>

namespace velmorand
{
namespace anm
{
class ANMFile;
}
class FileLines;

class Y3DAnim
{
public:
	struct Keyframe
	{
		uint32_t time = 0;
		// Keyframes of one body in the file share one list.
		SharedList<glm::mat4> bones;
	};

	Y3DAnim() = default;
	virtual ~Y3DAnim() = default;
	// Moved with its charge in the load account, never copied.
	Y3DAnim(Y3DAnim&&) noexcept = default;
	Y3DAnim& operator=(Y3DAnim&&) noexcept = default;

	// Replaces whatever was loaded before. Keyframes in file order, leaving out those
	// no time can sample (see GetBoneMatrices), which change nothing a user sees. What
	// it builds is charged to the load account as it is built: load::OverBudget naming
	// the source once that would pass the bound.
	void Load(const anm::ANMFile& file, const std::filesystem::path& source = "animation");
	// False, logged, when the bytes do not parse; nothing is loaded then. The lines of
	// the file the bytes come from, when given, count the failures it repeats.
	bool LoadFromBuffer(std::span<const uint8_t> bytes, FileLines* lines = nullptr);
	// As LoadFromBuffer, with the reader's reason in *failure when given; a missing
	// file throws from the file system.
	bool LoadFromFilesystem(const std::filesystem::path& path, std::string* failure = nullptr);

	// The bones at the time, which wraps at the duration.
	[[nodiscard]] std::vector<glm::mat4> GetBoneMatrices(uint32_t time) const;

	// The header's 32-byte name field, zero bytes after the text included.
	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] uint32_t GetDuration() const { return _duration; }
	[[nodiscard]] const std::vector<Keyframe>& GetKeyframes() const { return _keyframes; }
	[[nodiscard]] uint32_t GetUnknown0x20() const { return _unknown0x20; }
	[[nodiscard]] const std::array<float, 5>& GetHeaderFloats() const { return _headerFloats; }
	[[nodiscard]] uint32_t GetUnknown0x3C() const { return _unknown0x3C; }
	[[nodiscard]] uint32_t GetUnknown0x44() const { return _unknown0x44; }
	[[nodiscard]] uint32_t GetUnknown0x48() const { return _unknown0x48; }
	[[nodiscard]] uint32_t GetUnknown0x50() const { return _unknown0x50; }

private:
	// Back to nothing loaded.
	void Forget();

	std::string _name;
	uint32_t _unknown0x20 = 0;
	std::array<float, 5> _headerFloats {};
	uint32_t _unknown0x3C = 0;
	uint32_t _duration = 0;
	uint32_t _unknown0x44 = 0;
	uint32_t _unknown0x48 = 0;
	uint32_t _unknown0x50 = 0;
	std::vector<Keyframe> _keyframes;
	load::BuiltCost _cost;
};

} // namespace velmorand
