// The kit's callback thread: day/night and infrared changes are posted by
// the frame side and delivered to the program's callbacks on this thread.
// stop() drops what is still pending and waits for a running callback, so no
// callback runs once it has returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "csdk.h"
#include "csdk_config.h"
#include "csdk_trace.h"

namespace csdksim {

struct Callbacks {
    void (*dayNight)(csdk_daynight) = nullptr;
    void (*irCut)(bool) = nullptr;
    void (*irLed)(bool) = nullptr;
    bool any() const { return dayNight || irCut || irLed; }
};

class CallbackThread {
public:
    // Starts the thread when any callback is set.
    void start(const Callbacks& callbacks, Trace* trace);
    // Queues a change for its callback; nothing when that callback is not set.
    void post(TimedChange::Kind kind, int value);
    void stop();
    bool onThisThread() const;

private:
    void run();

    struct Change {
        TimedChange::Kind kind;
        int value;
    };
    Callbacks mCallbacks;
    Trace* mTrace = nullptr;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Change> mPending;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace csdksim
