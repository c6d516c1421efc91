// zust::WaitObject: the common face of everything a thread can wait on (an
// event to be signalled, a mutex to be locked). Handles are cheap; copies of a
// derived handle share one underlying object.
//
// Time-outs are unsigned 32-bit milliseconds: 0 tries once without waiting,
// 0xFFFFFFFF waits without limit. No operation throws or prints.
#pragma once

namespace zust {

// The time-out that waits without limit.
static const unsigned int WAIT_INFINITE = 0xFFFFFFFFu;

class WaitObject {
public:
    virtual ~WaitObject() {}

    // True when the object was obtained (event signalled, mutex locked)
    // within ms milliseconds.
    virtual bool wait(unsigned int ms) const = 0;

    // The same as wait().
    virtual bool waitExclusive(unsigned int ms) const { return wait(ms); }
};

}  // namespace zust
