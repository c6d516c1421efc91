// Shared set-up of the kit's tests: every test starts from a clean
// CSDK_SIM_* environment with a session of its own (so that the kit's scene
// clock and counters start afresh), unpaced frames and a mode 2 client.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "csdk.h"

extern char** environ;

namespace csdktest {

inline void clearKitEnvironment()
{
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CSDK_SIM_", 9) == 0)
            names.emplace_back(*e, std::strchr(*e, '=') - *e);
    for (const std::string& n : names)
        unsetenv(n.c_str());
}

inline void setKitVar(const std::string& name, const std::string& value)
{
    setenv(("CSDK_SIM_" + name).c_str(), value.c_str(), 1);
}

// A YUV4MPEG2 file of `frames` frames whose luma bytes all hold the frame's
// number (mod 256) and whose U and V bytes hold 100 + number and 200 - number:
// the frame shows which one it is.
inline std::string numberedY4m(const std::string& dir, int width, int height, int frames, const char* rate)
{
    const std::string path = dir + "/numbered.y4m";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    std::fprintf(f, "YUV4MPEG2 W%d H%d F%s Ip A1:1 C420jpeg\n", width, height, rate);
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    for (int i = 0; i < frames; ++i) {
        std::fputs("FRAME\n", f);
        std::vector<uint8_t> y(luma, static_cast<uint8_t>(i)), u(chroma, static_cast<uint8_t>(100 + i)),
            v(chroma, static_cast<uint8_t>(200 - i));
        std::fwrite(y.data(), 1, y.size(), f);
        std::fwrite(u.data(), 1, u.size(), f);
        std::fwrite(v.data(), 1, v.size(), f);
    }
    std::fclose(f);
    return path;
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearKitEnvironment();
        static int sessions = 0;
        setKitVar("SESSION", "test-" + std::to_string(++sessions));
        setKitVar("PACE", "0");
        csdk_settings = csdk_settings_t{};
        csdk_settings.app_name = "KitTest";
        csdk_settings.vendor_name = "Tester";
        csdk_settings.mode = CSDK_MODE_YUV420;
        csdk_settings.enabled = 1;
    }

    void TearDown() override
    {
        if (mStarted)
            csdk_deinit();
        csdk_settings = csdk_settings_t{};
        clearKitEnvironment();
    }

    // Starts the kit; the test fails when it does not start.
    void start()
    {
        const int rc = csdk_init();
        ASSERT_EQ(0, rc) << csdk_strerr(rc);
        mStarted = true;
    }
    void stop()
    {
        csdk_deinit();
        mStarted = false;
    }
    // A fresh session: the next start begins a new scene clock.
    void newSession(const std::string& name) { setKitVar("SESSION", name); }

    static std::vector<uint8_t> bytes(csdk_vframe* f)
    {
        const uint8_t* p = csdk_vframe_ptr(f);
        return std::vector<uint8_t>(p, p + csdk_vframe_size(f));
    }

    bool mStarted = false;
};

}  // namespace csdktest
