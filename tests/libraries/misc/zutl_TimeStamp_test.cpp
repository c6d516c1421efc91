// Time stamps print and parse local time. CTest runs this program three times,
// with TZ set to UTC0, IST-5:30 and CET-1CEST,M3.5.0,M10.5.0/3; the tests that
// expect zone-specific texts look their zone up and skip under any other TZ.
// "Now" is the frozen logic clock, so results do not depend on the day the
// tests run.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"

using zutl::ElapsedTime;
using zutl::String;
using zutl::TimeStamp;

namespace {

// 2026-12-13T01:19:37.123Z (a Sunday, winter in Europe) and
// 2026-07-15T12:00:00.000Z (summer).
const int64_t kWinterMs = 1797124777123LL;
const int64_t kSummerMs = 1784116800000LL;
const char* const kClockFormat = "%Y-%m-%d %H:%M:%S.%s";

struct Zone {
    const char* tz;
    const char* tag;  // golden file suffix
    int64_t winterOffset;
    int64_t summerOffset;
    const char* winterName;
    const char* summerName;
    const char* winterLocal;  // kWinterMs in local clock text
    const char* winterIsoOffset;
    const char* summerLocal;  // kSummerMs in local clock text
    unsigned char epochCalendar[6];
};

const Zone kZones[] = {
    {"UTC0",
     "UTC",
     0,
     0,
     "UTC",
     "UTC",
     "2026-12-13 01:19:37.123",
     "+00:00",
     "2026-07-15 12:00:00.000",
     {70, 0, 1, 0, 0, 0}},
    {"IST-5:30",
     "IST",
     19800000,
     19800000,
     "IST",
     "IST",
     "2026-12-13 06:49:37.123",
     "+05:30",
     "2026-07-15 17:30:00.000",
     {70, 0, 1, 5, 30, 0}},
    {"CET-1CEST,M3.5.0,M10.5.0/3",
     "CET",
     3600000,
     7200000,
     "CET",
     "CEST",
     "2026-12-13 02:19:37.123",
     "+01:00",
     "2026-07-15 14:00:00.000",
     {70, 0, 1, 1, 0, 0}},
};

const Zone* currentZone()
{
    const char* tz = std::getenv("TZ");
    if (tz == nullptr)
        return nullptr;
    for (const Zone& z : kZones) {
        if (std::strcmp(z.tz, tz) == 0)
            return &z;
    }
    return nullptr;
}

#define REQUIRE_ZONE(z)            \
    const Zone* z = currentZone(); \
    if (z == nullptr)              \
    GTEST_SKIP() << "TZ is not one of the zones this test knows"

TimeStamp at(int64_t ms, bool gmt)
{
    TimeStamp t = TimeStamp::fromElapsedTime(ElapsedTime(ms));
    return gmt ? t : t.toLocal();
}

std::vector<uint8_t> binaryOf(const TimeStamp& t)
{
    std::vector<uint8_t> bytes(t.getBinLength());
    EXPECT_EQ(9u, t.toBin(bytes.data()));
    return bytes;
}

// Every test runs with "now" frozen at the winter instant unless it moves it.
class TimeStampTest : public ::testing::Test {
protected:
    TimeStampTest() : mClock(1000, kWinterMs) {}
    zutl::ManualLogicClock mClock;
};

TEST_F(TimeStampTest, IsoTextOfOneMillisecondAfterTheEpoch)
{
    const TimeStamp t = TimeStamp::fromElapsedTime(ElapsedTime(1));
    EXPECT_TRUE(t.isGMT());
    EXPECT_EQ("1970-01-01T00:00:00.001Z", t.toString("ISO8601"));
}

TEST_F(TimeStampTest, FromElapsedTimeUsesFloorDivision)
{
    const TimeStamp t = TimeStamp::fromElapsedTime(ElapsedTime(-1));
    EXPECT_EQ(-1, t.getSeconds());
    EXPECT_EQ(999, t.getMilliseconds());
    EXPECT_EQ(-1, t.toElapsedTime().mMilliseconds);
    EXPECT_EQ(kWinterMs, at(kWinterMs, false).toElapsedTime().mMilliseconds);
}

TEST_F(TimeStampTest, OwnCodesAreMillisecondsAndTheBlankPaddedDay)
{
    struct Case {
        TimeStamp stamp;
        const char* format;
        const char* text;
    };
    const TimeStamp winter = at(kWinterMs, true);
    const Case cases[] = {
        {TimeStamp(0, 7, true), "%s", "007"},
        {winter, "%s", "123"},
        {TimeStamp(2026, 12, 5, 12, 0, 0, 0, false), "%D", " 5"},
        {winter, "%D|%d", "13|13"},
        {winter, "%%s", "%s"},
        {winter, "%%%s", "%123"},
        {winter, "%H:%M:%S.%s %m-%d-%y", "01:19:37.123 12-13-26"},
        {winter, "%a %b %d %H:%M:%S.%s %Z %Y", "Sun Dec 13 01:19:37.123 GMT 2026"},
        {winter, "%z", "GMT"},
        {winter, "", ""},
        // Ten bytes per format character are not enough for %c: nothing was written.
        {winter, "%c", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.stamp.toString(c.format)) << c.format;
}

TEST_F(TimeStampTest, ReplaceFormatCodeStepsOverEscapedPercentSigns)
{
    struct Case {
        char code;
        const char* format;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {'s', "%s", "007", "007"},   {'s', "%%s", "X", "%%s"},
        {'s', "%%%s", "XY", "%%XY"}, {'s', "a%sb%sc", "12", "a12b12c"},
        {'D', "%d%D", " 5", "%d 5"}, {'Z', "%Z %z", "GMT", "GMT %z"},
        {'s', "%", "X", "%"},        {'s', "", "X", ""},
    };
    for (const Case& c : cases) {
        String format = c.format;
        TimeStamp::replaceFormatCode(c.code, format, c.replacement);
        EXPECT_EQ(c.result, format) << c.format;
    }
}

TEST_F(TimeStampTest, LocalStampsShowTheZoneAndGreenwichStampsShowGmt)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ(zone->winterName, at(kWinterMs, false).toString("%Z"));
    EXPECT_EQ(zone->summerName, at(kSummerMs, false).toString("%Z"));
    const TimeStamp gmt = at(kWinterMs, false).toGMT();
    EXPECT_EQ("GMT", gmt.toString("%Z"));
    EXPECT_EQ('Z', gmt.toISOString().back());
    EXPECT_EQ(zone->winterLocal, at(kWinterMs, false).toString(kClockFormat));
    EXPECT_EQ(zone->summerLocal, at(kSummerMs, false).toString(kClockFormat));
}

TEST_F(TimeStampTest, TzOffsetIsTheOffsetInForceNow)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ(zone->winterOffset, TimeStamp::tzOffset().mMilliseconds);
    mClock.setWallMilliseconds(kSummerMs);
    EXPECT_EQ(zone->summerOffset, TimeStamp::tzOffset().mMilliseconds);
}

TEST_F(TimeStampTest, IsoTextEndsInZOrTheCurrentOffset)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ("2026-12-13T01:19:37.123Z", at(kWinterMs, true).toISOString());
    std::string local = zone->winterLocal;
    local[10] = 'T';
    EXPECT_EQ(local + zone->winterIsoOffset, at(kWinterMs, false).toISOString());
    EXPECT_EQ(at(kWinterMs, false).toISOString(), at(kWinterMs, false).toString("ISO8601"));
}

TEST_F(TimeStampTest, FromIsoStringReadsEveryZoneSuffixToTheSameInstant)
{
    REQUIRE_ZONE(zone);
    std::string local = std::string(zone->winterLocal);
    local[10] = 'T';
    const char* texts[] = {
        "2026-12-13T01:19:37.123Z",
        "2026-12-13T02:19:37.123+01:00",
        "2026-12-12T19:49:37.123-05:30",
        "2026-12-13T06:49:37.123+05:30",
        local.c_str(),  // no suffix: local clock fields as they stand
    };
    for (const char* text : texts) {
        const TimeStamp t = TimeStamp::fromISOString(text);
        EXPECT_EQ(kWinterMs, t.toElapsedTime().mMilliseconds) << text;
        EXPECT_FALSE(t.isGMT()) << text;
    }
    EXPECT_EQ(kWinterMs - 123, TimeStamp::fromISOString("2026-12-13T01:19:37Z").toElapsedTime().mMilliseconds);
    EXPECT_EQ(kWinterMs, TimeStamp::fromString("2026-12-13T01:19:37.123Z", "ISO8601").toElapsedTime().mMilliseconds);

    // A summer text read while summer time is in force.
    mClock.setWallMilliseconds(kSummerMs);
    EXPECT_EQ(kSummerMs, TimeStamp::fromISOString("2026-07-15T12:00:00.000Z").toElapsedTime().mMilliseconds);
}

TEST_F(TimeStampTest, FromIsoStringGivesTimeZeroForShortOrBrokenText)
{
    EXPECT_EQ(TimeStamp(), TimeStamp::fromISOString("2026-12-13T01:19:3"));  // 18 characters
    EXPECT_EQ(TimeStamp(), TimeStamp::fromISOString(""));
    EXPECT_EQ(TimeStamp(), TimeStamp::fromISOString("abcdefghijklmnopqrsZ"));
    EXPECT_EQ(TimeStamp(), TimeStamp::fromISOString("2026-13-13T01:19:37Z"));
    EXPECT_EQ(TimeStamp(), TimeStamp::fromISOString("2026-12-13T01:19:37.12"));
    // A zone suffix other than Z needs four characters after the clock.
    EXPECT_THROW(TimeStamp::fromISOString("2026-12-13T01:19:37+01"), std::out_of_range);
    EXPECT_NO_THROW(TimeStamp::fromISOString("2026-12-13T01:19:37+01:"));
}

TEST_F(TimeStampTest, BinaryFormIsTheLocalCalendarAndTheFlag)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ(std::vector<uint8_t>(9, 0), binaryOf(TimeStamp()));
    std::vector<uint8_t> gmtZero(9, 0);
    gmtZero[8] = 1;
    EXPECT_EQ(gmtZero, binaryOf(TimeStamp(0, 0, true)));
    EXPECT_EQ(std::vector<uint8_t>(9, 0), binaryOf(TimeStamp(-10, 500, false)));

    std::vector<uint8_t> fiveMs(zone->epochCalendar, zone->epochCalendar + 6);
    fiveMs.insert(fiveMs.end(), {5, 0, 0});
    EXPECT_EQ(fiveMs, binaryOf(TimeStamp(0, 5, false)));

    // The local winter instant and the summer instant with the flag: the
    // calendar bytes are local in both.
    std::vector<uint8_t> golden = binaryOf(at(kWinterMs, false));
    const std::vector<uint8_t> summer = binaryOf(at(kSummerMs, true));
    golden.insert(golden.end(), summer.begin(), summer.end());
    ZU_EXPECT_GOLDEN(std::string("zutl_TimeStamp_") + zone->tag + ".bin", golden);
}

TEST_F(TimeStampTest, FromBinReadsBackWhatToBinWrote)
{
    for (const TimeStamp& t : {at(kWinterMs, false), at(kWinterMs, true), at(kSummerMs, false), at(kSummerMs, true),
                               TimeStamp(0, 0, true), TimeStamp(0, 5, false)}) {
        const std::vector<uint8_t> bytes = binaryOf(t);
        TimeStamp back(12345, 6, !t.isGMT());
        EXPECT_EQ(9u, back.fromBin(bytes.data(), 9));
        EXPECT_EQ(t, back) << t.toISOString();
        EXPECT_EQ(t.isGMT(), back.isGMT());
    }
}

TEST_F(TimeStampTest, FromBinEdgeCases)
{
    const std::vector<uint8_t> zeros(9, 0);
    TimeStamp t = at(kWinterMs, true);
    EXPECT_EQ(9u, t.fromBin(zeros.data(), 9));
    EXPECT_EQ(TimeStamp(), t);
    EXPECT_FALSE(t.isGMT());

    t = at(kWinterMs, true);
    try {
        t.fromBin(zeros.data(), 8);
        FAIL() << "no exception";
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    EXPECT_EQ(at(kWinterMs, true), t);

    // Milliseconds are taken as they stand.
    const std::vector<uint8_t> bigMs = {126, 11, 13, 12, 0, 0, 0xDC, 0x05, 0};
    EXPECT_EQ(9u, t.fromBin(bigMs.data(), 9));
    EXPECT_EQ(1500, t.getMilliseconds());
    EXPECT_EQ("2026-12-13 12:00:00", t.toString("%Y-%m-%d %H:%M:%S"));

    // Year 2155 lies beyond the 32-bit seconds of a stamp.
    const std::vector<uint8_t> far = {255, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(9u, t.fromBin(far.data(), 9));
    EXPECT_EQ(TimeStamp(), t);
}

TEST_F(TimeStampTest, MovingByDurationsNormalisesMilliseconds)
{
    const TimeStamp t(10, 200, true);
    const TimeStamp earlier = t + ElapsedTime(-300);
    EXPECT_EQ(9, earlier.getSeconds());
    EXPECT_EQ(900, earlier.getMilliseconds());
    EXPECT_TRUE(earlier.isGMT());
    EXPECT_EQ(100, (TimeStamp(10, 0) - TimeStamp(9, 900)).mMilliseconds);
    EXPECT_EQ(-100, (TimeStamp(9, 900) - TimeStamp(10, 0)).mMilliseconds);

    TimeStamp moved(10, 200);
    moved -= ElapsedTime(10201);
    EXPECT_EQ(-1, moved.getSeconds());
    EXPECT_EQ(999, moved.getMilliseconds());
    moved += ElapsedTime(2001);
    EXPECT_EQ(2, moved.getSeconds());
    EXPECT_EQ(0, moved.getMilliseconds());
    EXPECT_EQ(TimeStamp(0, 500), TimeStamp(1, 0) - ElapsedTime(500));
    EXPECT_EQ(TimeStamp(3, 0), TimeStamp(1, 999) + ElapsedTime(1001));
}

TEST_F(TimeStampTest, ConstructorsNormaliseOrKeepAsTheyShould)
{
    const TimeStamp t(10, 2500, false);
    EXPECT_EQ(12, t.getSeconds());
    EXPECT_EQ(500, t.getMilliseconds());

    // Calendar fields are local, whatever the flag; milliseconds are kept.
    const TimeStamp calendar(2026, 12, 13, 1, 19, 37, 1500, true);
    EXPECT_TRUE(calendar.isGMT());
    EXPECT_EQ(1500, calendar.getMilliseconds());
    EXPECT_EQ("2026-12-13 01:19:37", calendar.toLocal().toString("%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(TimeStamp(), TimeStamp(2100, 1, 1, 0, 0, 0, 0, false));

    struct timeval tv;
    tv.tv_sec = 1797124777;
    tv.tv_usec = 999999;
    EXPECT_EQ(999, TimeStamp(tv).getMilliseconds());
    EXPECT_FALSE(TimeStamp(tv).isGMT());
    tv.tv_usec = -5;
    EXPECT_EQ(0, TimeStamp(tv).getMilliseconds());

    const struct timeval back = at(kWinterMs, false);
    EXPECT_EQ(1797124777, back.tv_sec);
    EXPECT_EQ(123000, back.tv_usec);
    EXPECT_EQ(1797124777L, static_cast<long>(at(kWinterMs, false)));
}

TEST_F(TimeStampTest, ComparesBySecondsThenMilliseconds)
{
    EXPECT_TRUE(TimeStamp(5, 999) < TimeStamp(6, 0));
    EXPECT_TRUE(TimeStamp(6, 1) > TimeStamp(6, 0));
    EXPECT_TRUE(TimeStamp(6, 1) >= TimeStamp(6, 1));
    EXPECT_TRUE(TimeStamp(6, 1) <= TimeStamp(6, 1));
    EXPECT_TRUE(TimeStamp(6, 1, true) == TimeStamp(6, 1, false));
    EXPECT_TRUE(TimeStamp(6, 1) != TimeStamp(6, 2));
}

TEST_F(TimeStampTest, SystemTimeReadsTheLogicClock)
{
    const TimeStamp now = TimeStamp::systemTime();
    EXPECT_EQ(kWinterMs, now.toElapsedTime().mMilliseconds);
    EXPECT_FALSE(now.isGMT());
    EXPECT_TRUE(TimeStamp::systemTimeGMT().isGMT());
    mClock.setWallMilliseconds(-1);
    EXPECT_EQ(-1, TimeStamp::systemTime().getSeconds());
    EXPECT_EQ(999, TimeStamp::systemTime().getMilliseconds());
}

TEST_F(TimeStampTest, GetTmBreaksDownInTheStampsOwnZone)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ(1, at(kWinterMs, true).getTM()->tm_hour);
    EXPECT_EQ(std::atoi(zone->winterLocal + 11), at(kWinterMs, false).getTM()->tm_hour);
    EXPECT_EQ(11, at(kWinterMs, false).getTM()->tm_mon);
}

TEST_F(TimeStampTest, NameTables)
{
    EXPECT_EQ("January", TimeStamp::monthStr(0));
    EXPECT_EQ("December", TimeStamp::monthStr(11));
    EXPECT_EQ("Sunday", TimeStamp::dayStr(0));
    EXPECT_EQ("Saturday", TimeStamp::dayStr(6));
    EXPECT_EQ("", TimeStamp::monthStr(12));
    EXPECT_EQ("", TimeStamp::dayStr(-1));
}

// fromString: every field the format does not set keeps today's value, so
// the results are printed with the full clock format.
TEST_F(TimeStampTest, FromStringFillsMissingFieldsFromNow)
{
    REQUIRE_ZONE(zone);
    struct Case {
        const char* text;
        const char* format;
        const char* clock;  // nullptr: the time 0; {now}: now's hh:mm:ss, {min}: its minute
    };
    const std::string nowClock = std::string(zone->winterLocal).substr(11, 8);
    auto expected = [&](std::string text) {
        const size_t now = text.find("{now}");
        if (now != std::string::npos)
            text.replace(now, 5, nowClock);
        const size_t min = text.find("{min}");
        if (min != std::string::npos)
            text.replace(min, 5, nowClock.substr(3, 2));
        return text;
    };
    const Case cases[] = {
        {"07:05", "%H:%M", "2026-12-13 07:05:37.000"},
        {"7:05", "%H:%M", nullptr},
        {"07:05 and more", "%H:%M", "2026-12-13 07:05:37.000"},
        {"12:30 AM", "%I:%M %p", "2026-12-13 00:30:37.000"},
        {"12:30 PM", "%I:%M %p", "2026-12-13 12:30:37.000"},
        {"01:30 PM", "%I:%M %p", "2026-12-13 13:30:37.000"},
        {"01:30 pm", "%I:%M %p", nullptr},
        {"13:30 PM", "%I:%M %p", nullptr},
        {"37-06-01 00:00:00", "%y-%m-%d %H:%M:%S", "2037-06-01 00:00:00.000"},
        {"70-01-02 00:00:00", "%y-%m-%d %H:%M:%S", "1970-01-02 00:00:00.000"},
        // 69 is read as 2069, beyond the 32-bit seconds.
        {"69-01-02 00:00:00", "%y-%m-%d %H:%M:%S", nullptr},
        {"2026-01-02 03:04:05.006", kClockFormat, "2026-01-02 03:04:05.006"},
        {"2026-01-02 03:04:05.1000", kClockFormat, "2026-01-02 03:04:05.100"},  // the rest is ignored
        {"Sunday 13 December 2026 01:00:00", "%A %d %B %Y %H:%M:%S", "2026-12-13 01:00:00.000"},
        {"Monday 13 December 2026 01:00:00", "%A %d %B %Y %H:%M:%S", nullptr},
        {"Sun Dec 13 2026", "%a %b %d %Y", "2026-12-13 {now}.000"},
        {"13 december 2026", "%d %B %Y", nullptr},
        {"2026 347", "%Y %j", "2026-12-13 {now}.000"},
        {"2026 346", "%Y %j", nullptr},
        {"0", "%w", "2026-12-13 {now}.000"},
        {"7", "%w", nullptr},
        {"100% 07", "100%% %H", "2026-12-13 07:{min}:37.000"},
        {"x", "%c", nullptr},
        {"07:", "%H:%M", nullptr},  // a field at the very end reads as empty
    };
    for (const Case& c : cases) {
        const TimeStamp t = TimeStamp::fromString(c.text, c.format);
        EXPECT_FALSE(t.isGMT()) << c.text;
        if (c.clock == nullptr)
            EXPECT_EQ(TimeStamp(), t) << c.text << " | " << c.format;
        else
            EXPECT_EQ(expected(c.clock), t.toString(kClockFormat)) << c.text << " | " << c.format;
    }
}

TEST_F(TimeStampTest, FromStringRaisesForTextEndingBeforeAField)
{
    try {
        TimeStamp::fromString("07", "%H:%M");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("basic_string::substr"));
    }
    try {
        TimeStamp::fromString("07", "%H%");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("basic_string::at"));
    }
}

TEST_F(TimeStampTest, XmlCarriesTheFormatAndReadsNothingBack)
{
    REQUIRE_ZONE(zone);
    const TimeStamp winter = at(kWinterMs, false);
    EXPECT_EQ("<t format=\"%Y\">2026</t>", winter.toXML("t", "%Y"));
    EXPECT_EQ("", winter.toXML(nullptr));
    const std::string xml = winter.toXML();
    EXPECT_EQ(0u, xml.find("<zutl_TimeStamp format=\"%a %b %d %H:%M:%S.%s %Z %Y\">Sun Dec 13 ")) << xml;
    EXPECT_EQ(502u, winter.getTypeId());
    EXPECT_EQ("zutl_TimeStamp", winter.getTypeName());

    // The default text parses back (the zone is skipped as three letters).
    const std::string text = winter.toString("%a %b %d %H:%M:%S.%s %Z %Y");
    EXPECT_EQ(winter, TimeStamp::fromString(text, "%a %b %d %H:%M:%S.%s %Z %Y")) << text;

    // The null XML iterator gives an empty text and format: the time 0.
    TimeStamp t = at(kWinterMs, true);
    EXPECT_FALSE(t.fromXML(xml.c_str()));
    EXPECT_EQ(TimeStamp(), t);
    EXPECT_FALSE(t.isGMT());
}

TEST_F(TimeStampTest, CondStringDependsOnTodaysLocalDate)
{
    REQUIRE_ZONE(zone);
    EXPECT_EQ("", TimeStamp().toCondString("same", "other"));
    EXPECT_EQ("", TimeStamp(-5, 0).toCondString("same", "other"));
    EXPECT_EQ("same", at(kWinterMs, false).toCondString("same", "other"));
    EXPECT_EQ("same", TimeStamp::systemTime().toCondString("same", "other"));
    EXPECT_EQ("other", at(kWinterMs - 2 * 86400000LL, false).toCondString("same", "other"));
    EXPECT_EQ("1970", TimeStamp(0, 1).toCondString("same", "%Y"));

    // A Greenwich stamp is read in Greenwich time: two hours before the
    // winter instant it is still the 12th there.
    const TimeStamp lateOnThe12th = at(kWinterMs - 2 * 3600000LL, true);
    EXPECT_EQ("other", lateOnThe12th.toCondString("same", "other"));
    const bool localIsThe13th = zone->winterOffset >= 3600000LL;
    EXPECT_EQ(localIsThe13th ? "same" : "other", lateOnThe12th.toLocal().toCondString("same", "other"));
}

TEST_F(TimeStampTest, ThreadsPrintAndParseAtOnce)
{
    const TimeStamp local = at(kWinterMs, false);
    const TimeStamp gmt = at(kSummerMs, true);
    const String localText = local.toISOString();
    const String gmtText = gmt.toISOString();
    const String clockText = local.toString(kClockFormat);
    int failures[2] = {0, 0};
    auto work = [&](int index) {
        for (int i = 0; i < 300; ++i) {
            if (local.toISOString() != localText || gmt.toISOString() != gmtText ||
                TimeStamp::fromISOString(localText) != local || TimeStamp::fromString(clockText, kClockFormat) != local)
                ++failures[index];
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(0, failures[0]);
    EXPECT_EQ(0, failures[1]);
}

}  // namespace
