#pragma once
// The GLW glow format: 196-byte glow records back to back, then their count.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <span>
#include <string_view>
#include <vector>

namespace velmorand::glw
{

enum class GLWResult : uint8_t
{
	Success = 0,
	OpenFailed = 1,
	ItemCountMismatch = 2,
	Interrupted = 3,
};

// Every value other than 0 and 1 gives the text of 2.
std::string_view ResultToStr(GLWResult result);

struct GLWGlow
{
	uint32_t size;
	uint32_t unk1;
	float red;
	float green;
	float blue;
	float posX;
	float posY;
	float posZ;
	float unkX;
	float unkY;
	float unkZ;
	float unkX2;
	float unkY2;
	float unkZ2;
	float unk14;
	float unk15;
	float unk16;
	float unk17;
	float unk18;
	float unk19;
	float unk20;
	float unk21;
	float unk22;
	float unk23;
	float unk24;
	float unk25;
	float unk26;
	float dirX;
	float dirY;
	float dirZ;
	float unk27;
	float unk28;
	std::array<char, 64> name; // NUL-terminated, NUL-padded
	float emitterSize;

	// The name up to its first NUL, never beyond the field.
	[[nodiscard]] std::string_view Name() const { return { name.data(), strnlen(name.data(), name.size()) }; }
};
static_assert(sizeof(GLWGlow) == 196);
static_assert(offsetof(GLWGlow, dirX) == 108 && offsetof(GLWGlow, name) == 128);

class GLWFile
{
public:
	GLWFile();
	virtual ~GLWFile();

	GLWResult ReadFile(std::istream& stream);
	// Reads a file already in memory; the bytes must outlive the call only.
	GLWResult OpenFromBuffer(std::span<const uint8_t> buffer);
	// Opens the path in binary mode; 1 when it does not open.
	GLWResult Open(const std::filesystem::path& path);
	// Writes the records and their count; 1 when the path does not open for writing.
	GLWResult Write(const std::filesystem::path& path) const;

	[[nodiscard]] bool IsLoaded() const { return _isLoaded; }
	[[nodiscard]] const std::vector<GLWGlow>& GetGlows() const { return _glows; }
	// For building a file to write.
	[[nodiscard]] std::vector<GLWGlow>& GetGlows() { return _glows; }

private:
	bool _isLoaded { false };
	std::vector<GLWGlow> _glows;
};

} // namespace velmorand::glw
