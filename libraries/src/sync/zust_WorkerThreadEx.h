// zust::WorkerThreadEx<2>: a worker thread that sleeps until one of its two
// request events, its stop request or its idle time-out, and then calls the
// virtual handlers on the worker thread. zust::WorkerThread names the two
// requests "new event" (0) and "timer" (1).
//
// setEvent(i) signals request i and returns; setEvent(i, ms, result) also
// waits until the worker has handled it and hands back onEvent's answer.
// Several signals of one request before the worker wakes count as one. The
// worker polls its three events every millisecond while idle.
// A synchronous request is answered only by a handler that started after it
// was made, never by one that was already running.
//
// onStart() runs in the thread that calls start(), onStop() in the one that
// calls stop(); every other handler runs on the worker thread. An exception
// from a handler ends the worker (printed to standard output, see
// BasicThread); onDeinitialize() then does not run.
//
// Each slot also holds a timer thread of period 0 that nothing starts; stop()
// stops it for completeness.
#pragma once

#include <atomic>
#include <cstdint>

#include "zust_SimpleThread.h"
#include "zust_TimerThread.h"

namespace zust {

template <unsigned char N>
class WorkerThreadEx : public SimpleThread {
    static_assert(N == 2, "the worker waits on its requests and its stop request together");

public:
    // The idle time-out (low 32 bits of its milliseconds; -1 ms never times out).
    explicit WorkerThreadEx(const zutl::ElapsedTime& idleTimeout);
    ~WorkerThreadEx() override;

    // False when the worker already runs; else onStart(), then the thread.
    bool start() override;
    // Stops the worker within the time-out; true when it ended in time.
    bool stop(const zutl::ElapsedTime& timeout) override;

    // Signals request index; throws zutl::Exception for an index above 1.
    bool setEvent(unsigned char index);
    // Signals request index and waits within ms until the worker handled it;
    // stores onEvent's answer through result when not null. False when the
    // worker is stopping or stopped, or on time-out. Throws for an index above 1.
    bool setEvent(unsigned char index, unsigned int ms, int* result);

protected:
    using SimpleThread::process;
    // The worker loop.
    void process() override;

    virtual void onInitialize() {}
    virtual void onDeinitialize() {}
    virtual int onEvent(unsigned char) { return 1; }
    virtual void onTimeOut() {}
    virtual void onStart() {}
    virtual void onStop(const zutl::ElapsedTime&) {}

private:
    struct Slot {
        Slot() : request(false, false), ready(true, true), timer(0), result(-1), waiting(false) {}
        Event request;                // automatic reset; consumed by the worker
        Event ready;                  // manual reset; clear while a request is handled
        TimerThread timer;            // never started by the system
        std::atomic<int32_t> result;  // onEvent's last answer for this slot
        // A synchronous caller waits; taken by the first handler that starts
        // after it, which alone signals ready.
        std::atomic<bool> waiting;
    };

    unsigned int mIdleTimeout;
    Slot mSlots[N];
};

extern template class WorkerThreadEx<2>;

class WorkerThread : public WorkerThreadEx<2> {
public:
    explicit WorkerThread(const zutl::ElapsedTime& idleTimeout);
    ~WorkerThread() override;

protected:
    // Index 0 calls onNewEvent(), index 1 onTimer(); both answer 1, others 0.
    int onEvent(unsigned char index) override;
    virtual void onNewEvent() {}
    virtual void onTimer() {}
};

}  // namespace zust
