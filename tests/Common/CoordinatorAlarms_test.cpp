// The alarm throttle on the test clock: which events become alarms, the
// payload the kit receives, the log line and html/event_time.json.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Coordinator.h"
#include "zu_coordinator_test_util.h"
#include "zu_program_home.h"
#include "zutl_LogicClock.h"
#include "zutl_Url.h"

namespace {

using zutest::KitEnvironment;
using zutest::linesWith;
using zutest::MemoryLogger;
using zutest::ProgramHome;

const char* const kOrigin = "scopara://site/machine/camera/Spy%200";

Event eventOf(uint32_t uid, std::vector<unsigned int> objects = {7}, uint16_t confidence = 80)
{
    const Event::TimePosition start(zutl::TimeStamp::systemTime(), zutl::ElapsedTime(0));
    Event e(start, start, "alarm", 0, confidence);
    e.mUid = uid;
    e.mOrigin = kOrigin;
    for (unsigned int id : objects)
        e.addObject(id, zutl::url(kOrigin));
    return e;
}

// A started Coordinator on a home's kit, with the test clock frozen at a
// known tick and wall time.
class AlarmTest : public testing::Test {
protected:
    explicit AlarmTest(std::vector<std::string> env = {}) : mEnv(mHome, env), mClock(100000, 1700000000000LL)
    {
        mLogger.reset(new MemoryLogger());
        mCoordinator.reset(new Coordinator(0, mLogger.get(), "<payload/>"));
    }
    void SetUp() override { ASSERT_TRUE(mCoordinator->initialize(zuvl::Resolution(0, 0))); }
    void TearDown() override { mCoordinator->stopCamera(); }

    // Alarm numbers logged so far, in order.
    std::vector<int> alarms()
    {
        std::vector<int> numbers;
        for (const std::string& line : linesWith(*mLogger, "Sending Event "))
            numbers.push_back(std::stoi(line.substr(line.find("Sending Event ") + 14)));
        return numbers;
    }
    void feed(uint32_t uid) { mCoordinator->onEvent(eventOf(uid)); }

    ProgramHome mHome;
    KitEnvironment mEnv;
    zutl::ManualLogicClock mClock;
    std::unique_ptr<MemoryLogger> mLogger;
    std::unique_ptr<Coordinator> mCoordinator;
};

TEST_F(AlarmTest, EveryNewUidAlarmsWithGraceZeroNumberedFromOne)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime(0));
    for (uint32_t uid : {5u, 9u, 5u, 2u})
        feed(uid);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), alarms());
    EXPECT_EQ(3u, mCoordinator->eventCount());
    ASSERT_EQ(3u, mHome.eventFiles().size());
    std::string payload;
    ASSERT_TRUE(mHome.readEvent(3, payload));
    EXPECT_EQ("<payload/>", payload);
    std::string json;
    ASSERT_TRUE(mHome.readEventTime(json));
    const std::string stamp = eventOf(2).mStart.first.toString("ISO8601");
    EXPECT_EQ("{\"event_time\":\"" + stamp + "\",\"event_id\":3}\n", json);
}

TEST_F(AlarmTest, LogLineNamesConfidenceAndObjectIdsAscending)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime(0));
    mCoordinator->onEvent(eventOf(1, {12, 3, 40}, 64));
    mCoordinator->onEvent(eventOf(2, {}, 0));
    const std::vector<std::string> lines = linesWith(*mLogger, "Sending Event ");
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("INFO Sending Event 1 (Confidence 64) for Object ID(s) 3,12,40\n"));
    // No objects: the line ends with the label and one blank.
    EXPECT_NE(std::string::npos, lines[1].find("Sending Event 2 (Confidence 0) for Object ID(s) \n"));
}

TEST_F(AlarmTest, GracePeriodSendsNothingAndHoldsNothingUntilItRunsOut)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime::fromSeconds(60));
    feed(1);  // the first alarms at once
    mClock.advance(10000);
    feed(2);  // within the grace: not sent, not held
    EXPECT_EQ((std::vector<int>{1}), alarms());
    mClock.advance(49999);
    feed(2);
    EXPECT_EQ((std::vector<int>{1}), alarms());
    mClock.advance(1);  // 60 s since the first alarm
    feed(2);
    EXPECT_EQ((std::vector<int>{1, 2}), alarms());
}

TEST_F(AlarmTest, AUidRepeatedWithinItsHoldNeverAlarmsAgain)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime(0));
    for (int frame = 0; frame < 100; ++frame) {
        feed(4);
        mClock.advance(14999);
    }
    EXPECT_EQ((std::vector<int>{1}), alarms());
}

TEST_F(AlarmTest, ExpiredHoldIsPurgedOnlyByAnotherCall)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime(0));
    feed(4);
    mClock.advance(20000);
    feed(4);  // expired but not purged yet: held again
    EXPECT_EQ((std::vector<int>{1}), alarms());
    mClock.advance(20000);
    feed(8);  // alarms, and its purge removes 4
    feed(4);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), alarms());
}

TEST_F(AlarmTest, GracePeriodBoundsAndNever)
{
    struct Case {
        int64_t ms;
        std::vector<int> alarms;  // for uids 1 and 2 at the same moment
    };
    const Case cases[] = {
        {-1, {}},      // never
        {-5, {1, 2}},  // below 0: 0
        {0, {1, 2}},
        {1, {1}},
        {4294967296LL, {1}},  // 2^32 ms is held at the longest period, not cut to 0
        {9000000000000000000LL, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        MemoryLogger logger;
        Coordinator coordinator(0, &logger, "<payload/>");
        coordinator.setEventGracePeriod(zutl::ElapsedTime(c.ms));
        coordinator.onEvent(eventOf(1));
        coordinator.onEvent(eventOf(2));
        EXPECT_EQ(c.alarms.size(), linesWith(logger, "Sending Event ").size());
    }
}

class RefusingKitTest : public AlarmTest {
protected:
    RefusingKitTest() : AlarmTest({"CSDK_SIM_EVENT_REFUSE=2:-6"}) {}
};

TEST_F(RefusingKitTest, RefusedSendChangesNothing)
{
    mCoordinator->setEventGracePeriod(zutl::ElapsedTime(0));
    feed(1);
    feed(2);  // the kit's second send is refused
    EXPECT_EQ(1u, linesWith(*mLogger, "ERR  Error sending APP event: -6").size());
    EXPECT_EQ(1u, mCoordinator->eventCount());
    std::string json;
    ASSERT_TRUE(mHome.readEventTime(json));
    EXPECT_NE(std::string::npos, json.find("\"event_id\":1}"));
    feed(2);  // not held: the next report alarms
    EXPECT_EQ((std::vector<int>{1, 2}), alarms());
}

TEST(AlarmFile, UnwritableTimeFileLogsAndTheAlarmStillCounts)
{
    ProgramHome home;
    KitEnvironment env(home, {"CS_APP_HOME=" + home.root() + "/missing"});
    MemoryLogger logger;
    Coordinator coordinator(0, &logger, "<payload/>");
    ASSERT_TRUE(coordinator.initialize(zuvl::Resolution(0, 0)));
    coordinator.setEventGracePeriod(zutl::ElapsedTime(0));
    coordinator.onEvent(eventOf(1));
    coordinator.stopCamera();
    EXPECT_EQ(1u, coordinator.eventCount());
    EXPECT_EQ(1u, home.eventFiles().size());
    EXPECT_EQ(1u, linesWith(logger, "ERR  Unable to write " + home.root() + "/missing/html/event_time.json").size());
}

}  // namespace
