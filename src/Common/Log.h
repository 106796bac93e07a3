#pragma once
// The seven named loggers. Log through the SPDLOG_LOGGER_* macros so every record
// carries its call site, with the logger from velmorand::Log(name): outside the game
// (tests, tools) an unregistered name yields a logger that writes nowhere.

#include <array>
#include <memory>
#include <spdlog/spdlog.h>
#include <string_view>

namespace velmorand
{

constexpr std::array<std::string_view, 7> LoggerNames = { "game",  "input",       "graphics", "scripting",
	                                                      "audio", "pathfinding", "ai" };

std::shared_ptr<spdlog::logger> Log(std::string_view name);

} // namespace velmorand
