// Time-out arithmetic shared by the threads, queues and vaults: durations are
// used as the low 32 bits of their millisecond count, and a budget of ms
// milliseconds is spent against the monotonic tick of zu_tickcount.
#pragma once

#include <cstdint>

#include "zu_cstring.h"
#include "zust_WaitObject.h"
#include "zutl_ElapsedTime.h"

namespace zust {

// A duration as a time-out: the low 32 bits of its millisecond count, so
// -1 ms is the unlimited time-out.
inline unsigned int timeoutOf(const zutl::ElapsedTime& duration)
{
    return static_cast<unsigned int>(static_cast<uint64_t>(duration.mMilliseconds) & 0xFFFFFFFFu);
}

// A time-out as a duration whose low 32 bits give it back.
inline zutl::ElapsedTime durationOf(unsigned int ms) { return zutl::ElapsedTime(static_cast<int64_t>(ms)); }

// What is left of a budget of ms milliseconds started at the tick start:
// unlimited stays unlimited, a spent budget gives 0.
inline unsigned int remainingOf(uint32_t start, unsigned int ms)
{
    if (ms == WAIT_INFINITE) {
        return ms;
    }
    uint32_t elapsed = zu_tickcount() - start;
    return ms > elapsed ? ms - elapsed : 0u;
}

}  // namespace zust
