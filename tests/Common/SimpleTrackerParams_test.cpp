/*
 * Exercises SimpleTracker::setParameters on a fresh tracker for each case, built from
 * programParams, and reads the results back through SimpleTrackerProbe. The tests cover which
 * sensitivities are refused and that a refusal changes nothing. They also check how scene
 * sensitivity, minimum sizes and class confidence become detector settings, and when the
 * background and threshold table are built. Others check what is handed to the object tracker and
 * the event detector, that a model which cannot be loaded refuses the parameters, and how
 * filterEvents uses the class confidence.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Activity.h"
#include "EventSpyFactory.h"
#include "SimpleTracker.h"
#include "zu_bounded_call.h"
#include "zu_memory_logger.h"
#include "zu_pipeline_test_util.h"
#include "zu_record_test_util.h"
#include "zu_test_support.h"

namespace {

using zutest::isFailure;

// Default parameters with only the blob mode set: both comparison and differencing, unless a test
// asks for another mode.
SimpleTracker::Params programParams(int32_t mode = ZU_BLOBS_MODE_BOTH)
{
    SimpleTracker::Params p;
    p.mode = mode;
    return p;
}

TEST(SimpleTrackerParams, RefusesSensitivitiesOutsideZeroToOneBeforeChangingAnything)
{
    // NaN fails every comparison, so it is listed to show that it is refused like a value out of
    // range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float sensitivity;
        float scene;
        const char* error;  // null: accepted
    };
    // Both ends, 0 and 1, are accepted for each sensitivity.
    const Case cases[] = {
        {0.0f, 0.5f, nullptr},
        {1.0f, 0.5f, nullptr},
        {0.5f, 0.0f, nullptr},
        {0.5f, 1.0f, nullptr},
        {-0.01f, 0.5f, "Invalid Sensitivity"},
        {1.01f, 0.5f, "Invalid Sensitivity"},
        {nan, 0.5f, "Invalid Sensitivity"},
        {-0.01f, 2.0f, "Invalid Sensitivity"},  // the first check answers
        {0.5f, -0.01f, "Invalid Scene Detection Sensitivity"},
        {0.5f, 1.01f, "Invalid Scene Detection Sensitivity"},
        {0.5f, nan, "Invalid Scene Detection Sensitivity"},
    };
    // The line number that ends each failure's text, by message.
    std::map<std::string, std::set<std::string>> lines;
    for (const Case& c : cases) {
        zutest::MemoryLogger logger;
        SimpleTracker tracker(&logger, 0, false);
        SimpleTracker::Params p = programParams();
        p.sensitivity = c.sensitivity;
        p.sceneSensitivity = c.scene;
        p.minWidth = 20;  // would switch the kernel if the checks passed
        const bool ok = tracker.setParameters(p);
        EXPECT_EQ(c.error == nullptr, ok) << c.sensitivity << " " << c.scene;
        if (c.error == nullptr)
            continue;
        EXPECT_TRUE(isFailure(tracker.mLastError, c.error));
        // Keeps only the text after the message, which ends each failure, so the set collects one
        // entry per distinct suffix.
        lines[c.error].insert(tracker.mLastError.substr(std::strlen(c.error)));
        // A refusal leaves the tracker as it was built: the kernel width stays 5 despite minWidth
        // 20, nothing logs "Initializing" and the background is not initialised.
        EXPECT_EQ(5u, SimpleTrackerProbe::kernelWidth(tracker));
        EXPECT_EQ(0u, logger.count("Initializing"));
        EXPECT_FALSE(SimpleTrackerProbe::background(tracker).initialised);
    }
    // The number marks the check that refused: one per check, and the two
    // checks' numbers differ.
    ASSERT_EQ(1u, lines["Invalid Sensitivity"].size());
    ASSERT_EQ(1u, lines["Invalid Scene Detection Sensitivity"].size());
    EXPECT_NE(*lines["Invalid Sensitivity"].begin(), *lines["Invalid Scene Detection Sensitivity"].begin());
}

TEST(SimpleTrackerParams, MapsSceneSensitivityToTheThresholdWithItsJumpAtOneHalf)
{
    // The pairs fit 1 - s/2 up to s = 0.5 and 0.75 - s/2 above it, a drop of 0.25 just past one
    // half: 0.25 gives 0.875, and 0.51 gives 0.495.
    const std::pair<float, float> cases[] = {
        {0.0f, 1.0f}, {0.25f, 0.875f}, {0.5f, 0.75f}, {0.51f, 0.495f}, {0.75f, 0.375f}, {1.0f, 0.25f},
    };
    for (const auto& c : cases) {
        SimpleTracker tracker(nullptr, 0, false);
        SimpleTracker::Params p = programParams();
        p.sceneSensitivity = c.first;
        ASSERT_TRUE(tracker.setParameters(p));
        EXPECT_FLOAT_EQ(c.second, SimpleTrackerProbe::sceneThreshold(tracker)) << c.first;
    }
}

TEST(SimpleTrackerParams, SetsDetectorKernelSizesAndConfidence)
{
    struct Case {
        int32_t minWidth;
        int32_t minHeight;
        float classConfidence;
        uint32_t kernel;
        int32_t keptWidth;
        int32_t keptHeight;
        uint16_t percent;
    };
    // The kernel is 5 unless either minimum size is 12 or more, in which case it is 11. Negative
    // sizes are kept as 0. Confidence becomes a whole percent held to 0..100, with 0.999 giving
    // 99, not 100.
    const Case cases[] = {
        {11, 11, 0.5f, 5, 11, 11, 50}, {12, 5, 0.5f, 11, 12, 5, 50}, {5, 12, 0.999f, 11, 5, 12, 99},
        {5, 11, 0.53f, 5, 5, 11, 53},  {-3, -1, 0.29f, 5, 0, 0, 29},  // negative sizes would turn detection off
        {5, 11, -0.5f, 5, 5, 11, 0},   {5, 11, 1.5f, 5, 5, 11, 100}, {5, 11, 0.0f, 5, 5, 11, 0},
        {5, 11, 1.0f, 5, 5, 11, 100},
    };
    for (const Case& c : cases) {
        zutest::MemoryLogger logger;
        SimpleTracker tracker(&logger, 0, false);
        SimpleTracker::Params p = programParams();
        p.sensitivity = 0.75f;
        p.minWidth = c.minWidth;
        p.minHeight = c.minHeight;
        p.minClassConfidence = c.classConfidence;
        ASSERT_TRUE(tracker.setParameters(p)) << tracker.mLastError;
        EXPECT_EQ(c.kernel, SimpleTrackerProbe::kernelWidth(tracker)) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(c.kernel, SimpleTrackerProbe::kernelHeight(tracker));
        // The detector keeps the given 0.75 unchanged, while the log line below names 0.95 for the
        // background threshold.
        EXPECT_EQ(0.75f, SimpleTrackerProbe::detectorSensitivity(tracker));
        EXPECT_EQ(c.keptWidth, SimpleTrackerProbe::minWidth(tracker));
        EXPECT_EQ(c.keptHeight, SimpleTrackerProbe::minHeight(tracker));
        EXPECT_EQ(c.percent, SimpleTrackerProbe::minClassConfidence(tracker)) << c.classConfidence;
        // The line shows the background threshold and the sizes as given.
        const std::string line =
            zutl::String::fromFormat("Initializing: sensitivity = 0.95, minSize=%dx%d", c.minWidth, c.minHeight);
        EXPECT_EQ(1u, logger.count(line)) << line;
    }
}

TEST(SimpleTrackerParams, BuildsTheBackgroundAndThresholdTableOnlyInComparisonModes)
{
    struct Case {
        float sensitivity;
        uint32_t level;
    };
    // Each table steps from 0 to 255 at level, and only the two entries either side of the step
    // are checked: sensitivity 0.5 gives table[25] = 0 and table[26] = 255.
    const Case cases[] = {{0.0f, 128}, {0.25f, 77}, {0.5f, 26}, {0.75f, 13}, {1.0f, 1}};
    for (const Case& c : cases) {
        for (int32_t mode : {ZU_BLOBS_MODE_BACKGROUND, ZU_BLOBS_MODE_BOTH}) {
            SimpleTracker tracker(nullptr, 0, false);
            SimpleTracker::Params p = programParams(mode);
            p.sensitivity = c.sensitivity;
            ASSERT_TRUE(tracker.setParameters(p));
            const uint8_t* table = SimpleTrackerProbe::thresholdTable(tracker);
            EXPECT_EQ(0, table[c.level - 1]) << c.sensitivity;
            EXPECT_EQ(255, table[c.level]) << c.sensitivity;
            const zu_background& bg = SimpleTrackerProbe::background(tracker);
            EXPECT_TRUE(bg.initialised);
            EXPECT_EQ(100u, bg.width);
            EXPECT_EQ(1, bg.colour_mode);
        }
    }
    // Differencing alone builds no background and leaves all 256 table entries at zero.
    SimpleTracker differencing(nullptr, 0, false);
    ASSERT_TRUE(differencing.setParameters(programParams(ZU_BLOBS_MODE_DIFFERENCING)));
    EXPECT_FALSE(SimpleTrackerProbe::background(differencing).initialised);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(0, SimpleTrackerProbe::thresholdTable(differencing)[i]) << i;
}

// The only change from the program's defaults should be the exclusion zones, passed on as
// occlusion zones. Comparing both the binary form of ProcessParams and the XML catches a
// difference in either form.
TEST(SimpleTrackerParams, HandsTheTrackerTheProgramsValuesAndTheZones)
{
    SimpleTracker::Params p = programParams();
    zuml::Polygon2D<float> zone;
    zone.addVertex(0.0f, 0.0f);
    zone.addVertex(0.5f, 0.0f);
    zone.addVertex(0.0f, 0.3f);
    p.exclusionZones.push_back(zone);
    ObjectTrackerParams expected = ObjectTrackerParams::programDefaults();
    expected.occlusionZones = p.exclusionZones;
    const ObjectTrackerParams given = pipelineTrackerParams(p);
    EXPECT_EQ(zutest::binaryOf(ProcessParams(expected)), zutest::binaryOf(ProcessParams(given)));
    EXPECT_EQ(expected.xmlSerialize(), given.xmlSerialize());
}

// The same unnamed rule is given twice, either side of a named one. The detector should list
// "Gate" first and number the unnamed copies "Spy 0" and "Spy 1". The "person" class is dropped
// because no model is loaded.
TEST(SimpleTrackerParams, NamesUnnamedFrameRulesAndGivesThemTheModelsClasses)
{
    SimpleTracker tracker(nullptr, 0, false);
    SimpleTracker::Params p = programParams();
    Activity unnamed("", "", Activity::NewObject, 1, 10);
    Activity named("Gate", "", Activity::NewObject, 1, 10);
    unnamed.mClasses.push_back("person");
    p.spies.push_back(EventSpyFactory(&unnamed));
    p.spies.push_back(EventSpyFactory(&named));
    p.spies.push_back(EventSpyFactory(&unnamed));
    ASSERT_TRUE(tracker.setParameters(p)) << tracker.mLastError;

    std::list<EventSpyFactory> spies;
    ASSERT_TRUE(SimpleTrackerProbe::eventDetector(tracker).getSpies(spies));
    std::vector<std::string> names;
    for (const EventSpyFactory& holder : spies) {
        const FrameEventSpy* rule = dynamic_cast<const FrameEventSpy*>(holder.getSpy());
        ASSERT_NE(nullptr, rule);
        names.push_back(rule->getName());
        EXPECT_TRUE(rule->mClasses.empty()) << "no model is loaded, so no class";
    }
    EXPECT_EQ((std::vector<std::string>{"Gate", "Spy 0", "Spy 1"}), names);
    // The caller's record is not changed.
    EXPECT_TRUE(dynamic_cast<const FrameEventSpy*>(p.spies.front().getSpy())->getName().empty());
}

TEST(SimpleTrackerParams, WithoutModelsClassificationIsOff)
{
    SimpleTracker tracker(nullptr, 0, false);
    // Classification is switched on first, so the test shows setParameters turning it off.
    SimpleTrackerProbe::setClassifying(tracker, true);
    ASSERT_TRUE(tracker.setParameters(programParams()));
    EXPECT_FALSE(SimpleTrackerProbe::classifying(tracker));
}

TEST(SimpleTrackerParams, AModelFileThatCannotBeLoadedRefusesTheParameters)
{
    // Three paths must all be refused: a text file that is no model, a path that does not exist,
    // and a FIFO.
    const std::string dir = zutest::makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/model.bin";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("not a model", f);
    fclose(f);
    // A FIFO is no model file: it fails as a missing one does, at once (one
    // that no one writes held the loader in its open for ever).
    const std::string fifo = dir + "/fifo.bin";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    for (const std::string& model : {path, dir + "/missing.bin", fifo}) {
        zutest::MemoryLogger logger;
        SimpleTracker tracker(&logger, 0, false);
        SimpleTracker::Params p = programParams();
        p.models.insert(model);
        // set starts true, so a call that never finished cannot pass as a refusal.
        bool set = true;
        // setParameters runs inside endsWithin with a limit of 10000, and endsWithin must report
        // that it ended.
        EXPECT_TRUE(zutest::endsWithin(10000, {fifo}, [&] { set = tracker.setParameters(p); })) << model;
        EXPECT_FALSE(set) << model;
        EXPECT_TRUE(isFailure(tracker.mLastError, "Unable to set classification parameters"));
        // The model's path is logged once, at least one ERR line follows, and classification stays
        // off.
        EXPECT_EQ(1u, logger.count("Setting model " + model));
        EXPECT_LE(1u, logger.count("ERR")) << model;
        EXPECT_FALSE(SimpleTrackerProbe::classifying(tracker));
    }
    // The files go first, so the directory is empty when it is removed.
    remove(fifo.c_str());
    remove(path.c_str());
    remove(dir.c_str());
}

TEST(SimpleTrackerParams, FilterDropsEventsBelowTheConfidenceOnlyWhileClassifying)
{
    SimpleTracker tracker(nullptr, 0, false);
    SimpleTracker::Params p = programParams();
    // 0.5 becomes 50 percent, as the kernel test's cases show.
    p.minClassConfidence = 0.5f;
    ASSERT_TRUE(tracker.setParameters(p));
    // Builds a fresh list on each call, so the two calls do not see each other's filtering.
    auto confidences = [&](bool classifying) {
        zusl::List<Event> events;
        for (uint16_t c : {49, 50, 0, 100, 12}) {
            Event e;
            e.mConfidence = c;
            events.push_back(e);
        }
        SimpleTrackerProbe::setClassifying(tracker, classifying);
        tracker.filterEvents(events);
        std::vector<uint16_t> out;
        for (const Event& e : events)
            out.push_back(e.mConfidence);
        return out;
    };
    // While classifying, confidences of 50 and above are kept in order and 49, 0 and 12 are
    // dropped. With classification off, all five pass unchanged.
    EXPECT_EQ((std::vector<uint16_t>{50, 100}), confidences(true));
    EXPECT_EQ((std::vector<uint16_t>{49, 50, 0, 100, 12}), confidences(false));
}

}  // namespace
