// Small helpers of the threading tests: a stopwatch on the monotonic clock
// and a bounded wait for a condition that another thread makes true.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zusttest {

class Stopwatch {
public:
    Stopwatch() : mStart(std::chrono::steady_clock::now()) {}
    long long elapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart).count();
    }

private:
    std::chrono::steady_clock::time_point mStart;
};

// Polls the condition until it holds or limitMs pass; answers its last value.
inline bool eventually(const std::function<bool()>& condition, long long limitMs = 2000)
{
    Stopwatch watch;
    while (!condition()) {
        if (watch.elapsedMs() > limitMs) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The loose upper bound of every timing assertion: runs under qemu,
// sanitizers and parallel CTest are slow.
const long long SLOW_LIMIT_MS = 2000;

}  // namespace zusttest
