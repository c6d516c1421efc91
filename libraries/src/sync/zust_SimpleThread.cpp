#include "zust_SimpleThread.h"

#include <stdio.h>

#include <exception>
#include <string>

#include "zust_Timeout.h"
#include "zutl_Exception.h"

namespace zust {

namespace {

// What the new thread needs; it holds its own handle of the stopped event so
// that signalling the end never touches the thread object.
template <int N>
struct StartRecord {
    BasicThread<N>* thread;
    Event stopped;
};

const char* const DESTRUCTOR_PATH = "../../../../../libraries/src/misc/../sync/zust_SimpleThread";
const int DESTRUCTOR_LINE = 246;

}  // namespace

template <int N>
BasicThread<N>::BasicThread() : mStopRequest(true, false), mStopped(true, true), mThread(), mJoinable(false)
{
}

template <int N>
BasicThread<N>::~BasicThread()
{
    bool stopped = false;
    try {
        stopped = stop(zutl::ElapsedTime(static_cast<int64_t>(15000)));
    } catch (...) {
    }
    if (!stopped) {
        std::string text = zutl::locatedMessage(DESTRUCTOR_PATH, DESTRUCTOR_LINE, "zutl::BasicThread",
                                                "~BasicThread() - Could not stop the thread.");
        fprintf(stderr, "%s\n", text.c_str());
        fflush(stderr);
        std::lock_guard<std::mutex> guard(mHandleLock);
        if (mJoinable) {
            // Nobody will join it any more; it frees itself when it ends.
            pthread_detach(mThread);
            mJoinable = false;
        }
    }
}

template <int N>
void BasicThread<N>::reap()
{
    std::lock_guard<std::mutex> guard(mHandleLock);
    // Only a thread that has signalled its end: another caller may have
    // started a new one since, and that one is not ours to wait for (start()
    // joins the old one before it makes a new one).
    if (mJoinable && mStopped.wait(0) && !pthread_equal(mThread, pthread_self())) {
        pthread_join(mThread, nullptr);
        mJoinable = false;
    }
}

template <int N>
bool BasicThread<N>::start()
{
    std::lock_guard<std::mutex> guard(mHandleLock);
    if (!mStopped.wait(0)) {
        return false;
    }
    if (mJoinable) {
        // The previous thread ended on its own; it has signalled its end, so
        // this join returns at once.
        if (pthread_equal(mThread, pthread_self())) {
            pthread_detach(mThread);
        } else {
            pthread_join(mThread, nullptr);
        }
        mJoinable = false;
    }
    mStopped.reset();
    mStopRequest.reset();
    StartRecord<N>* record = new StartRecord<N>{this, mStopped};
    if (pthread_create(&mThread, nullptr, &BasicThread<N>::staticThreadProc, record) != 0) {
        delete record;
        mStopped.signal();
        return false;
    }
    mJoinable = true;
    return true;
}

template <int N>
bool BasicThread<N>::stop(const zutl::ElapsedTime& timeout)
{
    if (mStopped.wait(0)) {
        reap();
        return true;
    }
    mStopRequest.signal();
    {
        std::lock_guard<std::mutex> guard(mHandleLock);
        if (mJoinable && pthread_equal(mThread, pthread_self())) {
            // The routine runs in this very call stack: it ends once it returns.
            return false;
        }
    }
    if (mStopped.wait(timeoutOf(timeout))) {
        reap();
        return true;
    }
    fprintf(stderr, "zust::BasicThread::stop() - The thread did not stop within %u ms.\n", timeoutOf(timeout));
    fflush(stderr);
    return false;
}

template <int N>
void* BasicThread<N>::staticThreadProc(void* startRecord)
{
    StartRecord<N>* record = static_cast<StartRecord<N>*>(startRecord);
    try {
        record->thread->process(0);
    } catch (const std::exception& e) {
        fprintf(stdout, "Caught exception in zust::BasicThread: %s\n", e.what());
        fflush(stdout);
    } catch (...) {
        fprintf(stdout, "Caught unknown exception in zust::BasicThread.\n");
        fflush(stdout);
    }
    Event stopped = record->stopped;
    delete record;
    stopped.signal();
    return nullptr;
}

template class BasicThread<0>;

SimpleThread::~SimpleThread() {}

void SimpleThread::process(int) { process(); }

}  // namespace zust
