// End of the stream, in a child process: by default the kit raises SIGTERM
// on its own process and keeps answering the last frame; alternatively it
// loops the source or fails every later refresh.
#include <signal.h>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

TEST(KitEndOfStream, EachEndRuleInAChildProcess)
{
    const std::string dir = zutest::makeTempDir();
    const std::string video = csdktest::numberedY4m(dir, 8, 4, 5, "10:1");
    ASSERT_FALSE(video.empty());
    struct Case {
        const char* arg;
        const char* end;  // nullptr: the default rule
        int status;
    };
    const Case cases[] = {
        {"stop", nullptr, 0},
        {"stop", "stop", 0},
        {"nohandler", nullptr, 128 + SIGTERM},  // no handler: SIGTERM ends the program
        {"loop", "loop", 0},
        {"fail", "fail", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arg) + " " + (c.end ? c.end : "(default)"));
        std::vector<std::string> env = {"CSDK_SIM_SOURCE=" + video, "CSDK_SIM_PACE=0"};
        if (c.end)
            env.push_back(std::string("CSDK_SIM_END=") + c.end);
        // The child must not inherit this program's kit variables.
        csdktest::clearKitEnvironment();
        const int pid = zutest::spawnProgram(CSDK_END_CHILD, {c.arg}, env);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(c.status, zutest::waitProgram(pid));
    }
}

}  // namespace
