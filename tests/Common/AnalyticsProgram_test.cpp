// A pass of the start-up loop that ends on a fatal error has its line
// written out while the pass's objects still live, and as its last line:
// the process then ends at once, and nothing may be lost to the objects'
// destruction. The client service has stopped before that line, also when
// the line comes on the first frame (parameters refused).
#include "AnalyticsProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Activity.h"
#include "CommandLineArgs.h"
#include "TripbeamSpy.h"
#include "zu_coordinator_test_util.h"
#include "zu_process.h"
#include "zu_raw_peer.h"

namespace {

using zutest::KitEnvironment;
using zutest::ProgramHome;

// Whether the pass's own part lives; it goes with the pass's other objects.
std::atomic<bool> gPassLives{false};

// Keeps every line it writes out with whether the pass lived then.
class WitnessLogger : public zutl::Logger {
public:
    WitnessLogger() : WitnessLogger(true) {}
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

protected:
    // A subclass starts the thread once it is whole, since the thread calls
    // output.
    explicit WitnessLogger(bool startNow) : zutl::Logger("")
    {
        if (startNow)
            start();
    }

private:
    std::mutex mLock;
    std::vector<std::pair<std::string, bool>> mLines;
};

// Also tells when the client service listens, and whether its port still
// took a connection when the fatal line was written out.
class PortWitnessLogger : public WitnessLogger {
public:
    PortWitnessLogger(uint16_t port, const char* fatal) : WitnessLogger(false), mPort(port), mFatal(fatal) { start(); }
    // The thread ends before the members it reads go.
    ~PortWitnessLogger() override { stop(zutl::ElapsedTime(15000)); }

    bool output(const zutl::LogType& level, const zutl::String& line) override
    {
        if (line.find(mFatal) != std::string::npos) {
            const int peer = zutest::connectLoopback(mPort);
            mAcceptedAtFatal = peer >= 0;
            if (peer >= 0)
                close(peer);
        }
        if (line.find("Listening on port") != std::string::npos) {
            std::lock_guard<std::mutex> guard(mListeningLock);
            mListening = true;
            mListeningSeen.notify_all();
        }
        return WitnessLogger::output(level, line);
    }
    // Waits at most ms for the service's "Listening on port" line.
    bool waitListening(int ms)
    {
        std::unique_lock<std::mutex> guard(mListeningLock);
        return mListeningSeen.wait_for(guard, std::chrono::milliseconds(ms), [this] { return mListening; });
    }
    bool acceptedAtFatal() const { return mAcceptedAtFatal.load(); }

private:
    const uint16_t mPort;
    const std::string mFatal;
    std::mutex mListeningLock;
    std::condition_variable mListeningSeen;
    bool mListening = false;
    std::atomic<bool> mAcceptedAtFatal{false};
};
PortWitnessLogger* gPortWitness = nullptr;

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

// Stops on its rule once the client service listens, so that a service
// still running at the fatal line certainly holds its port open.
class RuleStopsListening : public WitnessPass {
public:
    static std::unique_ptr<ProgramPass> create() { return std::unique_ptr<ProgramPass>(new RuleStopsListening()); }
    const char* configure(PassContext&) override
    {
        EXPECT_TRUE(gPortWitness->waitListening(10000));
        return "The rule stops it.";
    }
};

// Hands the pipeline parameters that it refuses on the first frame, once
// the client service listens.
std::function<PipelineParams()> gRefusedParams;
class RefusedOnTheFirstFrame : public WitnessPass {
public:
    static std::unique_ptr<ProgramPass> create() { return std::unique_ptr<ProgramPass>(new RefusedOnTheFirstFrame()); }
    const char* configure(PassContext& pass) override
    {
        EXPECT_TRUE(gPortWitness->waitListening(10000));
        pass.params = gRefusedParams();
        return nullptr;
    }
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

// The client service stops before the fatal line: its thread would else
// still be starting while the line is written out, its port accepting and
// its "Listening on port" line coming after the fatal one.
TEST(AnalyticsProgramPass, ClientServiceStopsBeforeTheFatalLine)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings());
    const KitEnvironment kit(home);
    const int port = zutest::freePort();
    ASSERT_GT(port, 0);
    PortWitnessLogger logger(static_cast<uint16_t>(port), "The rule stops it.");
    gPortWitness = &logger;
    const std::string portText = std::to_string(port);
    const char* const argv[] = {"Witness", "-port", portText.c_str()};
    const CommandLineArgs args(3, argv);
    uint32_t runPort = 0;
    const PassEnd end = runProgramPass("Witness", &RuleStopsListening::create, args, "/dev/null", logger, runPort);
    gPortWitness = nullptr;
    ASSERT_EQ(PassEnd::kFatal, end.kind);
    EXPECT_EQ(static_cast<uint32_t>(port), runPort);

    EXPECT_FALSE(logger.acceptedAtFatal()) << "the port took a connection while the fatal line was written out";
    const std::vector<std::pair<std::string, bool>> lines = logger.written();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().first.find("ERR  The rule stops it.")) << lines.back().first;
}

// Parameters refused on the first frame end the program as a fatal error
// at start-up does: the client service has stopped before the line, and the
// line is the last, also once the pass's objects are gone. Each kind of
// refusal fails in its own stage of the pipeline; the model's stage logs a
// line of its own first.
TEST(AnalyticsProgramPass, ClientServiceStopsBeforeTheFirstFrameRefusal)
{
    ProgramHome home;
    ASSERT_TRUE(home.writeSettings());
    ASSERT_TRUE(zutest::writeTextFile(home.html() + "/cabinet.bin", "<html></html>\n"));
    const auto withRule = [](const EventSpy& rule) {
        PipelineParams p;
        p.mode = ZU_BLOBS_MODE_BOTH;
        p.spies.push_back(EventSpyFactory(&rule));
        return p;
    };
    struct Case {
        const char* what;
        std::function<PipelineParams()> params;
        const char* reason;  // after "Unable to set parameters:  "
    };
    const Case cases[] = {
        {"sensitivity 1.01",
         [] {
             PipelineParams p;
             p.sensitivity = 1.01f;
             return p;
         },
         "Invalid Sensitivity"},
        {"a line rule in direction 3",
         [&] {
             TripbeamSpy rule(
                 "", "", zuml::LineSegment2D<float>(zuml::Point2D<float>(0.5f, 0.1f), zuml::Point2D<float>(0.5f, 0.9f)),
                 10);
             rule.mDirection = 3;
             return withRule(rule);
         },
         "Unable to load event detector parameters"},
        {"a model file that is no model",
         [&] {
             PipelineParams p = withRule(Activity("", "", Activity::NewObject, 0, 10));
             p.models.insert(home.html() + "/cabinet.bin");
             return p;
         },
         "Unable to set classification parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KitEnvironment kit(home, {"CSDK_SIM_PACE=0"});
        const int port = zutest::freePort();
        ASSERT_GT(port, 0);
        const std::string fatal = std::string("Unable to set parameters:  ") + c.reason;
        PortWitnessLogger logger(static_cast<uint16_t>(port), fatal.c_str());
        gPortWitness = &logger;
        gRefusedParams = c.params;
        const std::string portText = std::to_string(port);
        const char* const argv[] = {"Witness", "-port", portText.c_str()};
        const CommandLineArgs args(3, argv);
        uint32_t runPort = 0;
        const PassEnd end =
            runProgramPass("Witness", &RefusedOnTheFirstFrame::create, args, "/dev/null", logger, runPort);
        gPortWitness = nullptr;
        EXPECT_EQ(PassEnd::kRefused, end.kind);

        EXPECT_FALSE(logger.acceptedAtFatal()) << "the port took a connection while the fatal line was written out";
        // What the pass's objects logged as they went is written out too.
        logger.stop(zutl::ElapsedTime(15000));
        const std::vector<std::pair<std::string, bool>> lines = logger.written();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::string::npos, lines.back().first.find("ERR  " + fatal)) << lines.back().first;
        EXPECT_EQ("csdk_deinit frames_held=0", home.traceLines().back());
    }
}

}  // namespace
