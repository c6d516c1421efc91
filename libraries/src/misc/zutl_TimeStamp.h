// zutl::TimeStamp: wall-clock time as signed 32-bit seconds since
// 1970-01-01 00:00:00 UTC, milliseconds (0 to 999 after every normalising
// operation) and a gmt flag. The flag never changes the instant, only whether
// calendar fields and texts are given in Greenwich or in local time. The time 0
// (0 s, 0 ms) stands for "no time": parsers answer it on failure.
//
// A zusl::Serializable (type id 502, "zutl_TimeStamp"). Binary form, 9 bytes:
//   year - 1900, month 0-11, day 1-31, hour, minute, second (the LOCAL calendar
//   time of the writer, also for gmt stamps), u16 milliseconds little-endian,
//   gmt flag 0/1; a stamp at or before the epoch writes eight zero bytes and
//   the flag.
// Text forms: toString(format) takes strftime codes plus %s (milliseconds,
// three digits) and %D (day of the month padded with a blank); the format
// "ISO8601" gives toISOString ("%Y-%m-%dT%H:%M:%S.%s" and "Z" or the current
// local offset "+hh:mm"). fromString parses the same codes with fixed field
// widths and accepts a text only when it prints back the same.
//
// systemTime and tzOffset read zutl::LogicClock, so tests can fix "now".
// A plain value without a lock; all calendar conversions use per-call or
// per-thread buffers, so any threads may print and parse at the same time.
// Texts are read and written in the C locale's names.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"
#include "zutl_ElapsedTime.h"
#include "zutl_String.h"

namespace zutl {

class TimeStamp : public zusl::Serializable {
public:
    // The time 0, local.
    TimeStamp();
    // seconds + milliseconds / 1000, milliseconds modulo 1000.
    explicit TimeStamp(int32_t seconds, uint16_t milliseconds = 0, bool gmt = false);
    // Calendar fields (month 1-12) converted as LOCAL time by mktime with
    // daylight saving decided by the system, whatever gmt says; the
    // milliseconds are stored as given. Fields beyond the 32-bit range give
    // the time 0.
    TimeStamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
              uint16_t millisecond, bool gmt);
    // Seconds of the timeval; milliseconds = microseconds / 1000 bounded to
    // 0..65535; local.
    explicit TimeStamp(const struct timeval& time);
    TimeStamp(const TimeStamp& other);
    TimeStamp& operator=(const TimeStamp& other);
    ~TimeStamp() override;

    // Now (the logic wall clock), local or with the gmt flag set.
    static TimeStamp systemTime();
    static TimeStamp systemTimeGMT();
    // Milliseconds since the epoch by floor division (milliseconds 0-999 also
    // for negative counts); gmt flag set.
    static TimeStamp fromElapsedTime(const ElapsedTime& sinceEpoch);
    // Parses text by format (see the .cpp); "ISO8601" gives fromISOString.
    // Any parse failure gives the time 0 (local). A text that ends before the
    // position of a fixed-width field raises std::out_of_range
    // ("basic_string::substr"); a format ending in a single "%" raises
    // std::out_of_range ("basic_string::at").
    static TimeStamp fromString(const String& text, const String& format);
    // "YYYY-MM-DDThh:mm:ss[.mmm][Z|+hh:mm|-hh:mm]"; shorter than 19
    // characters gives the time 0; the answer is always local.
    static TimeStamp fromISOString(const String& text);

    int32_t getSeconds() const { return mSeconds; }
    uint16_t getMilliseconds() const { return mMilliseconds; }
    bool isGMT() const { return mGmt; }

    // The seconds.
    operator long() const { return mSeconds; }
    // Seconds and milliseconds x 1000 microseconds.
    operator struct timeval() const;
    // seconds x 1000 + milliseconds.
    ElapsedTime toElapsedTime() const;
    // The calendar fields (gmtime with the flag, localtime without) in a
    // buffer of the calling thread, valid until its next getTM.
    struct tm* getTM() const;
    TimeStamp toGMT() const;
    TimeStamp toLocal() const;

    // The local zone's offset from Greenwich time now (daylight saving
    // included), rounded to half hours.
    static ElapsedTime tzOffset();
    // "January".."December" (0-11) and "Sunday".."Saturday" (0-6); an index
    // outside gives the empty text.
    static const String& monthStr(int index);
    static const String& dayStr(int index);

    // Moving by a duration keeps the flag of the stamp.
    TimeStamp operator+(const ElapsedTime& duration) const;
    TimeStamp operator-(const ElapsedTime& duration) const;
    TimeStamp& operator+=(const ElapsedTime& duration);
    TimeStamp& operator-=(const ElapsedTime& duration);
    // fromSeconds(seconds difference) + fromMilliseconds(milliseconds difference).
    ElapsedTime operator-(const TimeStamp& other) const;

    String toString(String format) const;
    String toISOString() const;
    // Empty at or before the epoch; sameDayFormat when the stamp falls on
    // today's local date (read in its own zone), else otherFormat.
    String toCondString(const String& sameDayFormat, const String& otherFormat) const;
    // Replaces every "%" code in format by replacement, stepping over "%%".
    static void replaceFormatCode(char code, String& format, const String& replacement);

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // toXML(tag, "%a %b %d %H:%M:%S.%s %Z %Y").
    std::string toXML(const char* tag) const override;
    // The stamp from fromString(element text, attribute format); true when it
    // is after the epoch. With the null XML iterator: the time 0 and false.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" below 9 bytes, stamp unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    // <tag format="format">toString(format)</tag>; a null tag gives "".
    virtual std::string toXML(const char* tag, const String& format) const;

private:
    int32_t mSeconds;
    uint16_t mMilliseconds;
    bool mGmt;
};

// Stamps compare by seconds, then milliseconds (the flag does not count).
inline bool operator==(const TimeStamp& a, const TimeStamp& b)
{
    return a.getSeconds() == b.getSeconds() && a.getMilliseconds() == b.getMilliseconds();
}
inline bool operator!=(const TimeStamp& a, const TimeStamp& b) { return !(a == b); }
inline bool operator<(const TimeStamp& a, const TimeStamp& b)
{
    return a.getSeconds() < b.getSeconds() ||
           (a.getSeconds() == b.getSeconds() && a.getMilliseconds() < b.getMilliseconds());
}
inline bool operator>(const TimeStamp& a, const TimeStamp& b) { return b < a; }
inline bool operator<=(const TimeStamp& a, const TimeStamp& b) { return !(b < a); }
inline bool operator>=(const TimeStamp& a, const TimeStamp& b) { return !(a < b); }

}  // namespace zutl
