/*
 * Unit tests for EventSpy, driven through zutest::PlainSpy. They check how events are raised,
 * extended, numbered, handed out once and aged away, along with copying, logging, XML output and
 * the binary round trip. RecordingListener captures listener callbacks, frameAt and plainEvent
 * build inputs at fixed positions, and cached fetches the newest pending event. Several tests
 * depend on call order, because getEvents marks events as handed out, which changes what a later
 * getEvents or clean does with them. Ageing is driven by a ManualLogicClock so that limits can be
 * hit to the millisecond.
 */
#include "EventSpy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zu_memory_logger.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::PlainSpy;

// Records each callback's uid and status in parallel vectors, so index i of both belongs to the
// same callback and tests can compare whole sequences.
class RecordingListener : public EventSpy::Listener {
public:
    void onEvent(const Event& event) override
    {
        uids.push_back(event.mUid);
        statuses.push_back(event.mStatus);
    }
    std::vector<uint32_t> uids;
    std::vector<Event::Status> statuses;
};

// Uses one millisecond value for both the stamp and the elapsed time, so a test can read the
// position back from the event start (2500 in the frame test).
Frame frameAt(int64_t position)
{
    Frame frame;
    frame.setTimePosition(zutest::positionStamp(position), zutl::ElapsedTime(position));
    return frame;
}

// Start and end share one position. The uid test overwrites mUid afterwards to probe how addEvent
// treats ids it is given.
Event plainEvent(unsigned short confidence = 50, const char* type = "alarm")
{
    const Event::TimePosition at(zutest::positionStamp(1000), zutl::ElapsedTime(1000));
    return Event(at, at, type, 0, confidence);
}

// The static list keeps the returned reference valid after return, and clearing it first makes
// back() the newest event from this single call. The spy must have at least one event not yet
// handed out, because back() is taken without a check.
const Event& cached(PlainSpy& spy)
{
    static zusl::List<Event> out;
    out.clear();
    // Handing out marks the event; tests that look only use this once.
    spy.getEvents(out);
    return out.back();
}

// Ids from two separate spies interleave, so the counter is shared across instances. The test also
// requires the first id to be at least 2.
TEST(EventSpy, IdsComeFromOneCounterForAllRules)
{
    PlainSpy a("a");
    PlainSpy b("b");
    const uint32_t first = a.addEvent(plainEvent(), nullptr, false);
    const uint32_t second = b.addEvent(plainEvent(), nullptr, false);
    const uint32_t third = a.addEvent(plainEvent(), nullptr, false);
    EXPECT_GE(first, 2u);
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(second + 1, third);
}

// A uid the spy does not hold is kept only when the last argument is true. Otherwise a fresh
// nonzero id is assigned.
TEST(EventSpy, AnUnknownUidIsKeptOnlyWhenAsked)
{
    PlainSpy spy;
    Event event = plainEvent();
    event.mUid = 4000000000u;
    EXPECT_EQ(4000000000u, spy.addEvent(event, nullptr, true));
    Event other = plainEvent();
    other.mUid = 4000000001u;
    const uint32_t given = spy.addEvent(other, nullptr, false);
    EXPECT_NE(4000000001u, given);
    EXPECT_NE(0u, given);
    // A held uid is extended whatever the flag.
    Event again = plainEvent();
    again.mUid = 4000000000u;
    EXPECT_EQ(4000000000u, spy.addEvent(again, nullptr, false));
}

// addEvent copies onto the event the spy's guid as spy-guid, the spy's own attributes, its type
// name and its default origin, which ends with the spy name.
TEST(EventSpy, AddEventStampsTheRulesIdentityOnTheEvent)
{
    PlainSpy spy("Spy 0");
    spy.mGuid = zutl::UUID(true, true);
    spy.setAttribute("site-note", "gate");
    const uint32_t id = spy.addEvent(plainEvent(), nullptr, false);
    zusl::List<Event> out;
    ASSERT_TRUE(spy.getEvents(out));
    ASSERT_EQ(1u, out.size());
    const Event& event = out.front();
    EXPECT_EQ(id, event.mUid);
    EXPECT_EQ(spy.mGuid.toString(), event.getAttribute("spy-guid"));
    EXPECT_EQ("gate", event.getAttribute("site-note"));
    EXPECT_EQ("EventSpy", event.getSpyType());
    EXPECT_EQ(std::string(zutl::String(spy.defaultOrigin())), event.mOrigin);
    EXPECT_EQ("scopara://*.localsite/*/Spy 0", std::string(zutl::String(spy.defaultOrigin())));
}

TEST(EventSpy, ConfidenceOfAnExtendedEventOnlyRises)
{
    PlainSpy spy;
    const Frame frame = frameAt(2000);
    const uint32_t id = spy.addEventFrame(0, frame, 0.8f, nullptr, nullptr);
    struct Case {
        const char* what;
        float share;
        unsigned short expected;
    };
    // The first call sets 80 from 0.8, and each case then keeps the highest value so far. 0.3
    // leaves 80, 0.9 lifts it to 90, and 7.5 clamps to 100. After that, negative and NaN shares
    // yield no percentage, so 100 stays.
    const Case cases[] = {
        {"lower", 0.3f, 80},
        {"higher", 0.9f, 90},
        {"above 1.0 gives at most 100", 7.5f, 100},
        {"negative gives none", -0.5f, 100},
        {"NaN gives none", std::numeric_limits<float>::quiet_NaN(), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(id, spy.addEventFrame(id, frame, c.share, nullptr, nullptr));
        // cached works here because each extension puts the event back among the pending ones, as
        // the listener test shows with status New.
        EXPECT_EQ(c.expected, cached(spy).mConfidence);
    }
}

TEST(EventSpy, ConfidencePercentages)
{
    struct Case {
        float share;
        bool has;
        unsigned short percent;
    };
    // Rounding is to nearest: 0.004 is 0.4 percent and rounds to 0, 0.0051 is 0.51 and rounds to
    // 1, and 0.555 gives 56. 655.36 times 100 is 65536, one past the unsigned short range, and
    // still clamps to 100, as infinity does. Negatives and NaN return false.
    const Case cases[] = {
        {0.0f, true, 0},
        {0.004f, true, 0},
        {0.0051f, true, 1},
        {0.555f, true, 56},
        {1.0f, true, 100},
        {1.2f, true, 100},
        {655.36f, true, 100},
        {-0.001f, false, 0},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        unsigned short percent = 0;
        EXPECT_EQ(c.has, EventSpy::confidencePercent(c.share, percent));
        // percent is not checked when the call returns false.
        if (c.has) {
            EXPECT_EQ(c.percent, percent);
        }
    }
}

TEST(EventSpy, NewFrameEventsTakeTheFrameAndTheirTexts)
{
    PlainSpy spy;
    spy.mAlarmType = "intrusion";
    spy.mPriority = 3;
    const Frame frame = frameAt(2500);
    // An id of 0 raises a new event each time, so a and b differ. A share of -1 stores confidence
    // 0.
    const uint32_t a = spy.addEventFrame(0, frame, -1.0f, "sub", "desc");
    const uint32_t b = spy.addEventFrame(0, frame, 0.5f, nullptr, nullptr);
    EXPECT_NE(a, b);
    zusl::List<Event> out;
    spy.getEvents(out);
    ASSERT_EQ(2u, out.size());
    const Event& first = out.front();
    EXPECT_EQ("intrusion", first.mType);
    EXPECT_EQ(3u, first.mPriority);
    EXPECT_EQ(0u, first.mConfidence);
    EXPECT_EQ("sub", first.mSubtitle);
    EXPECT_EQ("desc", first.getDescription());
    EXPECT_EQ(2500, first.mStart.second.mMilliseconds);
    EXPECT_EQ(1u, first.mFrames.size());
    // A share of 0.5 becomes 50 percent.
    EXPECT_EQ(50u, out.back().mConfidence);
}

TEST(EventSpy, CountEventsGetNoFrameAndNoStatus)
{
    PlainSpy spy("counter");
    spy.mStatus["level"] = "3";
    const Frame frame = frameAt(100);
    // Events of type count get no frame and no status attribute even when a frame is passed. Other
    // types get both, with status keys prefixed by the spy name.
    spy.addEvent(plainEvent(50, "count"), &frame, false);
    spy.addEvent(plainEvent(50, "alarm"), &frame, false);
    zusl::List<Event> out;
    spy.getEvents(out);
    ASSERT_EQ(2u, out.size());
    EXPECT_TRUE(out.front().mFrames.empty());
    EXPECT_EQ("", out.front().getAttribute("counter:level"));
    EXPECT_EQ(1u, out.back().mFrames.size());
    EXPECT_EQ("3", out.back().getAttribute("counter:level"));
}

// The listener fires both when an event is raised and when a handed-out event is extended, and the
// extension reports status New. After setListener(nullptr), no more calls arrive.
TEST(EventSpy, ListenerHearsRaisedAndExtendedEvents)
{
    PlainSpy spy;
    RecordingListener listener;
    spy.setListener(&listener);
    const Frame frame = frameAt(100);
    const uint32_t id = spy.addEventFrame(0, frame, 1.0f, nullptr, nullptr);
    zusl::List<Event> out;
    spy.getEvents(out);
    spy.addEventFrame(id, frame, 1.0f, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint32_t>{id, id}), listener.uids);
    EXPECT_EQ(Event::New, listener.statuses.back());
    spy.setListener(nullptr);
    spy.addEventFrame(id, frame, 1.0f, nullptr, nullptr);
    EXPECT_EQ(2u, listener.uids.size());
}

TEST(EventSpy, EventsAreHandedOutOnce)
{
    PlainSpy spy;
    spy.addEvent(plainEvent(), nullptr, false);
    zusl::List<Event> first;
    zusl::List<Event> second;
    // getEvents returns true even when it has nothing new, so only the list shows the difference.
    EXPECT_TRUE(spy.getEvents(first));
    EXPECT_TRUE(spy.getEvents(second));
    EXPECT_EQ(1u, first.size());
    EXPECT_TRUE(second.empty());
}

TEST(EventSpy, CleanDropsHandedOutEventsAfter15SecondsAndOthersAfterMaxAge)
{
    const int64_t t0 = 1700000000000;
    // systemTime() in this test reads the wall time set on this clock, so each clean sees an exact
    // age.
    zutl::ManualLogicClock clock(0, t0);
    PlainSpy spy;
    const Frame frame = frameAt(0);
    const uint32_t handed = spy.addEventFrame(0, frame, 1.0f, nullptr, nullptr);
    zusl::List<Event> out;
    spy.getEvents(out);
    const uint32_t waiting = spy.addEventFrame(0, frame, 1.0f, nullptr, nullptr);

    // The handed-out event survives exactly 15000 ms and is dropped at 15001. A dropped id is
    // detected by extending it and getting a new id back.
    clock.advance(15000);
    spy.clean(zutl::TimeStamp::systemTime());
    clock.advance(1);
    spy.clean(zutl::TimeStamp::systemTime());
    // The handed-out event is gone: extending its id raises a new event.
    EXPECT_NE(handed, spy.addEventFrame(handed, frame, 1.0f, nullptr, nullptr));
    // The event never handed out is still kept at exactly 300000 ms and is dropped 1 ms later.
    clock.setWallMilliseconds(t0 + 300000);
    spy.clean(zutl::TimeStamp::systemTime());
    zusl::List<Event> all;
    spy.getEvents(all);
    bool waitingKept = false;
    for (const Event& e : all)
        waitingKept = waitingKept || e.mUid == waiting;
    EXPECT_TRUE(waitingKept);
    clock.setWallMilliseconds(t0 + 300001);
    spy.clean(zutl::TimeStamp::systemTime());
    EXPECT_NE(waiting, spy.addEventFrame(waiting, frame, 1.0f, nullptr, nullptr));
}

TEST(EventSpy, CopiesHaveTheSettingsAndLoggerButNoEventsOrListener)
{
    zutest::MemoryLogger logger;
    RecordingListener listener;
    PlainSpy spy("original");
    spy.mGuid = zutl::UUID(true, true);
    spy.mPriority = 7;
    spy.mMergeEvents = true;
    spy.mAlarmType = "count";
    spy.setAttribute("k", "v");
    spy.setLogger(&logger);
    spy.setListener(&listener);
    spy.addEvent(plainEvent(), nullptr, false);

    // Copy construction and assignment carry name, guid, priority, merge flag, alarm type,
    // attributes and logger, but not pending events or the listener. assigned holds an event of
    // its own first, to show that assignment discards it.
    PlainSpy copy(spy);
    PlainSpy assigned("other");
    assigned.addEvent(plainEvent(), nullptr, false);
    assigned = spy;
    for (PlainSpy* c : {&copy, &assigned}) {
        EXPECT_EQ("original", c->mName);
        EXPECT_EQ(spy.mGuid, c->mGuid);
        EXPECT_EQ(7u, c->mPriority);
        EXPECT_TRUE(c->mMergeEvents);
        EXPECT_EQ("count", c->mAlarmType);
        EXPECT_EQ("v", c->getAttribute("k"));
        EXPECT_EQ(&logger, c->getLogger());
        EXPECT_EQ(nullptr, c->getListener());
        zusl::List<Event> out;
        c->getEvents(out);
        EXPECT_TRUE(out.empty());
    }
    // Self-assignment through a reference must leave the attributes intact.
    PlainSpy& same = spy;
    spy = same;
    EXPECT_EQ("v", spy.getAttribute("k"));
}

TEST(EventSpy, LogLinesCarryTheRuleName)
{
    zutest::MemoryLogger logger;
    PlainSpy spy("Spy 3");
    // Without a logger this line reaches nothing that the memory logger records, so the count is
    // 1. The text appears verbatim after the spy name, with 100% %s not expanded.
    spy.log(zutl::LOG_WARN, "100% %s");
    spy.setLogger(&logger);
    spy.log(zutl::LOG_WARN, "100% %s");
    EXPECT_EQ(1u, logger.count("Spy 3: 100% %s"));
}

TEST(EventSpy, XmlLeavesOutDefaultsAndNeverReadsBack)
{
    // With defaults, the output begins with name, an empty desc and max-age, ends with priority,
    // and leaves out guid, alarm type, attributes and merge-events.
    PlainSpy spy("n");
    std::string xml = spy.toXML();
    EXPECT_EQ(0u, xml.find("<EventSpy><name>n</name><desc/><max-age"));
    EXPECT_EQ(std::string::npos, xml.find("guid="));
    EXPECT_EQ(std::string::npos, xml.find("alarm-type"));
    EXPECT_EQ(std::string::npos, xml.find("attributes"));
    EXPECT_EQ(std::string::npos, xml.find("merge-events"));
    EXPECT_NE(std::string::npos, xml.find("<priority>0</priority></EventSpy>"));

    spy.mGuid = zutl::UUID(true, true);
    spy.mAlarmType = "loud";
    spy.mMergeEvents = true;
    spy.setAttribute("a", "b");
    // The argument replaces the root tag and the guid becomes an attribute of it. A null tag gives
    // an empty string.
    xml = spy.toXML("Rule");
    EXPECT_EQ(0u, xml.find("<Rule guid=\"" + spy.mGuid.toString() + "\">"));
    EXPECT_NE(std::string::npos, xml.find("<merge-events/><alarm-type>loud</alarm-type>"));
    EXPECT_NE(std::string::npos, xml.find("<attributes"));
    EXPECT_EQ("", spy.toXML(nullptr));

    // The XML reader of these programs reads nothing: no change.
    EXPECT_FALSE(spy.fromXML(xml.c_str()));
    EXPECT_EQ("loud", spy.mAlarmType);
    EXPECT_TRUE(spy.mMergeEvents);
}

TEST(EventSpy, BinaryFormRoundTrips)
{
    PlainSpy spy("rule");
    spy.mGuid = zutl::UUID(true, true);
    spy.mDescription = "front door";
    spy.mMaxAge = zutl::ElapsedTime(90000);
    spy.mPriority = 65535;
    spy.mMergeEvents = true;
    spy.mAlarmType = "loud";
    spy.setAttribute("a", "b");
    // The written length must equal getBinLength. The priority 65535 tests the top of the unsigned
    // short range.
    const std::vector<uint8_t> bytes = zutest::binaryOf(spy);
    ASSERT_EQ(spy.getBinLength(), bytes.size());

    PlainSpy back("");
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ("rule", back.mName);
    EXPECT_EQ(spy.mGuid, back.mGuid);
    EXPECT_EQ("front door", back.mDescription);
    EXPECT_EQ(90000, back.mMaxAge.mMilliseconds);
    EXPECT_EQ(65535u, back.mPriority);
    EXPECT_TRUE(back.mMergeEvents);
    EXPECT_EQ("loud", back.mAlarmType);
    EXPECT_EQ("b", back.getAttribute("a"));
    // Writing the read-back copy again must give identical bytes.
    EXPECT_EQ(bytes, zutest::binaryOf(back));
}

TEST(EventSpy, BrokenBinaryFormsAreRefused)
{
    PlainSpy spy("rule");
    const std::vector<uint8_t> bytes = zutest::binaryOf(spy);
    // Every truncation, from zero bytes to one short of the full form, must throw, so no prefix
    // parses as a complete spy.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        PlainSpy back("");
        EXPECT_THROW(zutest::readFrom(back, bytes, cut), zutl::Exception);
    }
    // A record of the wrong type where the name belongs.
    zusl::MemIOStream wrong;
    // A lone integer record where the name string is expected makes fromBin fail with this generic
    // message.
    wrong << zutl::Integer(5);
    std::vector<uint8_t> other = zutest::binaryOf(wrong);
    PlainSpy back("");
    EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", zutest::raisedText([&] { zutest::readFrom(back, other); }));
}

}  // namespace
