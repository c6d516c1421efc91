// A call that a fault could leave blocked for ever (opening or reading a
// FIFO that no one writes, opening one for writing that no one reads) runs
// on a thread of its own under a deadline, so that such a fault fails the
// test instead of holding the test program until the run's time-out.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zutest {

// Runs work on a thread of its own and waits at most timeoutMs (monotonic
// clock) for its end. When the time runs out the test fails, and then, until
// the work ends, each FIFO of the list is held open for reading (a writer
// blocked in opening it goes on; what it writes is read and dropped) and is
// opened for writing and closed again (a reader blocked in opening or reading
// it goes on and reads an end of file); a call that not even that ends
// aborts the test program. Answers whether the work ended in time. An
// exception out of the work fails the test.
bool endsWithin(int timeoutMs, const std::vector<std::string>& fifos, const std::function<void()>& work);

}  // namespace zutest
