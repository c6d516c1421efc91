/*
 * Tests zutl::Double, a serializable wrapper around one double. Its binary form is the 8 IEEE
 * bytes in little-endian order, and its XML and string forms print the value. A short binary input
 * raises an exception and leaves the value unchanged.
 */
#include "zutl_Double.h"

#include <gtest/gtest.h>

#include "zu_test_support.h"
#include "zutl_Exception.h"

namespace {

std::vector<uint8_t> binOf(const zusl::Serializable& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

TEST(DoubleTest, BinaryFormIsIeeeLittleEndian)
{
    const std::vector<uint8_t> bytes = binOf(zutl::Double(1.0));
    // 1.0 is 0x3FF0000000000000, so only the last two bytes, F0 and 3F, are non-zero.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), bytes);
    ZU_EXPECT_GOLDEN("zutl_Double_one.bin", bytes);
    zutl::Double back;
    const std::vector<uint8_t> pi = binOf(zutl::Double(-3.14159));
    EXPECT_EQ(8u, back.fromBin(pi.data(), 8));
    EXPECT_EQ(-3.14159, back.getValue());
}

TEST(DoubleTest, FromBinRejectsFewerThanEightBytes)
{
    const uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    zutl::Double value(2.0);
    try {
        value.fromBin(bytes, 7);
        ADD_FAILURE() << "short input accepted";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    EXPECT_EQ(2.0, value.mValue);
}

TEST(DoubleTest, XmlForms)
{
    struct Case {
        double value;
        const char* text;
    } const cases[] = {
        {3.14159, "<v>3.14159</v>"}, {0.1, "<v>0.1</v>"}, {2.0, "<v>2</v>"}, {1200000.0, "<v>1.2e+06</v>"}};
    // Without a precision the value prints with six significant digits in the style of %g: 2 drops
    // the decimal point, and 1200000 switches to exponent form.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, zutl::Double(c.value).toXML("v")) << c.value;
    EXPECT_EQ("<Double>0.5</Double>", zutl::Double(0.5).toXML());
    // With a precision of 2, 3.14159 prints as 3.14.
    EXPECT_EQ("<v>3.14</v>", zutl::Double(3.14159).toXML("v", 2));
    EXPECT_EQ("", zutl::Double(1.0).toXML(nullptr));
    EXPECT_EQ("", zutl::Double(1.0).toXML(nullptr, 2));
}

// The tag is copied as text, so the format directives in it are printed literally and never read
// as a format.
TEST(DoubleTest, TagIsNeverAFormat) { EXPECT_EQ("<a%s%n>1.5</a%s%n>", zutl::Double(1.5).toXML("a%s%n", 1)); }

TEST(DoubleTest, ToStringUsesFixedDecimalsWithTiesToEven)
{
    // Ties round to even, so 2.5 with zero decimals gives 2, not 3.
    EXPECT_EQ("2", zutl::Double(2.5).toString(0));
    EXPECT_EQ("-0.125", zutl::Double(-0.125).toString(3));
}

TEST(DoubleTest, FromXmlWithNullIteratorGivesZeroAndTrue)
{
    zutl::Double value(7.5);
    EXPECT_TRUE(value.fromXML("<Double>1</Double>"));
    // With the XML layer this build uses, fromXML sets the value to zero and still returns true.
    EXPECT_EQ(0.0, value);
    EXPECT_EQ(505u, value.getTypeId());
    EXPECT_EQ("Double", value.getTypeName());
}

TEST(DoubleTest, DefaultHoldsZeroAndValueIsSetDirectly)
{
    zutl::Double value;
    EXPECT_EQ(0.0, value.mValue);
    value = 1.25;
    value.mValue *= 2;
    EXPECT_EQ(2.5, static_cast<double>(value));
}

}  // namespace
