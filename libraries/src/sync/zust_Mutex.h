// zust::Mutex: a recursive mutex. Copies of a handle share one platform
// mutex; the shared object lives as long as any handle. Destroying a handle
// never unlocks: a mutex that is still locked stays locked.
//
// The thread that holds the mutex obtains it again at once and must unlock as
// many times. Timed locks run on the monotonic clock. No operation throws or
// prints; every one answers false on failure, an empty handle or a time-out.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zust_WaitObject.h"
#include "zutl_SmartPtr.h"

// The shared state of one mutex.
struct zu_mutex_object {
    pthread_mutex_t mutex;  // recursive
    // The holding thread, kept so that an unlock by any other thread is
    // refused before it reaches the platform.
    std::atomic<pthread_t> owner;
    // Lock levels of the holder; touched only by the holder.
    uint32_t depth;
    bool initialized;
};

namespace zust {

class Mutex : public WaitObject, private zutl::SmartPtr<zu_mutex_object> {
public:
    // A new recursive mutex; locked once by the creating thread when
    // initiallyLocked is true.
    explicit Mutex(bool initiallyLocked = false);
    Mutex(const Mutex& other);
    Mutex& operator=(const Mutex& other);
    ~Mutex() override;

    // Locks within ms milliseconds (0 tries once, 0xFFFFFFFF blocks).
    bool wait(unsigned int ms) const override;
    bool lock(unsigned int ms) const { return wait(ms); }
    bool lockExclusive(unsigned int ms) const { return waitExclusive(ms); }

    // Unlocks one level; false when the calling thread does not hold it.
    bool unlock() const;

private:
    void uninitializeData() override;
    void noteLocked(zu_mutex_object* object) const;
};

}  // namespace zust
