// A pass of the start-up loop that ends on a fatal error has its line
// written out while the pass's objects still live, and as its last line:
// the process then ends at once, and nothing may be lost to the objects'
// destruction.
#include "AnalyticsProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CommandLineArgs.h"
#include "zu_coordinator_test_util.h"

namespace {

using zutest::KitEnvironment;
using zutest::ProgramHome;

// Whether the pass's own part lives; it goes with the pass's other objects.
std::atomic<bool> gPassLives{false};

// Keeps every line it writes out with whether the pass lived then.
class WitnessLogger : public zutl::Logger {
public:
    WitnessLogger() : zutl::Logger("") { start(); }
    ~WitnessLogger() override { stop(zutl::ElapsedTime(15000)); }

    bool output(const zutl::LogType&, const zutl::String& line) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLines.emplace_back(line, gPassLives.load());
        return true;
    }
    // The lines written out so far, without asking for the queue.
    std::vector<std::pair<std::string, bool>> written()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mLines;
    }

private:
    std::mutex mLock;
    std::vector<std::pair<std::string, bool>> mLines;
};

class WitnessPass : public ProgramPass {
public:
    WitnessPass() { gPassLives = true; }
    ~WitnessPass() override { gPassLives = false; }
};

// Stops on its geometry, before the camera starts.
class GeometryStops : public WitnessPass {
public:
    static std::unique_ptr<ProgramPass> create() { return std::unique_ptr<ProgramPass>(new GeometryStops()); }
    const char* readGeometry(PassContext&) override { return "The geometry stops it."; }
    const char* configure(PassContext&) override { return nullptr; }
};

// Stops on its rule, with the Coordinator built and the camera started.
class RuleStops : public WitnessPass {
public:
    static std::unique_ptr<ProgramPass> create() { return std::unique_ptr<ProgramPass>(new RuleStops()); }
    const char* configure(PassContext&) override { return "The rule stops it."; }
};

TEST(AnalyticsProgramPass, FatalLineIsWrittenOutLastWhileThePassLives)
{
    struct Case {
        NewProgramPass newPass;
        const char* fatal;
    };
    const Case cases[] = {
        {&GeometryStops::create, "The geometry stops it."},
        {&RuleStops::create, "The rule stops it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatal);
        ProgramHome home;
        ASSERT_TRUE(home.writeSettings());
        const KitEnvironment kit(home);
        WitnessLogger logger;
        const char* const argv[] = {"Witness"};
        const CommandLineArgs args(1, argv);
        uint32_t port = 0;
        const PassEnd end = runProgramPass("Witness", c.newPass, args, "/dev/null", logger, port);
        ASSERT_EQ(PassEnd::kFatal, end.kind);
        EXPECT_STREQ(c.fatal, end.fatal);
        EXPECT_FALSE(gPassLives.load());

        const std::vector<std::pair<std::string, bool>> lines = logger.written();
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back().first;
        EXPECT_NE(std::string::npos, last.find(std::string("ERR  ") + c.fatal)) << last;
        EXPECT_TRUE(lines.back().second) << "written out after the pass's objects went";
    }
}

}  // namespace
