#pragma once
// The declared shape of one vertex: attributes with their offsets and the stride.

#include <array>
#include <cstddef>
#include <cstdint>
#include <velmorand/rhi/RendererType.h>

namespace velmorand::rhi
{

enum class Attrib : uint8_t
{
	Position,
	Normal,
	Tangent,
	Bitangent,
	Color0,
	Color1,
	Color2,
	Color3,
	Indices,
	Weight,
	TexCoord0,
	TexCoord1,
	TexCoord2,
	TexCoord3,
	TexCoord4,
	TexCoord5,
	TexCoord6,
	TexCoord7,

	Count
};

enum class AttribType : uint8_t
{
	Uint8,
	Uint10,
	Int16,
	Half,
	Float,

	Count
};

// Bytes one attribute takes: attributes are padded to 4-byte slots, so a Uint8
// attribute is 4 bytes whatever its count and a 3-element Int16 one is 8.
[[nodiscard]] uint8_t getAttribSize(AttribType type, uint8_t num);

class VertexLayout
{
public:
	struct Decl
	{
		uint8_t num = 0; // 0: the layout has no such attribute
		AttribType type = AttribType::Float;
		bool normalized = false;
		bool asInt = false;
	};

	VertexLayout& begin(RendererType renderer = RendererType::Noop);
	VertexLayout& add(Attrib attrib, uint8_t num, AttribType type, bool normalized = false, bool asInt = false);
	VertexLayout& skip(uint8_t bytes);
	void end();

	[[nodiscard]] bool has(Attrib attrib) const { return _decl[static_cast<std::size_t>(attrib)].num != 0; }
	[[nodiscard]] uint16_t getOffset(Attrib attrib) const { return _offset[static_cast<std::size_t>(attrib)]; }
	[[nodiscard]] uint16_t getStride() const { return _stride; }
	[[nodiscard]] uint32_t getSize(uint32_t num) const { return num * _stride; }
	[[nodiscard]] const Decl& decode(Attrib attrib) const { return _decl[static_cast<std::size_t>(attrib)]; }
	// FNV-1a over the declarations; equal layouts share one layout object.
	[[nodiscard]] uint32_t getHash() const { return _hash; }

private:
	uint32_t _hash = 0;
	uint16_t _stride = 0;
	std::array<uint16_t, static_cast<std::size_t>(Attrib::Count)> _offset {};
	std::array<Decl, static_cast<std::size_t>(Attrib::Count)> _decl {};
};

[[nodiscard]] const char* getAttribName(Attrib attrib);

} // namespace velmorand::rhi
