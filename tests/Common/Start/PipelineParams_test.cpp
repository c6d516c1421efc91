// The pipeline's check without a camera answers exactly what the pipeline
// refuses when it applies the record, with the same reason.
#include "PipelineParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "Activity.h"
#include "Direction.h"
#include "SimpleTracker.h"
#include "TripbeamSpy.h"
#include "zu_program_home.h"
#include "zu_test_support.h"

namespace {

// Builds params in ZU_BLOBS_MODE_BOTH whose one spy the factory makes from the given rule, so that
// the rule alone can decide the refusal.
PipelineParams withRule(const EventSpy& rule)
{
    PipelineParams p;
    p.mode = ZU_BLOBS_MODE_BOTH;
    p.spies.push_back(EventSpyFactory(&rule));
    return p;
}

// All other fields keep their defaults, so these two values alone decide whether the record is
// refused.
PipelineParams sensitivities(float sensitivity, float scene)
{
    PipelineParams p;
    p.sensitivity = sensitivity;
    p.sceneSensitivity = scene;
    return p;
}

// Each case is judged twice, once by checkPipelineParams and once by applying it to a
// SimpleTracker built without a logger, and both must give the same outcome and the same reason.
TEST(PipelineParamsCheck, RefusesWhatThePipelineRefuses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    zuml::Polygon2D<float> zone;
    zone.addVertex(0.1f, 0.1f);
    zone.addVertex(0.9f, 0.1f);
    zone.addVertex(0.5f, 0.9f);
    const zuml::LineSegment2D<float> line(zuml::Point2D<float>(0.5f, 0.1f), zuml::Point2D<float>(0.5f, 0.9f));
    struct Case {
        const char* what;
        std::function<PipelineParams()> make;
        PipelineRefusal refusal;
    };
    // Classifier model files: one that is no model, and one that is missing.
    const std::string dir = zutest::makeTempDir();
    // An empty path means no directory was made, and the ASSERT ends the test before any file is
    // written.
    ASSERT_FALSE(dir.empty());
    const std::string notAModel = dir + "/cabinet.html";
    // The file exists but holds HTML, so it is present yet still not a model.
    ASSERT_TRUE(zutest::writeTextFile(notAModel, "<html></html>\n"));
    const auto models = [&](const std::string& path) {
        // An activity rule that the table accepts elsewhere, so the model path is what leads to a
        // refusal.
        PipelineParams p = withRule(Activity("", "", Activity::NewObject, 0, 10));
        p.models.insert(path);
        return p;
    };
    const auto tripbeam = [&](int32_t direction) {
        TripbeamSpy rule("", "", line, 10);
        // The direction is set after construction; the table accepts 0 and 2 and refuses 3 and -1
        // as an event detector refusal.
        rule.mDirection = direction;
        return withRule(rule);
    };
    const Case cases[] = {
        {"the defaults", [] { return PipelineParams(); }, PipelineRefusal::kNone},
        {"sensitivity 1, scene 0", [] { return sensitivities(1.0f, 0.0f); }, PipelineRefusal::kNone},
        {"sensitivity 1.01", [] { return sensitivities(1.01f, 0.5f); }, PipelineRefusal::kSensitivity},
        {"sensitivity NaN", [&] { return sensitivities(nan, 0.5f); }, PipelineRefusal::kSensitivity},
        {"scene -0.01", [] { return sensitivities(0.5f, -0.01f); }, PipelineRefusal::kSceneSensitivity},
        {"an activity rule and exclusion zones",
         [&] {
             PipelineParams p = withRule(Activity("", "", Activity::NewObject, 0, 10));
             p.exclusionZones.push_back(zone);
             return p;
         },
         PipelineRefusal::kNone},
        {"a direction rule", [] { return withRule(Direction("", "", 370, 20, zutl::ElapsedTime(2000), 400)); },
         PipelineRefusal::kNone},
        {"a line both ways", [&] { return tripbeam(0); }, PipelineRefusal::kNone},
        {"a line in direction 2", [&] { return tripbeam(2); }, PipelineRefusal::kNone},
        {"a line in direction 3", [&] { return tripbeam(3); }, PipelineRefusal::kEventDetector},
        {"a line in direction -1", [&] { return tripbeam(-1); }, PipelineRefusal::kEventDetector},
        {"a model file that is no model", [&] { return models(notAModel); }, PipelineRefusal::kClassification},
        {"a model file that is missing", [&] { return models(dir + "/absent.bin"); }, PipelineRefusal::kClassification},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PipelineParams p = c.make();
        zutl::String refusedModel;
        EXPECT_EQ(c.refusal, checkPipelineParams(p, &refusedModel));
        // The model refused is named.
        EXPECT_EQ(c.refusal == PipelineRefusal::kClassification ? *p.models.begin() : zutl::String(), refusedModel);
        SimpleTracker tracker(nullptr, 0, false);
        // setParameters succeeds exactly when the check finds nothing to refuse.
        EXPECT_EQ(c.refusal == PipelineRefusal::kNone, tracker.setParameters(p));
        const char* text = pipelineRefusalText(c.refusal);
        // Only the part of mLastError up to and including the first '(' is compared. When there is
        // no '(', find gives npos, npos + 1 wraps to 0, and the prefix is empty, which matches the
        // empty text expected when pipelineRefusalText gives null.
        EXPECT_EQ(text ? std::string(text) + ": SimpleTracker (" : std::string(),
                  tracker.mLastError.substr(0, tracker.mLastError.find('(') + 1));
    }
    zutest::removeTree(dir);
}

}  // namespace
