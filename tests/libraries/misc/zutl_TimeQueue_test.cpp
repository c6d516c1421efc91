/*
 * Checks TimeQueue, a time-ordered container that drops entries more than its window older than
 * the newest, together with FpsCalculator and StatTracker. at() builds TimeStamps from seconds and
 * milliseconds, and values() lists the values in iteration order, oldest first. The TimeQueue
 * tests cover the inclusive window edge, out-of-order inserts, top, clean, willPop, when a window
 * change takes effect, and misuse exceptions. The FpsCalculator tests cover frames-over-span
 * rates. The StatTracker tests cover the sample cap, statistics once three samples exist, and the
 * report lines from reportSteps.
 */
#include "zutl_FpsCalculator.h"
#include "zutl_StatTracker.h"
#include "zutl_TimeQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "zu_raised_text.h"

namespace {

using zutl::ElapsedTime;
using zutl::TimeQueue;
using zutl::TimeStamp;

TimeStamp at(int32_t seconds, uint16_t ms = 0) { return TimeStamp(seconds, ms); }

template <class T>
std::vector<T> values(const TimeQueue<T>& q)
{
    std::vector<T> out;
    for (const auto& entry : q)
        out.push_back(entry.second);
    return out;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// With a zero window, entries at the same millisecond as the newest stay; one millisecond later
// drops them.
TEST(TimeQueueTest, ZeroWindowKeepsOnlyNewestMillisecond)
{
    TimeQueue<int> q(ElapsedTime(0));
    q.insert(1, at(10));
    q.insert(2, at(10));
    EXPECT_EQ((std::vector<int>{1, 2}), values(q));  // equal times stay
    q.insert(3, at(10, 1));
    EXPECT_EQ((std::vector<int>{3}), values(q));
}

// The edge is inclusive: an entry at 0 s stays when the newest is at 5 s (span 5 s = window) and
// goes at 5.001 s.
TEST(TimeQueueTest, EntryExactlyOneWindowOldStays)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(5));
    q.insert(1, at(0));
    q.insert(2, at(5));
    EXPECT_EQ((std::vector<int>{1, 2}), values(q));
    q.insert(3, at(5, 1));
    EXPECT_EQ((std::vector<int>{2, 3}), values(q));
}

// An insert older than the newest goes to the front without cleaning. The next in-order insert at
// 100.5 s drops everything before 99.5 s.
TEST(TimeQueueTest, OlderInsertGoesInFrontWithoutCleaning)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(1));
    q.insert(2, at(100));
    q.insert(1, at(50));  // far outside the window, kept
    EXPECT_EQ((std::vector<int>{1, 2}), values(q));
    EXPECT_EQ(at(50), q.oldestTime());
    q.insert(3, at(100, 500));  // the next in-order insert drops it
    EXPECT_EQ((std::vector<int>{2, 3}), values(q));
}

// Equal times keep insertion order: 2 before 3 at 20 s, and 4 before 5 at 30 s.
TEST(TimeQueueTest, InsertKeepsTimeOrderAndInsertionOrderOfEqualTimes)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(60));
    q.insert(1, at(10));
    q.insert(4, at(30));
    q.insert(2, at(20));
    q.insert(3, at(20));
    q.insert(5, at(30));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), values(q));
    EXPECT_EQ(1, q.oldest());
    EXPECT_EQ(5, q.newest());
    EXPECT_EQ(at(30), q.newestTime());
    EXPECT_EQ(5u, q.size());
}

// A queue that slides (every in-order insert drops old entries, also after
// the window shrinks) holds what a plain filter of everything inserted holds.
TEST(TimeQueueTest, SlidingQueueMatchesAFilterOfItsInserts)
{
    TimeQueue<int> q(ElapsedTime(300));
    std::vector<std::pair<int64_t, int>> inserted;  // ms, value
    int64_t window = 300;
    const int64_t times[] = {0, 100, 100, 250, 300, 400, 700, 700, 1100, 1150, 1200, 1500, 1501, 1600, 2600, 2700};
    for (int i = 0; i < static_cast<int>(sizeof(times) / sizeof(times[0])); ++i) {
        // At i == 11, the insert at 1500 ms, the window shrinks to 50 ms, and that same insert
        // already drops entries before 1450 ms.
        if (i == 11) {
            window = 50;
            q.setTimeWindow(ElapsedTime(window));
        }
        const int64_t ms = times[i];
        q.insert(i, at(static_cast<int32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)));
        inserted.push_back(std::make_pair(ms, i));
        std::vector<int> expected;
        for (const auto& entry : inserted) {
            // An entry is kept when the newest time minus its own is at most the window. For
            // example, at 400 ms with 300 ms, the entry at 100 stays and the one at 0 goes.
            if (ms - entry.first <= window)
                expected.push_back(entry.second);
        }
        // What stayed is exactly what the filter keeps, in insertion order.
        inserted.clear();
        // The reference list is rebuilt from the queue's own entries, as milliseconds since 0 s,
        // so the next step filters only what survived.
        for (const auto& entry : q)
            inserted.push_back(std::make_pair(static_cast<int64_t>((entry.first - at(0)).mMilliseconds), entry.second));
        EXPECT_EQ(expected, values(q)) << "after inserting at " << ms;
    }
}

TEST(TimeQueueTest, TopListsWhatCleanWouldDrop)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(5));
    q.insert(1, at(10));
    q.insert(2, at(12));
    q.insert(3, at(14));
    // top gives the range of entries older than the given time minus the window, 17.5 - 5 = 12.5
    // s, so it holds the entries at 10 s and 12 s.
    auto r = q.top(at(17, 500));  // cut-off 12.5 s
    std::vector<int> topValues;
    for (auto it = r.first; it != r.second; ++it)
        topValues.push_back(it->second);
    EXPECT_EQ((std::vector<int>{1, 2}), topValues);

    r = q.top(at(13));  // earlier than the newest entry: empty
    EXPECT_TRUE(r.first == r.second);

    // clean with the same time removes that same range, leaving only the entry at 14 s.
    q.clean(at(17, 500));
    EXPECT_EQ((std::vector<int>{3}), values(q));

    TimeQueue<int> empty(ElapsedTime(0));
    r = empty.top(at(1));
    EXPECT_TRUE(r.first == r.second);
}

TEST(TimeQueueTest, WillPopComparesSpanWithWindow)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(5));
    // An empty queue never reports that it will pop.
    EXPECT_FALSE(q.willPop(at(100)));
    q.insert(1, at(0));
    // The span from the oldest entry at 0 s to 5 s equals the window, so false; at 5.001 s it is
    // over, so true. At -6 s the span is 6 s, also over.
    EXPECT_FALSE(q.willPop(at(5)));
    EXPECT_TRUE(q.willPop(at(5, 1)));
    EXPECT_TRUE(q.willPop(at(-6)));  // earlier than the oldest counts too
}

TEST(TimeQueueTest, RemovalClearAndWindowOperations)
{
    TimeQueue<int> q(ElapsedTime::fromSeconds(10));
    for (int i = 0; i < 4; ++i)
        q.insert(i, at(i));
    q.popOldest();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), values(q));
    auto it = q.begin();
    ++it;
    // erase returns the entry after the removed one, here the value 3.
    it = q.erase(it);
    EXPECT_EQ(3, it->second);
    EXPECT_EQ((std::vector<int>{1, 3}), values(q));

    EXPECT_EQ(10000, q.getTimeWindow().mMilliseconds);
    q.setTimeWindow(ElapsedTime(1000));
    // setTimeWindow does not clean. The insert at 4 s with a 1 s window then drops the entry at 1
    // s and keeps 3 s, whose span of 1 s is inclusive.
    EXPECT_EQ(2u, q.size());  // applied from the next insert on
    q.insert(4, at(4));
    EXPECT_EQ((std::vector<int>{3, 4}), values(q));

    // The copy is independent: clearing q leaves the copy's 2 entries and its window.
    TimeQueue<int> copy(q);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(2u, copy.size());
    EXPECT_EQ(1000, copy.getTimeWindow().mMilliseconds);
    q = copy;
    EXPECT_EQ((std::vector<int>{3, 4}), values(q));
    q.popOldest();
    q.popOldest();
    // popOldest on an empty queue does nothing.
    q.popOldest();  // nothing left: no effect
    EXPECT_TRUE(q.empty());
}

TEST(TimeQueueTest, MisuseThrows)
{
    // The messages carry the prefix "zuml::TimeQueue::".
    const char* const tail = "zuml::TimeQueue::";
    EXPECT_TRUE(endsWith(zutest::raisedText([] { TimeQueue<int> q(ElapsedTime(-1)); }),
                         std::string(tail) + "TimeQueue() - time window can not be negative"));
    EXPECT_TRUE(endsWith(zutest::raisedText([] { TimeQueue<int>(ElapsedTime(0)).oldest(); }),
                         std::string(tail) + "oldest() - queue is empty"));
    EXPECT_TRUE(endsWith(zutest::raisedText([] { TimeQueue<int>(ElapsedTime(0)).newest(); }),
                         std::string(tail) + "newest() - queue is empty"));
    EXPECT_TRUE(endsWith(zutest::raisedText([] { TimeQueue<int>(ElapsedTime(0)).oldestTime(); }),
                         std::string(tail) + "oldestTime() - queue is empty"));
    EXPECT_TRUE(endsWith(zutest::raisedText([] { TimeQueue<int>(ElapsedTime(0)).newestTime(); }),
                         std::string(tail) + "newestTime() - queue is empty"));
    TimeQueue<int> q(ElapsedTime(5));
    // A negative window is rejected by setTimeWindow as well, which leaves the old 5 ms window.
    EXPECT_THROW(q.setTimeWindow(ElapsedTime(-5)), zutl::Exception);
    EXPECT_EQ(5, q.getTimeWindow().mMilliseconds);
}

TEST(FpsCalculatorTest, CountsBothEndsOfTheSpan)
{
    zutl::FpsCalculator fps(10);
    // The rate is -1 with no frames and 0 with a single frame.
    EXPECT_EQ(-1.0, fps.calcFps());
    fps.update(at(100));
    EXPECT_EQ(0.0, fps.calcFps());
    for (int i = 1; i <= 10; ++i)
        fps.update(at(100 + i));
    // Frames at 100 to 110 s give 11 frames over 10 s = 1.1, counting both ends of the span.
    EXPECT_DOUBLE_EQ(1.1, fps.calcFps());
    fps.update(at(111));  // the frame at 100 s leaves the window
    // The frame at 100 s is 11 s old, so it goes; 101 to 111 s is again 11 frames over 10 s.
    EXPECT_DOUBLE_EQ(1.1, fps.calcFps());
}

TEST(FpsCalculatorTest, ResetAndWindowChanges)
{
    zutl::FpsCalculator fps(10);
    fps.update(at(1));
    fps.update(at(2));
    // A zero window is refused with false, and the two frames stay: 2 frames over 1 s = 2.0.
    EXPECT_FALSE(fps.setTimeWindow(0));
    EXPECT_DOUBLE_EQ(2.0, fps.calcFps());  // frames kept
    // An accepted window change clears the frames, so the rate is -1 again.
    EXPECT_TRUE(fps.setTimeWindow(2));
    EXPECT_EQ(-1.0, fps.calcFps());
    for (int i = 0; i <= 6; ++i)
        fps.update(at(10 + i));
    // With a 2 s window only the frames at 14, 15 and 16 s remain.
    EXPECT_DOUBLE_EQ(1.5, fps.calcFps());  // 3 frames over 2 s
    fps.reset();
    EXPECT_EQ(-1.0, fps.calcFps());
}

// The defaults are a cap of 1000 and a startTick of 0, and every statistic is -1 below three
// samples.
TEST(StatTrackerTest, NeedsThreeSamples)
{
    zutl::StatTracker s;
    EXPECT_EQ(1000u, s.maxSamples);
    EXPECT_EQ(0u, s.startTick);
    s.addSample(1);
    s.addSample(2);
    EXPECT_EQ(-1.0, s.mean());
    EXPECT_EQ(-1.0, s.median());
    EXPECT_EQ(-1.0, s.stddev());
    s.addSample(4);
    s.addSample(9);
    // The samples 1, 2, 4 and 9 give mean 16 / 4 = 4 and median (2 + 4) / 2 = 3. The squared
    // deviations are 9 + 4 + 0 + 25 = 38, divided by n = 4 to give 9.5.
    EXPECT_DOUBLE_EQ(4.0, s.mean());
    EXPECT_DOUBLE_EQ(3.0, s.median());  // mean of the two middle samples
    EXPECT_DOUBLE_EQ(std::sqrt(9.5), s.stddev());
}

TEST(StatTrackerTest, KeepsAtMostMaxSamplesAndPopsOldest)
{
    zutl::StatTracker s;
    for (int i = 0; i < 1005; ++i)
        s.addSample(i);
    // With a cap of 1000, the 5 oldest of 1005 samples (0 to 4) are dropped, so the front is 5.
    EXPECT_EQ(1000u, s.samples.size());
    EXPECT_EQ(5.0, s.samples.front());
    // popFront removes that many samples from the front. 0 removes nothing, and a count above the
    // size empties the list.
    s.popFront(10);
    EXPECT_EQ(990u, s.samples.size());
    EXPECT_EQ(15.0, s.samples.front());
    s.popFront(0);
    EXPECT_EQ(990u, s.samples.size());
    s.popFront(5000);
    EXPECT_TRUE(s.samples.empty());
}

// A cap below the size drops only one oldest sample per add: [0..4] plus 5 gives [1..5]. The same
// happens at cap 0. A fresh tracker with cap 0 stays empty.
TEST(StatTrackerTest, LoweringTheCapDropsOneOldestPerSample)
{
    zutl::StatTracker s;
    for (int i = 0; i < 5; ++i)
        s.addSample(i);
    s.maxSamples = 2;
    s.addSample(5);
    EXPECT_EQ((std::list<double>{1, 2, 3, 4, 5}), s.samples);
    s.maxSamples = 0;
    s.addSample(6);
    EXPECT_EQ((std::list<double>{2, 3, 4, 5, 6}), s.samples);
    zutl::StatTracker none;
    none.maxSamples = 0;
    none.addSample(1);
    EXPECT_TRUE(none.samples.empty());
}

TEST(StatTrackerTest, TimedStepAppendsElapsedTicks)
{
    zutl::StatTracker s;
    s.start();
    s.startTick -= 25;  // as if the step began 25 ms ago
    s.stop();
    ASSERT_EQ(1u, s.samples.size());
    // The upper bound leaves up to 2 s for the time between start and stop.
    EXPECT_GE(s.samples.front(), 25.0);
    EXPECT_LT(s.samples.front(), 2025.0);
}

// The lines the stages and the pipeline log when they stop: names in order,
// the 10 oldest samples of each dropped first (for good), numbers in six
// significant digits.
TEST(StatTrackerTest, ReportDropsTheOldestTenAndWritesOneLinePerStepInNameOrder)
{
    // For zu_process the ten 5.0 samples are dropped, leaving 11, 12, 13.5 and 20: mean 56.5 / 4 =
    // 14.125, median (12 + 13.5) / 2 = 12.75. maskImage's 2 samples all go, giving -1 and 0.
    // CloseImage keeps 11, 12 and 13 × 1234567, with mean and median 14814804.
    std::map<zutl::String, zutl::StatTracker> steps;
    for (double sample : {5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 11.0, 12.0, 13.5, 20.0})
        steps["zu_process"].addSample(sample);
    steps["maskImage"].addSample(1.0);
    steps["maskImage"].addSample(2.0);
    for (int i = 1; i <= 13; ++i)
        steps["CloseImage"].addSample(1234567.0 * i);

    std::vector<std::string> lines;
    zutl::reportSteps(steps, [&](const zutl::String& line) { lines.push_back(line); });
    // Map order is byte order, so the uppercase "CloseImage" comes before "maskImage" and
    // "zu_process".
    EXPECT_EQ((std::vector<std::string>{"CloseImage -- mean: 1.48148e+07, median: 1.48148e+07, samples: 3",
                                        "maskImage -- mean: -1, median: -1, samples: 0",
                                        "zu_process -- mean: 14.125, median: 12.75, samples: 4"}),
              lines);
    EXPECT_EQ((std::list<double>{11.0, 12.0, 13.5, 20.0}), steps["zu_process"].samples);

    lines.clear();
    zutl::reportSteps(steps, [&](const zutl::String& line) { lines.push_back(line); });
    // The drop is permanent: the 4 remaining zu_process samples all go in the second report.
    EXPECT_EQ("zu_process -- mean: -1, median: -1, samples: 0", lines.at(2));

    std::map<zutl::String, zutl::StatTracker> none;
    // An empty map produces no line, so the callback must never run.
    zutl::reportSteps(none, [&](const zutl::String&) { FAIL() << "no step, no line"; });
}

}  // namespace
