// Arbitrary bytes as a sky image (.555), read every way the engine reads one: from
// bytes, through the file system, and as the first of the sky's nine images with
// the other eight valid. Runs on the Noop device over an in-memory file system; the
// readers may only refuse with a runtime error, and an image they take holds
// exactly the texels its header names.
#include "3D/Sky.h"
#include "Graphics/Bitmap555.h"
#include "Locator.h"
#include "MemoryFileSystem.h"
#include "fixtures/Bitmap555Builder.h"
#include "fixtures/Y3DBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;

namespace
{
const std::filesystem::path k_Folder = std::filesystem::path("Data") / "WeatherSystem";

fuzz::MemoryFileSystem& Setup()
{
	static fuzz::MemoryFileSystem* fileSystem = []
	{
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		rhi::init(init);
		auto& fs = Locator::fileSystem.emplace<fuzz::MemoryFileSystem>();
		auto mesh = testing::SampleY3DSpec();
		mesh.skins.clear(); // the dome's skins are not what is read here
		fs.files[k_Folder / "sky.y3d"] = testing::BuildY3D(mesh).bytes;
		const auto names = Sky::ImageNames();
		for (std::size_t layer = 1; layer < names.size(); ++layer)
		{
			fs.files[k_Folder / names[layer]] =
			    testing::Build555(Sky::k_ImageSize, Sky::k_ImageSize, static_cast<uint16_t>(layer));
		}
		return &fs;
	}();
	return *fileSystem;
}

// A taken image must hold width x height texels, and all of them must be readable.
void Check(const graphics::Bitmap555& image)
{
	const uint64_t texels = uint64_t { image.GetWidth() } * image.GetHeight();
	if (image.GetSize() != texels * 2)
	{
		std::abort();
	}
	if (texels != 0)
	{
		volatile uint16_t last = image.GetData()[texels - 1];
		(void)last;
	}
}

template <typename F> void Guarded(F&& function)
{
	try
	{
		function();
	}
	catch (const std::runtime_error&)
	{
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	auto& fileSystem = Setup();
	Guarded([&] { Check(graphics::Bitmap555(data, size)); });

	const auto path = k_Folder / Sky::ImageNames()[0];
	fileSystem.files[path].assign(data, data + size);
	bool nearSky = false;
	Guarded(
	    [&]
	    {
		    const graphics::Bitmap555 image(path);
		    Check(image);
		    nearSky = image.GetWidth() == Sky::k_ImageSize || image.GetHeight() == Sky::k_ImageSize;
	    });
	// The sky reads its images through the same reader, then checks their size
	// alone. A sky costs far more than the rest (its nine layers), so it is built
	// only for images the reader takes that are 256 wide or high: every branch of
	// that check is reached from them.
	if (nearSky)
	{
		Guarded([&] { const Sky sky; });
	}
	return 0;
}
