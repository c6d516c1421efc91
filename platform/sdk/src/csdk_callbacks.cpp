/*
 * Runs the program's day/night and infrared callbacks on one worker thread fed by a mutex-guarded
 * queue. start records the callbacks and starts the thread only when one is set. post queues
 * changes whose callback exists, and run delivers them one at a time. stop sets the stopping flag,
 * drops the queue and joins. Without a thread, post and stop return at once. After stop the joined
 * thread is no longer joinable, so later posts are ignored.
 */
#include "csdk_callbacks.h"

#include <signal.h>

namespace csdksim {

void CallbackThread::start(const Callbacks& callbacks, Trace* trace)
{
    mCallbacks = callbacks;
    mTrace = trace;
    // State is reset before the early return, so a start without callbacks keeps nothing from an
    // earlier session.
    mPending.clear();
    mStopping = false;
    if (!callbacks.any())
        return;
    // The kit's thread takes no signals: they must reach the program's own
    // threads, whose waits (and the paced frame wait) they interrupt.
    sigset_t all, old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so blocking everything just around the creation
    // gives the worker a full mask, while the caller's mask is restored on both paths.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        mThread = std::thread(&CallbackThread::run, this);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void CallbackThread::post(TimedChange::Kind kind, int value)
{
    // Brightness never matches, so it is never queued.
    const bool wanted = (kind == TimedChange::DayNight && mCallbacks.dayNight) ||
                        (kind == TimedChange::IrCut && mCallbacks.irCut) ||
                        (kind == TimedChange::IrLed && mCallbacks.irLed);
    if (!wanted || !mThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending.push_back(Change{kind, value});
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    mWake.notify_one();
}

void CallbackThread::stop()
{
    if (!mThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        // Pending changes are dropped, so none is delivered after stop; join then waits for a
        // callback already running.
        mPending.clear();
    }
    mWake.notify_one();
    mThread.join();
}

bool CallbackThread::onThisThread() const
{
    return mThread.joinable() && mThread.get_id() == std::this_thread::get_id();
}

void CallbackThread::run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        // The predicate covers changes posted before the wait began and spurious wake-ups.
        mWake.wait(lock, [this] { return mStopping || !mPending.empty(); });
        // Stopping is checked before the queue, so queued changes are not delivered once stop was
        // requested.
        if (mStopping)
            return;
        // Copied before unlocking, since post may change the deque while the callback runs.
        const Change c = mPending.front();
        mPending.pop_front();
        lock.unlock();
        // The callback runs unlocked: it may call back into the kit.
        switch (c.kind) {
        case TimedChange::DayNight:
            mTrace->line("callback on_daynight(%d)", c.value);
            mCallbacks.dayNight(c.value);
            break;
        case TimedChange::IrCut:
            mTrace->line("callback on_ircut(%d)", c.value);
            mCallbacks.irCut(c.value != 0);
            break;
        case TimedChange::IrLed:
            mTrace->line("callback on_irled(%d)", c.value);
            mCallbacks.irLed(c.value != 0);
            break;
        case TimedChange::Brightness:
            break;
        }
        lock.lock();
    }
}

}  // namespace csdksim
