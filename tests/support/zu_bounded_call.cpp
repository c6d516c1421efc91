#include "zu_bounded_call.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace zutest {

namespace {

// How long the FIFOs are offered a partner before the call is given up.
const int kReleaseRounds = 600;
const std::chrono::milliseconds kReleasePause(100);

// Opens a read end of each FIFO, without blocking, which lets a writer
// blocked in its open go on; the ends are kept open until the call ended, so
// that the writer's lines find a reader and no SIGPIPE ends the test program.
std::vector<int> holdReaders(const std::vector<std::string>& fifos)
{
    std::vector<int> readers;
    for (const std::string& path : fifos) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            readers.push_back(fd);
    }
    return readers;
}

// Empties the held read ends, so that a writer never blocks on a full FIFO.
void drain(const std::vector<int>& readers)
{
    char bytes[4096];
    for (int fd : readers)
        while (read(fd, bytes, sizeof bytes) > 0) {
        }
}

void offerWriter(const std::vector<std::string>& fifos)
{
    for (const std::string& path : fifos) {
        // Non-blocking (the held read end lets it succeed); wakes a reader
        // waiting in its open.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }
}

}  // namespace

bool endsWithin(int timeoutMs, const std::vector<std::string>& fifos, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::string raised;
    std::thread worker([&] {
        try {
            work();
        } catch (const std::exception& e) {
            raised = e.what();
        } catch (...) {
            raised = "an exception of unknown type";
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });

    bool inTime;
    {
        std::unique_lock<std::mutex> lock(mutex);
        inTime = ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; });
    }
    if (!inTime) {
        ADD_FAILURE() << "the call did not end within " << timeoutMs << " ms";
        const std::vector<int> readers = holdReaders(fifos);
        for (int round = 0;; ++round) {
            offerWriter(fifos);
            drain(readers);
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, kReleasePause, [&] { return done; }))
                break;
            if (round == kReleaseRounds) {
                fprintf(stderr, "the call stays blocked; giving up the test program\n");
                std::abort();
            }
        }
        for (int fd : readers)
            close(fd);
    }
    worker.join();
    if (!raised.empty())
        ADD_FAILURE() << "the call raised: " << raised;
    return inTime;
}

}  // namespace zutest
