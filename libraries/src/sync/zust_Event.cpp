#include "zust_Event.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zust_Deadline.h"

namespace zust {

namespace {

const uint32_t SIGNALLED = 1u;
const uint32_t ONE_WAITER = 2u;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "futex word must be 32 bits");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the event word must be lock-free");

uint32_t* futexWord(zu_event_object* object) { return reinterpret_cast<uint32_t*>(&object->state); }

// Sleeps while the word still holds expected, at most until the absolute
// monotonic deadline (none when null). Wake-ups, time-outs and interruptions
// all just return: the caller re-reads the word.
void futexWait(uint32_t* word, uint32_t expected, const struct timespec* absDeadline)
{
#if defined(SYS_futex_time64)
    // A 32-bit target built with a 64-bit time_t must use the time64 call.
    long call = (sizeof(absDeadline->tv_sec) > sizeof(long)) ? SYS_futex_time64 : SYS_futex;
#else
    long call = SYS_futex;
#endif
    syscall(call, word, FUTEX_WAIT_BITSET_PRIVATE, expected, absDeadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// A plain system call: safe inside a signal handler.
void futexWake(uint32_t* word, int count) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0); }

}  // namespace

Event::Event(bool manualReset, bool initialState) : zutl::SmartPtr<zu_event_object>(new zu_event_object)
{
    get()->state.store(initialState ? SIGNALLED : 0u);
    get()->manualReset = manualReset ? 1 : 0;
}

Event::Event(const Event& other) : WaitObject(), zutl::SmartPtr<zu_event_object>(other) {}

Event& Event::operator=(const Event& other)
{
    zutl::SmartPtr<zu_event_object>::operator=(other);
    return *this;
}

Event::~Event() {}

bool Event::signal() const
{
    zu_event_object* object = get();
    if (!object) {
        return false;
    }
    int savedErrno = errno;
    uint32_t old = object->state.fetch_or(SIGNALLED, std::memory_order_acq_rel);
    if (old >= ONE_WAITER) {
        // A manual-reset event releases every waiter; an automatic one a
        // single waiter, which consumes the signal or sleeps again.
        futexWake(futexWord(object), object->manualReset ? INT_MAX : 1);
    }
    errno = savedErrno;
    return true;
}

bool Event::reset() const
{
    zu_event_object* object = get();
    if (!object) {
        return false;
    }
    object->state.fetch_and(~SIGNALLED, std::memory_order_acq_rel);
    return true;
}

// One look at the word: answers whether it is signalled, consuming the
// signal of an automatic-reset event. Retries only while the word changes
// under it and stays signalled, so the answer is always the true state.
bool Event::tryConsume(zu_event_object* object) const
{
    uint32_t value = object->state.load(std::memory_order_acquire);
    while (value & SIGNALLED) {
        if (object->manualReset) {
            return true;
        }
        if (object->state.compare_exchange_weak(value, value & ~SIGNALLED, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
            return true;
        }
    }
    return false;
}

bool Event::wait(unsigned int ms) const
{
    zu_event_object* object = get();
    if (!object) {
        return false;
    }
    if (tryConsume(object)) {
        return true;
    }
    if (ms == 0) {
        return false;
    }
    Deadline deadline(ms);
    const struct timespec* absDeadline = deadline.isInfinite() ? nullptr : &deadline.absTime();
    for (;;) {
        if (deadline.hasPassed()) {
            return tryConsume(object);
        }
        uint32_t value = object->state.load(std::memory_order_acquire);
        if (value & SIGNALLED) {
            if (tryConsume(object)) {
                return true;
            }
            continue;
        }
        // Register as a sleeper; the futex sleeps only while the word is
        // exactly what we registered, so a signal in between is never missed.
        if (!object->state.compare_exchange_weak(value, value + ONE_WAITER, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
            continue;
        }
        futexWait(futexWord(object), value + ONE_WAITER, absDeadline);
        object->state.fetch_sub(ONE_WAITER, std::memory_order_acq_rel);
        if (tryConsume(object)) {
            return true;
        }
    }
}

}  // namespace zust
