/*
 * Scripts frames carrying ResidualMotion and ResidualEntropy attributes into OpticalFlowSpy and
 * checks the histogram events it raises. runStep builds one frame from a Step, spies it, and turns
 * each handed-out event into a Seen of description, start and stop, while checking the fields that
 * all events share; run does the same for a whole script. The cases pin how scene and clip sums
 * grow, when flags close them, how odd attribute text is parsed, and that resets, copies and
 * resizes clear the sums. Each test holds a ManualLogicClock for its whole body.
 */
#include "OpticalFlowSpy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_LogicClock.h"

namespace {

// Eight motion values that sum to 10; divided by that sum, they print as kTenths.
const char* const kEightOnes = "1,1,1,1,1,1,1,3";
const char* const kTenths = "0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.3";

// One frame of a script: its position (ms), flags and the two histograms
// (null leaves the attribute out).
struct Step {
    int64_t position;
    uint32_t flags;
    // Comma-separated text; null leaves the attribute off the frame.
    const char* motion;
    const char* entropy;
};

// An event as handed out: description, start and stop positions.
struct Seen {
    std::string description;
    int64_t start;
    int64_t stop;
    // This equality and the printer below let EXPECT_EQ compare and print whole vectors of events.
    bool operator==(const Seen& o) const { return description == o.description && start == o.start && stop == o.stop; }
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.description << ", " << s.start << ", " << s.stop << "}";
}

void runStep(OpticalFlowSpy& rule, const Step& step, std::vector<Seen>& seen)
{
    ProcessFrame frame;
    zutest::startFrame(frame, step.position);
    frame.mFlags = step.flags;
    if (step.motion)
        frame.setAttribute("ResidualMotion", step.motion);
    if (step.entropy)
        frame.setAttribute("ResidualEntropy", step.entropy);
    // Events are collected right after each frame, so the Seen list is in frame order.
    rule.spy(frame);
    zusl::List<Event> events;
    rule.getEvents(events);
    for (const Event& e : events) {
        seen.push_back({e.getAttribute("description"), e.mStart.second.mMilliseconds, e.mStop.second.mMilliseconds});
        // Each event is checked for confidence 100, type alarm and no attached frames, whatever
        // the case.
        EXPECT_EQ(100, e.mConfidence);
        EXPECT_EQ("alarm", e.mType);
        EXPECT_TRUE(e.mFrames.empty());
    }
}

std::vector<Seen> run(OpticalFlowSpy& rule, const std::vector<Step>& steps)
{
    std::vector<Seen> seen;
    for (const Step& step : steps)
        runStep(rule, step, seen);
    return seen;
}

TEST(OpticalFlowSpy, SpansReportTheirNormalisedSums)
{
    zutl::ManualLogicClock clock(0, 1000000);
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Seen> events;
    };
    const std::string scene = "Scene Motion Histogram: ";
    const std::string clip = "Clip Motion Histogram: ";
    // Flag 0x100 closes a scene, and 0x1 ends a clip and closes the scene as well; a sum of 10 or
    // more gives one event, with each bin divided by the sum. In the empty-pieces case the texts
    // read as 1,1,1,1,1,1,1,3 and 0,2,0,0,0,0,0,8, which sum to 20, so bin 1 is 3/20 = 0.15 and
    // bin 7 is 11/20 = 0.55. In the below-10 case the sums are 9.99 and then 5; had the first been
    // kept, the second scene would reach 14.99 and report.
    const Case cases[] = {
        {"a scene change closes the scene, from its unset start",
         {{100, 0, kEightOnes, nullptr}, {200, 0x100, nullptr, nullptr}},
         {{scene + kTenths, 0, 200}}},
        {"a frame that ends the clip keeps its values from the scene it closes",
         {{100, 0x1, kEightOnes, nullptr}},
         {{clip + kTenths, 100, 100}}},
        {"values spread over frames sum up; the clip begins at its first frame",
         {{100, 0, "1,1,1,1,0,0,0,1", nullptr}, {200, 0, "0,0,0,0,1,1,1,2", nullptr}, {300, 0x1, nullptr, nullptr}},
         {{scene + kTenths, 0, 300}, {clip + kTenths, 100, 300}}},
        {"entropy has five bins and its own events",
         {{100, 0, nullptr, "2,2,2,2,2"}, {200, 0x1, nullptr, nullptr}},
         {{"Scene Entropy Histogram: 0.2, 0.2, 0.2, 0.2, 0.2", 0, 200},
          {"Clip Entropy Histogram: 0.2, 0.2, 0.2, 0.2, 0.2", 100, 200}}},
        {"7 or 9 motion values and 4 entropy values add nothing",
         {{100, 0, "2,2,2,2,2,2,2", "5,5,5,5"},
          {200, 0, "2,2,2,2,2,2,2,2,2", "5,5,5,5,5,5"},
          {300, 0x1, nullptr, nullptr}},
         {}},
        {"empty pieces are dropped; a piece counts as its leading number",
         {{100, 0, ",1,,1,1,1,1,1,1,3,", nullptr},
          {200, 0, "x,2y,0,0,0,0,0, 8 ", nullptr},
          {300, 0x100, nullptr, nullptr}},
         {{scene + "0.05, 0.15, 0.05, 0.05, 0.05, 0.05, 0.05, 0.55", 0, 300}}},
        {"sums below 10 close without an event and are still cleared",
         {{100, 0, "1,1,1,1,1,1,1,2.99", nullptr},
          {200, 0x100, nullptr, nullptr},
          {300, 0, "0,0,0,0,0,0,0,5", nullptr},
          {400, 0x100, nullptr, nullptr}},
         {}},
        {"a frame that closes a scene gives its values to the next scene",
         {{100, 0x100, kEightOnes, nullptr}, {200, 0x100, nullptr, nullptr}},
         {{scene + kTenths, 100, 200}}},
        {"without flags the sums only grow",
         {{100, 0, kEightOnes, "9,9,9,9,9"}, {200, 0, kEightOnes, "9,9,9,9,9"}, {300, 0x4, kEightOnes, nullptr}},
         {}},
    };
    // A fresh rule for each case, so no sums carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpticalFlowSpy rule;
        EXPECT_EQ(c.events, run(rule, c.steps));
    }
}

TEST(OpticalFlowSpy, ResetBeginsTheClipAnewAndKeepsTheSceneStart)
{
    zutl::ManualLogicClock clock(0, 1000000);
    OpticalFlowSpy rule;
    std::vector<Seen> seen;
    runStep(rule, {100, 0x100, nullptr, nullptr}, seen);
    runStep(rule, {200, 0, kEightOnes, nullptr}, seen);
    // Reset drops frame 200's sums but keeps the scene start set by frame 100.
    rule.reset();
    EXPECT_EQ(0.0f, rule.getClipMotionBins()[7]);
    EXPECT_EQ(0.0f, rule.getSceneMotionBins()[7]);
    EXPECT_EQ(100, rule.getSceneStart().second.mMilliseconds);
    runStep(rule, {300, 0, kEightOnes, nullptr}, seen);
    runStep(rule, {400, 0x1, nullptr, nullptr}, seen);
    // The scene still starts at 100, while the clip restarts at 300, the first frame after reset.
    EXPECT_EQ((std::vector<Seen>{{"Scene Motion Histogram: " + std::string(kTenths), 100, 400},
                                 {"Clip Motion Histogram: " + std::string(kTenths), 300, 400}}),
              seen);
    // A changed frame size resets as well: the sums go unreported.
    runStep(rule, {500, 0, kEightOnes, nullptr}, seen);
    ProcessFrame bigger;
    // The size change resets the rule, and with frame 500's sums gone, the 0x1 flag raises no
    // event.
    zutest::startFrame(bigger, 600, 640, 480);
    bigger.mFlags = 0x1;
    rule.spy(bigger);
    zusl::List<Event> none;
    rule.getEvents(none);
    EXPECT_TRUE(none.empty());
}

TEST(OpticalFlowSpy, CopiesStartWithFreshSums)
{
    zutl::ManualLogicClock clock(0, 1000000);
    OpticalFlowSpy rule;
    rule.mName = "flow";
    rule.mMaxWidth = 0.5f;
    std::vector<Seen> seen;
    // Sets the scene start to 100 and fills all four sums, so the copies show what they leave out.
    runStep(rule, {100, 0x100, kEightOnes, "1,1,1,1,1"}, seen);
    std::unique_ptr<EventSpy> cloned(rule.clone());
    OpticalFlowSpy assigned;
    assigned = rule;
    // The clone and the assigned copy are checked alike.
    for (const EventSpy* spy : {static_cast<const EventSpy*>(cloned.get()), static_cast<const EventSpy*>(&assigned)}) {
        const OpticalFlowSpy& copy = dynamic_cast<const OpticalFlowSpy&>(*spy);
        EXPECT_EQ("flow", copy.mName);
        EXPECT_EQ(0.5f, copy.mMaxWidth);
        EXPECT_EQ(std::vector<float>(8, 0.0f), copy.getSceneMotionBins());
        EXPECT_EQ(std::vector<float>(5, 0.0f), copy.getClipEntropyBins());
        EXPECT_EQ(0, copy.getSceneStart().second.mMilliseconds);
        EXPECT_EQ(0, copy.getClipStart().first.getSeconds());
    }
}

TEST(OpticalFlowSpy, PrintBins)
{
    const struct {
        std::vector<float> bins;
        const char* text;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 3}, "0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.3"},
        {{3, 3, 3, 0.99f}, ""},
        {{10}, "1"},
        {{1, 2, 3, 4, 5}, "0.0666667, 0.133333, 0.2, 0.266667, 0.333333"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, OpticalFlowSpy::printBins(c.bins));
}

TEST(OpticalFlowSpy, IdentityAndForms)
{
    OpticalFlowSpy rule;
    EXPECT_EQ(1014u, rule.getTypeId());
    EXPECT_EQ("OpticalFlowSpy", rule.getTypeName());
    EXPECT_EQ("Optical Flow Spy", rule.getFriendlyName());
    EXPECT_EQ(0, rule.getFilterMask());

    rule.mMaxWidth = 0.5f;
    const std::string xml = rule.toXML();
    // The XML form is the EventSpy element alone, inside the type name, and max-width lives in it.
    EXPECT_EQ("<OpticalFlowSpy>" + rule.EventSpy::toXML("EventSpy") + "</OpticalFlowSpy>", xml);
    EXPECT_NE(std::string::npos, xml.find("<max-width>0.5</max-width>"));
    EXPECT_EQ("", rule.toXML(nullptr));
    // fromXML returns false on its own output, and mMaxWidth stays 0.5.
    EXPECT_FALSE(rule.fromXML(xml.c_str()));
    EXPECT_EQ(0.5f, rule.mMaxWidth);

    // The binary form is the rule base's records alone: a rule base with no
    // block of its own, set alike, writes the same bytes.
    rule.mName = "flow";
    rule.mPriority = 2;
    // The rule has a zone and the plain spy has none, yet the bytes still match: zones are not
    // part of this binary form, and the rule read back has none.
    rule.mZones.push_back(zutest::polygon({{0, 0}, {1, 0}, {1, 1}}));
    zutest::PlainSpy plain("flow");
    plain.mPriority = 2;
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    EXPECT_EQ(zutest::binaryOf(plain), bytes);
    OpticalFlowSpy back;
    // readFrom consumes every byte.
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ("flow", back.mName);
    EXPECT_EQ(2, back.mPriority);
    EXPECT_TRUE(back.mZones.empty());
}

}  // namespace
