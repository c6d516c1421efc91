// listFrameSizes run as the web server runs it, against the stand-in kit.
#include "cgi_test_util.h"

namespace {

using cgitest::runCgi;
using zutest::ProgramHome;

// Every successful answer starts with this header; the empty line after the first CRLF ends the
// CGI headers.
const std::string kHeader = "Content-Type: text/plain\r\n\r\n";

// One JSON entry. Only the first has no leading comma and "default": true, so items joined in
// order make the body of the array.
std::string item(const char* size, bool first)
{
    return std::string(first ? "" : ",") + "{\"resolution\": \"" + size +
           "\", \"default\": " + (first ? "true" : "false") + " }";
}

TEST(ListFrameSizesTest, ListsSmallSizesSmallestFirstAsTheDefault)
{
    struct Case {
        const char* offered;
        std::string body;
    };
    // Listed sizes come smallest first, and a duplicate is listed once. From
    // "320x180,176x144,320x180,320x240,176x144", 320x240 is dropped and 176x144 then 320x180
    // remain. From "321x200,320x201,320x200" only 320x200 stays, so a width past 320 or a height
    // past 200 drops a size.
    const Case cases[] = {
        // 320x240 is beyond the 200-line limit.
        {"640x480,320x240,160x120", "[" + item("160x120", true) + "]"},
        {"640x480,320x200,160x120", "[" + item("160x120", true) + item("320x200", false) + "]"},
        {"321x200,320x201,320x200", "[" + item("320x200", true) + "]"},
        {"320x180,176x144,320x180,320x240,176x144", "[" + item("176x144", true) + item("320x180", false) + "]"},
        // A size that is not positive is never listed.
        {"-1x100,100x-1,0x0", "[]"},
        {"0x0,160x120,176x144", "[" + item("160x120", true) + item("176x144", false) + "]"},
        {"0x100,100x0,100x100", "[" + item("100x100", true) + "]"},
        {"640x480", "[]"},
        {"", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        // A fresh home per case, so the trace read below holds only this run.
        ProgramHome home(cgitest::uniqueName());
        const cgitest::Answer a = runCgi(home, ZU_LIST_FRAME_SIZES,
                                         cgitest::kitEnv(home, {std::string("CSDK_SIM_RESOLUTIONS=") + c.offered}));
        EXPECT_EQ(0, a.status);
        EXPECT_EQ(kHeader + c.body, a.out);
        const std::vector<std::string> trace = home.traceLines();
        ASSERT_FALSE(trace.empty());
        EXPECT_NE(std::string::npos,
                  trace[0].find("app=\"Resolution\" vendor=\"Corvane, Inc.\" mode=1 enabled=1 flags=0x00"))
            << trace[0];
        // The kit is closed last, with no frame left held.
        EXPECT_EQ("csdk_deinit frames_held=0", trace.back());
    }
}

TEST(ListFrameSizesTest, KitFailureGivesNoOutputAndStatusOne)
{
    ProgramHome home(cgitest::uniqueName());
    // A kit that fails to start gives status 1 and no output, not even the header, and it is never
    // closed.
    const cgitest::Answer a = runCgi(home, ZU_LIST_FRAME_SIZES, cgitest::kitEnv(home, {"CSDK_SIM_INIT_ERROR=-1:down"}));
    EXPECT_EQ(1, a.status);
    EXPECT_EQ("", a.out);
    EXPECT_TRUE(home.traceLinesStarting("csdk_deinit").empty());
}

TEST(ListFrameSizesTest, EndlessSizeListIsCutAfter256)
{
    ProgramHome home(cgitest::uniqueName());
    // The kit keeps offering sizes without end. The trace shows the program stops after 256 and
    // still lists the two real sizes.
    const cgitest::Answer a =
        runCgi(home, ZU_LIST_FRAME_SIZES,
               cgitest::kitEnv(home, {"CSDK_SIM_RESOLUTIONS=176x144,160x120", "CSDK_SIM_ENDLESS_RESOLUTIONS=1"}));
    EXPECT_EQ(0, a.status);
    EXPECT_EQ(kHeader + "[" + item("160x120", true) + item("176x144", false) + "]", a.out);
    EXPECT_EQ(256u, home.traceLinesStarting("csdk_next_resolution -> 0").size());
    EXPECT_EQ(1u, home.traceLinesStarting("csdk_deinit").size());
}

}  // namespace
