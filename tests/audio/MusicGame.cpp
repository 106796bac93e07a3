// musicgame SECONDS ARGUMENTS...: the game program as main runs it with ARGUMENTS,
// where the first music entry is played, as the audio window's music tab plays it,
// once the start level is loaded; the game ends when the track has played out, or
// SECONDS after it began when that is not 0. It prints the most the track held
// ("held <bytes>"), so that a test hears and weighs what the game itself plays.

#include "Arguments.h"
#include "Audio/AudioManager.h"
#include "Common/EventManager.h"
#include "Common/LogSink.h"
#include "Game.h"
#include "Locator.h"
#include "Resources/ResourcesInterface.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
	using namespace velmorand;
	if (argc < 2)
	{
		std::fputs("usage: musicgame SECONDS ARGUMENTS...\n", stderr);
		return 2;
	}
	const double seconds = std::atof(argv[1]);
	std::vector<char*> rest = { argv[0] };
	rest.insert(rest.end(), argv + 2, argv + argc);
	int exitCode = 1;
	Arguments args;
	if (!ParseArguments(static_cast<int>(rest.size()), rest.data(), args, exitCode))
	{
		return exitCode;
	}
	auto game = std::make_unique<Game>(std::move(args));
	if (!game->Initialize() || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		return 1;
	}
	std::string entry;
	std::chrono::steady_clock::time_point began;
	uint64_t held = 0;
	const auto quit = []
	{
		SDL_Event event {};
		event.type = SDL_QUIT;
		SDL_PushEvent(&event);
	};
	// The ticks come between frames, and during the start level's load.
	Locator::eventManager.value().GetQueue<SDL_Event>().AddHandler(
	    [&](const SDL_Event& event)
	    {
		    if (event.type != SDL_USEREVENT)
		    {
			    return;
		    }
		    auto& audio = Locator::audioManager.value();
		    if (const auto* manager = dynamic_cast<const audio::AudioManager*>(&audio))
		    {
			    held = std::max(held, manager->MusicBytesHeld());
		    }
		    if (entry.empty())
		    {
			    // The level's load stops every sound, and asks for events while it runs.
			    if (game->GetFrameCount() == 0)
			    {
				    return;
			    }
			    if (audio.GetMusicEntries().empty())
			    {
				    std::fputs("musicgame: no music entry\n", stderr);
				    quit();
				    return;
			    }
			    entry = audio.GetMusicEntries().front();
			    began = std::chrono::steady_clock::now();
			    audio.PlayMusic(entry, audio::PlayType::Once);
			    return;
		    }
		    const bool playing = Locator::resources.value().GetSounds().Contains(resources::MakeResourceId(entry));
		    if (!playing ||
		        (seconds > 0 && std::chrono::steady_clock::now() - began > std::chrono::duration<double>(seconds)))
		    {
			    std::fprintf(stderr, "musicgame: the track %s\n", playing ? "played its time" : "ended");
			    quit();
		    }
	    });
	std::atomic<bool> done = false;
	std::thread ticker(
	    [&done]
	    {
		    while (!done)
		    {
			    SDL_Event tick {};
			    tick.type = SDL_USEREVENT;
			    SDL_PushEvent(&tick);
			    std::this_thread::sleep_for(std::chrono::milliseconds(10));
		    }
	    });
	// The frame loop goes on only once an event has come in (a window's first events
	// in a real game); the first tick is in the queue before the run, so that a busy
	// machine that starts the ticker late cannot end the run before its first frame.
	{
		SDL_Event first {};
		first.type = SDL_USEREVENT;
		SDL_PushEvent(&first);
	}
	const bool ran = game->Run();
	done = true;
	ticker.join();
	const auto log = game->GetLog();
	const uint32_t frames = game->GetFrameCount();
	game.reset();
	std::printf("held %llu\n", static_cast<unsigned long long>(held));
	std::fprintf(stderr, "musicgame: %u frames, %s\n", frames, entry.empty() ? "no track" : entry.c_str());
	return ran && !log->Failed() ? 0 : 1;
}
