#pragma once
// A byte stream over a data file: whole-file reads, line scans of level files and
// record reads of binary files all go through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace velmorand::filesystem
{

class Stream
{
public:
	enum class Mode : uint8_t
	{
		Read = 0,   // "rb"
		Write = 1,  // "wb": create or truncate
		Append = 2, // "ab"
	};

	enum class SeekOrigin : uint8_t
	{
		Begin = 0,
		Current = 1,
		End = 2,
	};

	virtual ~Stream() = default;

	[[nodiscard]] virtual int64_t Position() const = 0;
	// The size measured when the stream was opened; writes do not change it.
	[[nodiscard]] virtual int64_t Size() const = 0;
	// An origin outside the three values does nothing.
	virtual void Seek(int64_t offset, SeekOrigin origin) = 0;
	// Reads exactly length bytes; fewer is an error ("Error while reading file").
	virtual void Read(void* buffer, std::size_t length) = 0;
	// Writes exactly length bytes; fewer is an error ("Error while writing file").
	virtual void Write(const void* data, std::size_t length) = 0;
	// The next line without its line feed (a carriage return stays); lines longer
	// than 1023 bytes come back in pieces; empty at the end of the file.
	virtual std::string ReadLine() = 0;
	// True once a read has hit the end of the file.
	[[nodiscard]] virtual bool IsEndOfFile() const = 0;

	// Reads one trivially copyable record in the file's byte order.
	template <typename T> T ReadValue()
	{
		static_assert(std::is_trivially_copyable_v<T>);
		T value {};
		Read(&value, sizeof(T));
		return value;
	}
	template <typename T> void ReadValue(T& value)
	{
		static_assert(std::is_trivially_copyable_v<T>);
		Read(&value, sizeof(T));
	}
};

} // namespace velmorand::filesystem
