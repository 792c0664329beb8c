#pragma once

// Waiting in real-time tests: poll for a condition with a generous limit instead of
// sleeping for a guessed time.

#include <chrono>
#include <thread>

namespace sonelle::testing {

using Steady = std::chrono::steady_clock;

inline double secondsSince(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Polls `condition` every `interval` for up to `limit`; true once it holds.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit,
             std::chrono::milliseconds interval = std::chrono::milliseconds(50))
{
    const auto end = Steady::now() + limit;
    while (Steady::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(interval);
    }
    return condition();
}

}  // namespace sonelle::testing
