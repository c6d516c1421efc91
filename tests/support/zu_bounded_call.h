// A call that a fault could leave blocked for ever (opening or reading a
// FIFO that no one writes) runs on a thread of its own under a deadline, so
// that such a fault fails the test instead of holding the test program until
// the run's time-out.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zutest {

// Runs work on a thread of its own and waits at most timeoutMs (monotonic
// clock) for its end. When the time runs out the test fails, and then, until
// the work ends, each FIFO of the list is opened for writing and closed again,
// which lets a reader blocked in opening or reading it go on (it then reads an
// end of file); a call that not even that ends aborts the test program.
// Answers whether the work ended in time. An exception out of the work fails
// the test.
bool endsWithin(int timeoutMs, const std::vector<std::string>& fifos, const std::function<void()>& work);

}  // namespace zutest
