// zust::BasicThread<0>: one platform thread with a stop request and a
// stopped signal; zust::SimpleThread: the same with a single work routine.
//
// A thread object is created stopped. start() runs process() on a new thread;
// the thread ends when its routine returns (on the stop request or on its
// own), and the stopped event is signalled again. A stopped object can be
// started again: start() first joins a thread that ended on its own.
//
// stop() signals the stop request and waits for the routine to return within
// its time-out. Threads are never cancelled: a thread that misses the
// deadline keeps running, stop() reports it on standard error and answers
// false, and the owner must then not free what the thread uses (leak the
// object instead). stop() called from the thread itself does not wait for
// itself and answers false. A derived class stops the thread in its own
// destructor, before its members go; the base destructor stops it with 15 s
// and reports a failure on standard error (destructors never throw).
//
// start(), stop() and the state queries may be called from any thread.
#pragma once

#include <pthread.h>

#include <mutex>

#include "zust_Event.h"
#include "zutl_ElapsedTime.h"

namespace zust {

template <int N>
class BasicThread {
public:
    BasicThread();
    virtual ~BasicThread();

    // False when the thread already runs or cannot be created.
    virtual bool start();
    // True when the thread was not running or ended within the time-out.
    virtual bool stop(const zutl::ElapsedTime& timeout);
    // The thread's work, called with 0.
    virtual void process(int) = 0;

    // The platform thread's entry.
    static void* staticThreadProc(void* startRecord);

    // True from start() until the work routine has returned.
    bool isRunning() const { return !mStopped.wait(0); }
    // True once stop() was called, until the next start().
    bool isStopRequested() const { return mStopRequest.wait(0); }

    BasicThread(const BasicThread&) = delete;
    BasicThread& operator=(const BasicThread&) = delete;

protected:
    Event mStopRequest;  // manual reset; set by stop(), watched by the routine
    Event mStopped;      // manual reset; signalled while no thread runs

private:
    // Joins the ended thread, unless it is the calling thread itself.
    void reap();

    std::mutex mHandleLock;  // guards the handle against concurrent start/stop
    pthread_t mThread;
    bool mJoinable;
};

extern template class BasicThread<0>;

class SimpleThread : public BasicThread<0> {
public:
    ~SimpleThread() override;

    void process(int) override;
    // The work; it should return soon after the stop request is signalled.
    virtual void process() = 0;
};

}  // namespace zust
