/*
 * Tests the event cache. Insert keeps the first event stored for a uid. Update replaces a held
 * event's content and marks it New. getEvents hands each event out once, in uid order, and marks
 * it Reviewed. Clean drops events whose last update is strictly older than a keep time that
 * depends on their status. Events are stamped through a manual wall clock, so clean's age
 * arithmetic can be checked to the millisecond.
 */
#include "EventCache.h"

#include <gtest/gtest.h>

#include <set>

#include "zutl_LogicClock.h"

namespace {

// An event of the given uid and status, last updated at wall time ms.
Event eventAt(uint32_t uid, int64_t wallMs, Event::Status status = Event::New)
{
    // The manual clock exists only inside this scope, so systemTime() below reads the wall clock
    // while it stands at wallMs, and that reading becomes the event's last update.
    zutl::ManualLogicClock clock(0, wallMs);
    Event event;
    event.mUid = uid;
    event.mStatus = status;
    event.mLastUpdate = zutl::TimeStamp::systemTime();
    return event;
}

zutl::TimeStamp wall(int64_t ms)
{
    // Same pattern as eventAt: gives a wall stamp to pass to clean as its "now".
    zutl::ManualLogicClock clock(0, ms);
    return zutl::TimeStamp::systemTime();
}

TEST(EventCache, FirstEventIsTheLowestId)
{
    EventCache cache;
    EXPECT_EQ(nullptr, cache.getFirstEvent());
    bool existed = true;
    Event seven = eventAt(7, 0);
    Event three = eventAt(3, 0);
    // A first insert of a uid reports existed false; inserting 7 before 3 shows that getFirstEvent
    // picks the lowest uid, not the first one inserted.
    cache.insert(seven, existed);
    EXPECT_FALSE(existed);
    cache.insert(three, existed);
    ASSERT_NE(nullptr, cache.getFirstEvent());
    EXPECT_EQ(3u, cache.getFirstEvent()->mUid);
    EXPECT_TRUE(cache.exists(7));
    EXPECT_EQ(nullptr, cache.getEvent(8));
}

TEST(EventCache, InsertOfAHeldUidKeepsTheHeldEvent)
{
    EventCache cache;
    bool existed = false;
    Event first = eventAt(4, 0);
    first.mType = "first";
    cache.insert(first, existed);
    Event second = eventAt(4, 0);
    second.mType = "second";
    // The returned pointer is the event already held, so its mType is still "first": inserting a
    // held uid leaves the held event as it was.
    Event* held = cache.insert(second, existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ("first", held->mType);
    EXPECT_EQ(1u, cache.size());
}

TEST(EventCache, UpdateMarksAHeldEventNewAndStoresOthersAsTheyCome)
{
    EventCache cache;
    bool existed = false;
    Event held = eventAt(5, 0);
    cache.insert(held, existed);
    zusl::List<Event> out;
    // Handing the event out marks the held event Reviewed, which gives the update below a status
    // to change.
    cache.getEvents(out, false);
    ASSERT_EQ(Event::Reviewed, cache.getEvent(5)->mStatus);

    zusl::List<Event> changes;
    Event again = eventAt(5, 0, Event::Reviewed);
    again.mType = "changed";
    changes.push_back(again);
    changes.push_back(eventAt(9, 0, Event::Flagged));
    // Uid 5 is held, so its content is replaced and its status set to New, ignoring the Reviewed
    // it came with; uid 9 is not held and is stored with its own Flagged status.
    cache.update(changes);
    EXPECT_EQ(Event::New, cache.getEvent(5)->mStatus);
    EXPECT_EQ("changed", cache.getEvent(5)->mType);
    EXPECT_EQ(Event::Flagged, cache.getEvent(9)->mStatus);
}

TEST(EventCache, HandsOutEachEventOnceUntilItIsUpdated)
{
    EventCache cache;
    bool existed = false;
    Event a = eventAt(2, 0);
    Event b = eventAt(1, 0);
    cache.insert(a, existed);
    cache.insert(b, existed);
    zusl::List<Event> out;
    // Events come out sorted by uid (1 before 2), and the handed-out values still carry New: only
    // the held events are marked Reviewed.
    cache.getEvents(out, false);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(1u, out.front().mUid);
    EXPECT_EQ(Event::New, out.front().mStatus);
    zusl::List<Event> second;
    cache.getEvents(second, false);
    EXPECT_TRUE(second.empty());

    zusl::List<Event> changes;
    changes.push_back(eventAt(2, 0));
    // Updating uid 2 makes it New again, so the next call hands out only that event.
    cache.update(changes);
    zusl::List<Event> third;
    // With true the call also empties the cache: both 2 and the earlier handed-out 1 are gone,
    // leaving size 0.
    cache.getEvents(third, true);
    ASSERT_EQ(1u, third.size());
    EXPECT_EQ(2u, third.front().mUid);
    EXPECT_EQ(0u, cache.size());
}

TEST(EventCache, CleansAtTheKeepTimesStrictly)
{
    const int64_t t0 = 1700000000000;
    struct Case {
        const char* what;
        Event::Status status;
        int64_t nowAfterMs;
        bool kept;
    };
    // Reviewed and Flagged events are kept 15 s and New ones 5 min, counted from the last update;
    // only an age above the limit removes an event, so 15000 ms stays and 15001 ms goes.
    const Case cases[] = {
        {"handed out, exactly 15 s", Event::Reviewed, 15000, true},
        {"handed out, 15 s and 1 ms", Event::Reviewed, 15001, false},
        {"flagged, 15 s and 1 ms", Event::Flagged, 15001, false},
        {"new, 15 s and 1 ms", Event::New, 15001, true},
        {"new, exactly 5 min", Event::New, 300000, true},
        {"new, 5 min and 1 ms", Event::New, 300001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventCache cache;
        bool existed = false;
        Event event = eventAt(11, t0, c.status);
        cache.insert(event, existed);
        std::set<uint32_t> erased;
        // The erased set receives one uid per removed event; the second cache shows that a null
        // set is accepted and cleans the same way.
        cache.clean(wall(t0 + c.nowAfterMs), &erased);
        EXPECT_EQ(c.kept, cache.exists(11));
        EXPECT_EQ(c.kept ? 0u : 1u, erased.size());

        EventCache quiet;
        quiet.insert(event, existed);
        quiet.clean(wall(t0 + c.nowAfterMs), nullptr);
        EXPECT_EQ(c.kept, quiet.exists(11));
    }
}

TEST(EventCache, KeepTimesCanBeSet)
{
    const int64_t t0 = 1700000000000;
    // Times are in milliseconds here: the New event, aged 20 ms, is kept under a second limit of
    // 20 ms and dropped once setMaxTimes lowers that limit to 19.
    EventCache cache(zutl::ElapsedTime(10), zutl::ElapsedTime(20));
    bool existed = false;
    Event event = eventAt(3, t0);
    cache.insert(event, existed);
    cache.clean(wall(t0 + 20), nullptr);
    EXPECT_TRUE(cache.exists(3));
    cache.setMaxTimes(zutl::ElapsedTime(10), zutl::ElapsedTime(19));
    cache.clean(wall(t0 + 20), nullptr);
    EXPECT_FALSE(cache.exists(3));
}

}  // namespace
