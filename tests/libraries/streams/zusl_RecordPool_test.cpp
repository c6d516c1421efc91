// The record pool: which free buffer a record takes, as it is or resized
// once a round has passed, that a record still held is never written
// over, that every record carries exactly its object's bytes, that records
// whose sizes change take pages only as far as the pool's bytes grow and
// none once sizes that come back every few rounds have their buffers, the
// trim to a budget in record bytes with the pool's own room, that a
// trimmed buffer leaves the process's mappings at once, a failed encoding,
// a buffer the system refuses, and records that die on another thread or
// after the pool.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <set>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "zusl_NetIOStream.h"
#include "zusl_RecordBuffer.h"
#include "zusl_RecordPool.h"
#include "zu_refused_mappings.h"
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

uint64_t systemPage() { return static_cast<uint64_t>(::getpagesize()); }

const zusl::RecordPool::Buffers kAllBuffers[] = {
    zusl::RecordPool::Buffers::Mapped, zusl::RecordPool::Buffers::MappedOneSize, zusl::RecordPool::Buffers::Heap};

}  // namespace

// A record is freed, then another is encoded: it takes the freed buffer
// as it is when the sizes are close; else a mapped buffer is resized for
// it once no record of its own size was encoded in this round or the last
// (two trims later: the writer no longer asks for that size), and
// otherwise it gets a new buffer, as buffers that keep their size always
// do.
TEST(RecordPool, AFreedBufferTakesARecordOfAboutItsSizeOrIsResizedOnceItsSizeIsGone)
{
    struct Case {
        const char* name;
        uint32_t first;   // payload bytes
        uint32_t second;  // payload bytes
        bool fits;
    };
    const uint32_t n = 100000;
    const uint32_t room = zusl::RecordPool::roomFor(n + kHeader);
    const Case cases[] = {
        {"the same size", n, n, true},
        {"a little larger, within the room", n, room - kHeader, true},
        {"larger than the room", n, room - kHeader + 1, false},
        {"1/32 smaller", n, n - n / 32, true},
        {"an eighth smaller", n, n - n / 8, false},
        {"half the size", n, n / 2, false},
        {"a small record", n, 10, false},
        {"ten times larger", n, 10 * n, false},
        {"an empty record", 0, 0, true},
    };
    for (const Case& c : cases) {
        for (const zusl::RecordPool::Buffers buffers : kAllBuffers) {
            for (const int rounds : {0, 1, 2}) {
                const std::string name = std::string(c.name) + ", " + std::to_string(rounds) + " rounds later" +
                                         (buffers == zusl::RecordPool::Buffers::Mapped          ? ", resizable"
                                          : buffers == zusl::RecordPool::Buffers::MappedOneSize ? ", one size"
                                                                                                : ", heap");
                zusl::RecordPool pool(buffers);
                const unsigned char* buffer = nullptr;
                uint64_t firstSize = 0;
                {
                    zutl::ConstSmartPtr<zusl::StreamData> first = pool.encode(blob(c.first, 1));
                    buffer = first->buffer.get();
                    firstSize = first->buffer.size();
                    EXPECT_GE(firstSize, c.first + kHeader) << name;
                }
                EXPECT_EQ(1u, pool.freeCount()) << name;
                for (int round = 0; round < rounds; ++round)
                    pool.trim(uint64_t(1) << 40);  // keeps everything
                const uint64_t bytes = pool.bytes();
                const uint64_t pages = pool.pagesTaken();
                const zutest::Blob object = blob(c.second, 7);
                zutl::ConstSmartPtr<zusl::StreamData> second = pool.encode(object);
                EXPECT_EQ(alone(object), bytesOf(*second)) << name;
                const uint64_t secondSize = second->buffer.size();
                if (c.fits) {
                    EXPECT_EQ(buffer, second->buffer.get()) << name;
                    EXPECT_EQ(bytes, pool.bytes()) << name;
                    EXPECT_EQ(pages, pool.pagesTaken()) << name;
                    EXPECT_EQ(0u, pool.freeCount()) << name;
                } else if (rounds == 2 && buffers == zusl::RecordPool::Buffers::Mapped) {
                    // Resized to the record's room: only a growth is new.
                    EXPECT_EQ(zusl::RecordPool::roomFor(c.second + kHeader), secondSize) << name;
                    EXPECT_EQ(secondSize, pool.bytes()) << name;
                    EXPECT_EQ(0u, pool.freeCount()) << name;
                    EXPECT_EQ(pages + (std::max(secondSize, firstSize) - firstSize) / systemPage(), pool.pagesTaken())
                        << name;
                } else {
                    EXPECT_EQ(bytes + secondSize, pool.bytes()) << name;
                    EXPECT_EQ(1u, pool.freeCount()) << name;
                    EXPECT_EQ(pages + secondSize / systemPage(), pool.pagesTaken()) << name;
                }
            }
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

// Writers (clients of their own selections) each encode a record a round
// into a queue of two, which drops its oldest once the new one is queued,
// and each round ends with a trim to what the queues may hold. Then they
// change their sizes. The buffers that come back serve the new sizes,
// resized: a writer takes at most a new buffer for its first record of the
// new size (the buffers of its old size are kept for it for a round), and
// then only what its other buffers grow by; none when it swaps sizes with
// another. Buffers that keep their size would take new ones for all.
TEST(RecordPool, ChangingSizesTakePagesOnlyAsFarAsThePoolGrows)
{
    const size_t kDepth = 2;
    struct Case {
        const char* name;
        std::vector<uint32_t> before;  // payload bytes of each writer's records
        std::vector<uint32_t> after;
    };
    const Case cases[] = {
        {"each to a smaller size", {300000, 200000, 100000}, {150000, 120000, 20000}},
        {"sizes swapped", {300000, 100000, 200000}, {100000, 200000, 300000}},
        {"one much smaller, one a little larger", {300000, 100000}, {20000, 250000}},
        {"all to the smallest", {300000, 200000, 100000}, {100000, 100000, 100000}},
        {"all empty", {300000, 200000}, {0, 0}},
        {"one three times larger", {100000, 100000}, {100000, 300000}},
    };
    const auto pagesOf = [](uint32_t payload) { return zusl::RecordPool::roomFor(payload + kHeader) / systemPage(); };
    for (const Case& c : cases) {
        zusl::RecordPool pool;
        std::vector<std::deque<zutl::ConstSmartPtr<zusl::StreamData>>> queues(c.before.size());
        uint32_t largest = 0;
        for (size_t i = 0; i < c.before.size(); ++i)
            largest = std::max({largest, c.before[i] + kHeader, c.after[i] + kHeader});
        // Every queue full of the largest records, one being sent, one more.
        const uint64_t budget = (queues.size() * (kDepth + 1) + 1) * static_cast<uint64_t>(largest);
        uint8_t seed = 0;
        const auto rounds = [&](const std::vector<uint32_t>& sizes) {
            for (size_t round = 0; round < kDepth + 3; ++round) {
                for (size_t i = 0; i < queues.size(); ++i) {
                    const zutest::Blob object = blob(sizes[i], ++seed);
                    queues[i].push_back(pool.encode(object));
                    EXPECT_EQ(alone(object), bytesOf(*queues[i].back())) << c.name;
                    if (queues[i].size() > kDepth)
                        queues[i].pop_front();
                }
                pool.trim(budget);
            }
        };
        rounds(c.before);
        const uint64_t pages = pool.pagesTaken();
        rounds(c.after);
        uint64_t most = 0;
        const std::multiset<uint32_t> sizes(c.before.begin(), c.before.end());
        if (sizes != std::multiset<uint32_t>(c.after.begin(), c.after.end())) {
            for (size_t i = 0; i < queues.size(); ++i) {
                if (c.after[i] != c.before[i])
                    most += pagesOf(c.after[i]) +
                            kDepth * (std::max(pagesOf(c.after[i]), pagesOf(c.before[i])) - pagesOf(c.before[i]));
            }
        }
        EXPECT_LE(pool.pagesTaken() - pages, most) << c.name;
        for (size_t i = 0; i < queues.size(); ++i) {
            for (const zutl::ConstSmartPtr<zusl::StreamData>& record : queues[i])
                EXPECT_EQ(c.after[i] + kHeader, record->length) << c.name;
        }
    }
}

// Writers that switch among a few sizes every few rounds, each holding its
// record until its next one is queued (clients that read at full speed and
// ask anew every few frames): a size comes back 2 to kRoundsKept rounds
// later. Once the pool holds a buffer for each (as many as a round had of
// one), it takes no pages: the buffers of sizes that come back are not
// resized for others in between. A size that comes back only after a
// longer pause finds its buffer resized: the pool keeps none for it.
TEST(RecordPool, SizesThatComeBackWithinTheRoundsKeptTakeNoPages)
{
    const uint32_t kept = zusl::RecordPool::kRoundsKept;
    // n sizes in a cycle, in an order that grows and shrinks.
    const auto cycle = [](uint32_t n) {
        std::vector<uint32_t> sizes;
        for (uint32_t i = 0; i < n; ++i)
            sizes.push_back(20000 + 37000 * (i * 7 % n));
        return sizes;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> writers;  // each one's payload bytes, a round each, in a cycle
        bool settles;
    };
    const Case cases[] = {
        {"four sizes in turn", {{40000, 200000, 80000, 120000}}, true},
        {"three sizes, each for three rounds",
         {{150000, 150000, 150000, 10000, 10000, 10000, 300000, 300000, 300000}},
         true},
        {"empty records between others", {{0, 300000, 0, 0, 100000, 60000}}, true},
        {"two writers, at times of one size", {{100000, 250000, 30000}, {100000, 60000, 30000, 250000}}, true},
        {"each size back after the rounds kept", {cycle(kept)}, true},
        {"each size back a round later", {cycle(kept + 1)}, false},
    };
    for (const Case& c : cases) {
        zusl::RecordPool pool;
        std::vector<zutl::ConstSmartPtr<zusl::StreamData>> held(c.writers.size());
        uint8_t seed = 0;
        size_t round = 0;
        const auto rounds = [&](size_t count) {
            for (const size_t end = round + count; round < end; ++round) {
                for (size_t i = 0; i < held.size(); ++i) {
                    const zutest::Blob object = blob(c.writers[i][round % c.writers[i].size()], ++seed);
                    zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(object);
                    EXPECT_EQ(alone(object), bytesOf(*record)) << c.name;
                    held[i] = record;  // the old one goes once the new one is queued
                }
                pool.trim(uint64_t(1) << 30);
            }
        };
        rounds(48);
        const uint64_t pages = pool.pagesTaken();
        rounds(48);
        if (c.settles)
            EXPECT_EQ(pages, pool.pagesTaken()) << c.name;
        else
            EXPECT_LT(pages, pool.pagesTaken()) << c.name;
    }
}

// trim frees the buffers free longest first, down to the budget, and never
// one in a record alive. The budget is in record bytes: the pool adds its
// buffers' room (allowance), so records of the budget's bytes keep theirs.
TEST(RecordPool, TrimFreesTheLongestFreeBuffersDownToTheBudget)
{
    zusl::RecordPool pool;
    zutl::ConstSmartPtr<zusl::StreamData> r1 = pool.encode(blob(10000, 1));
    zutl::ConstSmartPtr<zusl::StreamData> r2 = pool.encode(blob(20000, 2));
    zutl::ConstSmartPtr<zusl::StreamData> r3 = pool.encode(blob(30000, 3));
    const uint64_t l1 = r1->length, l2 = r2->length, l3 = r3->length;
    const uint64_t s1 = r1->buffer.size(), s2 = r2->buffer.size(), s3 = r3->buffer.size();
    EXPECT_EQ(s1 + s2 + s3, pool.bytes());
    EXPECT_GT(s1 + s2 + s3, l1 + l2 + l3) << "the buffers have room beyond their records";
    r2 = zutl::ConstSmartPtr<zusl::StreamData>();
    r1 = zutl::ConstSmartPtr<zusl::StreamData>();
    EXPECT_EQ(1u, pool.recordCount());

    pool.trim(l1 + l2 + l3);  // the records' own bytes: nothing goes
    EXPECT_EQ(2u, pool.freeCount());
    EXPECT_EQ(s1 + s2 + s3, pool.bytes());
    pool.trim(l1 + l3);  // r2's buffer was freed first
    EXPECT_EQ(s1 + s3, pool.bytes());
    EXPECT_EQ(1u, pool.freeCount());
    const unsigned char* b1 = nullptr;
    {
        zutl::ConstSmartPtr<zusl::StreamData> reuse = pool.encode(blob(10000, 4));
        b1 = reuse->buffer.get();
        EXPECT_EQ(s1 + s3, pool.bytes()) << "r1's buffer was kept";
    }
    EXPECT_NE(nullptr, b1);
    pool.trim(l3);  // the held record's bytes: the free buffer goes
    EXPECT_EQ(s3, pool.bytes());
    EXPECT_EQ(0u, pool.freeCount());
    EXPECT_EQ(alone(blob(30000, 3)), bytesOf(*r3));
    r3 = zutl::ConstSmartPtr<zusl::StreamData>();
    pool.trim(0);
    EXPECT_EQ(0u, pool.bytes());
    EXPECT_EQ(0u, pool.recordCount());
}

// The pool's room is its own: for records of the budget's bytes it keeps
// what their buffers take, at most allowance(budget, records + 1) bytes,
// whatever sizes the records come in.
TEST(RecordPool, TheBudgetIsInRecordBytesAndThePoolAddsItsRoom)
{
    const uint32_t sizes[] = {0, 10, 4000, 4089, 4090, 65536, 100000, 131072, 1000000};
    for (uint32_t n : sizes) {
        zusl::RecordPool pool;
        zutl::ConstSmartPtr<zusl::StreamData> kept = pool.encode(blob(n, 1));
        zutl::ConstSmartPtr<zusl::StreamData> freed = pool.encode(blob(n, 2));
        const uint64_t length = freed->length;
        freed = zutl::ConstSmartPtr<zusl::StreamData>();
        pool.trim(2 * length);
        EXPECT_EQ(1u, pool.freeCount()) << n << ": the budget for two records keeps both buffers";
        EXPECT_LE(pool.bytes(), zusl::RecordPool::allowance(2 * length, pool.recordCount() + 1)) << n;
        // One record's budget: the free buffer stays only within the room
        // of the record alive and the next one (small records: their pages).
        pool.trim(length);
        const uint64_t both = 2 * static_cast<uint64_t>(zusl::RecordPool::roomFor(static_cast<uint32_t>(length)));
        const bool fits = both <= zusl::RecordPool::allowance(length, 2);
        EXPECT_EQ(fits ? 1u : 0u, pool.freeCount()) << n;
        EXPECT_LE(pool.bytes(), zusl::RecordPool::allowance(length, pool.recordCount() + 1)) << n;
    }
    // Each buffer within its record's 1/32 and one page.
    for (uint32_t n : sizes) {
        const uint32_t length = n + kHeader;
        EXPECT_LE(zusl::RecordPool::roomFor(length), length + length / 32 + zusl::RecordPool::page()) << n;
        EXPECT_GE(zusl::RecordPool::roomFor(length), length) << n;
    }
    EXPECT_EQ(0u, zusl::RecordPool::allowance(0, 0));
    EXPECT_EQ(3200u + 100u + 2u * zusl::RecordPool::page(), zusl::RecordPool::allowance(3200, 2));
}

// A record that needs a new buffer, or a free one grown, first frees the
// free buffers beyond the last trim's allowance: the pool never maps more
// than it may keep.
TEST(RecordPool, ANewOrGrownBufferFirstFreesWhatTheBudgetNoLongerHolds)
{
    for (const zusl::RecordPool::Buffers buffers : kAllBuffers) {
        zusl::RecordPool pool(buffers);
        zutl::ConstSmartPtr<zusl::StreamData> alive = pool.encode(blob(100000, 1));
        zutl::ConstSmartPtr<zusl::StreamData> freed = pool.encode(blob(50000, 2));
        zutl::ConstSmartPtr<zusl::StreamData> small = pool.encode(blob(20000, 4));
        const uint64_t budget = alive->length + freed->length + small->length;
        const uint64_t kept = alive->buffer.size();
        freed = zutl::ConstSmartPtr<zusl::StreamData>();
        small = zutl::ConstSmartPtr<zusl::StreamData>();
        pool.trim(budget);
        pool.trim(budget);  // their sizes are gone: the larger may grow
        EXPECT_EQ(2u, pool.freeCount());
        // A size no free buffer takes as it is: with it, the free ones (or
        // the other free one, when the larger is grown) would pass the
        // allowance.
        zutl::ConstSmartPtr<zusl::StreamData> large = pool.encode(blob(300000, 3));
        EXPECT_EQ(0u, pool.freeCount()) << int(buffers);
        EXPECT_EQ(kept + large->buffer.size(), pool.bytes()) << int(buffers);
        EXPECT_EQ(alone(blob(300000, 3)), bytesOf(*large)) << int(buffers);
        EXPECT_EQ(alone(blob(100000, 1)), bytesOf(*alive)) << int(buffers);
    }
}

// The pool's buffers are mapped from the system, and a buffer that trim
// frees is unmapped at once: its pages no longer count in the process,
// however many sizes came and went before (a heap keeps such pages).
TEST(RecordPool, ATrimmedBufferLeavesTheProcessAtOnce)
{
    zusl::RecordPool pool;
    for (uint32_t n : {3000000u, 2000000u, 1500000u, 700000u, 200000u, 100000u, 30000u}) {
        zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(blob(n, 1));
        ASSERT_TRUE(record->buffer.isMapped()) << n;
        unsigned char* data = record->buffer.get();
        const size_t size = record->buffer.size();
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % static_cast<uintptr_t>(::getpagesize())) << n;
        EXPECT_GE(zusl::RecordBuffer::mappedBytes(), size) << n;
        std::vector<unsigned char> pages((size + ::getpagesize() - 1) / ::getpagesize());
        ASSERT_EQ(0, ::mincore(data, size, pages.data())) << n << ": the buffer is mapped";
        record = zutl::ConstSmartPtr<zusl::StreamData>();
        EXPECT_EQ(1u, pool.freeCount()) << n << ": kept until trimmed";
        ASSERT_EQ(0, ::mincore(data, size, pages.data())) << n;
        pool.trim(0);
        EXPECT_EQ(-1, ::mincore(data, size, pages.data())) << n << ": the trimmed buffer is still mapped";
        EXPECT_EQ(ENOMEM, errno) << n;
        EXPECT_EQ(0u, pool.bytes()) << n;
    }
}

// Heap buffers, as the pool had before (for comparisons), follow the same
// sizes and rules.
TEST(RecordPool, HeapBuffersFollowTheSameRules)
{
    zusl::RecordPool pool(zusl::RecordPool::Buffers::Heap);
    const unsigned char* buffer = nullptr;
    {
        zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(blob(100000, 1));
        EXPECT_FALSE(record->buffer.isMapped());
        EXPECT_EQ(zusl::RecordPool::roomFor(100000 + kHeader), record->buffer.size());
        buffer = record->buffer.get();
    }
    zutl::ConstSmartPtr<zusl::StreamData> again = pool.encode(blob(99000, 2));
    EXPECT_EQ(buffer, again->buffer.get());
    EXPECT_EQ(alone(blob(99000, 2)), bytesOf(*again));
}

#if defined(__SANITIZE_ADDRESS__)
// Mapped buffers are no heap blocks AddressSanitizer tracks: the bytes past
// the record are poisoned while it is written and held, so that an overrun
// still shows; a longer record in the same buffer may use more.
TEST(RecordPool, BytesPastARecordAreOutOfBoundsUnderAddressSanitizer)
{
    zusl::RecordPool pool;
    const unsigned char* data = nullptr;
    {
        zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(blob(5000, 1));
        data = record->buffer.get();
        EXPECT_EQ(nullptr, __asan_region_is_poisoned(const_cast<unsigned char*>(data), record->length));
        EXPECT_TRUE(__asan_address_is_poisoned(data + record->length + 8));
        EXPECT_TRUE(__asan_address_is_poisoned(data + record->buffer.size() - 1));
    }
    zutl::ConstSmartPtr<zusl::StreamData> longer = pool.encode(blob(5600, 2));
    ASSERT_EQ(data, longer->buffer.get());
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(const_cast<unsigned char*>(data), longer->length));
    EXPECT_EQ(alone(blob(5600, 2)), bytesOf(*longer));
}

// A buffer resized for a record of another size (grown, possibly moved,
// or shrunk) keeps the bytes past its record out of bounds.
TEST(RecordPool, BytesPastARecordInAResizedBufferAreOutOfBoundsUnderAddressSanitizer)
{
    zusl::RecordPool pool;
    pool.encode(blob(5000, 1));
    for (uint32_t n : {200000u, 3000u, 90000u}) {
        pool.trim(uint64_t(1) << 30);
        pool.trim(uint64_t(1) << 30);  // the free buffer's size is gone: it is resized
        zutl::ConstSmartPtr<zusl::StreamData> record = pool.encode(blob(n, 2));
        unsigned char* data = const_cast<unsigned char*>(record->buffer.get());
        EXPECT_EQ(zusl::RecordPool::roomFor(n + kHeader), record->buffer.size()) << n << ": resized";
        EXPECT_EQ(nullptr, __asan_region_is_poisoned(data, record->length)) << n;
        EXPECT_TRUE(__asan_address_is_poisoned(data + record->length)) << n;
        EXPECT_TRUE(__asan_address_is_poisoned(data + record->buffer.size() - 1)) << n;
        EXPECT_EQ(alone(blob(n, 2)), bytesOf(*record)) << n;
    }
    EXPECT_EQ(1u, pool.freeCount());
}
#endif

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

// When the system gives no buffer (none new, or no room to grow a free
// one), encode throws NoBuffer with the record's length, and the pool is
// as it was: the free buffer it meant to grow is still free and still
// serves a record it fits.
TEST(RecordPool, ABufferTheSystemRefusesThrowsTheRecordsLengthAndLeavesThePoolAsItWas)
{
    struct Case {
        const char* name;
        uint32_t freed;  // payload bytes of a record freed a round before; 0: none
        uint32_t refused;
    };
    const Case cases[] = {
        {"a new buffer", 0, 300000},
        {"a free buffer grown", 50000, 300000},
    };
    for (const Case& c : cases) {
        zusl::RecordPool pool;
        if (c.freed > 0) {
            pool.encode(blob(c.freed, 1));
            pool.trim(uint64_t(1) << 30);
            pool.trim(uint64_t(1) << 30);  // its size is gone: it may grow
        }
        const uint64_t bytes = pool.bytes();
        const uint64_t pages = pool.pagesTaken();
        const size_t freeBuffers = pool.freeCount();
        {
            const zutest::RefusedMappings refused(200000);
            try {
                pool.encode(blob(c.refused, 2));
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const zusl::RecordPool::NoBuffer& e) {
                EXPECT_EQ(c.refused + kHeader, e.length()) << c.name;
            }
            EXPECT_EQ(bytes, pool.bytes()) << c.name;
            EXPECT_EQ(pages, pool.pagesTaken()) << c.name;
            EXPECT_EQ(freeBuffers, pool.freeCount()) << c.name;
            EXPECT_EQ(0u, pool.recordCount()) << c.name;
            if (c.freed > 0) {
                zutl::ConstSmartPtr<zusl::StreamData> fits = pool.encode(blob(c.freed, 3));
                EXPECT_EQ(alone(blob(c.freed, 3)), bytesOf(*fits)) << c.name;
                EXPECT_EQ(bytes, pool.bytes()) << c.name;
            }
        }
        zutl::ConstSmartPtr<zusl::StreamData> later = pool.encode(blob(c.refused, 4));
        EXPECT_EQ(alone(blob(c.refused, 4)), bytesOf(*later)) << c.name << ": once the system gives it";
    }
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
