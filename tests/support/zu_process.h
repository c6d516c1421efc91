// Child processes for end-to-end tests: started with posix_spawn (never fork:
// qemu-arm kills forked children), ARM programs through the emulator that
// CMake configures, host programs (/bin/sleep, setpriv) natively.
//
// spawnProgram/waitProgram work on bare process ids; ChildProgram owns one
// child, captures its standard output and standard error through pipes that
// a thread of its own drains (the child never blocks on a full pipe), and
// lets a test read them while the child runs. Under qemu-arm a spawn while
// other threads run may, rarely, leave the child hung before its exec: a
// test that starts many children at once uses spawnProgram with output
// files (cmake/armhf.cmake says more).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zutest {

struct SpawnOptions {
    // "NAME=value" entries. Added to the test's own environment (replacing a
    // variable of the same name), or the child's whole environment when
    // exactEnv is set.
    std::vector<std::string> env;
    bool exactEnv = false;
    // Standard input read from this file; empty: the test's own.
    std::string stdinFile;
    // Standard output and error written to these files (created or emptied);
    // empty: the test's own. ChildProgram captures them instead.
    std::string stdoutFile;
    std::string stderrFile;
    // The child's working folder; empty: the test's.
    std::string workDir;
    // argv[0] as the child sees it; empty: the path. Under the emulator it is
    // handed on with qemu's -0; a native child under a prefix cannot have one.
    std::string argv0;
    // A host command the program runs under, for example
    // {"setpriv", "--reuid=65534", ...}; looked up in PATH.
    std::vector<std::string> prefix;
    // A host program: never started through the emulator.
    bool native = false;
};

// Answers the child's pid, or -1 when it cannot be started. A test program
// that itself runs under the emulator cannot see a failed exec: the child
// then ends with status 127.
int spawnProgram(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options);

// Waits at most timeoutMs (monotonic clock) for the child. Answers its exit
// status, or 128 + signal when a signal ended it. When the time runs out the
// child is killed (SIGKILL) and reaped, the test fails, and the answer is -1.
int waitProgram(int pid, int timeoutMs);

// Waits at most timeoutMs until /proc shows argv0 as the process's first
// argument: the kernel fills it in just after a spawn returns, so a scan of
// /proc right after the spawn may see an empty command line.
bool waitUntilNamed(int pid, const std::string& argv0, int timeoutMs);

// A TCP port that is free on every local address at the time of the call, so
// that a child can bind it (another process may take it later; tests accept
// that small race).
int freePort();

class ChildProgram {
public:
    ChildProgram() = default;
    // A child still running is killed and reaped; never throws.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts the program with standard output and error on pipes (the
    // options' stdoutFile and stderrFile are not used). False when it cannot
    // be started or a child is already held.
    bool start(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options = {});

    int pid() const { return mPid; }
    bool running() const { return mPid > 0 && !mReaped; }

    // Everything the child has written so far.
    std::string output() const;
    std::string errors() const;

    // Waits until standard output holds text (from its start); false when
    // timeoutMs passed or the child closed its output first. Records no
    // failure: the caller decides.
    bool waitForOutput(const std::string& text, int timeoutMs) const;
    // The same until the text occurs at least count times.
    bool waitForOutput(const std::string& text, size_t count, int timeoutMs) const;

    // Sends a signal to a running child; false when there is none.
    bool signal(int sig);

    // Waits for the child's end as waitProgram does (killing it and failing
    // the test after timeoutMs), then for the rest of its output. The status
    // is kept: a second call answers it again.
    int wait(int timeoutMs = 60000);

private:
    void readLoop();
    void stopReader();

    int mPid = -1;
    bool mReaped = false;
    int mStatus = -1;
    int mOut = -1, mErr = -1;  // read ends of the pipes
    int mWake[2] = {-1, -1};   // ends the reader's poll early
    std::thread mReader;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::string mOutText, mErrText;
    bool mOutDone = true, mErrDone = true;
};

}  // namespace zutest
