// zust::Deadline: an absolute point on the monotonic clock, for the blocking
// waits of this folder. Waits always run on CLOCK_MONOTONIC so that a change
// of the wall clock neither shortens nor stretches them.
#pragma once

#include <time.h>

namespace zust {

class Deadline {
public:
    // A deadline ms milliseconds from now; 0xFFFFFFFF gives no limit.
    explicit Deadline(unsigned int ms);

    bool isInfinite() const { return mInfinite; }
    // True once the monotonic clock has reached the deadline (never when infinite).
    bool hasPassed() const;
    // The absolute CLOCK_MONOTONIC time; meaningless when infinite.
    const struct timespec& absTime() const { return mAbs; }

    static struct timespec now();

private:
    struct timespec mAbs;
    bool mInfinite;
};

}  // namespace zust
