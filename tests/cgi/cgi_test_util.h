// Running a web program as the web server does: an environment of only the
// CGI and kit variables, standard input from a file, the working folder
// <tmp>/<UniqueName>/html (a name of its own per test, so that processes
// found under /proc belong to this test).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zu_program_home.h"
#include "zu_test_support.h"

namespace cgitest {

const int kWaitMs = 60000;

struct Answer {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string uniqueName()
{
    static std::atomic<int> n{0};
    return "CgiProgram_" + std::to_string(getpid()) + "_" + std::to_string(++n);
}

// The file mode creation mask for a scope. A test that hands files to another
// user holds the strictest one (077, a hardened root's default) for its
// whole run: every mode that user depends on must then be set after
// creating, so the test passes under whatever umask it was started with.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : mWas(umask(mask)) {}
    ~ScopedUmask() { umask(mWas); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t mWas;
};

// A folder, or a file, that another user enters or reads: the mode is set
// after creating, since the umask may have taken bits from the one asked.
inline bool makeSharedFolder(const std::string& path, mode_t mode)
{
    return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0;
}
inline bool writeSharedFile(const std::string& path, const std::string& text)
{
    return zutest::writeTextFile(path, text) && chmod(path.c_str(), 0644) == 0;
}

// Opens the home to another user (who enters it and writes in its html
// folder) and copies each file (its path, the name it gets) into a folder
// bin of the home that the user reaches: the build folder may lie where that
// user cannot go (a checkout in a 0700 folder). Answers that folder; what
// fails is added to the test's failures.
inline std::string shareWithOtherUser(const zutest::ProgramHome& home,
                                      const std::vector<std::pair<std::string, std::string>>& copies)
{
    const std::string bin = home.root() + "/bin";
    EXPECT_EQ(0, chmod(home.root().c_str(), 0755));
    EXPECT_EQ(0, chmod(home.home().c_str(), 0755));
    EXPECT_EQ(0, chmod(home.html().c_str(), 0777));
    EXPECT_TRUE(makeSharedFolder(bin, 0755));
    for (const auto& c : copies) {
        std::error_code error;
        const std::string to = bin + "/" + c.second;
        EXPECT_TRUE(std::filesystem::copy_file(c.first, to, error)) << c.first << ": " << error.message();
        EXPECT_EQ(0, chmod(to.c_str(), 0755));
    }
    return bin;
}

// As a page's encodeURIComponent encodes a form value.
inline std::string encodeComponent(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::strchr("-_.!~*'()", c) != nullptr) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// The kit answers at once and traces into the home's trace file.
inline std::vector<std::string> kitEnv(const zutest::ProgramHome& home, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> env = {"CSDK_SIM_PACE=0", "CSDK_SIM_TRACE=" + home.tracePath()};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs the program with exactly env, body on standard input and the home's
// html folder (or workDir) as working folder.
inline Answer runCgi(const zutest::ProgramHome& home, const std::string& program, const std::vector<std::string>& env,
                     const std::string& body = std::string(), const std::vector<std::string>& args = {},
                     const std::string& workDir = std::string(), const std::vector<std::string>& prefix = {})
{
    static std::atomic<int> inputs{0};
    const std::string input = home.root() + "/stdin." + std::to_string(++inputs);
    Answer a;
    if (!zutest::writeTextFile(input, body)) {
        ADD_FAILURE() << "cannot write " << input;
        return a;
    }
    zutest::SpawnOptions o;
    o.env = env;
    o.exactEnv = true;
    o.stdinFile = input;
    o.workDir = workDir.empty() ? home.html() : workDir;
    o.prefix = prefix;
    zutest::ChildProgram child;
    if (!child.start(program, args, o)) {
        ADD_FAILURE() << "cannot start " << program;
        return a;
    }
    a.status = child.wait(kWaitMs);
    a.out = child.output();
    a.err = child.errors();
    return a;
}

}  // namespace cgitest
