// Sleeping and waiting on several objects at once.
//
// The multi-object waits poll: each round polls every object with a time-out
// of 0 (which consumes the signal of an automatic-reset event and takes a
// mutex, which the caller then holds), then sleeps 1 ms. They hold no lock
// between polls. Time-outs are milliseconds, 0xFFFFFFFF without limit; the
// time-out is looked at only after a full round, so even 0 makes one round
// and one 1 ms sleep.
#pragma once

#include <bitset>
#include <cstddef>
#include <vector>

#include "zust_WaitObject.h"

namespace zust {

// Sleeps ms milliseconds on the monotonic clock.
void Wait(unsigned int ms);

// Waits until one of the objects is obtained and stores its position. Null
// entries are skipped; the scan stops at the first object obtained, so later
// objects are not polled.
bool Wait(const std::vector<WaitObject*>& objects, unsigned int ms, unsigned int& position);

// Like Wait, but reports every object found obtained, by position, in flags.
// A list longer than the set of flags answers false with every flag clear.
// One instance: N = 3.
template <std::size_t N>
bool WaitMultiple(const std::vector<WaitObject*>& objects, unsigned int ms, std::bitset<N>& flags);

extern template bool WaitMultiple<3>(const std::vector<WaitObject*>&, unsigned int, std::bitset<3>&);

}  // namespace zust
