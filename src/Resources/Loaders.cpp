/*
 * Builds meshes, animations, textures, levels and lights from game files or from pack bytes
 * already in memory. A texture is checked, then charged, then created, so one that is refused
 * never reaches the driver. The charge then moves into the texture, and a light list carries its
 * own in the same way, which ties each cost to the object it pays for. A source that fails its
 * checks leaves as an exception, while a pack animation that does not parse is still returned.
 * Mesh files choose between plain and compressed reading by extension, and both ways end in the
 * same mesh parser class.
 */
#include "Resources/Loaders.h"

#include "3D/Y3DAnim.h"
#include "Common/BuiltCosts.h"
#include "Common/Log.h"
#include "Common/StringUtils.h"
#include "Common/Zlib.h"
#include "FileSystem/FileSystemInterface.h"
#include "FileSystem/ReaderInput.h"
#include "Graphics/TableRoom.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DMesh.h"
#include "Locator.h"

#include <array>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <velmorand/FileInput.h>
#include <velmorand/HeapHeld.h>
#include <velmorand/LoadWork.h>
#include <velmorand/glw/GLWFile.h>
#include <velmorand/pack/PackFile.h>

namespace velmorand::resources
{
namespace
{
// The largest side that survives the narrowing to uint16_t when a pack texture is created; 65536
// would wrap to 0.
constexpr uint32_t k_MaxTextureSide = 65535;

struct RawLayout
{
	uint16_t side;
	graphics::TextureFormat format;
};

// Raw textures are square, 8-bit grey or 24-bit colour, without a header: the
// byte count tells side and format.
std::optional<RawLayout> DeduceRawLayout(size_t size)
{
	// Order does not matter: no square is three times another square, so a byte count matches at
	// most one side and one format. For 4800 bytes, side 40 gives 1600 texels, and 1600 * 3
	// matches as RGB8. A square image of a side not listed here is refused, so a new size needs an
	// entry.
	constexpr std::array<uint16_t, 10> k_Sides { 1024, 512, 256, 128, 64, 40, 32, 14, 12, 6 };
	for (const uint16_t side : k_Sides)
	{
		const size_t texels = size_t { side } * side;
		if (size == texels)
		{
			return RawLayout { side, graphics::TextureFormat::R8 };
		}
		if (size == texels * 3)
		{
			return RawLayout { side, graphics::TextureFormat::RGB8 };
		}
	}
	return std::nullopt;
}

// The DXT numbers and the block compression numbers differ: DXT3 is BC2 and DXT5 is BC3. Other
// codes give nullopt, which the caller turns into an exception.
std::optional<graphics::TextureFormat> CompressedFormat(const std::array<char, 4>& fourCC)
{
	// The four characters carry no terminator when all are used, so the length is capped at the
	// array's size. A code with an early zero gives a shorter view and matches nothing below.
	const std::string_view code(fourCC.data(), strnlen(fourCC.data(), fourCC.size()));
	if (code == "DXT1")
	{
		return graphics::TextureFormat::BlockCompression1;
	}
	if (code == "DXT3")
	{
		return graphics::TextureFormat::BlockCompression2;
	}
	if (code == "DXT5")
	{
		return graphics::TextureFormat::BlockCompression3;
	}
	return std::nullopt;
}
// A file named in an error as the user finds it: where the search found it.
std::string ShownPath(const std::filesystem::path& path)
{
	const auto& fileSystem = Locator::fileSystem.value();
	return (fileSystem.Exists(path) ? fileSystem.FindPath(path) : path).string();
}

// What a texture of so many bytes of texels (as the driver keeps them) costs, checked
// against the rendering layer's table and charged before it is made.
load::BuiltCost ChargeTexture(uint64_t bytes, const std::filesystem::path& file)
{
	graphics::CheckTables({ .textures = 1 }, file);
	load::BuiltCost charge;
	charge.Add(cost::Texture + bytes, file);
	return charge;
}
} // namespace

std::shared_ptr<graphics::Y3DMesh> MeshLoader::operator()(FromBufferTag, std::size_t index,
                                                          const std::string& debugName,
                                                          std::span<const uint8_t> bytes) const
{
	auto mesh = std::make_shared<graphics::Y3DMesh>(debugName);
	std::string failure;
	// The pack holds hundreds of meshes: what is logged says which one and why.
	bool loaded = false;
	try
	{
		loaded = mesh->LoadFromBuffer(bytes, &failure, fmt::format("Mesh {} ({})", index, debugName));
	}
	catch (const load::Refused& refusal)
	{
		// A refusal is reported like a parse failure, with the mesh's index and name. It leaves as
		// a plain std::runtime_error, so a handler for load::Refused further up does not see it;
		// other exceptions pass through unlogged.
		failure = refusal.Reason();
	}
	if (!loaded)
	{
		const auto message = fmt::format("Unable to load mesh {} ({}): {}", index, debugName, failure);
		SPDLOG_LOGGER_ERROR(Log("game"), "{}", message);
		throw std::runtime_error(message);
	}
	return mesh;
}

namespace
{
std::shared_ptr<graphics::Y3DMesh> LoadMeshFile(const std::filesystem::path& path)
{
	auto mesh = std::make_shared<graphics::Y3DMesh>(path.stem().string());
	// Lowered once, so ".ZZZ" and ".zzz" take the same branch.
	const std::string extension = ToLower(path.extension().string());
	std::string failure;
	if (extension == ".y3d")
	{
		if (!mesh->LoadFromFilesystem(path, &failure))
		{
			throw std::runtime_error(fmt::format("Unable to load mesh {}: {}", ShownPath(path), failure));
		}
	}
	else if (extension == ".zzz")
	{
		// The inflated size, then a zlib stream.
		std::vector<uint8_t> bytes;
		{
			// The stream and the compressed bytes end with this block, so only the inflated bytes
			// are still held while the mesh is parsed.
			auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
			// A file cut short or a stream that does not inflate names the file: the
			// temple's folders hold dozens of them.
			try
			{
				const auto size = stream->ReadValue<uint32_t>();
				// What follows the four-byte size is all zlib data: a file of 1004 bytes holds
				// 1000 compressed ones.
				std::vector<uint8_t> compressed(
				    static_cast<size_t>(stream->Size() - static_cast<int64_t>(sizeof(size))));
				stream->Read(compressed.data(), compressed.size());
				bytes = Inflate(compressed, size);
			}
			catch (const std::runtime_error& error)
			{
				throw std::runtime_error(fmt::format("{}: {}", ShownPath(path), error.what()));
			}
		}
		if (!mesh->LoadFromBuffer(std::move(bytes), &failure, ShownPath(path)))
		{
			throw std::runtime_error(fmt::format("Unable to load decompressed mesh {}: {}", ShownPath(path), failure));
		}
	}
	return mesh;
}
} // namespace

std::shared_ptr<graphics::Y3DMesh> MeshLoader::operator()(FromDiskTag, const std::filesystem::path& path) const
{
	return load::NamingFile(path, [&] { return LoadMeshFile(path); });
}

std::shared_ptr<Y3DAnim> AnimationLoader::operator()(FromBufferTag, std::span<const uint8_t> bytes,
                                                     FileLines* lines) const
{
	auto animation = std::make_shared<Y3DAnim>();
	// A pack entry that does not parse is only logged: the pack keeps its slot.
	animation->LoadFromBuffer(bytes, lines);
	return animation;
}

std::shared_ptr<Y3DAnim> AnimationLoader::operator()(FromDiskTag, const std::filesystem::path& path) const
{
	auto animation = std::make_shared<Y3DAnim>();
	std::string failure;
	// Unlike a pack entry, a file has no slot to keep, so a failed parse throws and the cache
	// stores nothing.
	if (!load::NamingFile(path, [&] { return animation->LoadFromFilesystem(path, &failure); }))
	{
		throw std::runtime_error(fmt::format("Unable to load animation {}: {}", ShownPath(path), failure));
	}
	return animation;
}

// The order is deduce, charge, read, create. A file of 12288 bytes gives 64 by 64 RGB8 and is
// charged for 4096 texels of four bytes, 16384, on top of the fixed texture cost.
std::shared_ptr<graphics::Texture2D> TextureLoader::operator()(FromDiskTag, const std::filesystem::path& path) const
{
	// The file's length alone gives side and format: one that gives neither is
	// refused before it is read.
	const auto stream = Locator::fileSystem.value().Open(path, filesystem::Stream::Mode::Read);
	const auto size = static_cast<size_t>(stream->Size());
	// An empty file would ask for a texture of no texels.
	const auto layout = size == 0 ? std::nullopt : DeduceRawLayout(size);
	if (!layout)
	{
		throw std::runtime_error(
		    fmt::format("Unable to load texture: Ambiguous size and format: {} ({})", size, ShownPath(path)));
	}
	// The driver keeps a 24-bit texel in four bytes.
	auto charge = ChargeTexture(layout->format == graphics::TextureFormat::RGB8 ? size / 3 * 4 : size, ShownPath(path));
	// Allocated only after the charge is accepted, so a refused texture costs no buffer and no
	// read.
	std::vector<uint8_t> data(size);
	stream->Read(data.data(), data.size());
	load::ChargeOrStop(load::BytesWork(size));
	// This name uses the platform's path separator, while start-up builds the cache key with "/".
	// Do not derive the key from it.
	auto texture = std::make_shared<graphics::Texture2D>((std::filesystem::path("raw") / path.stem()).string());
	// Handed over before Create, so the charge already belongs to the texture if creation throws.
	texture->HoldCost(std::move(charge));
	texture->Create(layout->side, layout->side, 1, layout->format, graphics::Wrapping::Repeat, true, data.data(),
	                static_cast<uint32_t>(data.size()));
	return texture;
}

std::shared_ptr<graphics::Texture2D> TextureLoader::operator()(FromBufferTag, const std::string& name,
                                                               const pack::PackTexture& texture) const
{
	const auto format = CompressedFormat(texture.ddsHeader.pixelFormat.fourCC);
	if (!format)
	{
		throw std::runtime_error("Unsupported compressed texture format");
	}
	const uint32_t width = texture.ddsHeader.width;
	const uint32_t height = texture.ddsHeader.height;
	// Sides need not be equal here, but both must be non-zero and fit uint16_t. The byte count
	// must fit uint32_t, since Create receives all three narrowed.
	if (width == 0 || height == 0 || width > k_MaxTextureSide || height > k_MaxTextureSide ||
	    texture.ddsData.size() > std::numeric_limits<uint32_t>::max())
	{
		throw std::runtime_error("Unsupported compressed texture size");
	}
	load::ChargeOrStop(load::BytesWork(texture.ddsData.size()));
	// Compressed blocks are charged at their stored size, with no widening as for raw colour. The
	// texture's name goes where a raw texture gives its file.
	auto charge = ChargeTexture(texture.ddsData.size(), name);
	auto result = std::make_shared<graphics::Texture2D>(name);
	result->HoldCost(std::move(charge));
	result->Create(static_cast<uint16_t>(width), static_cast<uint16_t>(height), 1, *format, graphics::Wrapping::Repeat,
	               true, texture.ddsData.data(), static_cast<uint32_t>(texture.ddsData.size()));
	return result;
}

std::shared_ptr<Level> LevelLoader::operator()(FromDiskTag, const std::filesystem::path& path,
                                               Level::LevelType type) const
{
	// Charged as it is parsed.
	return std::make_shared<Level>(Level::ParseLevel(path, type));
}

std::shared_ptr<Lights> LightLoader::operator()(FromDiskTag, const std::filesystem::path& path) const
{
	glw::GLWFile file;
	std::string reason;
	const auto result = filesystem::ReadGameFile<glw::GLWResult>(
	    Locator::fileSystem.value(), path, reason, [&](std::istream& stream) { return file.ReadFile(stream); });
	// An interrupted read says nothing about the file, so it is thrown as its own type before the
	// branch that logs a failure.
	if (result == glw::GLWResult::Interrupted)
	{
		throw load::Interrupted();
	}
	if (result != glw::GLWResult::Success)
	{
		const auto text = WithReason(glw::ResultToStr(result), reason);
		SPDLOG_LOGGER_ERROR(Log("game"), "Failed to open glw file from filesystem {}: {}", path.string(), text);
		throw std::runtime_error(text);
	}
	auto lights = std::make_shared<Lights>();
	// Charged from the glow count before the reserve, so a refused list allocates no room for its
	// lights.
	lights->cost.Add(cost::Lights + load::ListHeld(file.GetGlows().size(), sizeof(Light)), ShownPath(path));
	lights->reserve(file.GetGlows().size());
	for (const auto& glow : file.GetGlows())
	{
		// Only the position and the first colour come from the file; the second colour and both
		// sizes are the same for each light. The glow's colour is halved, so a red of 0.8 becomes
		// 0.4, and alpha is fixed at 1.
		lights->push_back(Light {
		    .colour1 = { glow.red * 0.5f, glow.green * 0.5f, glow.blue * 0.5f, 1.0f },
		    .colour2 = { 0.390625f, 0.671875f, 0.5703125f, 1.0f },
		    .size1 = 0.6666667f,
		    .size2 = 1.3f,
		    .position = { glow.posX, glow.posY, glow.posZ },
		});
	}
	return lights;
}

} // namespace velmorand::resources
