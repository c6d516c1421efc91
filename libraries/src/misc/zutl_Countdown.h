// zutl::Countdown: a small restartable timer of an unsigned 32-bit period in
// milliseconds and a start tick. It has expired when the ticks since its start,
// taken as an unsigned 32-bit difference, reach the period, so the tick may
// wrap at 2^32 (answers stay right for periods below about 49.7 days, looked
// at within 2^32 ms of the start). A period of 0 is expired from the start;
// the period 0xFFFFFFFF (NEVER) never expires and its remaining time is always
// 0xFFFFFFFF. A period taken from an ElapsedTime is the low 32 bits of its
// count (-1 ms gives NEVER). Every question reads the clock anew.
//
// Two clocks, one behaviour:
//  - zutl::Countdown reads the logic tick (zutl::LogicClock), which tests can
//    freeze and move: application timers (alarm grace, holds, heartbeats).
//  - zutl::MonotonicCountdown always reads the real monotonic tick
//    (zu_tickcount): for blocking code that waits with a time-out, which must
//    never hang on a frozen test clock.
// A countdown is a plain value without a lock; one thread uses it at a time.
#pragma once

#include <cstdint>

#include "zu_cstring.h"
#include "zutl_ElapsedTime.h"
#include "zutl_LogicClock.h"

namespace zutl {

template <uint32_t (*Tick)()>
class BasicCountdown {
public:
    static constexpr uint32_t NEVER = 0xFFFFFFFFu;

    BasicCountdown(uint32_t periodMs = 0) : mPeriod(periodMs), mStart(Tick()) {}
    BasicCountdown(const ElapsedTime& period)
        : mPeriod(static_cast<uint32_t>(static_cast<uint64_t>(period.mMilliseconds))), mStart(Tick())
    {
    }
    virtual ~BasicCountdown() {}

    // Starts a full period now.
    void restart() { mStart = Tick(); }
    // Starts the given period now.
    void restart(uint32_t periodMs)
    {
        mPeriod = periodMs;
        mStart = Tick();
    }
    void restart(const ElapsedTime& period)
    {
        restart(static_cast<uint32_t>(static_cast<uint64_t>(period.mMilliseconds)));
    }
    // Expired at once; the next restart() begins a full period.
    void expire() { mStart = Tick() - mPeriod; }

    bool isExpired() const
    {
        if (mPeriod == NEVER)
            return false;
        return elapsed() >= mPeriod;
    }
    // The time still allowed (0 once expired; NEVER for the never period).
    uint32_t remaining() const
    {
        if (mPeriod == NEVER)
            return NEVER;
        const uint32_t e = elapsed();
        return e < mPeriod ? mPeriod - e : 0;
    }
    // Ticks since the start, unsigned 32-bit.
    uint32_t elapsed() const { return Tick() - mStart; }

    uint32_t getPeriod() const { return mPeriod; }
    void setPeriod(uint32_t periodMs) { mPeriod = periodMs; }
    uint32_t getStart() const { return mStart; }
    void setStart(uint32_t startTick) { mStart = startTick; }

private:
    uint32_t mPeriod;
    uint32_t mStart;
};

typedef BasicCountdown<&LogicClock::tickcount> Countdown;
typedef BasicCountdown<&zu_tickcount> MonotonicCountdown;

}  // namespace zutl
