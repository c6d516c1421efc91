// zutl::ElapsedTime: the system's duration, a signed 64-bit count of
// milliseconds (public, read and set directly as mMilliseconds), used for
// time-outs, time windows, frame positions and settings durations. It is a
// zusl::Serializable (type id 503, "zutl_ElapsedTime"); its binary form is the
// count, 8 bytes little-endian; its XML form is
//   <tag unit="hour|minute|second|millisecond">value</tag>.
// Sums and differences wrap like 64-bit integers. Conversions from doubles
// round half away from zero and are bounded to the 64-bit range (NaN gives 0).
// A plain value: no lock, no heap.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace zutl {

class ElapsedTime : public zusl::Serializable {
public:
    ElapsedTime(int64_t milliseconds = 0) : mMilliseconds(milliseconds) {}
    ElapsedTime(const ElapsedTime& other) : zusl::Serializable(), mMilliseconds(other.mMilliseconds) {}
    ElapsedTime& operator=(const ElapsedTime& other)
    {
        mMilliseconds = other.mMilliseconds;
        return *this;
    }
    ~ElapsedTime() override;

    // Making durations; each rounds to whole milliseconds half away from zero.
    static ElapsedTime fromMilliseconds(double milliseconds);
    static ElapsedTime fromSeconds(double seconds);
    static ElapsedTime fromMinutes(double minutes);
    static ElapsedTime fromHours(double hours);
    static ElapsedTime fromDays(double days);
    // (v + 500) / 1000 at or above 0, (v - 500) / 1000 below, cut toward zero.
    static ElapsedTime roundFromMicroseconds(double microseconds);
    // (v + 500000) / 1000000 at or above 0, (v - 500000) / 1000000 below, cut.
    static ElapsedTime roundFromNanoseconds(double nanoseconds);
    // value x the factor of the unit word, compared after lower-casing with
    // "day(s)", "hour(s)", "minute(s)", "second(s)", "millisecond(s)"; any
    // other word (abbreviations, blanks around it, empty) gives 0 ms.
    static ElapsedTime fromValUnit(double value, const String& unit);

    // Arithmetic on the count; sums, differences and negation wrap.
    ElapsedTime operator+(const ElapsedTime& other) const;
    ElapsedTime operator-(const ElapsedTime& other) const;
    ElapsedTime& operator+=(const ElapsedTime& other);
    ElapsedTime& operator-=(const ElapsedTime& other);
    ElapsedTime operator-() const;
    ElapsedTime abs() const;
    // count x factor and count / divisor, cut toward zero and bounded to the
    // 64-bit range; a division by 0 gives the bound of the result's sign.
    ElapsedTime operator*(double factor) const;
    ElapsedTime operator/(double divisor) const;
    // The same, but rounded half away from zero (1000 ms x 0.0015: 1 ms with
    // operator*, 2 ms with operator*=).
    ElapsedTime& operator*=(double factor);
    ElapsedTime& operator/=(double divisor);

    // The largest unit in which the count is whole ("millisecond" for 0);
    // the value is bounded to the int range.
    void getValUnit(int& value, String& unit) const;
    // The largest unit ("day" down to "second") of which the duration holds
    // more than one and a half, else milliseconds.
    void getValUnit(double& value, String& unit) const;
    // "%d %s%s": value, unit word, and "s" unless the value is exactly 1.
    // rounded false: exact form; true: approximate form rounded to an int.
    String toHumanString(bool rounded) const;
    // Clock text "HH:MM:SS.mmm" (fields 4 and more), "MM:SS.mmm" (3),
    // "SS.mmm" (2), "mmm" (0 or 1); larger units are dropped, not carried.
    String toTimeString(unsigned int fields) const;
    // The count in "day", "hour", "minute" or "second" (case-sensitive), cut
    // toward zero; any other word gives milliseconds; bounded to the int range.
    Integer toInteger(const String& unit) const;
    // Reads "%d %s" (an integer and a unit word of at most 31 characters);
    // true and the count replaced by fromValUnit when both were read, else
    // false and the count unchanged.
    bool fromHumanString(const String& text);

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // With the null XML iterator the count becomes 0 and the answer is true.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" below 8 bytes, count unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    int64_t mMilliseconds;
};

inline bool operator==(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds == b.mMilliseconds; }
inline bool operator!=(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds != b.mMilliseconds; }
inline bool operator<(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds < b.mMilliseconds; }
inline bool operator>(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds > b.mMilliseconds; }
inline bool operator<=(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds <= b.mMilliseconds; }
inline bool operator>=(const ElapsedTime& a, const ElapsedTime& b) { return a.mMilliseconds >= b.mMilliseconds; }

}  // namespace zutl
