#include "fixtures/LogCapture.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmorand::testing;

TEST(TestSupport, RunCapturesOutputsExitCodeAndInput)
{
	const auto r = RunProgram("/bin/sh", {"-c", "cat; echo err >&2; exit 3"}, {.input = "hello"});
	EXPECT_EQ(r.exitCode, 3);
	EXPECT_EQ(r.out, "hello");
	EXPECT_EQ(r.err, "err\n");
}

TEST(TestSupport, LogCaptureSeesOneLoggersRecords)
{
	LogCapture capture("scripting");
	SPDLOG_LOGGER_ERROR(spdlog::get("scripting"), "value {}", 42);
	SPDLOG_LOGGER_INFO(spdlog::get("game"), "elsewhere");
	EXPECT_EQ(capture.Text(), "[error] value 42\n");
}

TEST(TestSupport, SuitesGetEveryEnvironmentEntry)
{
	EXPECT_STREQ(std::getenv("VELMORAND_A"), "1");
	EXPECT_STREQ(std::getenv("VELMORAND_B"), "2");
}
