#pragma once
// A static 16- or 32-bit index buffer of the rendering layer.

#include <cstdint>
#include <string>
#include <velmorand/rhi/Handles.h>
#include <velmorand/rhi/Memory.h>

namespace velmorand::graphics
{

class IndexBuffer
{
public:
	enum class Type : uint8_t
	{
		Uint16 = 0,
		Uint32 = 1,
	};

	// Takes the memory; index count = its size / 2 (16-bit indices).
	IndexBuffer(std::string name, const rhi::Memory* memory, Type type);
	// References count indices of the caller's data without copying.
	IndexBuffer(std::string name, const void* indices, uint32_t count, Type type);
	~IndexBuffer();
	IndexBuffer(const IndexBuffer&) = delete;
	IndexBuffer& operator=(const IndexBuffer&) = delete;

	// Indices first .. first + count of this buffer for the next draw.
	void Bind(uint32_t count, uint32_t first) const;

	[[nodiscard]] const std::string& GetName() const { return _name; }
	[[nodiscard]] uint32_t GetCount() const { return _count; }
	[[nodiscard]] Type GetType() const { return _type; }
	[[nodiscard]] rhi::IndexBufferHandle GetHandle() const { return _handle; }

private:
	void Create(const rhi::Memory* memory);

	std::string _name;
	uint32_t _count = 0;
	Type _type = Type::Uint16;
	rhi::IndexBufferHandle _handle;
};

} // namespace velmorand::graphics
