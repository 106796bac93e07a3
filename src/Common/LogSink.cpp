#include "Common/LogFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <velmorand/FileInput.h>
#include <velmorand/output/WholeFile.h>

namespace velmorand
{
namespace
{
// Past this many bytes the records are written before the next flush.
constexpr std::size_t k_PendingLimit = 8 * 1024;

// A reader of a FIFO log that goes away must not end the game by SIGPIPE: while
// alive, the signal a write raises on this thread is held, and taken away unseen.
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
} // namespace

LogFileSink::LogFileSink(std::string path, const std::function<bool()>& stop) : _path(std::move(path))
{
	// A log past the file-size limit is a write that failed, not the end of the game.
	output::MeetFileSizeLimitAsError();
	const auto folder = std::filesystem::path(_path).parent_path();
	std::error_code error;
	if (!folder.empty() && !std::filesystem::exists(folder, error))
	{
		std::filesystem::create_directories(folder, error);
	}
	// Without O_NONBLOCK the open of a FIFO waits for a reader, and a quit could not
	// reach the game there.
	const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
	while ((_descriptor = ::open(_path.c_str(), flags, 0666)) < 0)
	{
		const int reason = errno;
		if (reason == EINTR)
		{
			continue;
		}
		if (reason == ENXIO && IsFifo(_path))
		{
			if (stop())
			{
				return;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(ReopenMilliseconds));
			continue;
		}
		Fail("opened", reason);
		return;
	}
	// Written as any file is: a reader that is slow makes the game wait, not lose lines.
	::fcntl(_descriptor, F_SETFL, ::fcntl(_descriptor, F_GETFL) & ~O_NONBLOCK);
}

LogFileSink::~LogFileSink()
{
	WritePending();
	if (_descriptor >= 0)
	{
		::close(_descriptor);
	}
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& message)
{
	spdlog::memory_buf_t formatted;
	formatter_->format(message, formatted);
	_pending.append(formatted.data(), formatted.size());
	if (_pending.size() >= k_PendingLimit)
	{
		WritePending();
	}
}

void LogFileSink::flush_()
{
	WritePending();
}

void LogFileSink::WritePending()
{
	if (_descriptor < 0 || _pending.empty())
	{
		_pending.clear();
		return;
	}
	const HeldBrokenPipe held;
	std::size_t written = 0;
	while (written < _pending.size())
	{
		const auto count = ::write(_descriptor, _pending.data() + written, _pending.size() - written);
		if (count > 0)
		{
			written += static_cast<std::size_t>(count);
		}
		else if (count < 0 && errno == EINTR)
		{
			continue;
		}
		else
		{
			// The lines are lost; later ones are tried again, as the cause may pass.
			Fail("written", count < 0 ? errno : 0);
			break;
		}
	}
	_pending.clear();
}

void LogFileSink::Fail(const char* what, int error)
{
	if (!_failed.exchange(true))
	{
		std::fprintf(stderr, "%s: the log could not be %s: %s\n", _path.c_str(), what,
		             output::SystemReason(error).c_str());
		std::fflush(stderr);
	}
}

} // namespace velmorand
