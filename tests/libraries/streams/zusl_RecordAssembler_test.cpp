// The record assembly that every incoming network record goes through:
// any split of the bytes gives the same records, and an announced length
// past the cap is refused before anything is allocated for it.
#include <gtest/gtest.h>

#include <vector>

#include "zusl_ByteOrder.h"
#include "zusl_RecordAssembler.h"

namespace {

// Builds one wire record: an 8-byte header (16-bit type, 16-bit zero, 32-bit payload length), then
// the payload filled with one byte value; for example, record(35, 9, 0x11) gives 17 bytes.
std::vector<uint8_t> record(uint16_t type, uint32_t payload, uint8_t fill)
{
    std::vector<uint8_t> r(8 + payload, fill);
    zusl::putU16(r.data(), type);
    zusl::putU16(r.data() + 2, 0);
    zusl::putU32(r.data() + 4, payload);
    return r;
}

TEST(RecordAssemblerTest, AnySplitGivesTheSameRecords)
{
    // The three records make 17 + 8 + 308 = 333 bytes, which every chunk size replays through a
    // fresh assembler.
    std::vector<uint8_t> bytes = record(35, 9, 0x11);
    const std::vector<uint8_t> second = record(1, 0, 0);
    const std::vector<uint8_t> third = record(13, 300, 0x22);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), third.begin(), third.end());

    for (uint32_t chunk : {1u, 2u, 3u, 7u, 8u, 9u, 64u, 1000u}) {
        zusl::RecordAssembler a(1024);
        std::vector<std::pair<uint16_t, uint32_t>> seen;
        size_t pos = 0;
        while (pos < bytes.size()) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, bytes.size() - pos));
            // The position advances by what feed() returns rather than by n, because a chunk may
            // be only partly taken when a record ends inside it.
            pos += a.feed(bytes.data() + pos, n);
            if (a.isWhole()) {
                seen.push_back({a.type(), a.payloadLength()});
                if (a.payloadLength() > 0) {
                    // Checking the last payload byte shows the payload held no bytes of the
                    // following record.
                    EXPECT_EQ(a.type() == 35 ? 0x11 : 0x22, a.payload()[a.payloadLength() - 1]);
                }
                // next() is called after each whole record before more bytes are fed.
                a.next();
            }
        }
        ASSERT_EQ(3u, seen.size()) << chunk;
        EXPECT_EQ(std::make_pair(uint16_t(35), 9u), seen[0]);
        EXPECT_EQ(std::make_pair(uint16_t(1), 0u), seen[1]);
        EXPECT_EQ(std::make_pair(uint16_t(13), 300u), seen[2]);
        // After the 9-, 0- and 300-byte payloads, the buffer capacity equals the largest one.
        EXPECT_EQ(300u, a.capacity());  // sized to the largest, reused
    }
}

TEST(RecordAssemblerTest, CapIsCheckedBeforeAllocation)
{
    struct Case {
        uint32_t announced;
        bool tooLarge;
    };
    const uint32_t cap = 4096;
    // Boundaries are the largest 32-bit value, one past the cap, exactly the cap, and zero.
    const Case cases[] = {{0xFFFFFFFFu, true}, {cap + 1, true}, {cap, false}, {0, false}};
    for (const Case& k : cases) {
        zusl::RecordAssembler a(cap);
        const std::vector<uint8_t> header = record(13, 0, 0);
        std::vector<uint8_t> h(header);
        zusl::putU32(h.data() + 4, k.announced);
        EXPECT_EQ(8u, a.feed(h.data(), 8));
        EXPECT_EQ(k.tooLarge, a.isTooLarge()) << k.announced;
        EXPECT_LE(a.capacity(), cap);
        if (k.tooLarge) {
            // A refused length leaves no buffer allocated and asks for no more bytes.
            EXPECT_EQ(0u, a.capacity());
            EXPECT_EQ(0u, a.wanted());
            uint8_t more = 0;
            EXPECT_EQ(0u, a.feed(&more, 1));  // stays refused
        }
    }
    // The cap leaves room for the header in 32 bits.
    zusl::RecordAssembler huge(0xFFFFFFFFu);
    // The largest payload is the cap minus the 8-byte header, so header plus payload fits in 32
    // bits.
    EXPECT_EQ(0xFFFFFFFFu - 8, huge.maxPayload());
}

TEST(RecordAssemblerTest, ReportsProgress)
{
    zusl::RecordAssembler a(64);
    const std::vector<uint8_t> r = record(0x1234, 4, 7);
    EXPECT_FALSE(a.hasStarted());
    a.feed(r.data(), 1);
    EXPECT_TRUE(a.hasStarted());
    EXPECT_FALSE(a.hasType());
    a.feed(r.data() + 1, 1);
    EXPECT_TRUE(a.hasType());
    EXPECT_EQ(0x1234, a.type());
    // Eight bytes from offset 2 finish the header and 2 of the 4 payload bytes, so wanted() is 2.
    a.feed(r.data() + 2, 8);
    EXPECT_TRUE(a.hasHeader());
    EXPECT_FALSE(a.isWhole());
    EXPECT_EQ(2u, a.wanted());
    a.feed(r.data() + 10, 2);
    EXPECT_TRUE(a.isWhole());
    // The record length counts header and payload: 8 + 4 = 12.
    EXPECT_EQ(12u, a.recordLength());
}

}  // namespace
