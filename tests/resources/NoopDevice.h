#pragma once
// The rendering layer's Noop device with its recorder, a file system over a
// temporary game folder and the loggers: what the loaders need to run.

#include "FileSystem/DefaultFileSystem.h"
#include "Locator.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <velmorand/rhi/Recorder.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::testing
{

class NoopDevice : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureLoggers();
		rhi::Init init;
		init.type = rhi::RendererType::Noop;
		ASSERT_TRUE(rhi::init(init));
		calls.clear();
		rhi::setRecorder([this](std::string_view call, std::string_view args)
		                 { calls.push_back(std::string(call) + "(" + std::string(args) + ")"); });
		auto& fileSystem = Locator::fileSystem.emplace<filesystem::DefaultFileSystem>();
		fileSystem.SetGamePath(game.Path());
	}
	void TearDown() override
	{
		rhi::setRecorder({});
		Locator::fileSystem.reset();
		rhi::shutdown();
	}

	// The recorded calls whose text starts with the prefix.
	[[nodiscard]] std::vector<std::string> Calls(const std::string& prefix) const
	{
		std::vector<std::string> found;
		std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
		             [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
		return found;
	}

	void Write(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) const
	{
		std::filesystem::create_directories((game / relative).parent_path());
		WriteBytes(game / relative, bytes);
	}

	TempDir game;
	std::vector<std::string> calls;
};

} // namespace velmorand::testing
