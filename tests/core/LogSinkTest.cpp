// The log's hold for a reader that does not keep up, driven past its bound with the
// sink the game's loggers share: no game file can make the log that large any more
// (every line a file or a script repeats is counted), so the lines come from a logger
// of the test's own, into a FIFO whose reader takes nothing until the end.

#include "Common/LogSink.h"

#include "fixtures/TestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <spdlog/spdlog.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using velmorand::LogSink;

TEST(LogSinkHold, LinesPastTheHeldBoundAreDroppedAndCountedAndTheRestReachesALateReader)
{
	velmorand::testing::TempDir dir;
	const auto fifo = dir / "log.fifo";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	const int reading = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(reading, 0);

	auto sink = std::make_shared<LogSink>(fifo.string(), [] { return false; });
	sink->set_pattern("%v");
	spdlog::logger logger("hold", sink);
	// As much as a pager's user meets in a session is held: 64 MB of 1 KiB lines, and
	// 8 MiB more.
	constexpr std::size_t held = std::size_t { 64 } << 20;
	const std::string padding(1000, '.');
	const std::size_t lines = held / 1024 + 8192;
	for (std::size_t i = 0; i < lines; ++i)
	{
		logger.info("{:08} {}", i, padding);
	}

	// Read only now, as a pager read once the run is over; the end waits for it.
	std::string read;
	std::thread reader(
	    [&]
	    {
		    ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
		    std::string buffer(1 << 16, '\0');
		    for (ssize_t count; (count = ::read(reading, buffer.data(), buffer.size())) > 0;)
		    {
			    read.append(buffer.data(), static_cast<std::size_t>(count));
		    }
	    });
	::testing::internal::CaptureStderr();
	sink->Finish();
	const auto said = ::testing::internal::GetCapturedStderr();
	EXPECT_TRUE(sink->Failed());
	sink.reset();
	logger.sinks().clear();
	reader.join();
	::close(reading);

	// The first lines, in order, as far as the hold took them; the rest counted.
	const std::size_t taken = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
	EXPECT_GE(taken * 1010, held);
	ASSERT_LT(taken, lines);
	EXPECT_EQ(read.substr(0, 9), "00000000 ");
	EXPECT_EQ(read.substr(read.size() - 1010, 9), fmt::format("{:08} ", taken - 1));
	EXPECT_EQ(said,
	          fmt::format("{}: the log lost {} lines: its reader did not take them\n", fifo.string(), lines - taken));
}
