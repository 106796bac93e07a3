// What every reader does with input that is not a data file: a directory given by
// path does not open, and a stream whose measured size is not its content (a
// directory opened as a stream measures 2^63 - 1 bytes, and every read fails)
// ends the read with the reader's own failure instead of a loop without end.
#include "fixtures/TestSupport.h"
#include "velmorand/anm/ANMFile.h"
#include "velmorand/glw/GLWFile.h"
#include "velmorand/lnd/LNDFile.h"
#include "velmorand/morph/MorphFile.h"
#include "velmorand/pack/PackFile.h"
#include "velmorand/y3d/Y3DFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

// Seeks anywhere, measures 2^63 - 1 bytes at its end, reads nothing.
class BottomlessBuffer: public std::streambuf
{
protected:
	pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
	{
		const off_type end = std::numeric_limits<off_type>::max();
		_position = direction == std::ios_base::end ? end + std::min<off_type>(offset, 0)
		            : direction == std::ios_base::cur ? _position + offset
		                                              : offset;
		return _position;
	}
	pos_type seekpos(pos_type position, std::ios_base::openmode mode) override
	{
		return seekoff(off_type(position), std::ios_base::beg, mode);
	}

private:
	off_type _position = 0;
};

struct Reader
{
	const char* name;
	std::function<int(std::istream&)> read;
	std::function<int(const std::filesystem::path&)> open;
	int bottomlessResult;
};

template <typename File> Reader Of(const char* name, int bottomless)
{
	return { name, [](std::istream& s) { return static_cast<int>(std::make_unique<File>()->ReadFile(s)); },
		     [](const std::filesystem::path& p) { return static_cast<int>(std::make_unique<File>()->Open(p)); },
		     bottomless };
}

} // namespace

TEST(ReaderInput, DirectoriesDoNotOpenAndBottomlessStreamsEndTheRead)
{
	TempDir dir;
	const std::vector<Reader> readers {
		Of<pack::PackFile>("pack", static_cast<int>(pack::PackResult::UnrecognizedPackHeader)),
		Of<y3d::Y3DFile>("y3d", static_cast<int>(y3d::Y3DResult::UnrecognizedHeader)),
		Of<lnd::LNDFile>("lnd", static_cast<int>(lnd::LNDResult::NonStandardBlockSize)),
		Of<anm::ANMFile>("anm", static_cast<int>(anm::ANMResult::FileTooSmall)),
		Of<glw::GLWFile>("glw", static_cast<int>(glw::GLWResult::ItemCountMismatch)),
		{ "morph",
		  [&](std::istream& s) { return static_cast<int>(std::make_unique<morph::MorphFile>()->ReadFile(s, dir.Path())); },
		  [&](const std::filesystem::path& p)
		  { return static_cast<int>(std::make_unique<morph::MorphFile>()->Open(p, dir.Path())); },
		  static_cast<int>(morph::MorphResult::SpecFileOpenFailed) },
	};
	for (const auto& reader : readers)
	{
		SCOPED_TRACE(reader.name);
		EXPECT_EQ(reader.open(dir.Path()), 1);
		BottomlessBuffer buffer;
		std::istream stream(&buffer);
		EXPECT_EQ(reader.read(stream), reader.bottomlessResult);
	}
}
