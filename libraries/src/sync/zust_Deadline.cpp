/*
 * Turns a millisecond count into an absolute monotonic time and compares the clock against it.
 */
#include "zust_Deadline.h"

#include "zust_WaitObject.h"

namespace zust {

struct timespec Deadline::now()
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        ts.tv_sec = 0;
        ts.tv_nsec = 0;
    }
    return ts;
}

Deadline::Deadline(unsigned int ms) : mInfinite(ms == WAIT_INFINITE)
{
    mAbs = now();
    if (mInfinite) {
        return;
    }
    mAbs.tv_sec += static_cast<time_t>(ms / 1000u);
    mAbs.tv_nsec += static_cast<long>(ms % 1000u) * 1000000L;
    // One carry is enough because both parts stay below a second: now 10 s 800000000 ns plus 2500
    // ms gives 12 s 1300000000 ns, stored as 13 s 300000000 ns.
    if (mAbs.tv_nsec >= 1000000000L) {
        mAbs.tv_sec += 1;
        mAbs.tv_nsec -= 1000000000L;
    }
}

bool Deadline::hasPassed() const
{
    if (mInfinite) {
        return false;
    }
    struct timespec t = now();
    if (t.tv_sec != mAbs.tv_sec) {
        return t.tv_sec > mAbs.tv_sec;
    }
    return t.tv_nsec >= mAbs.tv_nsec;
}

}  // namespace zust
