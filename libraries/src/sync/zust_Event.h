// zust::Event: an event with manual or automatic reset. Copies of a handle
// share one event: signalling through any copy wakes waiters on every other.
// The shared state lives as long as any handle.
//
// The state is one lock-free atomic word, and waiters sleep on it with a
// futex, so signal(), reset() and wait(0) take no lock: a POSIX signal handler
// may call signal(), and wait(0) always answers the true state. A successful
// wait of an automatic-reset event consumes the signal (exactly one waiter
// wins each signal); a signal that finds no waiter stays until the next wait.
// Timed waits run on the monotonic clock and ride out spurious wake-ups.
//
// Any thread may use any handle; one handle object must not be assigned on
// one thread while another uses it.
#pragma once

#include <atomic>
#include <cstdint>

#include "zust_WaitObject.h"
#include "zutl_SmartPtr.h"

// The shared state of one event.
struct zu_event_object {
    // Bit 0: signalled. Bits 1 and up: the number of sleeping waiters, so that
    // a signal nobody waits for costs no system call.
    std::atomic<uint32_t> state;
    // 1: stays signalled until reset(); 0: a successful wait clears it.
    uint8_t manualReset;
};

namespace zust {

class Event : public WaitObject, private zutl::SmartPtr<zu_event_object> {
public:
    Event(bool manualReset, bool initialState);
    Event(const Event& other);
    Event& operator=(const Event& other);
    ~Event() override;

    // Sets the event; async-signal-safe. True when done (false for an empty handle).
    bool signal() const;
    // Clears the event. True when done.
    bool reset() const;
    // True when the event was signalled within ms milliseconds (0 polls once,
    // 0xFFFFFFFF waits without limit).
    bool wait(unsigned int ms) const override;

private:
    bool tryConsume(zu_event_object* object) const;
};

}  // namespace zust
