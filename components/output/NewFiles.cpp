#include "velmorand/output/NewFiles.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace velmorand::output
{
namespace
{
// A program writes one output at a time; a few more allow for the game's threads.
constexpr std::size_t k_Records = 8;

enum Slot : int
{
	Free,
	Filling, // taken, its path being copied in
	Held,
};

struct Record
{
	std::atomic<int> slot = Free;
	char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<Record, k_Records> s_records;

constexpr std::array<int, 3> k_Endings = { SIGINT, SIGTERM, SIGHUP };

// Whether this record installed the handler of each ending signal, and how many files
// are recorded; changed under the mutex, outside any handler.
std::mutex s_handlersMutex;
std::array<bool, k_Endings.size()> s_installed {};
int s_recorded = 0;

void EndBySignal(int signal)
{
	RemoveNewFiles();
	struct sigaction byDefault
	{
	};
	byDefault.sa_handler = SIG_DFL;
	sigemptyset(&byDefault.sa_mask);
	sigaction(signal, &byDefault, nullptr);
	raise(signal); // delivered once this handler returns, and ends the program
}

// Only where the signal would end the program anyway: one ignored, or caught by the
// program itself, keeps its own handling.
void InstallHandlers()
{
	for (std::size_t i = 0; i < k_Endings.size(); ++i)
	{
		struct sigaction current
		{
		};
		if (sigaction(k_Endings[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
		    current.sa_handler != SIG_DFL)
		{
			continue;
		}
		struct sigaction action
		{
		};
		action.sa_handler = EndBySignal;
		sigfillset(&action.sa_mask);
		s_installed[i] = sigaction(k_Endings[i], &action, nullptr) == 0;
	}
}

void RestoreHandlers()
{
	for (std::size_t i = 0; i < k_Endings.size(); ++i)
	{
		struct sigaction current
		{
		};
		const bool ours = s_installed[i] && sigaction(k_Endings[i], nullptr, &current) == 0 &&
		                  (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == EndBySignal;
		s_installed[i] = false;
		if (!ours)
		{
			continue;
		}
		struct sigaction byDefault
		{
		};
		byDefault.sa_handler = SIG_DFL;
		sigemptyset(&byDefault.sa_mask);
		sigaction(k_Endings[i], &byDefault, nullptr);
	}
}
} // namespace

int RecordNewFile(const char* path)
{
	const std::size_t length = std::strlen(path);
	if (length >= PATH_MAX)
	{
		return -1;
	}
	for (std::size_t i = 0; i < s_records.size(); ++i)
	{
		int free = Free;
		if (s_records[i].slot.compare_exchange_strong(free, Filling))
		{
			std::memcpy(s_records[i].path, path, length + 1);
			s_records[i].slot.store(Held);
			const std::lock_guard lock(s_handlersMutex);
			if (s_recorded++ == 0)
			{
				InstallHandlers();
			}
			return static_cast<int>(i);
		}
	}
	return -1;
}

void ForgetNewFile(int record)
{
	if (record < 0 || static_cast<std::size_t>(record) >= s_records.size())
	{
		return;
	}
	s_records[static_cast<std::size_t>(record)].slot.store(Free);
	const std::lock_guard lock(s_handlersMutex);
	if (--s_recorded == 0)
	{
		RestoreHandlers();
	}
}

void RemoveNewFiles()
{
	for (auto& record : s_records)
	{
		if (record.slot.load() == Held)
		{
			::unlink(record.path);
		}
	}
}

} // namespace velmorand::output
