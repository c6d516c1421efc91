/*
 * Starts test children with posix_spawnp, optionally behind a configured emulator command and a
 * host prefix command, and reports how each ended as an exit status or 128 plus the signal number.
 * spawnWith builds the argument list, the environment and the spawn file actions. Both
 * spawnProgram and ChildProgram::start go through it. The waiting functions poll against a
 * monotonic deadline, so a stuck child ends the wait instead of hanging the test. ChildProgram
 * owns one child, its two output pipes and a wake pipe. A reader thread appends what the child
 * writes under mMutex and notifies mChanged, which waitForOutput and wait block on. Call start
 * first; wait reaps the child, drains the remaining output and only then stops the reader.
 */
#include "zu_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <sstream>

extern char** environ;

namespace zutest {

namespace {

// Splits the ZU_TEST_EMULATOR text at commas and drops empty pieces, so "emu,,-x" gives {"emu",
// "-x"}. Without the macro the list is empty and every program runs directly.
std::vector<std::string> emulatorCommand()
{
    std::vector<std::string> parts;
#ifdef ZU_TEST_EMULATOR
    std::stringstream emu(ZU_TEST_EMULATOR);
    std::string part;
    while (std::getline(emu, part, ','))
        if (!part.empty())
            parts.push_back(part);
#endif
    return parts;
}

// An entry without '=' is entirely its own name, because find answers npos and substr then takes
// the whole string.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// With exactEnv the given entries are the whole environment. Otherwise inherited entries whose
// names match an added entry are dropped and the added entries are appended, so the test's PATH
// stays while an added A=2 displaces an inherited A=1.
std::vector<std::string> childEnvironment(const SpawnOptions& o)
{
    if (o.exactEnv)
        return o.env;
    // glibc's getenv takes the first entry of a name: an added variable must
    // replace the inherited one, not follow it.
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& add : o.env)
            replaced = replaced || nameOf(add) == nameOf(entry);
        if (!replaced)
            envs.push_back(entry);
    }
    envs.insert(envs.end(), o.env.begin(), o.env.end());
    return envs;
}

// The pointers point into texts, so texts must outlive the returned array and must not be resized
// meanwhile. The trailing nullptr is the terminator that exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> p;
    for (std::string& t : texts)
        p.push_back(&t[0]);
    p.push_back(nullptr);
    return p;
}

// outFd/errFd >= 0: the child's standard output/error (a pipe's write end).
int spawnWith(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& o, int outFd,
              int errFd)
{
    // native skips the emulator even when one is configured.
    const std::vector<std::string> emulator = o.native ? std::vector<std::string>() : emulatorCommand();
    // Example: prefix {"env","Y=2"}, emulator {"emu"}, argv0 "n", path "p", args {"a"} gives env
    // Y=2 emu -0 n p a and runs "env". With no emulator, argv0 "n" and no prefix it gives n a and
    // runs "p".
    std::vector<std::string> argv = o.prefix;
    std::string file;
    if (!emulator.empty()) {
        argv.insert(argv.end(), emulator.begin(), emulator.end());
        if (!o.argv0.empty()) {
            argv.push_back("-0");
            argv.push_back(o.argv0);
        }
        argv.push_back(path);
    } else if (!o.argv0.empty()) {
        if (!o.prefix.empty())
            return -1;  // no host command passes a chosen argv[0] on
        argv.push_back(o.argv0);
        file = path;
    } else {
        argv.push_back(path);
    }
    // Unless a chosen argv0 set it, the file run is argv[0]: the prefix's first word, the
    // emulator, or the path itself.
    if (file.empty())
        file = argv[0];
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envs = childEnvironment(o);
    std::vector<char*> cargv = pointers(argv);
    std::vector<char*> cenv = pointers(envs);

    // The file actions run in the child in the order added: input, output and error first, and the
    // chdir last. Relative stdinFile, stdoutFile and stderrFile paths are therefore opened from
    // the test's folder, not from workDir.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    bool ok = true;
    if (!o.stdinFile.empty())
        ok = ok && posix_spawn_file_actions_addopen(&actions, 0, o.stdinFile.c_str(), O_RDONLY, 0) == 0;
    const int create = O_WRONLY | O_CREAT | O_TRUNC;
    // A pipe end passed in by ChildProgram takes precedence over stdoutFile. The dup2 copy on
    // descriptor 1 does not carry the pipe's close-on-exec flag, so the child keeps it.
    if (outFd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&actions, outFd, 1) == 0;
    else if (!o.stdoutFile.empty())
        ok = ok && posix_spawn_file_actions_addopen(&actions, 1, o.stdoutFile.c_str(), create, 0644) == 0;
    if (errFd >= 0)
        ok = ok && posix_spawn_file_actions_adddup2(&actions, errFd, 2) == 0;
    else if (!o.stderrFile.empty())
        ok = ok && posix_spawn_file_actions_addopen(&actions, 2, o.stderrFile.c_str(), create, 0644) == 0;
    // addchdir_np is a glibc extension.
    if (!o.workDir.empty())
        ok = ok && posix_spawn_file_actions_addchdir_np(&actions, o.workDir.c_str()) == 0;

    pid_t pid = -1;
    // posix_spawnp looks a bare name up in PATH; the working folder only
    // applies in the child, so a relative program path is taken from the test's.
    if (ok && posix_spawnp(&pid, file.c_str(), &actions, nullptr, cargv.data(), cenv.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Any failed file action or failed spawn yields -1. After a successful init, every path
    // destroys the actions.
    return ok ? pid : -1;
}

// Example: exit(3) gives 3, and death by SIGTERM gives 128 + SIGTERM. Any other status yields -1.
int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Uses CLOCK_MONOTONIC so that changes to the wall clock cannot move a deadline.
int64_t nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the child to end; false on time-out (the child is left running).
bool reap(int pid, int timeoutMs, int& status)
{
    // The pause starts at 1 ms and doubles to 2, 4, 8, 16 and 32 ms, then stays at 32 ms because
    // doubling stops once it passes 20 ms. A timeoutMs of zero still checks once.
    const int64_t deadline = nowMs() + timeoutMs;
    long pauseNs = 1000000;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        // A waitpid error other than EINTR, such as no such child, counts as ended with status -1.
        // EINTR simply retries.
        if (r < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (nowMs() >= deadline)
            return false;
        const timespec pause{0, pauseNs};
        nanosleep(&pause, nullptr);
        if (pauseNs < 20000000)
            pauseNs *= 2;
    }
}

}  // namespace

int spawnProgram(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options)
{
    return spawnWith(path, args, options, -1, -1);
}

// Adds the given entries to the inherited environment, with no emulator override and no
// redirection.
int spawnProgram(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    SpawnOptions o;
    o.env = env;
    return spawnProgram(path, args, o);
}

// Blocks without limit. Answers -1 when waitpid does not return this pid.
int waitProgram(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return decodeStatus(status);
}

int waitProgram(int pid, int timeoutMs)
{
    int status = 0;
    // On time-out the child is killed and then reaped with a blocking waitpid, so no zombie is
    // left. ADD_FAILURE records a non-fatal failure and lets the test go on.
    if (!reap(pid, timeoutMs, status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "child " << pid << " still ran after " << timeoutMs << " ms and was killed";
        return -1;
    }
    // -1 here is reap's marker for a failed waitpid.
    return status == -1 ? -1 : decodeStatus(status);
}

bool waitUntilNamed(int pid, const std::string& argv0, int timeoutMs)
{
    // cmdline holds the arguments separated by NULs. Comparing buf as a C string checks only the
    // first argument, so "name\0" "60\0" matches "name". At most 4095 bytes are read. A missing
    // file just means another try, every 2 ms until the deadline.
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    const int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        char buf[4096];
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = -1;
        if (fd >= 0) {
            n = read(fd, buf, sizeof buf - 1);
            close(fd);
        }
        if (n > 0) {
            buf[n] = 0;
            if (argv0 == buf)
                return true;
        }
        if (nowMs() >= deadline)
            return false;
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

// Binding port 0 lets the kernel pick a free port. getsockname reports it in network byte order,
// hence ntohs.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Kills and reaps before stopping the reader, and sets mReaped so running() becomes false.
ChildProgram::~ChildProgram()
{
    if (running()) {
        kill(mPid, SIGKILL);
        int status = 0;
        waitpid(mPid, &status, 0);
        mReaped = true;
    }
    stopReader();
}

bool ChildProgram::start(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options)
{
    // mPid stays set after the child is reaped, so one object starts at most one child
    // successfully.
    if (mPid > 0)
        return false;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    // All three pipes are close-on-exec, so other children started later never inherit these ends.
    if (pipe2(mWake, O_CLOEXEC) != 0) {
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        return false;
    }
    mPid = spawnWith(path, args, options, out[1], err[1]);
    // The parent's write ends must be closed. Otherwise the reader would never see end-of-file,
    // since the parent itself would still hold them open.
    close(out[1]);
    close(err[1]);
    mOut = out[0];
    mErr = err[0];
    // Both flags default to true. Resetting them before the thread starts makes it poll both
    // pipes.
    mOutDone = mErrDone = false;
    mReader = std::thread(&ChildProgram::readLoop, this);
    // The reader is started even when the spawn failed, so stopReader can do the same
    // join-and-close cleanup in every case.
    if (mPid <= 0) {
        stopReader();
        mPid = -1;
        return false;
    }
    return true;
}

void ChildProgram::readLoop()
{
    char buf[4096];
    for (;;) {
        // A finished pipe gets fd -1 below, which makes poll ignore it. The wake pipe is always
        // watched.
        pollfd fds[3] = {{mOut, POLLIN, 0}, {mErr, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        bool outOpen, errOpen;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            outOpen = !mOutDone;
            errOpen = !mErrDone;
        }
        if (!outOpen && !errOpen)
            return;
        if (!outOpen)
            fds[0].fd = -1;
        if (!errOpen)
            fds[1].fd = -1;
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe, or a poll failure other than EINTR, ends the loop. Both
        // streams are then marked done so no waiter blocks forever.
        if (fds[2].revents)
            break;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            // One read of up to 4096 bytes per ready pipe per round. A hang-up also sets revents,
            // and the read then answers 0, which marks that stream done.
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> lock(mMutex);
            if (n > 0)
                (i == 0 ? mOutText : mErrText).append(buf, static_cast<size_t>(n));
            else
                (i == 0 ? mOutDone : mErrDone) = true;
            mChanged.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mOutDone = mErrDone = true;
    mChanged.notify_all();
}

// Writes one wake byte and joins before closing anything, so the reader never polls a closed
// descriptor. Setting every descriptor to -1 makes a second call harmless.
void ChildProgram::stopReader()
{
    if (mReader.joinable()) {
        const char c = 0;
        if (write(mWake[1], &c, 1) < 0) {
            // The reader still ends when the child's pipes close.
        }
        mReader.join();
    }
    for (int* fd : {&mOut, &mErr, &mWake[0], &mWake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// Answers a copy taken under the lock, so the text cannot change underneath the caller.
std::string ChildProgram::output() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutText;
}

std::string ChildProgram::errors() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mErrText;
}

bool ChildProgram::waitForOutput(const std::string& text, int timeoutMs) const
{
    return waitForOutput(text, 1, timeoutMs);
}

namespace {

// Counts non-overlapping matches: "aa" occurs once in "aaa", because the search resumes after each
// match.
size_t occurrences(const std::string& all, const std::string& text)
{
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++n;
    return n;
}

}  // namespace

// Text already present returns at once. Once output has closed with too few matches the answer is
// false. Spurious wakeups just loop, and at the deadline the text is counted one last time.
bool ChildProgram::waitForOutput(const std::string& text, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // steady_clock is the monotonic clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (occurrences(mOutText, text) >= count)
            return true;
        if (mOutDone)
            return false;
        if (mChanged.wait_until(lock, deadline) == std::cv_status::timeout)
            return occurrences(mOutText, text) >= count;
    }
}

// Only a child not yet reaped is signalled, so a pid the system may have reused is never hit.
bool ChildProgram::signal(int sig) { return running() && kill(mPid, sig) == 0; }

// Example: with a 60000 ms limit and a child that ends after 2000 ms, the output wait gets up to
// 58000 ms. A child that used the whole limit still gets 1000 ms. stopReader then closes the pipes
// whether or not they finished.
int ChildProgram::wait(int timeoutMs)
{
    if (mPid <= 0)
        return -1;
    if (!mReaped) {
        const int64_t start = nowMs();
        mStatus = waitProgram(mPid, timeoutMs);
        mReaped = true;
        // The rest of the output: a grandchild that kept the pipes open must not
        // hold the test beyond its time.
        const int64_t left = std::max<int64_t>(timeoutMs - (nowMs() - start), 1000);
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, std::chrono::milliseconds(left), [this] { return mOutDone && mErrDone; });
        lock.unlock();
        stopReader();
    }
    return mStatus;
}

}  // namespace zutest
