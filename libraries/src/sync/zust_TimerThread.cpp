#include "zust_TimerThread.h"

namespace zust {

TimerThread::TimerThread(unsigned int periodMs) : mEvent(false, false), mPeriod(periodMs) {}

TimerThread::~TimerThread()
{
    // The routine uses mEvent: end it before the members go.
    stop(zutl::ElapsedTime(static_cast<int64_t>(15000)));
}

void TimerThread::process()
{
    while (!mStopRequest.wait(mPeriod)) {
        mEvent.signal();
    }
}

}  // namespace zust
