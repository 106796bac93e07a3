#pragma once
// The log the seven loggers share: a file it opens and appends to, or standard output
// as the descriptor it is (also by a name that reaches one of the program's open
// descriptors). A reader that does not keep up (a pipe, a FIFO, a terminal) is waited
// for only briefly during the run, so that neither the frame loop nor a quit waits on
// it: what it has not taken yet is held, and past a bound dropped and counted. At the
// run's end what is held is written as the reader takes it (a pager read once the run
// is over), until a quit comes. No write is
// left to block there: poll says when the reader takes more, and a pipe poll finds
// writable takes PIPE_BUF bytes at once. That needs no thread of its own and no change
// to standard output's flags, which other programs sharing its open file see. A log that
// cannot be opened or written, or that lost lines, is said once on standard error with
// its name and the reason, so that the run can fail at its end instead of ending with
// its lines silently lost.

#include "Common/HeldText.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <spdlog/sinks/base_sink.h>
#include <string>
#include <string_view>

namespace velmorand
{

class LogSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
	using Clock = std::chrono::steady_clock;

	struct StandardOutput
	{
	};

	// Opens the file for appending, creating it and its missing folders. A FIFO that
	// no one reads yet is waited for until a reader comes or `stop` answers true
	// (the log is then not opened, and that is no failure). `stop` is the quit: once
	// it answers true no write waits for a slow reader.
	LogSink(std::string path, std::function<bool()> stop);
	// Standard output, named "stdout" in what is said; in colour on a colour terminal,
	// as spdlog's automatic mode gives it (the pattern's colour range in its level's
	// colour). Its flags are never changed: others may share its open file.
	LogSink(StandardOutput, std::function<bool()> stop);
	~LogSink() override;
	LogSink(const LogSink&) = delete;
	LogSink& operator=(const LogSink&) = delete;

	// The end of the run: writes what is held, waiting for a slow reader as long as it
	// takes, until a quit is asked (then QuitWait in all); counts the rest as lost, says
	// how many lines were lost, and stops asking `stop`. The destructor does it when no
	// one did.
	void Finish();

	// The process's last record, on the thread that ends the process after a quit while
	// another may be stuck anywhere, even with a record of its own half-written: what is
	// held, then the record, as far as the reader takes them by `deadline`. A write
	// under way is waited for until then, and the record written all the same.
	void WriteLast(const spdlog::details::log_msg& message, Clock::time_point deadline);

	// True once the log could not be opened or written, or lost lines.
	[[nodiscard]] bool Failed() const { return _failed; }

	// A record written where memory ran out (and the process may end next): after what
	// the open log holds (unless another thread is writing it), with no allocation and no
	// wait past QuitWait. Any thread. False when no log is open.
	static bool WriteWithoutMemory(std::string_view record) noexcept;
	// Local time's offset from UTC as the log was opened, in seconds: the time of a
	// record written without the C library's time zone, which may allocate.
	[[nodiscard]] static long UtcOffset() noexcept;

	// How often a FIFO without a reader is tried again.
	static constexpr int ReopenMilliseconds = 20;
	// What a slow reader has not taken yet is held up to this many bytes (or one
	// record larger than that); a record that finds no room is dropped and counted.
	// As much as a pager's reader meets in a session: a long run's whole log.
	static constexpr std::size_t HeldBytes = std::size_t { 64 } * 1024 * 1024;
	// The run waits for a slow reader at most this long in each second.
	static constexpr std::chrono::milliseconds WaitPerSecond { 100 };
	// A wait for the reader asks for a quit at least this often.
	static constexpr std::chrono::milliseconds QuitCheck { 50 };
	// Short beside the second a quit is obeyed in.
	static constexpr std::chrono::milliseconds QuitWait { 100 };

protected:
	void sink_it_(const spdlog::details::log_msg& message) override;
	void flush_() override;
	void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

private:
	// Writes what is held; a reader that may stall only as far as it takes without
	// blocking, waiting for it until `deadline` (none: until a quit).
	void WritePending(std::optional<Clock::time_point> deadline);
	// Whether the reader takes more now, waiting for it until `deadline`.
	bool Writable(std::optional<Clock::time_point> deadline);
	// Until when a write may still wait in this second of the run.
	Clock::time_point RunDeadline();
	// Writes a record that could not be held, as far as the reader takes it.
	void WriteNow(std::string_view text);
	bool Stopping() const;
	void Fail(const char* what, int error);

	std::string _name;
	int _descriptor = -1;
	bool _owned = false;      // closed at the end; standard output is not
	bool _mayStall = false;   // no regular file: a reader can stop taking what is written
	bool _eachRecord = false; // written as it comes, as a terminal shows it
	bool _colour = false;
	std::function<bool()> _stop;
	spdlog::memory_buf_t _formatted; // the record being written, in room kept for it
	// The last record's own, for when another thread holds the sink.
	std::unique_ptr<spdlog::formatter> _lastFormatter;
	spdlog::memory_buf_t _lastFormatted;
	HeldText _pending; // records formatted and not written yet
	std::size_t _lostLines = 0;
	Clock::time_point _secondStart {};
	Clock::duration _waited {}; // in the second from _secondStart
	bool _finished = false;
	std::atomic<bool> _failed = false;
};

} // namespace velmorand
