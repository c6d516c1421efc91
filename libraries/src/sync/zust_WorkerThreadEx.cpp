/*
 * Runs the worker loop and the calls that feed and stop it. process() waits on the two request
 * events and the stop request together through WaitMultiple; it calls onTimeOut for each idle
 * period with nothing signalled, and onEvent for each signalled slot in index order. A synchronous
 * setEvent clears its slot's ready event, marks the slot as waiting and signals the request. It
 * then waits until the worker signals ready or mStopped. stop() signals the stop request, calls
 * onStop, then stops the thread and each slot's timer, all within one time budget.
 */
#include "zust_WorkerThreadEx.h"

#include <bitset>
#include <vector>

#include "zust_Timeout.h"
#include "zust_Wait.h"
#include "zutl_Exception.h"

namespace zust {

namespace {

const char* const SET_EVENT_PATH = "../../../../../libraries/src/misc/../sync/zust_WorkerThreadEx";
const int SET_EVENT_LINE = 268;
const char* const SYNC_SET_EVENT_PATH = "../../../../../libraries/src/streams/../misc/../sync/zust_WorkerThreadEx";
const int SYNC_SET_EVENT_LINE = 282;

}  // namespace

template <unsigned char N>
WorkerThreadEx<N>::WorkerThreadEx(const zutl::ElapsedTime& idleTimeout) : mIdleTimeout(timeoutOf(idleTimeout))
{
}

template <unsigned char N>
WorkerThreadEx<N>::~WorkerThreadEx()
{
    // The loop uses the slots: end it before they go.
    try {
        // Exceptions from stop or from onStop are swallowed, because the destructor must not
        // throw.
        stop(zutl::ElapsedTime(static_cast<int64_t>(15000)));
    } catch (...) {
    }
}

template <unsigned char N>
bool WorkerThreadEx<N>::start()
{
    if (isRunning()) {
        return false;
    }
    onStart();
    return SimpleThread::start();
}

template <unsigned char N>
bool WorkerThreadEx<N>::stop(const zutl::ElapsedTime& timeout)
{
    // One budget covers every step: with a total of 1000 ms, if the thread takes 600 ms to end,
    // the first timer gets the remaining 400 ms and the next timer gets whatever is left after
    // that.
    const uint32_t start = zu_tickcount();
    const unsigned int total = timeoutOf(timeout);
    mStopRequest.signal();
    onStop(timeout);
    bool ok = SimpleThread::stop(durationOf(remainingOf(start, total)));
    for (unsigned int i = 0; i < N; ++i) {
        if (!mSlots[i].timer.stop(durationOf(remainingOf(start, total)))) {
            ok = false;
        }
        // A request that was signalled but never handled is cleared, so a later start does not act
        // on it.
        mSlots[i].request.reset();
    }
    return ok;
}

template <unsigned char N>
bool WorkerThreadEx<N>::setEvent(unsigned char index)
{
    if (index >= N) {
        ZU_THROW_LOCATED(SET_EVENT_PATH, SET_EVENT_LINE, "zust::WorkerThreadEx", "setEvent - not a valid event.");
    }
    return mSlots[index].request.signal();
}

template <unsigned char N>
bool WorkerThreadEx<N>::setEvent(unsigned char index, unsigned int ms, int* result)
{
    if (index >= N) {
        ZU_THROW_LOCATED(SYNC_SET_EVENT_PATH, SYNC_SET_EVENT_LINE, "zust::WorkerThreadEx",
                         "setEvent - not a valid event.");
    }
    const uint32_t start = zu_tickcount();
    if (mStopRequest.wait(0) || mStopped.wait(0)) {
        return false;
    }
    Slot& slot = mSlots[index];
    // A previous synchronous request on this slot must have finished.
    if (!slot.ready.wait(remainingOf(start, ms))) {
        return false;
    }
    // Clearing ready means the wait below can only succeed on the signal the worker gives for this
    // request.
    slot.ready.reset();
    // The flag is set before the signal, so the handler that wakes for this signal finds it and
    // answers.
    slot.waiting.store(true);
    if (!slot.request.signal()) {
        return false;
    }
    std::vector<WaitObject*> objects{&slot.ready, &mStopped};
    unsigned int position = 0;
    // Wait scans in order, so if ready and mStopped are both signalled, ready wins; position 1
    // means the worker stopped first.
    if (!Wait(objects, remainingOf(start, ms), position) || position != 0) {
        return false;
    }
    if (result) {
        *result = slot.result.load();
    }
    return true;
}

template <unsigned char N>
void WorkerThreadEx<N>::process()
{
    onInitialize();
    // Own handles of the events, so that the loop never reads the slots'
    // handle objects while another thread uses them.
    Event stopRequest = mStopRequest;
    // Only slots 0 and 1 are read, which the static_assert on N guarantees exist. The flag
    // positions follow this list: 0 and 1 are the requests, 2 is the stop request.
    Event request0 = mSlots[0].request;
    Event request1 = mSlots[1].request;
    std::vector<WaitObject*> objects{&request0, &request1, &stopRequest};
    std::bitset<3> flags;
    for (;;) {
        // WaitMultiple returns false only when the idle time-out runs out. With a time-out of
        // 0xFFFFFFFF, onTimeOut is never called.
        while (!WaitMultiple(objects, mIdleTimeout, flags)) {
            onTimeOut();
        }
        // The stop request wins: requests signalled in the same round have already been consumed
        // and are not handled.
        if (flags[2]) {
            break;
        }
        bool stopping = false;
        for (unsigned char i = 0; i < N; ++i) {
            if (!flags[i]) {
                continue;
            }
            // A stop that arrives while handler 0 runs prevents handler 1 from running.
            if (stopRequest.wait(0)) {
                stopping = true;
                break;
            }
            // A handler already running when a caller came may have done its
            // work before the caller's; that caller's request stays signalled
            // and the next handler answers it.
            const bool answers = mSlots[i].waiting.exchange(false);
            // The result is stored before ready is signalled, so the waiting caller reads this
            // answer.
            mSlots[i].result.store(onEvent(i));
            if (answers) {
                mSlots[i].ready.signal();
            }
        }
        if (stopping) {
            break;
        }
    }
    onDeinitialize();
}

template class WorkerThreadEx<2>;

WorkerThread::WorkerThread(const zutl::ElapsedTime& idleTimeout) : WorkerThreadEx<2>(idleTimeout) {}

WorkerThread::~WorkerThread() {}

int WorkerThread::onEvent(unsigned char index)
{
    switch (index) {
    case 0:
        onNewEvent();
        return 1;
    case 1:
        onTimer();
        return 1;
    default:
        return 0;
    }
}

}  // namespace zust
