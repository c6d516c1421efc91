#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"
#include "zutl_UUID.h"

using zutl::UUID;

namespace {

const char* const kKnown = "00112233-4455-6677-8899-aabbccddeeff";

UUID parsed(const char* text)
{
    UUID id;
    EXPECT_TRUE(id.fromString(text)) << text;
    return id;
}

TEST(UUID, NilPrintsZerosIsInvalidAndOrdersFirst)
{
    const UUID nil(false, false);
    EXPECT_EQ("00000000-0000-0000-0000-000000000000", nil.toString());
    EXPECT_FALSE(nil.isValid());
    EXPECT_EQ(nil, UUID());
    const UUID fresh(true, true);
    EXPECT_TRUE(fresh.isValid());
    EXPECT_TRUE(nil < fresh);
    EXPECT_TRUE(fresh > nil);
    EXPECT_TRUE(nil < parsed("00000000-0000-0000-0000-000000000001"));
}

TEST(UUID, GeneratesDistinctRandomAndTimeBasedIdentifiers)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const UUID random(true, true);
        const UUID timed(true, false);
        // The version nibble tells the kind: 4 random, 1 time and node.
        EXPECT_EQ(0x40, random.toBuffer()[6] & 0xF0);
        EXPECT_EQ(0x10, timed.toBuffer()[6] & 0xF0);
        seen.insert(random.toString());
        seen.insert(timed.toString());
    }
    EXPECT_EQ(100u, seen.size());

    UUID id;
    id.generate(false);
    EXPECT_TRUE(id.isValid());
}

TEST(UUID, TextRoundTripsInEitherCase)
{
    const UUID id(true, true);
    const std::string text = id.toString();
    ASSERT_EQ(36u, text.size());
    for (size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ('-', text[dash]);
    EXPECT_EQ(text, zutl::String(text).toLower());

    UUID back;
    ASSERT_TRUE(back.fromString(text));
    EXPECT_EQ(id, back);
    UUID upper;
    ASSERT_TRUE(upper.fromString(zutl::String(text).toUpper()));
    EXPECT_EQ(id, upper);

    const UUID known = parsed(kKnown);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i * 0x11, known.toBuffer()[i]);
    EXPECT_EQ(kKnown, known.toString());
}

TEST(UUID, FromStringNeedsTheWholePattern)
{
    struct Case {
        const char* text;
        const char* read;  // the UUID after a true answer; nullptr: false
    };
    const Case cases[] = {
        {"00112233-4455-6677-8899aabbccddeeff", nullptr},  // fourth "-" missing
        {"00112233-4455-6677-8899-aabb", nullptr},
        {"", nullptr},
        {"not a uuid", nullptr},
        {"00112233-4455-6677-8899-aabbccddeeff-and-more", kKnown},
        // The last group is read as two, two and up to eight digits.
        {"00112233-4455-6677-8899-aabbccddeeffff", kKnown},
        {"00112233-4455-6677-8899-aabbcc", "00112233-4455-6677-8899-aabb000000cc"},
    };
    for (const Case& c : cases) {
        UUID id = parsed("ffffffff-ffff-ffff-ffff-ffffffffffff");
        EXPECT_EQ(c.read != nullptr, id.fromString(c.text)) << c.text;
        // A refused text leaves the UUID as it was.
        const std::string expected = c.read ? c.read : "ffffffff-ffff-ffff-ffff-ffffffffffff";
        EXPECT_EQ(expected, std::string(id.toString())) << c.text;
    }
}

TEST(UUID, OrdersBytesAsUnsignedNumbers)
{
    const UUID low = parsed("00000000-0000-0000-0000-000000000001");
    const UUID high = parsed("00000000-0000-0000-0000-0000000000ff");
    EXPECT_TRUE(low < high);
    EXPECT_TRUE(high > low);
    EXPECT_FALSE(high < low);
    EXPECT_NE(low, high);
    // Byte 0 outweighs every later byte.
    EXPECT_TRUE(parsed("01000000-0000-0000-0000-000000000000") > high);
    EXPECT_TRUE(parsed("80000000-0000-0000-0000-000000000000") > parsed("7fffffff-ffff-ffff-ffff-ffffffffffff"));
}

TEST(UUID, BinaryFormIsTheSixteenBytes)
{
    const UUID known = parsed(kKnown);
    EXPECT_EQ(507u, known.getTypeId());
    EXPECT_EQ("UUID", known.getTypeName());
    ASSERT_EQ(16u, known.getBinLength());
    std::vector<uint8_t> bytes(16);
    EXPECT_EQ(16u, known.toBin(bytes.data()));
    ZU_EXPECT_GOLDEN("zutl_UUID.bin", bytes);

    std::vector<uint8_t> twenty(bytes);
    twenty.resize(20, 0xEE);
    UUID back;
    EXPECT_EQ(16u, back.fromBin(twenty.data(), 20));
    EXPECT_EQ(known, back);
}

TEST(UUID, FromBinRejectsFewerThanSixteenBytes)
{
    const std::vector<uint8_t> bytes(15, 0xAB);
    UUID id = parsed(kKnown);
    try {
        id.fromBin(bytes.data(), 15);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    EXPECT_EQ(kKnown, id.toString());
}

TEST(UUID, XmlHoldsTheText)
{
    const UUID known = parsed(kKnown);
    EXPECT_EQ(std::string("<guid>") + kKnown + "</guid>", known.toXML("guid"));
    EXPECT_EQ(std::string("<UUID>") + kKnown + "</UUID>", known.toXML());
    EXPECT_EQ("", known.toXML(nullptr));
    // The null XML iterator reads no text, so nothing is read.
    UUID id;
    EXPECT_FALSE(id.fromXML(known.toXML("guid").c_str()));
}

}  // namespace
