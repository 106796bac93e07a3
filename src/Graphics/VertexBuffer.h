#pragma once
// A static vertex buffer of the rendering layer with its declared layout.

#include <cstdint>
#include <string>
#include <vector>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/Memory.h>
#include <velmorand/rhi/VertexLayout.h>

namespace velmorand::graphics
{

// One attribute of a vertex layout. attribute: the layer's own (Position, Normal,
// ..., TexCoord7); type: 0 Uint8, 1 Int16, 2 Float.
struct VertexAttrib
{
	using Attribute = rhi::Attrib;
	enum class Type : uint8_t
	{
		Uint8,
		Int16,
		Float,
	};

	Attribute attribute;
	uint8_t count;
	Type type;
	bool normalized = false;
	bool asInt = false;
};

using VertexDecl = std::vector<VertexAttrib>;

class VertexBuffer
{
public:
	// Takes the memory: vertex count = its size / the layout's stride.
	VertexBuffer(std::string name, const rhi::Memory* memory, VertexDecl decl);
	// References count vertices of the caller's data without copying.
	VertexBuffer(std::string name, const void* vertices, uint32_t vertexCount, VertexDecl decl);
	~VertexBuffer();
	VertexBuffer(const VertexBuffer&) = delete;
	VertexBuffer& operator=(const VertexBuffer&) = delete;

	// Vertex stream 0 of the next draw: all vertices from vertex 0.
	void Bind() const;

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] uint32_t GetCount() const { return _vertexCount; }
	[[nodiscard]] uint32_t GetStride() const { return _stride; }
	[[nodiscard]] const VertexDecl& GetVertexDecl() const { return _vertexDecl; }
	[[nodiscard]] const std::vector<uint32_t>& GetAttributeOffsets() const { return _attributeOffsets; }
	[[nodiscard]] rhi::VertexBufferHandle GetHandle() const { return _handle; }
	[[nodiscard]] rhi::VertexLayoutHandle GetLayoutHandle() const { return _layoutHandle; }

	// The stride a layout gives, by the sizes the layer pads attributes to.
	[[nodiscard]] static uint32_t Stride(const VertexDecl& decl);

private:
	void Create(const rhi::Memory* memory);

	std::string _name;
	uint32_t _vertexCount = 0;
	VertexDecl _vertexDecl;
	uint32_t _stride = 0;
	std::vector<uint32_t> _attributeOffsets;
	rhi::VertexBufferHandle _handle;
	rhi::VertexLayoutHandle _layoutHandle;
};

} // namespace velmorand::graphics
