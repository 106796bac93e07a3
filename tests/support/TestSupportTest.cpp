#include "fixtures/TestSupport.h"

#include "fixtures/LogCapture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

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

// A program's peak memory is its own: a child started while this process holds much
// begins in this process's memory, and wait4's maximum RSS would count it.
TEST(TestSupport, APeakIsTheProgramsOwn)
{
	{
		std::vector<char> held(256u << 20, 1);
		volatile char touched = held[held.size() / 2];
		(void)touched;
	}
	const auto run = RunProgram("/bin/sh", { "-c", "sleep 0.3" });
	EXPECT_EQ(run.exitCode, 0);
	EXPECT_GT(run.peakResidentKiB, 0);
	EXPECT_LT(run.peakResidentKiB, 64 * 1024);
}
