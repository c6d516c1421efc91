/*
 * Tests of CircularQueue, a fixed-capacity ring that drops its oldest entry when full, and of
 * CircularMessagePump, which queues shared constant values and runs pump() on its own thread once
 * started. RecordingPump's pump() peeks each value, records it under a mutex and only then pops
 * it, so a value leaves the queue only after its work is done; mFailNext makes one pass stop with
 * the head still queued. Tests read the recorded values through pumped() after eventually() or
 * pumpNow() has let the thread catch up.
 */
#include "zutl_MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zust_sync_test_util.h"
#include "zutl_CircularQueue.h"

using zusttest::eventually;

namespace {

const zutl::ElapsedTime FIFTEEN_SECONDS(static_cast<int64_t>(15000));

typedef zutl::ConstSmartPtr<std::string> Text;

Text text(const char* value) { return Text(new std::string(value)); }

// Takes values through front() and pop() until front() answers false, leaving the queue empty.
std::vector<std::string> drain(zutl::CircularQueue<std::string>& queue)
{
    std::vector<std::string> out;
    std::string value;
    while (queue.front(value)) {
        out.push_back(value);
        queue.pop();
    }
    return out;
}

// A pump that records every value it pumps; it can be told to fail once.
class RecordingPump : public zutl::CircularMessagePump<std::string> {
public:
    explicit RecordingPump(unsigned int capacity) : zutl::CircularMessagePump<std::string>(capacity) {}
    ~RecordingPump() override { stop(FIFTEEN_SECONDS); }

    void pump() override
    {
        // Runs until peek() answers the empty value, so one call handles everything queued at that
        // moment.
        for (;;) {
            Text value = peek();
            if (value.isNull()) {
                return;
            }
            // exchange clears the flag as it reads it, so exactly one pass fails and the value
            // stays at the head for the next.
            if (mFailNext.exchange(false)) {
                return;
            }
            {
                std::lock_guard<std::mutex> guard(mLock);
                mPumped.push_back(*value);
            }
            // The value is the head just peeked, so this pop removes it; a pop with a value that
            // is not the head removes nothing.
            pop(value);
        }
    }

    std::vector<std::string> pumped()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mPumped;
    }

    std::atomic<bool> mFailNext{false};

private:
    std::mutex mLock;
    std::vector<std::string> mPumped;
};

}  // namespace

TEST(CircularQueue, FullQueueDropsItsOldestEntry)
{
    zutl::CircularQueue<std::string> queue(3);
    for (const char* v : {"a", "b", "c", "d"}) {
        // Capacity 3 and four pushes: pushing "d" drops "a".
        queue.push(v);
    }
    std::string head;
    ASSERT_TRUE(queue.front(head));
    EXPECT_EQ("b", head);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), drain(queue));
}

TEST(CircularQueue, CapacityZeroKeepsNothing)
{
    zutl::CircularQueue<std::string> queue(0);
    // Capacity zero: the push is accepted and nothing is kept; front() answers false and leaves
    // its argument unchanged.
    queue.push("a");
    std::string head = "unchanged";
    EXPECT_FALSE(queue.front(head));
    EXPECT_EQ("unchanged", head);
    EXPECT_TRUE(queue.isEmpty());
}

// pop() leaves a removed value in its slot until a push overwrites it;
// popAndRelease() lets it go at once, and keeps the order of the rest.
TEST(CircularQueue, PopAndReleaseKeepsNothingItRemoved)
{
    const auto a = std::make_shared<std::string>("a");
    const auto b = std::make_shared<std::string>("b");
    const auto c = std::make_shared<std::string>("c");
    zutl::CircularQueue<std::shared_ptr<std::string>> queue(3);
    queue.push(a);
    queue.pop();
    // Two owners: the local pointer and the slot that still holds the popped value.
    EXPECT_EQ(2, a.use_count()) << "plain pop keeps the slot's value";
    queue.push(b);
    queue.push(c);
    queue.popAndRelease();
    EXPECT_EQ(1, b.use_count());
    EXPECT_EQ(2, c.use_count()) << "c is still queued";
    std::shared_ptr<std::string> head;
    ASSERT_TRUE(queue.front(head));
    EXPECT_EQ(c, head);
    // Dropping the local copy leaves the queue as the only other owner, so the count below shows
    // whether popAndRelease let c go.
    head.reset();
    queue.popAndRelease();
    EXPECT_EQ(1, c.use_count());
    EXPECT_TRUE(queue.isEmpty());
    queue.popAndRelease();  // empty: nothing to do
    EXPECT_TRUE(queue.isEmpty());
}

TEST(CircularQueue, ReserveKeepsTheNewestEntriesInOrder)
{
    struct Case {
        unsigned int newCapacity;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {2, {"b", "c"}},
        {3, {"a", "b", "c"}},
        {5, {"a", "b", "c"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        zutl::CircularQueue<std::string> queue(4);
        // Wrap the positions first so that reserve copies across the end.
        queue.push("x");
        queue.push("y");
        queue.pop();
        queue.pop();
        for (const char* v : {"a", "b", "c"}) {
            queue.push(v);
        }
        queue.reserve(c.newCapacity);
        EXPECT_EQ(c.newCapacity, queue.getCapacity());
        EXPECT_EQ(c.kept, drain(queue)) << "capacity " << c.newCapacity;
        queue.push("d");
        std::string head;
        // After reserve(0) the push keeps nothing, so front() answers false; any larger capacity
        // keeps "d".
        EXPECT_EQ(c.newCapacity > 0, queue.front(head));
    }
}

TEST(MessagePump, PeekAndPopAnswerTheEmptyValueOnAnEmptyQueue)
{
    RecordingPump pump(3);
    EXPECT_TRUE(pump.peek().isNull());
    EXPECT_TRUE(pump.pop().isNull());
    // pop with a value on an empty queue answers false.
    EXPECT_FALSE(pump.pop(text("x")));
}

TEST(MessagePump, PushPeekAndPopFollowTheQueueOrder)
{
    RecordingPump pump(3);
    Text a = text("a");
    Text b = text("b");
    EXPECT_TRUE(pump.push(a));
    EXPECT_TRUE(pump.push(b));
    // Compares pointers: peek answers the very object pushed, not a copy of its text.
    EXPECT_EQ(a.get(), pump.peek().get());
    // The head is not the given value: true, and nothing is removed.
    EXPECT_TRUE(pump.pop(b));
    EXPECT_EQ(a.get(), pump.peek().get());
    EXPECT_TRUE(pump.pop(a));
    EXPECT_EQ(b.get(), pump.pop().get());
    EXPECT_TRUE(pump.peek().isNull());
}

TEST(MessagePump, QueueOfCapacityZeroKeepsNothing)
{
    RecordingPump pump(0);
    // push answers true even though a capacity of zero keeps nothing.
    EXPECT_TRUE(pump.push(text("a")));
    EXPECT_TRUE(pump.peek().isNull());
}

TEST(MessagePump, ValuesPushedWhileStoppedArePumpedOnceStarted)
{
    RecordingPump pump(10);
    pump.push(text("a"));
    pump.push(text("b"));
    // Without a started thread nothing pumps the queue.
    EXPECT_TRUE(pump.pumped().empty());
    ASSERT_TRUE(pump.start());
    EXPECT_TRUE(eventually([&] { return pump.pumped().size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), pump.pumped());
    EXPECT_TRUE(pump.stop(FIFTEEN_SECONDS));
}

TEST(MessagePump, FailedWorkLeavesTheValueQueuedForTheNextPass)
{
    RecordingPump pump(10);
    ASSERT_TRUE(pump.start());
    // The flag is set before the push, so the first pass over "a" fails.
    pump.mFailNext = true;
    pump.push(text("a"));
    // The flag clears only inside pump(), so once it is false the failed pass has run.
    ASSERT_TRUE(eventually([&] { return !pump.mFailNext.load(); }));
    EXPECT_FALSE(pump.peek().isNull());
    EXPECT_TRUE(pump.pumpNow(5000));
    EXPECT_EQ((std::vector<std::string>{"a"}), pump.pumped());
    EXPECT_TRUE(pump.peek().isNull());
}

TEST(MessagePump, PumpNowOnAStoppedPumpAnswersTrueAtOnce)
{
    RecordingPump pump(10);
    pump.push(text("a"));
    // A stopped pump answers true at once and does not pump in the caller's place.
    EXPECT_TRUE(pump.pumpNow(1500));
    EXPECT_TRUE(pump.pumped().empty());
}

TEST(MessagePump, ProducersOnThreeThreadsLoseNothingThatFits)
{
    // 1000 slots hold all 300 values, so none is dropped even if the pump falls behind.
    RecordingPump pump(1000);
    ASSERT_TRUE(pump.start());
    auto producer = [&](char name) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(pump.push(Text(new std::string(std::string(1, name) + std::to_string(i)))));
        }
    };
    std::thread a(producer, 'a');
    std::thread b(producer, 'b');
    std::thread c(producer, 'c');
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(pump.pumpNow(15000));
    std::vector<std::string> pumped = pump.pumped();
    ASSERT_EQ(300u, pumped.size());
    // Each producer's values arrive in its own order.
    for (char name : {'a', 'b', 'c'}) {
        int next = 0;
        for (const std::string& v : pumped) {
            if (v[0] == name) {
                EXPECT_EQ(std::string(1, name) + std::to_string(next), v);
                ++next;
            }
        }
        EXPECT_EQ(100, next);
    }
    EXPECT_TRUE(pump.stop(FIFTEEN_SECONDS));
}
