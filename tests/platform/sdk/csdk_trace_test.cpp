// The call trace: the settings record at start, sizes, frame handles and the
// frames still held at the stop.
#include <fstream>

#include "csdk_test_support.h"
#include "zu_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;

// A day/night callback that does nothing, so the trace records on_daynight as set while the other
// two callbacks stay unset.
void ignoreDayNight(csdk_daynight) {}

// A missing or unreadable trace file gives an empty list, so the size assertions below fail
// instead of indexing past the end.
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(KitTest, TraceRecordsSettingsSizesHandlesAndHeldFrames)
{
    // Each test writes its trace into a fresh temporary directory, so no lines from an earlier
    // test reach the comparison.
    const std::string trace = zutest::makeTempDir() + "/trace.txt";
    setKitVar("TRACE", trace);
    csdk_settings.app_name = "MotionWarden";
    csdk_settings.vendor_name = "Corvane";
    csdk_settings.mode = CSDK_MODE_YUV420;
    csdk_settings.enabled = 1;
    csdk_settings.flags = CSDK_FLAG_VIDEO | CSDK_FLAG_EVENTS;
    csdk_settings.log_file = "/var/log/MotionWarden.log";
    csdk_settings.err_log_file = "/var/log/MotionWarden.log";
    csdk_settings.use_callbacks = 1;
    csdk_settings.on_daynight = ignoreDayNight;
    start();
    ASSERT_EQ(0, csdk_set_resolution(csdk.video, 160, 120));
    // The refused zero width still writes a trace line with its reason, which is why two
    // set_resolution lines are expected.
    EXPECT_LT(csdk_set_resolution(csdk.video, 0, 120), 0);
    csdk_vframe* a = csdk_get_vframe(csdk.video);
    csdk_vframe* b = csdk_get_vframe(csdk.video);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, csdk_refresh_vframe(a));
    csdk_free_vframe(a);
    // b is never freed, so the deinit line must report frames_held=1.
    stop();  // b still held

    // Handles are numbered per process: take the first one's number from the trace.
    const std::vector<std::string> lines = readLines(trace);
    // At least five lines are needed because the first frame handle's number is read from the
    // fifth line.
    ASSERT_GE(lines.size(), 5u);
    const std::string prefix = "csdk_get_vframe -> frame ";
    ASSERT_EQ(0u, lines[4].rfind(prefix, 0)) << lines[4];
    // Handle numbers run on across tests in one process, so the expected lines use this number and
    // the next one.
    const unsigned first = static_cast<unsigned>(std::stoul(lines[4].substr(prefix.size())));
    const std::string fa = std::to_string(first), fb = std::to_string(first + 1);
    const std::vector<std::string> want = {
        "csdk_init app=\"MotionWarden\" vendor=\"Corvane\" mode=2 enabled=1 flags=0x0a "
        "log=\"/var/log/MotionWarden.log\" errlog=\"/var/log/MotionWarden.log\" use_callbacks=1 "
        "on_daynight=set on_ircut=unset on_irled=unset",
        "csdk_init -> 0 source 320x240",
        "csdk_set_resolution 160x120 -> 0",
        "csdk_set_resolution 0x120 -> -1 (size out of range)",
        "csdk_get_vframe -> frame " + fa + " index=0 skipped=0",
        "csdk_get_vframe -> frame " + fb + " index=0 skipped=0",
        "csdk_refresh_vframe frame " + fa + " -> 0 index=1 skipped=0",
        "csdk_free_vframe frame " + fa,
        "csdk_deinit frames_held=1",
    };
    // The refresh moves frame a from index 0 to 1 while b keeps index 0, and the whole trace must
    // match line for line.
    EXPECT_EQ(want, lines);
}

TEST_F(KitTest, TraceShowsUnsetTextsAndInjectedFailures)
{
    const std::string trace = zutest::makeTempDir() + "/trace.txt";
    setKitVar("TRACE", trace);
    // The injected init error is given as code and text: init returns -9, and the trace shows only
    // the code, with no source size.
    setKitVar("INIT_ERROR", "-9:no camera");
    // The settings are reset whole, so the unset log paths appear as (null) and the flags as 0x00.
    csdk_settings = csdk_settings_t{};
    csdk_settings.app_name = "Resolution";
    // The trailing newline is written into the trace escaped as \x0a, which keeps the init record
    // on one line.
    csdk_settings.vendor_name = "Corvane, Inc.\n";
    csdk_settings.mode = CSDK_MODE_JPEG;
    csdk_settings.enabled = 1;
    EXPECT_EQ(-9, csdk_init());
    const std::vector<std::string> want = {
        "csdk_init app=\"Resolution\" vendor=\"Corvane, Inc.\\x0a\" mode=1 enabled=1 flags=0x00 log=(null) "
        "errlog=(null) use_callbacks=0 on_daynight=unset on_ircut=unset on_irled=unset",
        "csdk_init -> -9",
    };
    EXPECT_EQ(want, readLines(trace));
}

}  // namespace
