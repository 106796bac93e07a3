#pragma once
// The log file the seven loggers share: appended to, flushed when the loggers flush,
// and a log that cannot be opened or written is said once on standard error with
// its path and the system's reason, so that the run can fail at its end instead of
// ending with its lines silently lost.

#include <atomic>
#include <functional>
#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>

namespace velmorand
{

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
	// Opens the file for appending, creating it and its missing folders. A FIFO that
	// no one reads yet is waited for until a reader comes or `stop` answers true
	// (the log is then not opened, and that is no failure).
	LogFileSink(std::string path, const std::function<bool()>& stop);
	~LogFileSink() override;
	LogFileSink(const LogFileSink&) = delete;
	LogFileSink& operator=(const LogFileSink&) = delete;

	// True once the log could not be opened or lost lines.
	[[nodiscard]] bool Failed() const { return _failed; }

	// How often a FIFO without a reader is tried again.
	static constexpr int ReopenMilliseconds = 20;

protected:
	void sink_it_(const spdlog::details::log_msg& message) override;
	void flush_() override;

private:
	void WritePending();
	void Fail(const char* what, int error);

	std::string _path;
	int _descriptor = -1;
	std::string _pending; // records formatted since the last write
	std::atomic<bool> _failed = false;
};

} // namespace velmorand
