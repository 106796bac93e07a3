#pragma once
// The pseudo-random generators game code draws from, with an optional mutex to hold
// while drawing (for implementations that share one generator between threads).

#include <functional>
#include <mutex>
#include <optional>
#include <random>

namespace velmorand
{

class RandomNumberManagerInterface
{
public:
	virtual ~RandomNumberManagerInterface() = default;
	[[nodiscard]] virtual std::mt19937& GetGenerator() = 0;
	[[nodiscard]] virtual std::optional<std::reference_wrapper<std::mutex>> GetMutex() = 0;
};

// One generator per thread, seeded on first use in that thread with the calendar
// time in whole seconds; no mutex.
class RandomNumberManagerProduction final : public RandomNumberManagerInterface
{
public:
	[[nodiscard]] std::mt19937& GetGenerator() override;
	[[nodiscard]] std::optional<std::reference_wrapper<std::mutex>> GetMutex() override { return std::nullopt; }
};

} // namespace velmorand
