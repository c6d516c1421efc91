/*
 * Frames per second from a time-windowed queue: update() adds one entry per frame, and calcFps()
 * divides the entry count by the span from the oldest entry to the newest.
 */
#include "zutl_FpsCalculator.h"

namespace zutl {

FpsCalculator::FpsCalculator(uint32_t windowSeconds)
    : mFrames(ElapsedTime::fromSeconds(static_cast<double>(windowSeconds)))
{
}

FpsCalculator::~FpsCalculator() {}

void FpsCalculator::update(const TimeStamp& time) { mFrames.insert(true, time); }

double FpsCalculator::calcFps() const
{
    if (mFrames.empty())
        return -1.0;
    // Example: frames at 0, 500 and 1000 ms give 3 / 1.0 = 3.0; a single frame gives span 0 and so
    // 0.0.
    const double span = static_cast<double>((mFrames.newestTime() - mFrames.oldestTime()).mMilliseconds) / 1000.0;
    if (span > 0)
        return static_cast<double>(mFrames.size()) / span;
    return 0.0;
}

void FpsCalculator::reset() { mFrames.clear(); }

bool FpsCalculator::setTimeWindow(uint32_t seconds)
{
    if (seconds == 0)
        return false;
    mFrames = TimeQueue<bool>(ElapsedTime::fromSeconds(static_cast<double>(seconds)));
    return true;
}

}  // namespace zutl
