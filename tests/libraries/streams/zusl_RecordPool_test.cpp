// The record pool: which free buffer a record takes, that a record still
// held is never written over, that every record carries exactly its
// object's bytes, the trim to a budget, a failed encoding, and records that
// die on another thread or after the pool.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zusl_NetIOStream.h"
#include "zusl_RecordPool.h"
#include "zusl_TestRecords.h"
#include "zutl_Exception.h"

namespace {

const uint32_t kHeader = 8;

// A record of n payload bytes counting up from the seed.
zutest::Blob blob(uint32_t n, uint8_t seed)
{
    zutest::Blob b(n);
    for (uint32_t i = 0; i < n; ++i)
        b.mBytes[i] = static_cast<uint8_t>(seed + i);
    return b;
}

std::vector<uint8_t> bytesOf(const zusl::StreamData& record)
{
    return std::vector<uint8_t>(record.buffer.get(), record.buffer.get() + record.length);
}

// What the record's encoding alone gives.
std::vector<uint8_t> alone(const zusl::Serializable& object)
{
    zusl::StreamData record;
    EXPECT_TRUE(record.fromObj(object));
    return bytesOf(record);
}

}  // namespace

// A record is freed, then another is encoded: whether it takes the freed
// buffer depends on the sizes alone.
TEST(RecordPool, AFreedBufferTakesARecordOfAboutItsSize)
{
    struct Case {
        const char* name;
        uint32_t first;   // payload bytes
        uint32_t second;  // payload bytes
        bool reused;
    };
    const uint32_t n = 100000;
    const uint32_t room = zusl::RecordPool::roomFor(n + kHeader);
    const Case cases[] = {
        {"the same size", n, n, true},
        {"a little larger, within the room", n, room - kHeader, true},
        {"larger than the room", n, room - kHeader + 1, false},
        {"1/32 smaller", n, n - n / 32, true},
        {"an eighth smaller: a new buffer", n, n - n / 8, false},
        {"half the size: a new buffer", n, n / 2, false},
        {"a small record", n, 10, false},
        {"an empty record", 0, 0, true},
    };
    for (const Case& c : cases) {
        zusl::RecordPool pool;
        const unsigned char* buffer = nullptr;
        {
            zutl::ConstSmartPtr<zusl::StreamData> first = pool.encode(blob(c.first, 1));
            buffer = first->buffer.get();
            EXPECT_GE(first->buffer.size(), c.first + kHeader) << c.name;
        }
        EXPECT_EQ(1u, pool.freeCount()) << c.name;
        const uint64_t bytes = pool.bytes();
        const zutest::Blob object = blob(c.second, 7);
        zutl::ConstSmartPtr<zusl::StreamData> second = pool.encode(object);
        EXPECT_EQ(alone(object), bytesOf(*second)) << c.name;
        if (c.reused) {
            EXPECT_EQ(buffer, second->buffer.get()) << c.name;
            EXPECT_EQ(bytes, pool.bytes()) << c.name;
            EXPECT_EQ(0u, pool.freeCount()) << c.name;
        } else {
            EXPECT_EQ(bytes + second->buffer.size(), pool.bytes()) << c.name;
            EXPECT_EQ(1u, pool.freeCount()) << c.name;
        }
    }
}

// Records held by a queue (here: by the test) keep their bytes while later
// records are encoded; the tightest free buffer is taken.
TEST(RecordPool, HeldRecordsAreNeverWrittenOver)
{
    zusl::RecordPool pool;
    const zutest::Blob a = blob(5000, 1);
    const zutest::Blob b = blob(5000, 2);
    zutl::ConstSmartPtr<zusl::StreamData> held = pool.encode(a);
    zutl::ConstSmartPtr<zusl::StreamData> other = pool.encode(b);
    EXPECT_NE(held->buffer.get(), other->buffer.get());
    EXPECT_EQ(alone(a), bytesOf(*held));
    EXPECT_EQ(alone(b), bytesOf(*other));

    // A copy of the holder (a second queue) keeps it too.
    zutl::ConstSmartPtr<zusl::StreamData> queued = other;
    other = zutl::ConstSmartPtr<zusl::StreamData>();
    EXPECT_EQ(0u, pool.freeCount());
    const zutest::Blob c = blob(5000, 3);
    zutl::ConstSmartPtr<zusl::StreamData> third = pool.encode(c);
    EXPECT_EQ(alone(b), bytesOf(*queued));
    EXPECT_EQ(alone(a), bytesOf(*held));
    EXPECT_EQ(alone(c), bytesOf(*third));

    // Two free buffers: a small record takes the smaller one.
    const zutest::Blob big = blob(40000, 4);
    zutl::ConstSmartPtr<zusl::StreamData> large = pool.encode(big);
    const unsigned char* smallBuffer = held->buffer.get();
    held = zutl::ConstSmartPtr<zusl::StreamData>();
    large = zutl::ConstSmartPtr<zusl::StreamData>();
    EXPECT_EQ(2u, pool.freeCount());
    zutl::ConstSmartPtr<zusl::StreamData> again = pool.encode(blob(4900, 5));
    EXPECT_EQ(smallBuffer, again->buffer.get());
    EXPECT_EQ(alone(blob(4900, 5)), bytesOf(*again));
}

// trim frees the buffers free longest first, down to the budget, and never
// one in a record alive.
TEST(RecordPool, TrimFreesTheLongestFreeBuffersDownToTheBudget)
{
    zusl::RecordPool pool;
    zutl::ConstSmartPtr<zusl::StreamData> r1 = pool.encode(blob(10000, 1));
    zutl::ConstSmartPtr<zusl::StreamData> r2 = pool.encode(blob(20000, 2));
    zutl::ConstSmartPtr<zusl::StreamData> r3 = pool.encode(blob(30000, 3));
    const uint64_t s1 = r1->buffer.size(), s2 = r2->buffer.size(), s3 = r3->buffer.size();
    EXPECT_EQ(s1 + s2 + s3, pool.bytes());
    r2 = zutl::ConstSmartPtr<zusl::StreamData>();
    r1 = zutl::ConstSmartPtr<zusl::StreamData>();

    pool.trim(s1 + s2 + s3);  // within the budget: nothing goes
    EXPECT_EQ(2u, pool.freeCount());
    pool.trim(s1 + s3);  // r2's buffer was freed first
    EXPECT_EQ(s1 + s3, pool.bytes());
    EXPECT_EQ(1u, pool.freeCount());
    const unsigned char* b1 = nullptr;
    {
        zutl::ConstSmartPtr<zusl::StreamData> reuse = pool.encode(blob(10000, 4));
        b1 = reuse->buffer.get();
        EXPECT_EQ(s1 + s3, pool.bytes()) << "r1's buffer was kept";
    }
    EXPECT_NE(nullptr, b1);
    pool.trim(0);  // the held record stays
    EXPECT_EQ(s3, pool.bytes());
    EXPECT_EQ(0u, pool.freeCount());
    EXPECT_EQ(alone(blob(30000, 3)), bytesOf(*r3));
    r3 = zutl::ConstSmartPtr<zusl::StreamData>();
    pool.trim(0);
    EXPECT_EQ(0u, pool.bytes());
}

// An object that cannot be encoded fails as a stream's write does, and the
// buffer it took stays the pool's.
TEST(RecordPool, AFailedEncodingThrowsTheWriteTextAndKeepsTheBuffer)
{
    zusl::RecordPool pool;
    try {
        pool.encode(zutest::Unwritable());
        ADD_FAILURE() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::NetIOStream::write() - obj.toBin() failed", e.what());
    }
    EXPECT_EQ(1u, pool.freeCount());
    EXPECT_EQ(zusl::RecordPool::roomFor(4 + kHeader), pool.bytes());
    zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(blob(4, 9));
    EXPECT_EQ(alone(blob(4, 9)), bytesOf(*record));
    EXPECT_EQ(0u, pool.freeCount());
}

// Records die on the send threads, and may outlive the pool.
TEST(RecordPool, RecordsComeBackFromOtherThreadsAndOutliveThePool)
{
    zutl::ConstSmartPtr<zusl::StreamData> survivor;
    {
        zusl::RecordPool pool;
        zutl::ConstSmartPtr<zusl::StreamData> sent = pool.encode(blob(3000, 1));
        std::thread([&sent] { sent = zutl::ConstSmartPtr<zusl::StreamData>(); }).join();
        EXPECT_EQ(1u, pool.freeCount());
        survivor = pool.encode(blob(3000, 2));
    }
    EXPECT_EQ(alone(blob(3000, 2)), bytesOf(*survivor));
    std::thread([&survivor] { survivor = zutl::ConstSmartPtr<zusl::StreamData>(); }).join();
}
