// A small valid landscape patched by the input, then built and queried. The input
// is a list of operations: a selector byte, then its operands.
#include "3D/LandIsland.h"
#include "ECS/Systems/DynamicsSystem.h"
#include "FileSystem/FileSystemInterface.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "fixtures/IslandBuilder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <spdlog/spdlog.h>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
using namespace velmorand;

// Serves one file from memory.
class MemoryFileSystem final : public filesystem::FileSystemInterface
{
public:
	std::vector<uint8_t> bytes;

	[[nodiscard]] std::filesystem::path FindPath(const std::filesystem::path& path) const override { return path; }
	[[nodiscard]] std::unique_ptr<std::istream> OpenIfstream(const std::filesystem::path&) const override
	{
		return std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()), std::ios::binary);
	}
	[[nodiscard]] bool IsPathValid(const std::filesystem::path&) override { return true; }
	[[nodiscard]] std::unique_ptr<filesystem::Stream> Open(const std::filesystem::path&,
	                                                       filesystem::Stream::Mode) override
	{
		throw std::runtime_error("not served");
	}
	[[nodiscard]] bool Exists(const std::filesystem::path&) const override { return true; }
	void SetGamePath(const std::filesystem::path&) override {}
	[[nodiscard]] const std::filesystem::path& GetGamePath() const override { return _gamePath; }
	void AddAdditionalPath(const std::filesystem::path&) override {}
	[[nodiscard]] std::vector<uint8_t> ReadAll(const std::filesystem::path&) override { return bytes; }
	[[nodiscard]] std::string ReadText(const std::filesystem::path&) override { return { bytes.begin(), bytes.end() }; }
	void Iterate(const std::filesystem::path&, bool,
	             const std::function<bool(const std::filesystem::path&)>&) const override
	{
	}

private:
	std::filesystem::path _gamePath;
};

struct Input
{
	const uint8_t* data;
	size_t size;
	template <typename T> T Take()
	{
		T value {};
		const size_t n = std::min(sizeof(T), size);
		std::memcpy(&value, data, n);
		data += n;
		size -= n;
		return value;
	}
};

std::vector<uint8_t> BaseIsland()
{
	testing::IslandSpec spec;
	auto first = testing::MakeIslandBlock(1, 1, 40);
	auto second = testing::MakeIslandBlock(2, 1, 90);
	for (size_t i = 0; i < first.cells.size(); ++i)
	{
		first.cells[i].altitude = static_cast<uint8_t>(i * 3);
		testing::SetCellProperties(second.cells[i], static_cast<uint8_t>((i * 37) & 0xF0));
	}
	spec.blocks = { first, second };
	spec.countries = { testing::MakeIslandCountry() };
	for (size_t i = 0; i < spec.noise.size(); ++i)
	{
		spec.noise[i] = static_cast<uint8_t>(i * 13);
	}
	return testing::BuildIsland(spec);
}

struct Setup
{
	Setup()
	{
		spdlog::set_level(spdlog::level::off);
		renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		fileSystem = &Locator::fileSystem.emplace<MemoryFileSystem>();
		base = BaseIsland();
	}
	std::unique_ptr<graphics::RendererInterface> renderer;
	MemoryFileSystem* fileSystem;
	std::vector<uint8_t> base;
};

constexpr size_t k_LookUpOffset = 4;
constexpr size_t k_CountryCountOffset = 4 + 1024 + 4;
constexpr size_t k_BlocksOffset = sizeof(lnd::LNDHeader);
constexpr float k_MaxHeight = 255.0f * 0.67f;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static Setup setup;
	auto& bytes = setup.fileSystem->bytes;
	bytes = setup.base;
	std::vector<glm::vec2> queries;
	Input in { data, size };
	while (in.size > 0)
	{
		const uint8_t op = in.Take<uint8_t>() % 6;
		switch (op)
		{
		case 0:
			bytes[k_LookUpOffset + in.Take<uint16_t>() % 1024] = in.Take<uint8_t>();
			break;
		case 1:
		case 2:
		{
			const bool z = op == 2;
			const size_t block = in.Take<uint8_t>() % 2;
			const uint32_t value = in.Take<uint32_t>();
			const size_t field = k_BlocksOffset + block * sizeof(lnd::LNDBlock) + offsetof(lnd::LNDBlock, blockX) +
			                     (z ? sizeof(uint32_t) : 0);
			std::memcpy(&bytes[field], &value, sizeof(value));
			break;
		}
		case 3:
		{
			const size_t block = in.Take<uint8_t>() % 2;
			const size_t byte = in.Take<uint16_t>() % (17 * 17 * 8);
			bytes[k_BlocksOffset + block * sizeof(lnd::LNDBlock) + byte] = in.Take<uint8_t>();
			break;
		}
		case 4:
		{
			const uint32_t count = in.Take<uint8_t>();
			std::memcpy(&bytes[k_CountryCountOffset], &count, sizeof(count));
			break;
		}
		default:
			queries.push_back({ in.Take<float>(), in.Take<float>() });
			break;
		}
	}

	std::unique_ptr<LandIsland> island;
	try
	{
		island = std::make_unique<LandIsland>("island.lnd");
	}
	catch (const std::runtime_error&)
	{
		return 0;
	}
	catch (const std::out_of_range&)
	{
		return 0;
	}

	ecs::systems::DynamicsSystem dynamics;
	dynamics.RegisterIslandRigidBodies(*island);
	for (const glm::vec2 q : queries)
	{
		const float height = island->GetHeightAt(q);
		const glm::vec3 normal = island->GetNormalAt(q);
		if (!(height >= 0.0f && height <= k_MaxHeight) || !std::isfinite(normal.x) || !std::isfinite(normal.y) ||
		    !(normal.y > 0.0f))
		{
			__builtin_trap();
		}
		const auto hit = dynamics.RayCastClosestHit({ q.x, 1000.0f, q.y }, { 0.0f, -1.0f, 0.0f }, 2000.0f);
		if (hit && (hit->second.userIndex != 0 || hit->second.userIndex2 < 0 ||
		            static_cast<size_t>(hit->second.userIndex2) >= island->GetBlocks().size()))
		{
			__builtin_trap();
		}
	}
	(void)island->GetHeightMapBytes();
	return 0;
}
