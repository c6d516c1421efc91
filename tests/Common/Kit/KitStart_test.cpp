// The kit's settings record as an analytics program and as a web program
// fill it, and the sizes the stand-in kit offers as a web program asks them.
#include "KitStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "csdk.h"
#include "zu_program_home.h"

namespace {

void onDayNight(csdk_daynight) {}
void onSwitch(bool) {}

// A record as an earlier user in the process may have left it: every member
// set, the flag byte as given.
void fillAsAnEarlierUser(uint8_t flags)
{
    csdk_settings = csdk_settings_t{};
    csdk_settings.app_name = "Earlier";
    csdk_settings.vendor_name = "Someone";
    csdk_settings.mode = 7;
    csdk_settings.enabled = 9;
    csdk_settings.flags = flags;
    csdk_settings.log_file = "/var/log/Earlier.log";
    csdk_settings.err_log_file = "/var/log/Earlier.err";
    csdk_settings.use_callbacks = 1;
    csdk_settings.on_daynight = onDayNight;
    csdk_settings.on_ircut = onSwitch;
    csdk_settings.on_irled = onSwitch;
}

TEST(KitStartTest, FillsTheRecordAsAProgramOrAWebProgram)
{
    const char* const log = "/var/log/Tripbeam.log";
    struct Case {
        const char* user;
        uint8_t flagsBefore;
        uint8_t flags;
    };
    // The programs set bits 1 and 3 and clear 0, 2 and 4; the web programs
    // set or clear bit 7; every other bit stays.
    const Case cases[] = {
        {"program", 0x00, 0x0a},  {"program", 0xff, 0xea},  {"program", 0x15, 0x0a},  {"program", 0x80, 0x8a},
        {"sizes", 0x00, 0x00},    {"sizes", 0xff, 0x7f},    {"sizes", 0x80, 0x00},    {"sizes", 0x0a, 0x0a},
        {"snapshot", 0x00, 0x80}, {"snapshot", 0x7f, 0xff}, {"snapshot", 0x0a, 0x8a},
    };
    for (const Case& c : cases) {
        const std::string user = c.user;
        SCOPED_TRACE(user + " from flags " + std::to_string(c.flagsBefore));
        fillAsAnEarlierUser(c.flagsBefore);
        if (user == "program")
            fillProgramKitSettings("Tripbeam", log);
        else
            fillWebKitSettings(user == "sizes" ? kSizesAppName : "takePicture",
                               user == "sizes" ? kSizesVendorName : "Camera", user == "snapshot");
        const csdk_settings_t& s = csdk_settings;
        EXPECT_EQ(c.flags, s.flags);
        EXPECT_EQ(1, s.enabled);
        if (user == "program") {
            EXPECT_STREQ("Tripbeam", s.app_name);
            EXPECT_STREQ("Corvane", s.vendor_name);
            EXPECT_EQ(CSDK_MODE_YUV420, s.mode);
            EXPECT_EQ(log, s.log_file);
            EXPECT_EQ(log, s.err_log_file);
            continue;
        }
        EXPECT_STREQ(user == "sizes" ? "Resolution" : "takePicture", s.app_name);
        EXPECT_STREQ(user == "sizes" ? "Corvane, Inc." : "Camera", s.vendor_name);
        EXPECT_EQ(CSDK_MODE_JPEG, s.mode);
        // Nothing of the earlier user is handed on.
        EXPECT_EQ(nullptr, s.log_file);
        EXPECT_EQ(nullptr, s.err_log_file);
        EXPECT_EQ(0, s.use_callbacks);
        EXPECT_EQ(nullptr, s.on_daynight);
        EXPECT_EQ(nullptr, s.on_ircut);
        EXPECT_EQ(nullptr, s.on_irled);
    }
    csdk_settings = csdk_settings_t{};
}

// The kit's variables of a home in this process for the object's life.
class KitVariables {
public:
    KitVariables(const zutest::ProgramHome& home, const std::vector<std::string>& extra)
    {
        for (const std::string& entry : home.environment(extra)) {
            const size_t eq = entry.find('=');
            mNames.push_back(entry.substr(0, eq));
            setenv(mNames.back().c_str(), entry.substr(eq + 1).c_str(), 1);
        }
    }
    ~KitVariables()
    {
        for (const std::string& name : mNames)
            unsetenv(name.c_str());
    }
    KitVariables(const KitVariables&) = delete;
    KitVariables& operator=(const KitVariables&) = delete;

private:
    std::vector<std::string> mNames;
};

TEST(KitStartTest, AsksTheKitAsAWebProgramForEachPositiveSizeOnce)
{
    struct Case {
        std::vector<std::string> kit;
        int code;
        std::set<zuvl::Resolution> sizes;
        size_t calls;  // of csdk_next_resolution
    };
    const Case cases[] = {
        {{"CSDK_SIM_RESOLUTIONS=640x480,160x120,0x0,-1x100,160x120,100x-1"}, 0, {{160, 120}, {640, 480}}, 7},
        {{"CSDK_SIM_RESOLUTIONS="}, 0, {}, 1},
        // A kit that never says "no more" is cut off.
        {{"CSDK_SIM_RESOLUTIONS=176x144,160x120", "CSDK_SIM_ENDLESS_RESOLUTIONS=1"}, 0, {{160, 120}, {176, 144}}, 256},
        {{"CSDK_SIM_INIT_ERROR=-3:no camera"}, -3, {{1, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit.front());
        zutest::ProgramHome home("KitStart");
        ASSERT_TRUE(home.ok());
        std::vector<std::string> extra = {"CSDK_SIM_PACE=0"};
        extra.insert(extra.end(), c.kit.begin(), c.kit.end());
        const KitVariables variables(home, extra);
        // A failed start leaves the set as it was.
        std::set<zuvl::Resolution> sizes = {{1, 1}};
        const int code = askOfferedSizes(sizes);
        if (c.code == 0)
            sizes.erase(zuvl::Resolution(1, 1));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.sizes, sizes);
        const std::vector<std::string> init = home.traceLinesStarting("csdk_init app=");
        ASSERT_EQ(1u, init.size());
        EXPECT_NE(std::string::npos, init[0].find("app=\"Resolution\" vendor=\"Corvane, Inc.\" mode=1 enabled=1"))
            << init[0];
        EXPECT_EQ(c.calls, home.traceLinesStarting("csdk_next_resolution").size());
        // Stopped again once it started.
        EXPECT_EQ(c.code == 0 ? 1u : 0u, home.traceLinesStarting("csdk_deinit").size());
    }
    csdk_settings = csdk_settings_t{};
}

}  // namespace
