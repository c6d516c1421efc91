/*
 * Drives ObjectSpy through scripted walks of tracked objects and pins when and how it raises
 * events. The helper walk feeds the frames to the rule and returns each handed-out event with the
 * position at which it appeared. Walker scripts one object's frames, box, state and labels, while
 * person and follower build the labels and the rule. Each case builds a fresh rule and sets fields
 * such as mClasses, mMinConf, mNonContiguous and mTrackNascent before its walk, so no watched
 * entries carry from one case into the next.
 */
#include "ObjectSpy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_holder_test_util.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_test_support.h"
#include "zu_walker_scene.h"

namespace {

using zutest::box;
using zutest::uidsOf;
using zutest::walk;
using zutest::walkPosition;
using zutest::Walker;

// One box for every frame, so objects never move and cases differ only in labels, states and
// timing.
const auto kStill = [](int) { return box(100, 100, 20, 10); };

// Labels the object "person" with the confidence that conf gives for frame n.
std::function<void(int, Object&)> person(std::function<double(int)> conf)
{
    // Clears the labels first so that person is the only class, whatever the walker set; conf is
    // called with the frame number n, so a case can script a dip frame by frame.
    return [conf](int n, Object& object) {
        object.mClassLabels.clear();
        object.mClassLabels.insert(zutl::String("person"));
        object.mClassConfidences[zutl::String("person")] = zutl::Double(conf(n));
    };
}

// Min-conf 0.5, min-valid 1000 ms and max-invalid 2000 ms match a default rule, as NamesAndForms
// shows, but the description is "watched", which CopiesAndReadsKeepSettingsButNoEntries reads
// back; classes, when given, becomes the one class the rule requires.
ObjectSpy follower(const char* classes = nullptr)
{
    ObjectSpy rule("o", "watched", 0.5f, zutl::ElapsedTime(1000), zutl::ElapsedTime(2000));
    if (classes)
        rule.mClasses.push_back(classes);
    return rule;
}

// Default settings: confidently seen for 1.5 s (frames 0 .. 14), then gone;
// finished 2 s after the last sighting.
TEST(ObjectSpy, AnObjectRaisesOneEventAfterItsConfidentPeriod)
{
    ObjectSpy rule;
    // One object on frames 0 .. 14 of a 40-frame walk; with frames 100 ms apart, 2000 ms of
    // absence after frame 14 runs out at frame 34, where the event is handed out.
    const std::vector<zutest::Handed> handed = walk(rule, {{1, kStill, 0, 15}}, 40);
    ASSERT_EQ(1u, handed.size());
    EXPECT_EQ(walkPosition(34), handed.front().at);
    const Event& event = handed.front().event;
    EXPECT_EQ(walkPosition(0), event.mStart.second.mMilliseconds);
    EXPECT_EQ(walkPosition(14), event.mStop.second.mMilliseconds);
    EXPECT_EQ("15", event.getAttribute("valid-frames"));
    EXPECT_EQ(100, event.mConfidence);
    // The best sighting was the first: no description, its frame attached.
    EXPECT_EQ("", event.getDescription());
    ASSERT_EQ(1u, event.mFrames.size());
    EXPECT_EQ(walkPosition(0), event.mFrames.front().getPosition().mMilliseconds);
    // Once handed out, the entry is no longer watched.
    EXPECT_TRUE(rule.getWatched().empty());
}

TEST(ObjectSpy, ConfidenceValidityAndDips)
{
    struct Case {
        const char* what;
        const char* classes;
        std::function<double(int)> conf;  // per frame of frames 0 .. 14
        bool nonContiguous;
        int64_t minValidMs;
        std::vector<int64_t> handedAt;
        int64_t start, stop;
    };
    // always(c) gives the same confidence c on every frame.
    const auto always = [](double c) { return [c](int) { return c; }; };
    const Case cases[] = {
        {"without classes every object counts", nullptr, always(0.0), false, 1000, {walkPosition(34)}, 0, 14},
        {"exactly min-conf counts", "person", always(0.5), false, 1000, {walkPosition(34)}, 0, 14},
        {"below min-conf never", "person", always(0.49), false, 1000, {}, 0, 0},
        {"a class the object lacks", "vehicle", always(1.0), false, 1000, {}, 0, 0},
        // Confident 0 .. 4, a dip 5 .. 7, confident 8 .. 14.
        {"a dip before validity drops the entry",
         "person",
         [](int n) { return n >= 5 && n <= 7 ? 0.2 : 0.9; },
         false,
         1000,
         {},
         0,
         0},
        {"unless non-contiguous",
         "person",
         [](int n) { return n >= 5 && n <= 7 ? 0.2 : 0.9; },
         true,
         1000,
         {walkPosition(34)},
         0,
         14},
        // Confident 0 .. 11 (valid from frame 10), then below.
        {"after validity a dip only stops the extension",
         "person",
         [](int n) { return n <= 11 ? 0.9 : 0.2; },
         false,
         1000,
         {walkPosition(31)},
         0,
         11},
        {"min-valid-time 0 makes one sighting enough",
         "person",
         [](int n) { return n == 0 ? 0.9 : 0.2; },
         false,
         0,
         {walkPosition(20)},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectSpy rule = follower(c.classes);
        rule.mNonContiguous = c.nonContiguous;
        rule.mMinValidTime = zutl::ElapsedTime(c.minValidMs);
        Walker w{1, kStill, 0, 15};
        w.dress = person(c.conf);
        // Each event is handed out 20 frames (2000 ms) after the last confident frame: frame 14
        // gives 34, frame 11 gives 31, and frame 0 gives 20 when min-valid is 0 and one sighting
        // suffices.
        const std::vector<zutest::Handed> handed = walk(rule, {w}, 40);
        EXPECT_EQ(c.handedAt, zutest::handedAt(handed));
        // Start and stop are checked only when exactly one event came out, so the zeros in the
        // silent cases are never read.
        if (handed.size() == 1) {
            EXPECT_EQ(walkPosition(c.start), handed.front().event.mStart.second.mMilliseconds);
            EXPECT_EQ(walkPosition(c.stop), handed.front().event.mStop.second.mMilliseconds);
        }
    }
}

TEST(ObjectSpy, WhichStatesAreFollowed)
{
    struct Case {
        int32_t state;
        bool trackNascent;
        bool followed;
    };
    const Case cases[] = {
        {3, false, true}, {4, false, true},  {5, false, true},  {1, false, false},
        {1, true, true},  {2, false, false}, {0, false, false}, {-1, true, false},
    };
    // Without mTrackNascent, states 3, 4 and 5 are followed and 1 is not; 1 is followed only with
    // it on, while 2, 0 and -1 are never followed, -1 not even with it on.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.trackNascent ? " nascent on" : ""));
        ObjectSpy rule;
        rule.mTrackNascent = c.trackNascent;
        Walker w{1, kStill, 0, 15};
        w.state = c.state;
        EXPECT_EQ(c.followed ? 1u : 0u, walk(rule, {w}, 40).size());
    }
}

TEST(ObjectSpy, TheBestSightingGivesConfidenceFrameAndDescription)
{
    struct Case {
        double rising;  // the confidence from frame 5 on (0.6 before)
        unsigned short percent;
        const char* description;
        int64_t frameAt;
    };
    const Case cases[] = {
        {0.456, 60, "", 0},
        {0.7, 70, "watched", 5},
        // Above full confidence the percentage stops at 100.
        {655.35, 100, "watched", 5},
        {700.0, 100, "watched", 5},
    };
    // The best sighting wins: 0.456 stays below the 0.6 of frames 0 .. 4, so frame 0 is kept with
    // 60 and no description; 0.7 beats it at frame 5, giving 70, the rule's description and frame
    // 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rising);
        ObjectSpy rule = follower("person");
        // Lowered to 0.4 so that a confidence of 0.456 still counts as a sighting.
        rule.mMinConf = 0.4;
        Walker w{1, kStill, 0, 15};
        const double rising = c.rising;
        w.dress = person([rising](int n) { return n < 5 ? 0.6 : rising; });
        const std::vector<zutest::Handed> handed = walk(rule, {w}, 40);
        ASSERT_EQ(1u, handed.size());
        EXPECT_EQ(c.percent, handed.front().event.mConfidence);
        EXPECT_EQ(c.description, handed.front().event.getDescription());
        ASSERT_EQ(1u, handed.front().event.mFrames.size());
        EXPECT_EQ(walkPosition(c.frameAt), handed.front().event.mFrames.front().getPosition().mMilliseconds);
    }

    // 0.456 alone rounds to 46.
    ObjectSpy rule = follower("person");
    rule.mMinConf = 0.4;
    Walker w{1, kStill, 0, 15};
    // With a constant 0.456, frame 0 is the best and 45.6 rounds up to 46 rather than down to 45.
    w.dress = person([](int) { return 0.456; });
    const std::vector<zutest::Handed> handed = walk(rule, {w}, 40);
    ASSERT_EQ(1u, handed.size());
    EXPECT_EQ(46, handed.front().event.mConfidence);
}

TEST(ObjectSpy, TheLastFrameOfAClipFinishesEveryEntry)
{
    ObjectSpy rule;
    // Object 1 valid (frames 0 .. 11), object 2 seen for 300 ms: at frame 11,
    // flagged as the last of a clip, only the first raises.
    const std::vector<zutest::Handed> handed =
        walk(rule, {{1, kStill, 0, 12}, {2, kStill, 8, 12}}, 12, [](int k, ProcessFrame& frame) {
            if (k == 11)
                frame.mFlags |= 0x1;
        });
    ASSERT_EQ(1u, handed.size());
    // Handed out on the flagged frame itself, not 2000 ms later.
    EXPECT_EQ(walkPosition(11), handed.front().at);
    EXPECT_EQ("12", handed.front().event.getAttribute("valid-frames"));
    EXPECT_TRUE(rule.getWatched().empty());
}

TEST(ObjectSpy, AnObjectFollowedAgainUpdatesItsCachedEvent)
{
    ObjectSpy rule;
    // Two stays of one object: each raises when it is over, the second as
    // an update of the first's event, which is still cached.
    const std::vector<zutest::Handed> handed = walk(rule, {{1, kStill, 0, 12}, {1, kStill, 32, 44}}, 70);
    EXPECT_EQ((std::vector<int64_t>{walkPosition(31), walkPosition(63)}), zutest::handedAt(handed));
    // A single uid for both: the second stay updates the cached event instead of making a new one.
    EXPECT_EQ(1u, uidsOf(handed).size());
    // The updated event's stop moves to the last frame of the second stay.
    EXPECT_EQ(walkPosition(43), handed.back().event.mStop.second.mMilliseconds);
}

// Records its hooks.
class HookedSpy : public ObjectSpy {
public:
    HookedSpy() : ObjectSpy("h", "", 0.5f, zutl::ElapsedTime(1000), zutl::ElapsedTime(2000)) {}
    // Collects the ids the rule erases, so the test can see which drops call the hook.
    void onErase(uint32_t id) override { erased.push_back(id); }
    // Stamps the position of the frame the rule passes with the new event, which shows which
    // sighting it chose as best.
    void onNewEvent(Event& event, const Frame& frame) override
    {
        event.setAttribute("best-at",
                           zutl::String::fromFormat("%d", static_cast<int>(frame.getPosition().mMilliseconds)));
    }
    std::vector<uint32_t> erased;
};

TEST(ObjectSpy, HooksAndDroppedEntries)
{
    HookedSpy rule;
    rule.mClasses.push_back("person");
    // Object 1 dips before validity (dropped at frame 3), object 2 is valid
    // and finished, object 3 is watched when the frame size changes.
    Walker dipping{1, kStill, 0, 10};
    dipping.dress = person([](int n) { return n < 3 ? 0.9 : 0.1; });
    Walker valid{2, kStill, 0, 12};
    valid.dress = person([](int) { return 0.9; });
    Walker late{3, kStill, 30, 33};
    late.dress = person([](int) { return 0.9; });
    // A 34-frame walk; the hook changes the frame size on frame 33, the last one, while object 3
    // (frames 30 .. 32) is still watched.
    const std::vector<zutest::Handed> handed = walk(rule, {dipping, valid, late}, 34, [](int k, ProcessFrame& frame) {
        if (k == 33)
            frame.mResolution = zuvl::Resolution(640, 480);
    });
    ASSERT_EQ(1u, handed.size());
    // Object 2's confidence never changes, so its first sighting stays the best.
    EXPECT_EQ(std::to_string(walkPosition(0)), handed.front().event.getAttribute("best-at"));
    // The change of frame size dropped object 3 without its hook.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), rule.erased);
    EXPECT_TRUE(rule.getWatched().empty());
}

TEST(ObjectSpy, NamesAndForms)
{
    ObjectSpy rule;
    EXPECT_EQ(1011u, rule.getTypeId());
    EXPECT_EQ("ObjectSpy", rule.getTypeName());
    EXPECT_EQ("Object Spy", rule.getFriendlyName());
    EXPECT_EQ(8, rule.getFilterMask());
    EXPECT_EQ(0.5, rule.mMinConf.getValue());
    EXPECT_EQ(1000, rule.mMinValidTime.mMilliseconds);
    EXPECT_EQ(2000, rule.mMaxInvalidTime.mMilliseconds);
    EXPECT_FALSE(rule.mNonContiguous);
    EXPECT_FALSE(rule.mTrackNascent);

    // The base EventSpy element, rendered by FrameEventSpy, comes first and the three settings
    // follow; the two flags appear as empty elements only when they are set.
    const std::string base = rule.FrameEventSpy::toXML("EventSpy");
    const std::string settings = zutl::Double(0.5).toXML("min-conf") + zutl::ElapsedTime(1000).toXML("min-valid-time") +
                                 zutl::ElapsedTime(2000).toXML("max-invalid-time");
    EXPECT_EQ("<ObjectSpy>" + base + settings + "</ObjectSpy>", rule.toXML());
    rule.mTrackNascent = true;
    rule.mNonContiguous = true;
    EXPECT_EQ("<o>" + base + settings + "<track-nascent/><non-contiguous/></o>", rule.toXML("o"));
    // A null element name gives an empty string.
    EXPECT_EQ("", rule.toXML(nullptr));
    ObjectSpy read;
    read.mNonContiguous = true;
    // fromXML returns false on this form and mNonContiguous keeps its earlier true.
    EXPECT_FALSE(read.fromXML(rule.toXML().c_str()));
    EXPECT_TRUE(read.mNonContiguous);
}

TEST(ObjectSpy, CopiesAndReadsKeepSettingsButNoEntries)
{
    ObjectSpy rule = follower();
    rule.mTrackNascent = true;
    // Three frames leave object 1 watched, with mTrackNascent on, so the test can check that
    // copies leave it out.
    walk(rule, {{1, kStill, 0, 3}}, 3);
    ASSERT_EQ(1u, rule.getWatched().size());

    std::unique_ptr<EventSpy> copy(rule.clone());
    const ObjectSpy& c = dynamic_cast<const ObjectSpy&>(*copy);
    EXPECT_TRUE(c.mTrackNascent);
    EXPECT_EQ("watched", c.mDescription);
    EXPECT_TRUE(c.getWatched().empty());
    // The clone is not sized either: its frame width is 0.
    EXPECT_EQ(0u, c.getFrameWidth());

    ObjectSpy read = follower();
    walk(read, {{1, kStill, 0, 3}}, 3);
    ASSERT_EQ(1u, read.getWatched().size());
    // Reading another rule's binary form brings in its settings and clears the watched entries.
    zutest::readFrom(read, zutest::binaryOf(rule));
    EXPECT_TRUE(read.getWatched().empty());
    EXPECT_TRUE(read.mTrackNascent);
}

TEST(ObjectSpy, TheDefaultRuleInItsHolderBytes)
{
    const ObjectSpy rule;
    const EventSpyFactory holder(&rule);
    // Compares the default rule, wrapped in a factory holder, with a stored byte file.
    zutest::expectHolderBytes("EventSpyFactory_object.bin", holder);
    // No preset exists for this rule.
    EXPECT_EQ(nullptr, EventSpyFactory(static_cast<unsigned short>(1011)).getSpy());
}

}  // namespace
