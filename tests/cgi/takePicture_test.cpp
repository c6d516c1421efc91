// takePicture run as the web server runs it, against the stand-in kit.
#include <cstdlib>
#include <cstring>

#include "cgi_test_util.h"
#include "csdk.h"

namespace {

using cgitest::runCgi;
using zutest::ProgramHome;

// 320x240 is offered twice; the smallest size offered, 320x180, is what the cases below fall back
// to.
const char* const kOffered = "CSDK_SIM_RESOLUTIONS=640x480,320x240,320x180,320x240";

size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    // A line counts when its first prefix.size() bytes equal prefix; the bool adds 0 or 1, and a
    // shorter line compares unequal.
    size_t n = 0;
    for (const std::string& l : lines)
        n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// The kit's first mode-1 frame at a size, taken in this process with the
// same kit variables.
std::string kitJpeg(int width, int height)
{
    // Calls the kit directly in this process, with no pacing and a session name of its own, to get
    // the bytes the program is expected to answer.
    const char* names[] = {"CSDK_SIM_PACE", "CSDK_SIM_SESSION"};
    setenv(names[0], "0", 1);
    setenv(names[1], "takePicture-reference", 1);
    // Resetting the global settings to a value-initialised struct keeps fields left from earlier
    // kit use out of this call.
    csdk_settings = csdk_settings_t{};
    csdk_settings.app_name = "reference";
    csdk_settings.mode = CSDK_MODE_JPEG;
    csdk_settings.enabled = 1;
    std::string bytes;
    // On any failure the string stays empty, which the size check in the test then catches.
    if (csdk_init() == 0) {
        csdk_set_resolution(csdk.video, width, height);
        if (csdk_vframe* f = csdk_get_vframe(csdk.video)) {
            bytes.assign(reinterpret_cast<const char*>(csdk_vframe_ptr(f)), csdk_vframe_size(f));
            csdk_free_vframe(f);
        }
        csdk_deinit();
    }
    // The variables are removed so they do not stay in this process's environment after the call.
    for (const char* n : names)
        unsetenv(n);
    return bytes;
}

TEST(TakePictureTest, AnswersTheKitsJpegFrameWithItsLength)
{
    ProgramHome home(cgitest::uniqueName());
    const cgitest::Answer a =
        runCgi(home, ZU_TAKE_PICTURE, cgitest::kitEnv(home, {"QUERY_STRING=video_resolution=320x240"}));
    EXPECT_EQ(0, a.status);
    const std::string jpeg = kitJpeg(320, 240);
    ASSERT_GT(jpeg.size(), 100u);
    // The answer is a Content-Length equal to the JPEG's byte count, then the type, then the JPEG
    // bytes unchanged.
    EXPECT_EQ("Content-Length: " + std::to_string(jpeg.size()) + "\r\nContent-Type: image/jpeg\r\n\r\n" + jpeg, a.out);
    const std::vector<std::string> trace = home.traceLines();
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(std::string::npos, trace[0].find("app=\"takePicture\" vendor=\"Camera\" mode=1 enabled=1 flags=0x80"))
        << trace[0];
    // One start, one frame freed, and the kit closed last with none held.
    EXPECT_EQ(1u, countStarting(trace, "csdk_init ->"));
    EXPECT_EQ(1u, countStarting(trace, "csdk_free_vframe"));
    EXPECT_EQ("csdk_deinit frames_held=0", trace.back());
}

TEST(TakePictureTest, ChoosesTheRequestedOrElseTheSmallestOfferedSize)
{
    struct Case {
        const char* query;  // null: no QUERY_STRING
        std::vector<std::string> args;
        const char* size;
        bool asksKit;  // the offered sizes are read
    };
    const std::string longQuery = "video_resolution=176x144&pad=" + std::string(70000, 'x');
    // When a video_resolution field is present but unreadable or not positive, the smallest
    // offered size is read from the kit. For example, "video_resolution=" with the argument
    // 176x144 gives 320x180, not the argument. The argument counts only when the query has no such
    // field, as with "other=1". "%20" decodes to blanks, which are accepted.
    const Case cases[] = {
        {"video_resolution=320x240", {}, "320x240", false},
        {"VIDEO_RESOLUTION=320x240", {}, "320x240", false},
        {"video_resolution=320+x+240", {}, "320x180", true},  // "+" is not a blank: unreadable
        {"video_resolution=320%20x%20240", {}, "320x240", false},
        {"video_resolution=cif", {}, "352x288", false},
        {"video_resolution=1000x1000", {"176x144"}, "1000x1000", false},  // not offered: asked anyway
        {"video_resolution=320X240", {"176x144"}, "320x180", true},
        {"video_resolution=", {"176x144"}, "320x180", true},
        {"video_resolution=0x0", {"176x144"}, "320x180", true},
        {"video_resolution=-320x240", {"176x144"}, "320x180", true},
        {"video_resolution=99999999999x240", {}, "320x180", true},
        {"other=1", {"176x144"}, "176x144", false},
        {nullptr, {"qcif"}, "176x144", false},
        {nullptr, {"176x144", "extra"}, "320x180", true},  // only exactly one argument counts
        {nullptr, {}, "320x180", true},
        {longQuery.c_str(), {}, "320x180", true},  // an over-long query has no fields
    };
    for (const Case& c : cases) {
        // The trace label is cut to 40 characters so the 70000-byte query is not printed whole.
        SCOPED_TRACE(std::string(c.query ? c.query : "(no query)").substr(0, 40));
        ProgramHome home(cgitest::uniqueName());
        std::vector<std::string> env = cgitest::kitEnv(home, {kOffered});
        if (c.query)
            env.push_back(std::string("QUERY_STRING=") + c.query);
        const cgitest::Answer a = runCgi(home, ZU_TAKE_PICTURE, env, "", c.args);
        EXPECT_EQ(0, a.status);
        EXPECT_EQ(0u, a.out.find("Content-Length: "));
        const std::vector<std::string> trace = home.traceLines();
        // Exactly one successful set_resolution at the chosen size.
        EXPECT_EQ(1u, countStarting(trace, std::string("csdk_set_resolution ") + c.size + " -> 0"));
        // Whether any next_resolution call appears shows whether the offered list was read.
        EXPECT_EQ(c.asksKit, countStarting(trace, "csdk_next_resolution") > 0);
        EXPECT_EQ(1u, countStarting(trace, "csdk_deinit"));
    }
}

// A size that is not positive is never chosen: it can never be set.
TEST(TakePictureTest, SkipsOfferedSizesThatAreNotPositive)
{
    struct Case {
        const char* offered;
        const char* size;  // null: none to choose
    };
    // Non-positive sizes are skipped before choosing: from "-1x100,100x-1,0x0,176x144" only
    // 176x144 remains. When none remains, the run fails without setting a size.
    const Case cases[] = {
        {"0x0,160x120,176x144", "160x120"}, {"-1x100,100x-1,0x0,176x144", "176x144"},
        {"0x240,320x0,320x240", "320x240"}, {"0x0", nullptr},
        {"-320x-240,0x0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        ProgramHome home(cgitest::uniqueName());
        const cgitest::Answer a =
            runCgi(home, ZU_TAKE_PICTURE, cgitest::kitEnv(home, {std::string("CSDK_SIM_RESOLUTIONS=") + c.offered}));
        const std::vector<std::string> trace = home.traceLines();
        if (c.size != nullptr) {
            EXPECT_EQ(0, a.status);
            EXPECT_EQ(0u, a.out.find("Content-Length: "));
            EXPECT_EQ(1u, countStarting(trace, std::string("csdk_set_resolution ") + c.size + " -> 0"));
        } else {
            // With nothing to choose, the answer is a plain-text message and status 1.
            EXPECT_EQ(1, a.status);
            EXPECT_EQ("Content-Type: text/plain\r\n\r\nUnable to find any resolutions\n", a.out);
            EXPECT_EQ(0u, countStarting(trace, "csdk_set_resolution"));
        }
    }
}

TEST(TakePictureTest, FailuresAnswerPlainTextWithStatusOne)
{
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* message;
        bool deinit;
    };
    // Only a kit that failed to start is left unclosed; after the other two failures it is closed
    // once.
    const Case cases[] = {
        {"kit fails to start", {"CSDK_SIM_INIT_ERROR=-3:no camera"}, "Camera video failed to initialize", false},
        {"no size offered", {"CSDK_SIM_RESOLUTIONS="}, "Unable to find any resolutions", true},
        {"no frame", {"CSDK_SIM_VFRAME_NULL=0"}, "Unable to take a frame", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHome home(cgitest::uniqueName());
        const cgitest::Answer a = runCgi(home, ZU_TAKE_PICTURE, cgitest::kitEnv(home, c.env));
        EXPECT_EQ(1, a.status);
        EXPECT_EQ(std::string("Content-Type: text/plain\r\n\r\n") + c.message + "\n", a.out);
        const std::vector<std::string> trace = home.traceLines();
        EXPECT_EQ(c.deinit ? 1u : 0u, countStarting(trace, "csdk_deinit"));
    }
}

TEST(TakePictureTest, EndlessSizeListIsCutAfter256)
{
    ProgramHome home(cgitest::uniqueName());
    // The kit keeps offering sizes without end. The program reads 256, then sets the smallest of
    // those, 160x120, once.
    const cgitest::Answer a =
        runCgi(home, ZU_TAKE_PICTURE,
               cgitest::kitEnv(home, {"CSDK_SIM_RESOLUTIONS=320x240,160x120", "CSDK_SIM_ENDLESS_RESOLUTIONS=1"}));
    EXPECT_EQ(0, a.status);
    const std::vector<std::string> trace = home.traceLines();
    EXPECT_EQ(256u, countStarting(trace, "csdk_next_resolution -> 0"));
    EXPECT_EQ(1u, countStarting(trace, "csdk_set_resolution 160x120 -> 0"));
    EXPECT_EQ(1u, countStarting(trace, "csdk_deinit"));
}

}  // namespace
