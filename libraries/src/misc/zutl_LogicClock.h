// zutl::LogicClock: the clocks that time-dependent logic reads, in one place so
// that tests can drive time without sleeping.
//  - tickcount(): the millisecond tick behind zutl::Countdown (zu_tickcount,
//    monotonic, wrapping at 2^32);
//  - milliseconds(): the same monotonic clock as a 64-bit count that never
//    wraps in practice; its low 32 bits are tickcount(), so due times kept in
//    it survive the 49.7-day wrap of the tick;
//  - wallMilliseconds(): the wall clock behind zutl::TimeStamp::systemTime and
//    tzOffset, in milliseconds since 1970-01-01 00:00:00 UTC.
// Normally both read the real clocks. setManual() freezes both at given
// readings until useRealClocks(); advance() and the setters move them.
//
// Blocking code (event and mutex waits, polling waits, lock budgets, thread
// and logger stops) never reads these clocks: it reads the monotonic clock
// itself (zu_tickcount, zutl::MonotonicCountdown), so a frozen test clock can
// never hang a wait.
//
// Every function may be called from any thread; the state is a few atomic
// words, so switching clocks is safe while other threads read them.
#pragma once

#include <cstdint>

namespace zutl {

class LogicClock {
public:
    static uint32_t tickcount();
    static uint64_t milliseconds();
    static int64_t wallMilliseconds();

    // Freezes both clocks at these readings (the 64-bit reading starts at the
    // tick, so a test can start just below 2^32 and advance across the wrap).
    static void setManual(uint32_t tick, int64_t wallMilliseconds);
    // Back to the real clocks.
    static void useRealClocks();
    static bool isManual();

    // Move the frozen clocks; no effect on the real ones.
    static void advance(uint32_t milliseconds);  // both clocks
    // Sets the 64-bit reading to the tick (its high word becomes 0).
    static void setTick(uint32_t tick);
    static void setMilliseconds(uint64_t milliseconds);
    static void setWallMilliseconds(int64_t wallMilliseconds);

    LogicClock() = delete;
};

// Freezes the logic clocks for the life of a scope (a test) and gives the
// real clocks back at its end.
class ManualLogicClock {
public:
    explicit ManualLogicClock(uint32_t tick = 0, int64_t wallMilliseconds = 0)
    {
        LogicClock::setManual(tick, wallMilliseconds);
    }
    ~ManualLogicClock() { LogicClock::useRealClocks(); }

    void advance(uint32_t milliseconds) { LogicClock::advance(milliseconds); }
    void setTick(uint32_t tick) { LogicClock::setTick(tick); }
    void setMilliseconds(uint64_t ms) { LogicClock::setMilliseconds(ms); }
    void setWallMilliseconds(int64_t ms) { LogicClock::setWallMilliseconds(ms); }

    ManualLogicClock(const ManualLogicClock&) = delete;
    ManualLogicClock& operator=(const ManualLogicClock&) = delete;
};

}  // namespace zutl
