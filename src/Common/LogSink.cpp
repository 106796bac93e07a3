#include "Common/LogSink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <spdlog/details/os.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <velmorand/FileKind.h>
#include <velmorand/output/NamedFile.h>
#include <velmorand/output/WholeFile.h>

namespace velmorand
{
namespace
{
// Past this many bytes the records are written before the next flush.
constexpr std::size_t k_PendingLimit = 8 * 1024;
// A record as long as the longest a file's name makes, and more.
constexpr std::size_t k_FormattedRoom = 16 * 1024;

// The codes of spdlog's colour sink, by level, and the one that ends a colour.
constexpr std::array<std::string_view, 7> k_LevelColours { "\033[37m",        "\033[36m",        "\033[32m",
	                                                       "\033[33m\033[1m", "\033[31m\033[1m", "\033[1m\033[41m",
	                                                       "\033[m" };
constexpr std::string_view k_Reset = "\033[m";

// The open log, for the end when memory ran out.
std::atomic<LogSink*> s_forTheEnd = nullptr;
std::atomic<long> s_utcOffset = 0;

void KeepUtcOffset()
{
	const std::time_t now = std::time(nullptr);
	std::tm local {};
	if (localtime_r(&now, &local) != nullptr)
	{
		s_utcOffset = local.tm_gmtoff;
	}
}

// No regular file (a pipe, a FIFO, a terminal): its reader may stop taking what is
// written, and a write would then wait for it.
bool MayStall(int descriptor)
{
	struct stat status;
	return ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode);
}

// A log's reader that goes away (a FIFO's, or a pipe's behind standard output) must
// not end the game by SIGPIPE: while alive, the signal a write raises on this thread
// is held, and taken away unseen; the write's EPIPE says it.
class HeldBrokenPipe
{
public:
	HeldBrokenPipe()
	{
		sigemptyset(&_pipe);
		sigaddset(&_pipe, SIGPIPE);
		sigpending(&_before);
		pthread_sigmask(SIG_BLOCK, &_pipe, &_previous);
	}
	~HeldBrokenPipe()
	{
		sigset_t now;
		sigpending(&now);
		if (sigismember(&now, SIGPIPE) != 0 && sigismember(&_before, SIGPIPE) == 0)
		{
			const timespec none {};
			sigtimedwait(&_pipe, nullptr, &none);
		}
		pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
	}
	HeldBrokenPipe(const HeldBrokenPipe&) = delete;
	HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;

private:
	sigset_t _pipe {};
	sigset_t _before {};
	sigset_t _previous {};
};

// Writes as much of the text as the descriptor takes, with a broken pipe held: a reader
// that may stall is waited for at most `wait` before each piece, of PIPE_BUF bytes so
// that no write blocks. Allocates nothing; false once the reader takes no more.
bool WriteThrough(int descriptor, bool mayStall, std::string_view text, std::chrono::milliseconds wait) noexcept
{
	const HeldBrokenPipe held;
	while (!text.empty())
	{
		auto piece = text;
		if (mayStall)
		{
			pollfd entry { descriptor, POLLOUT, 0 };
			if (::poll(&entry, 1, static_cast<int>(wait.count())) != 1)
			{
				return false;
			}
			piece = piece.substr(0, PIPE_BUF);
		}
		const auto count = ::write(descriptor, piece.data(), piece.size());
		if (count < 0 && errno == EINTR)
		{
			continue;
		}
		if (count <= 0)
		{
			return false;
		}
		text.remove_prefix(static_cast<std::size_t>(count));
	}
	return true;
}
} // namespace

LogSink::LogSink(std::string path, std::function<bool()> stop) : _name(std::move(path)), _stop(std::move(stop))
{
	_formatted.reserve(k_FormattedRoom);
	// A log past the file-size limit is a write that failed, not the end of the game.
	output::MeetFileSizeLimitAsError();
	const auto folder = std::filesystem::path(_name).parent_path();
	std::error_code error;
	if (!folder.empty() && !std::filesystem::exists(folder, error))
	{
		std::filesystem::create_directories(folder, error);
	}
	// One of the program's own descriptors (standard output by any name) is written
	// as it is, its flags unchanged: a reopen would start a file over, and cannot
	// reach a socket.
	if (const int own = output::FollowLinks(_name).descriptor; own >= 0)
	{
		_descriptor = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
		if (_descriptor < 0)
		{
			Fail("opened", errno);
			return;
		}
		_owned = true;
		_mayStall = MayStall(_descriptor);
		KeepUtcOffset();
		s_forTheEnd = this;
		return;
	}
	// Without O_NONBLOCK the open of a FIFO waits for a reader, and a quit could not
	// reach the game there.
	const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
	while ((_descriptor = ::open(_name.c_str(), flags, 0666)) < 0)
	{
		const int reason = errno;
		if (reason == EINTR)
		{
			continue;
		}
		if (reason == ENXIO && IsFifo(_name))
		{
			if (Stopping())
			{
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(ReopenMilliseconds));
			continue;
		}
		Fail("opened", reason);
		return;
	}
	_owned = true;
	_mayStall = MayStall(_descriptor);
	if (!_mayStall)
	{
		// Written as any file is, whole.
		::fcntl(_descriptor, F_SETFL, ::fcntl(_descriptor, F_GETFL) & ~O_NONBLOCK);
	}
	// Anything else is this open's own and stays non-blocking: a reader that stops
	// makes a write say so instead of holding the game.
	KeepUtcOffset();
	s_forTheEnd = this;
}

LogSink::LogSink(StandardOutput, std::function<bool()> stop)
    : _name("stdout"), _descriptor(STDOUT_FILENO), _eachRecord(true), _stop(std::move(stop))
{
	_formatted.reserve(k_FormattedRoom);
	output::MeetFileSizeLimitAsError();
	_mayStall = MayStall(_descriptor);
	_colour = spdlog::details::os::in_terminal(stdout) && spdlog::details::os::is_color_terminal();
	KeepUtcOffset();
	s_forTheEnd = this;
}

void LogSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter)
{
	_lastFormatter = formatter->clone();
	base_sink::set_formatter_(std::move(formatter));
}

void LogSink::WriteLast(const spdlog::details::log_msg& message, Clock::time_point deadline)
{
	std::unique_lock lock(mutex_, std::try_to_lock);
	while (!lock.owns_lock() && Clock::now() < deadline)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
		(void)lock.try_lock();
	}
	if (!lock.owns_lock())
	{
		// The thread that holds the sink writes nothing more: the record goes after
		// whatever it wrote, formatted apart from what it formats.
		if (_lastFormatter && _descriptor >= 0)
		{
			_lastFormatted.clear();
			_lastFormatter->format(message, _lastFormatted);
			WriteThrough(_descriptor, _mayStall, std::string_view(_lastFormatted.data(), _lastFormatted.size()),
			             std::chrono::milliseconds(0));
		}
		return;
	}
	if (_finished)
	{
		return;
	}
	_formatted.clear();
	formatter_->format(message, _formatted);
	try
	{
		_pending.Append(std::string_view(_formatted.data(), _formatted.size()));
	}
	catch (const std::bad_alloc&)
	{
		++_lostLines;
	}
	WritePending(deadline);
}

LogSink::~LogSink()
{
	LogSink* self = this;
	s_forTheEnd.compare_exchange_strong(self, nullptr);
	Finish();
	if (_owned)
	{
		::close(_descriptor);
	}
}

void LogSink::Finish()
{
	const std::lock_guard lock(mutex_);
	if (_finished)
	{
		return;
	}
	_finished = true;
	// A normal end waits for the reader, however late it reads, until a quit comes.
	WritePending(Stopping() ? std::optional(Clock::now() + QuitWait) : std::nullopt);
	_stop = nullptr;
	_lostLines += _pending.Lines();
	_pending.Clear();
	if (_lostLines > 0)
	{
		_failed = true;
		std::fprintf(stderr, "%s: the log lost %zu %s: its reader did not take them\n", _name.c_str(), _lostLines,
		             _lostLines == 1 ? "line" : "lines");
		std::fflush(stderr);
	}
}

void LogSink::sink_it_(const spdlog::details::log_msg& message)
{
	message.color_range_start = 0;
	message.color_range_end = 0;
	// Formatted into room kept for it, so that a record (the line that memory ran out
	// above all) is written without memory the game may no longer have.
	_formatted.clear();
	formatter_->format(message, _formatted);
	std::string_view text(_formatted.data(), _formatted.size());
	std::string coloured;
	if (_colour && message.color_range_end > message.color_range_start)
	{
		const auto range = text.substr(message.color_range_start, message.color_range_end - message.color_range_start);
		coloured.append(text.substr(0, message.color_range_start))
		    .append(k_LevelColours[static_cast<std::size_t>(message.level)])
		    .append(range)
		    .append(k_Reset)
		    .append(text.substr(message.color_range_end));
		text = coloured;
	}
	if (_mayStall && !_pending.Empty() && _pending.Size() + text.size() > HeldBytes)
	{
		WritePending(RunDeadline());
		if (!_pending.Empty() && _pending.Size() + text.size() > HeldBytes)
		{
			_lostLines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
			return;
		}
	}
	try
	{
		_pending.Append(text);
	}
	catch (const std::bad_alloc&)
	{
		// No room to hold it: what is held goes first, then the record itself.
		WritePending(RunDeadline());
		if (_pending.Empty())
		{
			WriteNow(text);
		}
		else
		{
			_lostLines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
		}
		return;
	}
	if (_eachRecord || _pending.Size() >= k_PendingLimit)
	{
		WritePending(RunDeadline());
	}
}

bool LogSink::WriteWithoutMemory(std::string_view record) noexcept
{
	LogSink* const log = s_forTheEnd.load();
	if (log == nullptr)
	{
		return false;
	}
	if (log->_descriptor < 0)
	{
		return true;
	}
	// Held by a thread in the middle of a record (this one, whose allocation failed,
	// perhaps): what is held may be changing, and only the record goes.
	const bool held = log->mutex_.try_lock();
	const auto write = [log](std::string_view text)
	{ return WriteThrough(log->_descriptor, log->_mayStall, text, QuitWait); };
	if (held)
	{
		while (!log->_pending.Empty())
		{
			const auto front = log->_pending.Front();
			if (!write(front))
			{
				break;
			}
			log->_pending.Take(front.size());
		}
	}
	write(record);
	if (held)
	{
		log->mutex_.unlock();
	}
	return true;
}

long LogSink::UtcOffset() noexcept
{
	return s_utcOffset.load();
}

void LogSink::WriteNow(std::string_view text)
{
	if (_descriptor < 0)
	{
		return;
	}
	const HeldBrokenPipe held;
	while (!text.empty())
	{
		const auto count = ::write(_descriptor, text.data(), text.size());
		if (count > 0)
		{
			text.remove_prefix(static_cast<std::size_t>(count));
			continue;
		}
		if (count < 0 && errno == EINTR && !Stopping())
		{
			continue;
		}
		_lostLines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
		return;
	}
}

void LogSink::flush_()
{
	WritePending(RunDeadline());
}

void LogSink::WritePending(std::optional<Clock::time_point> deadline)
{
	if (_descriptor < 0)
	{
		_pending.Clear();
		return;
	}
	const HeldBrokenPipe held;
	while (!_pending.Empty())
	{
		auto bytes = _pending.Front();
		if (_mayStall)
		{
			if (!Writable(deadline))
			{
				break;
			}
			// A pipe that poll finds writable takes this much without blocking.
			bytes = bytes.substr(0, PIPE_BUF);
		}
		const auto count = ::write(_descriptor, bytes.data(), bytes.size());
		if (count > 0)
		{
			_pending.Take(static_cast<std::size_t>(count));
			continue;
		}
		const int reason = count < 0 ? errno : 0;
		if (reason == EINTR && !Stopping())
		{
			continue;
		}
		if (reason == EINTR || reason == EAGAIN || reason == EWOULDBLOCK)
		{
			break; // held, to be tried again
		}
		// The lines are lost; later ones are tried again, as the cause may pass.
		Fail("written", reason);
		_pending.Clear();
	}
}

bool LogSink::Writable(std::optional<Clock::time_point> deadline)
{
	for (;;)
	{
		auto wait = std::chrono::milliseconds(0);
		if (!Stopping())
		{
			wait = QuitCheck;
			if (deadline)
			{
				wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()), {}, wait);
			}
		}
		pollfd entry { _descriptor, POLLOUT, 0 };
		const auto start = Clock::now();
		const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
		_waited += Clock::now() - start;
		if (ready > 0 || (ready < 0 && errno != EINTR))
		{
			// Writable, or a reader gone or a fault the write then names.
			return true;
		}
		// Without a deadline only a quit ends the wait; a signal asks again.
		if ((ready == 0 && deadline && Clock::now() >= *deadline) || wait.count() == 0)
		{
			return false;
		}
	}
}

LogSink::Clock::time_point LogSink::RunDeadline()
{
	const auto now = Clock::now();
	if (now - _secondStart >= std::chrono::seconds(1))
	{
		_secondStart = now;
		_waited = {};
	}
	return now + (WaitPerSecond - _waited);
}

bool LogSink::Stopping() const
{
	return _stop && _stop();
}

void LogSink::Fail(const char* what, int error)
{
	if (!_failed.exchange(true))
	{
		std::fprintf(stderr, "%s: the log could not be %s: %s\n", _name.c_str(), what,
		             output::SystemReason(error).c_str());
		std::fflush(stderr);
	}
}

} // namespace velmorand
