#pragma once
// A read-only input stream over bytes it does not own. Reads run through the
// standard get-area logic, so a read past the end delivers what remains and then
// reports end of data. Positions past the end are allowed (reading there finds no
// data at once); a position before the start is refused.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>

namespace velmorand
{

class membuf: public std::streambuf
{
public:
	membuf(const uint8_t* data, size_t length)
	{
		auto* begin = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
		setg(begin, begin, begin + length);
	}

protected:
	pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode /*mode*/) override
	{
		const off_type length = egptr() - eback();
		off_type target = 0;
		switch (direction)
		{
		case std::ios_base::beg:
			target = offset;
			break;
		case std::ios_base::cur:
			target = _past > 0 ? _past + offset : (gptr() - eback()) + offset;
			break;
		case std::ios_base::end:
			target = length + offset;
			break;
		default:
			return pos_type(off_type(-1));
		}
		if (target < 0)
		{
			return pos_type(off_type(-1));
		}
		// The get area cannot point past its end: remember such a position and
		// park the read pointer at the end, where reading finds no data.
		if (target > length)
		{
			_past = target;
			setg(eback(), egptr(), egptr());
		}
		else
		{
			_past = 0;
			setg(eback(), eback() + target, egptr());
		}
		return pos_type(target);
	}

	pos_type seekpos(pos_type position, std::ios_base::openmode mode) override
	{
		return seekoff(off_type(position), std::ios_base::beg, mode);
	}

private:
	off_type _past = 0; // a position beyond the end, or 0
};

class imemstream: public std::istream
{
public:
	imemstream(const uint8_t* data, size_t length)
	    : std::istream(nullptr)
	    , _buffer(data, length)
	{
		rdbuf(&_buffer);
	}

	imemstream(const char* data, size_t length)
	    : imemstream(reinterpret_cast<const uint8_t*>(data), length)
	{
	}

private:
	membuf _buffer;
};

} // namespace velmorand
