/*
 * Builds a vertex buffer and its layout in the rendering layer from a list of attributes, and
 * frees both with the object. Both constructors end in Create, which derives stride, attribute
 * offsets and vertex count from the same layout that it hands to the layer.
 */
#include "Graphics/VertexBuffer.h"

#include <cassert>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{
namespace
{
rhi::AttribType LayerType(VertexAttrib::Type type)
{
	switch (type)
	{
	case VertexAttrib::Type::Uint8:
		return rhi::AttribType::Uint8;
	case VertexAttrib::Type::Int16:
		return rhi::AttribType::Int16;
	case VertexAttrib::Type::Float:
		return rhi::AttribType::Float;
	}
	assert(false && "vertex attribute type out of range");
	return rhi::AttribType::Float;
}

rhi::VertexLayout MakeLayout(const VertexDecl& decl, std::vector<uint32_t>* offsets)
{
	rhi::VertexLayout layout;
	layout.begin();
	uint32_t stride = 0;
	for (const VertexAttrib& attrib : decl)
	{
		assert(attrib.attribute < rhi::Attrib::Count);
		assert(attrib.count >= 1 && attrib.count <= 4);
		if (offsets != nullptr)
		{
			// Recorded before the attribute's own size is added, so it is where the attribute
			// starts. Two floats of position and two of texture coordinates give offsets 0 and 8
			// and a stride of 16.
			offsets->push_back(stride);
		}
		stride += rhi::getAttribSize(LayerType(attrib.type), attrib.count);
		layout.add(attrib.attribute, attrib.count, LayerType(attrib.type), attrib.normalized, attrib.asInt);
	}
	layout.end();
	return layout;
}
} // namespace

uint32_t VertexBuffer::Stride(const VertexDecl& decl)
{
	return MakeLayout(decl, nullptr).getStride();
}

VertexBuffer::VertexBuffer(std::string name, const rhi::Memory* memory, VertexDecl decl)
    : _name(std::move(name)), _vertexDecl(std::move(decl))
{
	Create(memory);
}

VertexBuffer::VertexBuffer(std::string name, const void* vertices, uint32_t vertexCount, VertexDecl decl)
    : _name(std::move(name)), _vertexDecl(std::move(decl))
{
	// Reads the member, as decl has been moved from by now.
	const uint32_t stride = Stride(_vertexDecl);
	Create(rhi::makeRef(vertices, vertexCount * stride));
}

void VertexBuffer::Create(const rhi::Memory* memory)
{
	const rhi::VertexLayout layout = MakeLayout(_vertexDecl, &_attributeOffsets);
	_stride = layout.getStride();
	// The size is read before createVertexBuffer takes the memory. An empty layout has stride 0
	// and counts no vertices; a trailing partial vertex is dropped by the division.
	_vertexCount = _stride != 0 ? memory->size / _stride : 0;
	_handle = rhi::createVertexBuffer(memory, layout);
	_layoutHandle = rhi::createVertexLayout(layout);
	rhi::setName(_handle, _name.c_str(), static_cast<int32_t>(_name.size()));
}

VertexBuffer::~VertexBuffer()
{
	// The buffer and the layout are separate objects in the layer, each tested and destroyed on
	// its own.
	if (rhi::isValid(_handle))
	{
		rhi::destroy(_handle);
	}
	if (rhi::isValid(_layoutHandle))
	{
		rhi::destroy(_layoutHandle);
	}
}

void VertexBuffer::Bind() const
{
	rhi::setVertexBuffer(0, _handle, 0, _vertexCount, _layoutHandle);
}

} // namespace velmorand::graphics
