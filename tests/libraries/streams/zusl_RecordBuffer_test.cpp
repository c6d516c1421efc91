// A mapped record buffer resized in place: its first bytes stay, its size
// is whole pages, the process's count of mapped bytes follows, a shrunk
// buffer's tail leaves the process, and a refused growth leaves it as it
// was.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include "zu_refused_mappings.h"
#include "zusl_RecordBuffer.h"

namespace {

uint32_t page() { return static_cast<uint32_t>(::getpagesize()); }

void fill(const zusl::RecordBuffer& buffer, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        buffer.get()[i] = static_cast<unsigned char>(i * 7 + 3);
}

// Whether the first n bytes are what fill wrote.
bool filled(const zusl::RecordBuffer& buffer, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (buffer.get()[i] != static_cast<unsigned char>(i * 7 + 3))
            return false;
    }
    return true;
}

}  // namespace

TEST(RecordBuffer, AResizedBufferKeepsItsFirstBytes)
{
    struct Case {
        const char* name;
        uint32_t from;
        uint32_t to;
    };
    const Case cases[] = {
        {"grown by a page", 3 * page(), 4 * page()},     {"grown many times", 2 * page(), 300 * page()},
        {"shrunk to one page", 50 * page(), 1},          {"shrunk by a page", 50 * page(), 49 * page() - 1},
        {"the same pages", 5 * page() - 10, 5 * page()},
    };
    for (const Case& c : cases) {
        zusl::RecordBuffer buffer = zusl::RecordBuffer::mapped(c.from);
        const uint32_t kept = std::min(buffer.size(), zusl::RecordBuffer::mappedSize(c.to));
        fill(buffer, buffer.size());
        const uint64_t mapped = zusl::RecordBuffer::mappedBytes();
        const uint32_t before = buffer.size();
        unsigned char* const place = buffer.get();
        buffer.resize(c.to);
        EXPECT_TRUE(buffer.isMapped()) << c.name;
        EXPECT_EQ(zusl::RecordBuffer::mappedSize(c.to), buffer.size()) << c.name;
        EXPECT_TRUE(filled(buffer, kept)) << c.name;
        EXPECT_EQ(mapped + buffer.size() - before, zusl::RecordBuffer::mappedBytes()) << c.name;
        // The whole buffer is usable.
        buffer.get()[buffer.size() - 1] = 1;
        if (buffer.size() < before && buffer.get() == place) {
            // Shrunk in place: the tail went back to the system.
            std::vector<unsigned char> pages(1);
            EXPECT_EQ(-1, ::mincore(place + buffer.size(), page(), pages.data())) << c.name;
            EXPECT_EQ(ENOMEM, errno) << c.name;
        }
    }
}

TEST(RecordBuffer, ARefusedGrowthLeavesTheBufferAsItWas)
{
    zusl::RecordBuffer buffer = zusl::RecordBuffer::mapped(4 * page());
    fill(buffer, buffer.size());
    const uint64_t mapped = zusl::RecordBuffer::mappedBytes();
    const unsigned char* place = buffer.get();
    {
        const zutest::RefusedMappings refused(8 * page());
        EXPECT_THROW(buffer.resize(9 * page()), std::bad_alloc);
        EXPECT_THROW(zusl::RecordBuffer::mapped(9 * page()), std::bad_alloc);
    }
    EXPECT_EQ(place, buffer.get());
    EXPECT_EQ(4 * page(), buffer.size());
    EXPECT_TRUE(filled(buffer, buffer.size()));
    EXPECT_EQ(mapped, zusl::RecordBuffer::mappedBytes());
}

// A heap buffer is not resized.
TEST(RecordBuffer, AHeapBufferStaysAsItIs)
{
    zusl::RecordBuffer buffer = zusl::RecordBuffer::heap(1000);
    const unsigned char* place = buffer.get();
    buffer.resize(100000);
    EXPECT_EQ(place, buffer.get());
    EXPECT_EQ(1000u, buffer.size());
    EXPECT_FALSE(buffer.isMapped());
}
