// The process helpers: what a child sees (environment, standard input,
// working folder, argv[0]), output read while the child runs, the wait's
// time-out, host programs and prefix commands, and the free port.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

using zutest::ChildProgram;
using zutest::SpawnOptions;

// A generous limit for every wait; runs that behave finish far sooner.
const int kWaitMs = 60000;

class ProcessTest : public ::testing::Test {
protected:
    // makeTempDir answers an empty string when it fails. The assertion then stops the test before
    // its body runs.
    void SetUp() override { ASSERT_FALSE(mDir.empty()); }
    void TearDown() override { zutest::removeTree(mDir); }
    // A failed write is recorded as a non-fatal failure, and the path is still returned.
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = mDir + "/" + name;
        EXPECT_TRUE(zutest::writeTextFile(path, text));
        return path;
    }
    // Set when the fixture object is built, before SetUp checks it.
    std::string mDir = zutest::makeTempDir();
};

TEST_F(ProcessTest, ChildSeesExactlyTheGivenEnvironmentInputFolderAndName)
{
    SpawnOptions o;
    o.env = {"A=1", "B=two words"};
    o.exactEnv = true;
    // The explicit length 12 keeps the NUL byte and the bytes after it, which a C-string
    // constructor would cut off. This shows the input reaches the child byte for byte.
    o.stdinFile = file("input", std::string("hello\n\0bytes", 12));
    o.workDir = mDir;
    o.argv0 = "renamed";
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"echo"}, o));
    EXPECT_EQ(3, child.wait(kWaitMs));
    // The emulator hands the environment on in reverse order.
    const std::string out = child.output();
    const std::string head = "argv0=renamed\ncwd=" + mDir + "\n";
    const std::string tail = std::string("hello\n\0bytes", 12);
    // With exactEnv only A and B appear, in either order.
    EXPECT_TRUE(out == head + "env=A=1\nenv=B=two words\n" + tail || out == head + "env=B=two words\nenv=A=1\n" + tail)
        << out;
    EXPECT_EQ("to stderr\n", child.errors());
}

TEST_F(ProcessTest, AddedVariableReplacesTheInheritedOne)
{
    // Set before start so that the child inherits "old". It is unset only after the child has
    // finished.
    setenv("ZU_PROCESS_TEST_VAR", "old", 1);
    SpawnOptions o;
    o.env = {"ZU_PROCESS_TEST_VAR=new"};
    // An empty input file makes echo's copy of standard input end at once instead of reading the
    // test's own input.
    o.stdinFile = file("empty", "");
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"echo"}, o));
    EXPECT_EQ(3, child.wait(kWaitMs));
    unsetenv("ZU_PROCESS_TEST_VAR");
    EXPECT_NE(std::string::npos, child.output().find("env=ZU_PROCESS_TEST_VAR=new\n"));
    EXPECT_EQ(std::string::npos, child.output().find("ZU_PROCESS_TEST_VAR=old"));
    EXPECT_NE(std::string::npos, child.output().find("\nenv=PATH="));  // the rest is inherited
}

TEST_F(ProcessTest, OutputIsReadableWhileTheChildRuns)
{
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"hang"}));
    // Returns true only after the reader thread has captured the line, while the child sits in
    // pause.
    ASSERT_TRUE(child.waitForOutput("waiting\n", kWaitMs));
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(child.signal(SIGTERM));
    EXPECT_EQ(128 + SIGTERM, child.wait(kWaitMs));
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.signal(SIGTERM));
    EXPECT_EQ(128 + SIGTERM, child.wait(kWaitMs));  // the status is kept
}

TEST_F(ProcessTest, WaitingForTextThatNeverComesEndsWithTheOutput)
{
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"lines", "3"}));
    EXPECT_FALSE(child.waitForOutput("never written", kWaitMs));  // returns at the end of output, not after 60 s
    EXPECT_EQ(0, child.wait(kWaitMs));
}

// 5000 lines of 100 bytes make 500000 bytes, far more than a default Linux pipe buffer. The child
// can only finish because the reader thread keeps draining.
TEST_F(ProcessTest, ChildNeverBlocksOnMoreOutputThanAPipeHolds)
{
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"lines", "5000"}));
    EXPECT_EQ(0, child.wait(kWaitMs));
    EXPECT_EQ(500000u, child.output().size());
}

TEST_F(ProcessTest, WaitTimeOutKillsTheChildAndFailsTheTest)
{
    SpawnOptions o;
    // The pid-level helpers capture nothing, so "waiting" goes to a file instead of the test's own
    // output.
    o.stdoutFile = mDir + "/out";
    const int pid = zutest::spawnProgram(ZU_PROCESS_CHILD, {"hang"}, o);
    ASSERT_GT(pid, 0);
    int status = 0;
    // EXPECT_NONFATAL_FAILURE checks that exactly one non-fatal failure mentioning "was killed"
    // was recorded, and keeps that failure from failing this test.
    EXPECT_NONFATAL_FAILURE(status = zutest::waitProgram(pid, 300), "was killed");
    EXPECT_EQ(-1, status);
    // Signal 0 only checks whether the process exists.
    EXPECT_EQ(-1, kill(pid, 0));  // reaped: no such process any more
    EXPECT_EQ(ESRCH, errno);
}

TEST_F(ProcessTest, OutputAndErrorsGoToFiles)
{
    SpawnOptions o;
    o.env = {"ONLY=this"};
    o.exactEnv = true;
    o.stdinFile = file("input", "body");
    o.stdoutFile = mDir + "/out";
    o.stderrFile = mDir + "/err";
    const int pid = zutest::spawnProgram(ZU_PROCESS_CHILD, {"echo"}, o);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(3, zutest::waitProgram(pid, kWaitMs));
    std::string out, err;
    ASSERT_TRUE(zutest::readTextFile(mDir + "/out", out));
    ASSERT_TRUE(zutest::readTextFile(mDir + "/err", err));
    // The environment holds only ONLY=this, and the input "body" follows it directly.
    EXPECT_NE(std::string::npos, out.find("\nenv=ONLY=this\nbody"));
    EXPECT_EQ("to stderr\n", err);
}

TEST_F(ProcessTest, HostProgramsRunNativelyAndUnderAPrefixCommand)
{
    SpawnOptions o;
    o.native = true;
    o.env = {"X=1"};
    o.exactEnv = true;
    o.prefix = {"env", "Y=2"};  // looked up in the test's PATH
    ChildProgram child;
    // Runs env Y=2 /usr/bin/env with the environment X=1. The outer env adds Y and the inner one
    // prints both.
    ASSERT_TRUE(child.start("/usr/bin/env", {}, o));
    EXPECT_EQ(0, child.wait(kWaitMs));
    EXPECT_EQ("X=1\nY=2\n", child.output());
}

TEST_F(ProcessTest, NativeChildCarriesTheChosenNameInProc)
{
    SpawnOptions o;
    o.native = true;
    o.argv0 = "zu_process_named_" + std::to_string(getpid());
    ChildProgram child;
    ASSERT_TRUE(child.start("/bin/sleep", {"60"}, o));
    ASSERT_TRUE(zutest::waitUntilNamed(child.pid(), o.argv0, kWaitMs));
    std::string cmdline;
    ASSERT_TRUE(zutest::readTextFile("/proc/" + std::to_string(child.pid()) + "/cmdline", cmdline));
    // cmdline separates arguments with NULs and ends with one: the chosen name, then "60".
    EXPECT_EQ(o.argv0 + std::string(1, '\0') + "60" + std::string(1, '\0'), cmdline);
    // sleep 60 would outlast the test, so it is killed; the status is then 128 + SIGKILL.
    child.signal(SIGKILL);
    EXPECT_EQ(128 + SIGKILL, child.wait(kWaitMs));
}

TEST_F(ProcessTest, RefusesWhatCannotStart)
{
    SpawnOptions native;
    native.native = true;
    // Natively the spawn reports the failed exec; a test program that runs
    // under the emulator sees a child that ends with 127 instead.
    const int pid = zutest::spawnProgram(mDir + "/missing", {}, native);
    // Either result is accepted: -1 from the spawn, or a child that ends with 127.
    if (pid != -1) {
        EXPECT_EQ(127, zutest::waitProgram(pid, kWaitMs));
    }
    SpawnOptions named = native;
    named.argv0 = "name";
    named.prefix = {"env"};  // a host prefix cannot hand a chosen argv[0] on
    // Refused inside spawnWith, before any process starts.
    EXPECT_EQ(-1, zutest::spawnProgram("/bin/sleep", {"1"}, named));
    ChildProgram child;
    // A failed start, or a child that was then reaped, leaves running() false.
    if (child.start(mDir + "/missing", {}, native)) {
        EXPECT_EQ(127, child.wait(kWaitMs));
    }
    EXPECT_FALSE(child.running());
}

TEST_F(ProcessTest, ChildCanBindTheFreePortButNotOneInUse)
{
    const int port = zutest::freePort();
    ASSERT_GT(port, 0);
    ChildProgram child;
    ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"bind", std::to_string(port)}));
    EXPECT_EQ(0, child.wait(kWaitMs));
    EXPECT_EQ("bound\n", child.output());

    // The first child has exited, which freed the port. The test now binds and listens on it, so
    // the second child's bind fails and it answers "refused" with exit 1.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(s, 1));
    ChildProgram second;
    ASSERT_TRUE(second.start(ZU_PROCESS_CHILD, {"bind", std::to_string(port)}));
    EXPECT_EQ(1, second.wait(kWaitMs));
    EXPECT_EQ("refused\n", second.output());
    close(s);
}

// The destructor at the end of this scope must kill and reap the hanging child. kill(pid, 0) then
// finds no process and sets errno to ESRCH.
TEST_F(ProcessTest, DestroyingAHeldChildKillsAndReapsIt)
{
    int pid = -1;
    {
        ChildProgram child;
        ASSERT_TRUE(child.start(ZU_PROCESS_CHILD, {"hang"}));
        ASSERT_TRUE(child.waitForOutput("waiting", kWaitMs));
        pid = child.pid();
    }
    EXPECT_EQ(-1, kill(pid, 0));
    EXPECT_EQ(ESRCH, errno);
}

}  // namespace
