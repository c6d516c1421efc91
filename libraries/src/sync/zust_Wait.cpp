#include "zust_Wait.h"

#include <errno.h>
#include <time.h>

#include "zu_cstring.h"
#include "zust_Deadline.h"

namespace zust {

void Wait(unsigned int ms)
{
    // An absolute deadline survives interruptions by signals, and the full
    // count is kept (no 32-bit product of microseconds that would wrap).
    Deadline deadline(ms);
    if (deadline.isInfinite()) {
        deadline = Deadline(WAIT_INFINITE - 1);
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline.absTime(), nullptr) == EINTR) {
    }
}

bool Wait(const std::vector<WaitObject*>& objects, unsigned int ms, unsigned int& position)
{
    const uint32_t start = zu_tickcount();
    for (;;) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] && objects[i]->wait(0)) {
                position = static_cast<unsigned int>(i);
                return true;
            }
        }
        Wait(1);
        if (ms != WAIT_INFINITE && static_cast<uint32_t>(zu_tickcount() - start) >= ms) {
            return false;
        }
    }
}

template <std::size_t N>
bool WaitMultiple(const std::vector<WaitObject*>& objects, unsigned int ms, std::bitset<N>& flags)
{
    flags.reset();
    if (objects.size() > N) {
        return false;
    }
    std::vector<WaitObject*> remaining(objects);
    std::size_t callerPosition[N];
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        callerPosition[i] = i;
    }
    unsigned int k = 0;
    if (!Wait(remaining, ms, k)) {
        return false;
    }
    flags.set(callerPosition[k]);
    // Sweep once more for everything else that is already signalled, dropping
    // each object found by moving the last one into its place.
    while (remaining.size() >= 2) {
        remaining[k] = remaining.back();
        callerPosition[k] = callerPosition[remaining.size() - 1];
        remaining.pop_back();
        if (!Wait(remaining, 0, k)) {
            break;
        }
        flags.set(callerPosition[k]);
    }
    return true;
}

template bool WaitMultiple<3>(const std::vector<WaitObject*>&, unsigned int, std::bitset<3>&);

}  // namespace zust
