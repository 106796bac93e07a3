/*
 * Gives island tests a fixture that turns an IslandSpec into a file in a temporary directory and
 * loads a LandIsland from it. SetUp creates the renderer and file system that loading relies on,
 * then starts recording, so the call list holds what a test causes and not the renderer's own
 * creation. The list is shared by the whole program and emptied before each test.
 */
#pragma once
// Islands loaded on the Noop back end from fixture files, with every call of the
// rendering layer recorded.

#include "3D/LandIsland.h"
#include "FileSystem/DefaultFileSystem.h"
#include "Graphics/RendererInterface.h"
#include "Locator.h"
#include "fixtures/IslandBuilder.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>

namespace velmorand::testing
{

inline std::vector<std::string>& RecordedCalls()
{
	static std::vector<std::string> calls;
	return calls;
}

class IslandTest : public ::testing::Test
{
public:
	static IslandSpec OneCountry(std::vector<lnd::LNDBlock> blocks)
	{
		IslandSpec spec;
		spec.blocks = std::move(blocks);
		spec.countries = { MakeIslandCountry() };
		return spec;
	}

protected:
	void SetUp() override
	{
		EnsureLoggers();
		RecordedCalls().clear();
		renderer = graphics::RendererInterface::Create(rhi::RendererType::Noop, false);
		ASSERT_NE(renderer, nullptr);
		Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		rhi::setRecorder([](std::string_view call, std::string_view args)
		                 { RecordedCalls().push_back(std::string(call) + "(" + std::string(args) + ")"); });
	}
	// Recording stops first, so the teardown leaves no entries. The renderer goes last because the
	// island's textures and meshes must be released while it still exists.
	void TearDown() override
	{
		rhi::setRecorder({});
		Locator::landIsland.reset();
		Locator::dynamicsSystem.reset();
		Locator::ecsRegistry.reset();
		Locator::fileSystem.reset();
		renderer.reset();
	}

	std::filesystem::path Write(const IslandSpec& spec, const std::string& name = "land.lnd")
	{
		const auto path = dir.Path() / name;
		WriteIsland(path, spec);
		return path;
	}
	std::unique_ptr<LandIsland> Load(const IslandSpec& spec) { return std::make_unique<LandIsland>(Write(spec)); }

	// Copies the bit field out as one raw byte, so tests can compare it with hexadecimal values.
	static uint8_t PropertiesOf(const lnd::LNDCell& cell)
	{
		uint8_t byte;
		std::memcpy(&byte, &cell.properties, 1);
		return byte;
	}
	static size_t CountCalls(const std::string& prefix)
	{
		const auto& calls = RecordedCalls();
		// rfind with start 0 can match only at the beginning, which makes it a prefix test.
		return static_cast<size_t>(
		    std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
	}

	TempDir dir;
	std::unique_ptr<graphics::RendererInterface> renderer;
};

} // namespace velmorand::testing
