// zust::TimerThread: a thread that signals its event (automatic reset) every
// period milliseconds until it is stopped.
#pragma once

#include "zust_SimpleThread.h"

namespace zust {

class TimerThread : private SimpleThread {
public:
    explicit TimerThread(unsigned int periodMs);
    ~TimerThread() override;

    using SimpleThread::start;
    using SimpleThread::stop;
    using SimpleThread::isRunning;

    // Signalled once per elapsed period.
    const Event& getEvent() const { return mEvent; }

private:
    using SimpleThread::process;
    void process() override;

    Event mEvent;
    unsigned int mPeriod;
};

}  // namespace zust
