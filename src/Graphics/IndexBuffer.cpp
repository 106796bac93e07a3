/*
 * Creates, names, binds and destroys one index buffer handle; both constructors end in Create.
 */
#include "Graphics/IndexBuffer.h"

#include <velmorand/rhi/Rhi.h>

namespace velmorand::graphics
{

// The count is taken before Create hands the memory to the layer.
IndexBuffer::IndexBuffer(std::string name, const rhi::Memory* memory, Type type)
    : _name(std::move(name)), _count(memory->size / 2), _type(type)
{
	Create(memory);
}

IndexBuffer::IndexBuffer(std::string name, const void* indices, uint32_t count, Type type)
    : _name(std::move(name)), _count(count), _type(type)
{
	// makeRef wants bytes: 6 indices make 12 bytes as Uint16 and 24 as Uint32. The caller's data
	// must stay alive until the layer has read it.
	Create(rhi::makeRef(indices, count * (type == Type::Uint32 ? 4 : 2)));
}

void IndexBuffer::Create(const rhi::Memory* memory)
{
	_handle = rhi::createIndexBuffer(memory, _type == Type::Uint32 ? rhi::kBufferIndex32 : rhi::kBufferNone);
	rhi::setName(_handle, _name.c_str(), static_cast<int32_t>(_name.size()));
}

IndexBuffer::~IndexBuffer()
{
	if (rhi::isValid(_handle))
	{
		rhi::destroy(_handle);
	}
}

void IndexBuffer::Bind(uint32_t count, uint32_t first) const
{
	rhi::setIndexBuffer(_handle, first, count);
}

} // namespace velmorand::graphics
