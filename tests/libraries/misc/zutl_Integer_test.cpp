/*
 * Checks zutl::Integer as a serializable 32-bit value. Its binary form is four little-endian
 * bytes; fromBin reads exactly four and throws on fewer, leaving the value as it was. toXML wraps
 * the decimal in a tag named by the caller, or "Integer" by default, and fromXML with this text
 * sets zero. It also covers the public mValue, the conversions, the type id and the ordering a
 * std::set uses.
 */
#include "zutl_Integer.h"

#include <gtest/gtest.h>

#include <set>

#include "zu_test_support.h"
#include "zutl_Exception.h"

namespace {

// Serializes s into a buffer sized by getBinLength and checks toBin wrote exactly that many bytes,
// so a disagreement between the two fails the calling test.
std::vector<uint8_t> binOf(const zusl::Serializable& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

TEST(IntegerTest, BinaryFormIsFourBytesLittleEndian)
{
    const std::vector<uint8_t> bytes = binOf(zutl::Integer(-2));
    // -2 in two's complement is 0xFFFFFFFE; low byte first gives FE FF FF FF.
    EXPECT_EQ((std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}), bytes);
    ZU_EXPECT_GOLDEN("zutl_Integer_minus2.bin", bytes);
    EXPECT_EQ((std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}), binOf(zutl::Integer(0x12345678)));
}

TEST(IntegerTest, FromBinUsesFourBytesAndRejectsFewer)
{
    const uint8_t bytes[] = {0x07, 0x00, 0x00, 0x00, 0x55};
    zutl::Integer value(1);
    // The fifth byte 0x55 is not read: the return is 4 even though 5 bytes are offered.
    EXPECT_EQ(4u, value.fromBin(bytes, 5));
    EXPECT_EQ(7, value);
    try {
        value.fromBin(bytes, 3);
        ADD_FAILURE() << "short input accepted";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    // The failed three-byte read left the earlier 7 in place.
    EXPECT_EQ(7, value);
}

TEST(IntegerTest, XmlForm)
{
    EXPECT_EQ("<n>-12</n>", zutl::Integer(-12).toXML("n"));
    EXPECT_EQ("<Integer>5</Integer>", zutl::Integer(5).toXML());
    // A null tag name yields empty text, not an untagged number.
    EXPECT_EQ("", zutl::Integer(5).toXML(nullptr));
    // INT32_MIN is spelled -2147483647 - 1 because 2147483648 does not fit an int literal.
    EXPECT_EQ("<n>-2147483648</n>", zutl::Integer(-2147483647 - 1).toXML("n"));
}

TEST(IntegerTest, FromXmlWithNullIteratorGivesZeroAndTrue)
{
    zutl::Integer value(9);
    // The 5 in the text is not read: the value becomes 0 and the call still reports true.
    EXPECT_TRUE(value.fromXML("<Integer>5</Integer>"));
    EXPECT_EQ(0, value);
}

TEST(IntegerTest, DefaultHoldsZeroAndValueIsSetDirectly)
{
    zutl::Integer value;
    EXPECT_EQ(0, value.mValue);
    value = 41;
    value.mValue += 1;
    EXPECT_EQ(42, value.getValue());
    value.setValue(-1);
    EXPECT_EQ(-1, static_cast<int32_t>(value));
    EXPECT_EQ(504u, value.getTypeId());
    EXPECT_EQ("Integer", value.getTypeName());
    // The duplicate 3 collapses, so the set holds two values ordered by value, with -1 first.
    const std::set<zutl::Integer> ordered{zutl::Integer(3), zutl::Integer(-1), zutl::Integer(3)};
    ASSERT_EQ(2u, ordered.size());
    EXPECT_EQ(-1, *ordered.begin());
}

}  // namespace
