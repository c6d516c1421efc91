#include "zust_Mutex.h"

#include <errno.h>

#include "zust_Deadline.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zust {

namespace {

// pthread_mutex_clocklock is the only lock that waits on the monotonic clock;
// ThreadSanitizer does not intercept it, so its effect is announced by hand.
int clockLock(pthread_mutex_t* mutex, const struct timespec* absDeadline)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, absDeadline);
    __tsan_mutex_post_lock(mutex, __tsan_mutex_try_lock | (rc != 0 ? __tsan_mutex_try_lock_failed : 0), 0);
    return rc;
#else
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, absDeadline);
#endif
}

}  // namespace

Mutex::Mutex(bool initiallyLocked) : zutl::SmartPtr<zu_mutex_object>(new zu_mutex_object)
{
    zu_mutex_object* object = get();
    object->owner.store(pthread_t());
    object->depth = 0;
    object->initialized = false;
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) == 0) {
        if (pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(&object->mutex, &attributes) == 0) {
            object->initialized = true;
        }
        pthread_mutexattr_destroy(&attributes);
    }
    if (!object->initialized) {
        // Without a platform mutex the handle is empty: every operation answers false.
        removeReference();
        return;
    }
    if (initiallyLocked) {
        wait(WAIT_INFINITE);
    }
}

Mutex::Mutex(const Mutex& other) : WaitObject(), zutl::SmartPtr<zu_mutex_object>(other) {}

Mutex& Mutex::operator=(const Mutex& other)
{
    zutl::SmartPtr<zu_mutex_object>::operator=(other);
    return *this;
}

Mutex::~Mutex()
{
    // Drop the reference while this class's hook is still in force.
    removeReference();
}

void Mutex::uninitializeData()
{
    zu_mutex_object* object = get();
    if (object && object->initialized) {
        pthread_mutex_destroy(&object->mutex);
        object->initialized = false;
    }
}

void Mutex::noteLocked(zu_mutex_object* object) const
{
    if (object->depth++ == 0) {
        object->owner.store(pthread_self(), std::memory_order_relaxed);
    }
}

bool Mutex::wait(unsigned int ms) const
{
    zu_mutex_object* object = get();
    if (!object) {
        return false;
    }
    int rc;
    if (ms == 0) {
        rc = pthread_mutex_trylock(&object->mutex);
    } else if (ms == WAIT_INFINITE) {
        rc = pthread_mutex_lock(&object->mutex);
    } else {
        Deadline deadline(ms);
        do {
            rc = clockLock(&object->mutex, &deadline.absTime());
        } while (rc == EINTR);
    }
    if (rc != 0) {
        return false;
    }
    noteLocked(object);
    return true;
}

bool Mutex::unlock() const
{
    zu_mutex_object* object = get();
    if (!object) {
        return false;
    }
    // Only the holder ever stores itself as owner, so this read is reliable
    // for the calling thread.
    pthread_t owner = object->owner.load(std::memory_order_relaxed);
    if (!pthread_equal(owner, pthread_self())) {
        return false;
    }
    if (--object->depth == 0) {
        object->owner.store(pthread_t(), std::memory_order_relaxed);
    }
    return pthread_mutex_unlock(&object->mutex) == 0;
}

}  // namespace zust
