/*
 * Tests zutl::ElapsedTime, a signed 64-bit count of milliseconds. Makers from other units round
 * half away from zero and bound the result to the int64 range. Sums and differences wrap like
 * int64, scaling by a double bounds, and the text forms choose a unit. The binary form is the
 * 8-byte little-endian count, and parses that fail leave the count unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Exception.h"

using zutl::ElapsedTime;
using zutl::String;

namespace {

const int64_t kMax = std::numeric_limits<int64_t>::max();
const int64_t kMin = std::numeric_limits<int64_t>::min();
const int64_t kSecond = 1000;
const int64_t kMinute = 60 * kSecond;
const int64_t kHour = 60 * kMinute;
const int64_t kDay = 24 * kHour;

TEST(ElapsedTime, MakersRoundHalfAwayFromZero)
{
    struct Case {
        const char* what;
        ElapsedTime made;
        int64_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.0005 s is 0.5 ms, which rounds away from zero to 1, and -0.0005 s gives -1. 1499.9 us is
    // 1.4999 ms and gives 1, while 1500 us gives 2. -499999 ns is just short of -0.5 ms and gives
    // 0. NaN gives 0.
    const Case cases[] = {
        {"1.5 ms", ElapsedTime::fromMilliseconds(1.5), 2},
        {"-1.5 ms", ElapsedTime::fromMilliseconds(-1.5), -2},
        {"1.49 ms", ElapsedTime::fromMilliseconds(1.49), 1},
        {"0.0005 s", ElapsedTime::fromSeconds(0.0005), 1},
        {"-0.0005 s", ElapsedTime::fromSeconds(-0.0005), -1},
        {"1 s", ElapsedTime::fromSeconds(1.0), 1000},
        {"15 s", ElapsedTime::fromSeconds(15.0), 15000},
        {"1.5 min", ElapsedTime::fromMinutes(1.5), 90000},
        {"1 h", ElapsedTime::fromHours(1.0), kHour},
        {"2 d", ElapsedTime::fromDays(2.0), 2 * kDay},
        {"1499.9 us", ElapsedTime::roundFromMicroseconds(1499.9), 1},
        {"1500 us", ElapsedTime::roundFromMicroseconds(1500.0), 2},
        {"-1500 us", ElapsedTime::roundFromMicroseconds(-1500.0), -2},
        {"1500000 ns", ElapsedTime::roundFromNanoseconds(1500000.0), 2},
        {"-499999 ns", ElapsedTime::roundFromNanoseconds(-499999.0), 0},
        // Beyond the 64-bit count the value is bounded, never undefined.
        {"1e300 s", ElapsedTime::fromSeconds(1e300), kMax},
        {"-1e300 s", ElapsedTime::fromSeconds(-1e300), kMin},
        {"NaN s", ElapsedTime::fromSeconds(nan), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.made.mMilliseconds) << c.what;
}

TEST(ElapsedTime, FromValUnitTakesOnlyWholeUnitWords)
{
    struct Case {
        double value;
        const char* unit;
        int64_t expected;
    };
    // Only the full unit words are taken, singular or plural, with case ignored. Abbreviations,
    // empty text and surrounding spaces give 0, and 0.0005 seconds still rounds away from zero to
    // 1 ms.
    const Case cases[] = {
        {5, "Minutes", 5 * kMinute},
        {5, "min", 0},
        {5, "", 0},
        {5, " minutes", 0},
        {5, "minutes ", 0},
        {7, "ms", 0},
        {3, "sec", 0},
        {-1, "milliseconds", -1},
        {1, "millisecond", 1},
        {0.0005, "seconds", 1},
        {-0.0005, "seconds", -1},
        {3, "second", 3000},
        {1, "hour", kHour},
        {2, "HOURS", 2 * kHour},
        {1, "day", kDay},
        {2, "DAYS", 2 * kDay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ElapsedTime::fromValUnit(c.value, c.unit).mMilliseconds)
            << c.value << " '" << c.unit << "'";
}

TEST(ElapsedTime, SumsAndDifferencesWrapLike64BitIntegers)
{
    ElapsedTime a(1500);
    const ElapsedTime b(500);
    EXPECT_EQ(2000, (a + b).mMilliseconds);
    EXPECT_EQ(1000, (a - b).mMilliseconds);
    a += b;
    EXPECT_EQ(2000, a.mMilliseconds);
    a -= ElapsedTime(3000);
    EXPECT_EQ(-1000, a.mMilliseconds);
    EXPECT_EQ(1000, (-a).mMilliseconds);
    EXPECT_EQ(1000, a.abs().mMilliseconds);

    // Sums and negation wrap: max + 1 is min, min - 1 is max, and -min stays min.
    EXPECT_EQ(kMin, (ElapsedTime(kMax) + ElapsedTime(1)).mMilliseconds);
    EXPECT_EQ(kMax, (ElapsedTime(kMin) - ElapsedTime(1)).mMilliseconds);
    EXPECT_EQ(kMin, (-ElapsedTime(kMin)).mMilliseconds);
}

TEST(ElapsedTime, ScalingCutsWithOperatorsAndRoundsWithAssignments)
{
    struct Case {
        const char* what;
        int64_t count;
        bool multiply;
        double operand;
        int64_t cut;      // operator* / operator/
        int64_t rounded;  // operator*= / operator/=
    };
    // The * and / operators truncate toward zero, while *= and /= round half away from zero. 1000
    // x 0.0015 = 1.5 gives 1 and 2, and 2000 / 3 = 666.67 gives 666 and 667. Results past the
    // range are bounded, a division by zero gives max or min by the sign of the count, and 0 / 0
    // gives 0.
    const Case cases[] = {
        {"1000 x 0.0015", 1000, true, 0.0015, 1, 2},     {"-1000 x 0.0015", -1000, true, 0.0015, -1, -2},
        {"1000 / 3", 1000, false, 3.0, 333, 333},        {"2000 / 3", 2000, false, 3.0, 666, 667},
        {"max x 2", kMax, true, 2.0, kMax, kMax},        {"min x 2", kMin, true, 2.0, kMin, kMin},
        {"1000 x 1e300", 1000, true, 1e300, kMax, kMax}, {"5 / 0", 5, false, 0.0, kMax, kMax},
        {"-5 / 0", -5, false, 0.0, kMin, kMin},          {"0 / 0", 0, false, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        const ElapsedTime d(c.count);
        ElapsedTime assigned(c.count);
        if (c.multiply) {
            EXPECT_EQ(c.cut, (d * c.operand).mMilliseconds) << c.what;
            assigned *= c.operand;
        } else {
            EXPECT_EQ(c.cut, (d / c.operand).mMilliseconds) << c.what;
            assigned /= c.operand;
        }
        EXPECT_EQ(c.rounded, assigned.mMilliseconds) << c.what;
    }
}

TEST(ElapsedTime, ComparesBySignedCount)
{
    EXPECT_TRUE(ElapsedTime(-1) < ElapsedTime(0));
    EXPECT_TRUE(ElapsedTime(2) > ElapsedTime(1));
    EXPECT_TRUE(ElapsedTime(2) >= ElapsedTime(2));
    EXPECT_TRUE(ElapsedTime(2) <= ElapsedTime(2));
    EXPECT_TRUE(ElapsedTime(0) == ElapsedTime());
    EXPECT_TRUE(ElapsedTime(0) != ElapsedTime(1));
}

TEST(ElapsedTime, ValUnitGivesTheLargestWholeUnitOrTheApproximateOne)
{
    struct Case {
        int64_t count;
        int exactValue;
        const char* exactUnit;
        double approxValue;
        const char* approxUnit;
    };
    // The int overload picks the largest unit that divides the count exactly and bounds the value
    // to the int range. The double overload picks the largest unit whose value exceeds 1.5. So 90
    // s stays in seconds because 1.5 minutes is not above 1.5, and -5000 stays in milliseconds.
    const Case cases[] = {
        {0, 0, "millisecond", 0, "millisecond"},
        {1500, 1500, "millisecond", 1500, "millisecond"},
        {2000, 2, "second", 2, "second"},
        {90 * kSecond, 90, "second", 1.5 * 60, "second"},
        {2 * kMinute, 2, "minute", 2, "minute"},
        {2 * kHour, 2, "hour", 2, "hour"},
        {2 * kDay, 2, "day", 2, "day"},
        {-5000, -5, "second", -5000, "millisecond"},
        {int64_t(3000000000) * kDay, 2147483647, "day", 3e9, "day"},
    };
    for (const Case& c : cases) {
        int exact = -7;
        double approx = -7;
        String unit;
        ElapsedTime(c.count).getValUnit(exact, unit);
        EXPECT_EQ(c.exactValue, exact) << c.count;
        EXPECT_EQ(c.exactUnit, unit) << c.count;
        ElapsedTime(c.count).getValUnit(approx, unit);
        EXPECT_DOUBLE_EQ(c.approxValue, approx) << c.count;
        EXPECT_EQ(c.approxUnit, unit) << c.count;
    }
}

TEST(ElapsedTime, HumanStringDropsThePluralOnlyForOne)
{
    struct Case {
        int64_t count;
        const char* exact;
        const char* rounded;
    };
    // The false form uses the exact unit. The true form picks its unit by the 1.5 rule and rounds
    // the value: 91 s is about 1.52 minutes and prints as 2 minutes, while one hour prints as 60
    // minutes. The "s" is dropped only for a value of exactly 1, so -1 prints as "-1
    // milliseconds".
    const Case cases[] = {
        {5 * kMinute, "5 minutes", "5 minutes"},    {90 * kSecond, "90 seconds", "90 seconds"},
        {91 * kSecond, "91 seconds", "2 minutes"},  {kHour, "1 hour", "60 minutes"},
        {2 * kHour, "2 hours", "2 hours"},          {kDay, "1 day", "24 hours"},
        {1, "1 millisecond", "1 millisecond"},      {1500, "1500 milliseconds", "1500 milliseconds"},
        {0, "0 milliseconds", "0 milliseconds"},    {-5000, "-5 seconds", "-5000 milliseconds"},
        {-1, "-1 milliseconds", "-1 milliseconds"}, {91 * kMinute, "91 minutes", "2 hours"},
        {90 * kMinute, "90 minutes", "90 minutes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exact, ElapsedTime(c.count).toHumanString(false)) << c.count;
        EXPECT_EQ(c.rounded, ElapsedTime(c.count).toHumanString(true)) << c.count;
    }
    // Past the int range the value is bounded.
    EXPECT_EQ("2147483647 milliseconds", ElapsedTime(kMax).toHumanString(false));
    // The rounded form chooses days, and the day count is then bounded to the int maximum.
    EXPECT_EQ("2147483647 days", ElapsedTime(kMax).toHumanString(true));
}

TEST(ElapsedTime, TimeStringDropsLargerUnits)
{
    const ElapsedTime t(kHour + 2 * kMinute + 3 * kSecond + 4);
    // The argument sets how many fields are shown, counting milliseconds as one. Values above 4
    // give the same text as 4, values below 1 the same as 1, and hours do not wrap at 24, as
    // 25:01:01.001 shows.
    EXPECT_EQ("01:02:03.004", t.toTimeString(5));
    EXPECT_EQ("01:02:03.004", t.toTimeString(4));
    EXPECT_EQ("02:03.004", t.toTimeString(3));
    EXPECT_EQ("03.004", t.toTimeString(2));
    EXPECT_EQ("004", t.toTimeString(1));
    EXPECT_EQ("004", t.toTimeString(0));
    EXPECT_EQ("25:01:01.001", ElapsedTime(25 * kHour + kMinute + kSecond + 1).toTimeString(4));
}

TEST(ElapsedTime, ToIntegerTakesCaseSensitiveUnits)
{
    const ElapsedTime t(2 * kHour + 30 * kMinute);
    // The value is truncated toward zero in the named unit: 2.5 hours is 0 days, 2 hours and 150
    // minutes. Unit names are case sensitive, an unknown name such as "Hour" falls back to
    // milliseconds, and results are bounded to the int range.
    EXPECT_EQ(0, t.toInteger("day").mValue);
    EXPECT_EQ(2, t.toInteger("hour").mValue);
    EXPECT_EQ(150, t.toInteger("minute").mValue);
    EXPECT_EQ(9000, t.toInteger("second").mValue);
    EXPECT_EQ(9000000, t.toInteger("millisecond").mValue);
    EXPECT_EQ(9000000, t.toInteger("Hour").mValue);
    EXPECT_EQ(2147483647, ElapsedTime(kMax).toInteger("second").mValue);
}

TEST(ElapsedTime, FromHumanStringNeedsNumberAndWord)
{
    ElapsedTime t(42);
    EXPECT_TRUE(t.fromHumanString("5 minutes"));
    EXPECT_EQ(5 * kMinute, t.mMilliseconds);
    EXPECT_TRUE(t.fromHumanString("-2 Seconds"));
    EXPECT_EQ(-2000, t.mMilliseconds);
    // It reads back its own human text.
    EXPECT_TRUE(t.fromHumanString(ElapsedTime(3 * kHour).toHumanString(false)));
    EXPECT_EQ(3 * kHour, t.mMilliseconds);

    t = ElapsedTime(42);
    // Both a number and a unit word are needed, and a failed parse leaves 42 in place.
    EXPECT_FALSE(t.fromHumanString("5"));
    EXPECT_FALSE(t.fromHumanString("minutes"));
    EXPECT_FALSE(t.fromHumanString(""));
    EXPECT_EQ(42, t.mMilliseconds);

    // A word longer than 31 characters is cut, never written past its room.
    EXPECT_TRUE(t.fromHumanString("5 " + std::string(200, 'x')));
    // The cut word is no known unit, so the count becomes 0 while the parse still reports success.
    EXPECT_EQ(0, t.mMilliseconds);
    // The number is bounded to 2147483647 before it is scaled, giving 2147483647 * 1000
    // milliseconds.
    EXPECT_TRUE(t.fromHumanString("99999999999999999999 seconds"));
    EXPECT_EQ(int64_t(2147483647) * 1000, t.mMilliseconds);
}

TEST(ElapsedTime, XmlPicksUnitAboveOneAndAHalf)
{
    struct Case {
        int64_t count;
        const char* xml;
    };
    const Case cases[] = {
        {60000, "<t unit=\"second\">60</t>"},
        {0, "<t unit=\"millisecond\">0</t>"},
        {1000, "<t unit=\"millisecond\">1000</t>"},
        {15000, "<t unit=\"second\">15</t>"},
        {-15000, "<t unit=\"millisecond\">-15000</t>"},
        {90 * kMinute, "<t unit=\"minute\">90</t>"},
        {100 * kMinute, "<t unit=\"hour\">1.66667</t>"},
        {3 * kDay, "<t unit=\"hour\">72</t>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.xml, ElapsedTime(c.count).toXML("t")) << c.count;
    EXPECT_EQ("", ElapsedTime(5).toXML(nullptr));
    EXPECT_EQ("<zutl_ElapsedTime unit=\"millisecond\">5</zutl_ElapsedTime>", ElapsedTime(5).toXML());
}

TEST(ElapsedTime, FromXmlWithTheNullIteratorGivesZero)
{
    ElapsedTime t(1234);
    // The XML layer in this build reads nothing, so the count becomes 0 while fromXML returns
    // true.
    EXPECT_TRUE(t.fromXML(ElapsedTime(60000).toXML("t").c_str()));
    EXPECT_EQ(0, t.mMilliseconds);
}

TEST(ElapsedTime, BinaryFormIsTheCountLittleEndian)
{
    const ElapsedTime t(-2);
    EXPECT_EQ(503u, t.getTypeId());
    EXPECT_EQ("zutl_ElapsedTime", t.getTypeName());
    ASSERT_EQ(8u, t.getBinLength());
    std::vector<uint8_t> bytes(8);
    EXPECT_EQ(8u, t.toBin(bytes.data()));
    // -2 in two's complement is FE followed by seven FF bytes, least significant byte first.
    EXPECT_EQ(std::vector<uint8_t>({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), bytes);

    const ElapsedTime golden(kDay + kHour + kMinute + kSecond + 1);
    std::vector<uint8_t> goldenBytes(8);
    golden.toBin(goldenBytes.data());
    ZU_EXPECT_GOLDEN("zutl_ElapsedTime.bin", goldenBytes);
}

TEST(ElapsedTime, FromBinNeedsEightBytesAndReadsOnlyThose)
{
    const std::vector<uint8_t> nine = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x7F};
    ElapsedTime t(5);
    try {
        // Seven bytes are too few, and the exception leaves the count at 5. With nine bytes only
        // the first eight are read and 8 is returned, so the 0x7F byte is ignored.
        t.fromBin(nine.data(), 7);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    EXPECT_EQ(5, t.mMilliseconds);
    EXPECT_EQ(8u, t.fromBin(nine.data(), 9));
    EXPECT_EQ(int64_t(0x0807060504030201), t.mMilliseconds);
}

}  // namespace
