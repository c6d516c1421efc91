/*
 * Implements the duration arithmetic and text forms of zutl::ElapsedTime. Every conversion from a
 * double ends in boundedCount, either right after a cut toward zero or through roundedCount, so
 * results never leave the 64-bit range; sums and differences go through unsigned arithmetic
 * instead. The unit constants drive the exact forms (integer getValUnit, toTimeString, toInteger),
 * while the approximate forms (double getValUnit, toXML) pick the largest unit of which more than
 * 1.5 fits. fromValUnit is the common entry for the text readers fromHumanString and fromXML.
 */
#include "zutl_ElapsedTime.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

namespace zutl {

namespace {

// Milliseconds per unit, for the exact integer splits below.
const int64_t kSecond = 1000;
const int64_t kMinute = 60000;
const int64_t kHour = 3600000;
const int64_t kDay = 86400000;

// 2^63 as a double; every double at or above it is out of the 64-bit range.
const double kTwoTo63 = 9223372036854775808.0;

// A double already cut to an integer value, bounded to the 64-bit range.
int64_t boundedCount(double whole)
{
    // NaN fails every comparison below, so it is caught first.
    if (std::isnan(whole))
        return 0;
    // Casting a double outside the int64_t range is undefined, hence the bounds; -2^63 itself is
    // exactly INT64_MIN.
    if (whole >= kTwoTo63)
        return INT64_MAX;
    if (whole <= -kTwoTo63)
        return INT64_MIN;
    return static_cast<int64_t>(whole);
}

// Half away from zero: the integer part of v + 0.5 (v - 0.5 below 0).
int64_t roundedCount(double v) { return boundedCount(std::trunc(v >= 0 ? v + 0.5 : v - 0.5)); }

int boundedInt(int64_t v)
{
    if (v >= INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Unsigned addition wraps modulo 2^64 where signed overflow would be undefined: INT64_MAX + 1
// gives INT64_MIN.
int64_t wrappingAdd(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t wrappingSub(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// A double in the default form of a standard output stream (6 significant
// digits), independent of the global locale.
std::string streamDouble(double v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

}  // namespace

ElapsedTime::~ElapsedTime() {}

// 2.5 ms gives 3 and -2.5 ms gives -3.
ElapsedTime ElapsedTime::fromMilliseconds(double milliseconds) { return ElapsedTime(roundedCount(milliseconds)); }

ElapsedTime ElapsedTime::fromSeconds(double seconds) { return ElapsedTime(roundedCount(seconds * 1000.0)); }

ElapsedTime ElapsedTime::fromMinutes(double minutes) { return ElapsedTime(roundedCount(minutes * 60000.0)); }

ElapsedTime ElapsedTime::fromHours(double hours) { return ElapsedTime(roundedCount(hours * 3600000.0)); }

ElapsedTime ElapsedTime::fromDays(double days) { return ElapsedTime(roundedCount(days * 86400000.0)); }

ElapsedTime ElapsedTime::roundFromMicroseconds(double microseconds)
{
    // 1499 us gives 1999 / 1000 = 1.999, cut to 1 ms; 1500 us gives 2 ms; -1500 us gives -2000 /
    // 1000, so -2 ms.
    const double v = microseconds >= 0 ? (microseconds + 500.0) / 1000.0 : (microseconds - 500.0) / 1000.0;
    return ElapsedTime(boundedCount(std::trunc(v)));
}

ElapsedTime ElapsedTime::roundFromNanoseconds(double nanoseconds)
{
    const double v = nanoseconds >= 0 ? (nanoseconds + 500000.0) / 1000000.0 : (nanoseconds - 500000.0) / 1000000.0;
    return ElapsedTime(boundedCount(std::trunc(v)));
}

ElapsedTime ElapsedTime::fromValUnit(double value, const String& unit)
{
    // Lower-casing first lets "Hours" or "DAYS" match.
    const String word = unit.toLower();
    double factor = 0;
    if (word == "day" || word == "days")
        factor = 86400000.0;
    else if (word == "hour" || word == "hours")
        factor = 3600000.0;
    else if (word == "minute" || word == "minutes")
        factor = 60000.0;
    else if (word == "second" || word == "seconds")
        factor = 1000.0;
    else if (word == "millisecond" || word == "milliseconds")
        factor = 1.0;
    else
        return ElapsedTime(0);
    // 1.5 "hours" gives 1.5 x 3600000 = 5400000 ms.
    return ElapsedTime(roundedCount(value * factor));
}

ElapsedTime ElapsedTime::operator+(const ElapsedTime& other) const
{
    return ElapsedTime(wrappingAdd(mMilliseconds, other.mMilliseconds));
}

ElapsedTime ElapsedTime::operator-(const ElapsedTime& other) const
{
    return ElapsedTime(wrappingSub(mMilliseconds, other.mMilliseconds));
}

ElapsedTime& ElapsedTime::operator+=(const ElapsedTime& other)
{
    mMilliseconds = wrappingAdd(mMilliseconds, other.mMilliseconds);
    return *this;
}

ElapsedTime& ElapsedTime::operator-=(const ElapsedTime& other)
{
    mMilliseconds = wrappingSub(mMilliseconds, other.mMilliseconds);
    return *this;
}

// Negation is 0 minus the count, wrapping, so INT64_MIN stays INT64_MIN.
ElapsedTime ElapsedTime::operator-() const { return ElapsedTime(wrappingSub(0, mMilliseconds)); }

ElapsedTime ElapsedTime::abs() const { return mMilliseconds < 0 ? -*this : *this; }

ElapsedTime ElapsedTime::operator*(double factor) const
{
    return ElapsedTime(boundedCount(std::trunc(static_cast<double>(mMilliseconds) * factor)));
}

ElapsedTime ElapsedTime::operator/(double divisor) const
{
    // With the cut 7 ms / 2 gives 3 ms, while operator/= rounds 3.5 to 4 ms.
    return ElapsedTime(boundedCount(std::trunc(static_cast<double>(mMilliseconds) / divisor)));
}

ElapsedTime& ElapsedTime::operator*=(double factor)
{
    mMilliseconds = roundedCount(static_cast<double>(mMilliseconds) * factor);
    return *this;
}

ElapsedTime& ElapsedTime::operator/=(double divisor)
{
    mMilliseconds = roundedCount(static_cast<double>(mMilliseconds) / divisor);
    return *this;
}

void ElapsedTime::getValUnit(int& value, String& unit) const
{
    const int64_t c = mMilliseconds;
    int64_t v;
    // Each test asks whether the count is whole in the next larger unit: 90000 ms is whole seconds
    // but not whole minutes, so "90 second"; 7200000 ms is whole hours but not whole days, so "2
    // hour". C++ remainders keep the sign, so negative counts split the same way.
    if (c == 0) {
        v = 0;
        unit = "millisecond";
    } else if (c % kSecond != 0) {
        v = c;
        unit = "millisecond";
    } else if (c % kMinute != 0) {
        v = c / kSecond;
        unit = "second";
    } else if (c % kHour != 0) {
        v = c / kMinute;
        unit = "minute";
    } else if (c % kDay != 0) {
        v = c / kHour;
        unit = "hour";
    } else {
        v = c / kDay;
        unit = "day";
    }
    value = boundedInt(v);
}

void ElapsedTime::getValUnit(double& value, String& unit) const
{
    const double c = static_cast<double>(mMilliseconds);
    const double days = c / 86400000.0;
    // The 1.5 bound is strict: 90000 ms is exactly 1.5 minutes and so comes out as 90 seconds. A
    // negative count stays below every bound and is given in milliseconds.
    if (days > 1.5) {
        value = days;
        unit = "day";
        return;
    }
    const double hours = c / 3600000.0;
    if (hours > 1.5) {
        value = hours;
        unit = "hour";
        return;
    }
    const double minutes = c / 60000.0;
    if (minutes > 1.5) {
        value = minutes;
        unit = "minute";
        return;
    }
    const double seconds = c / 1000.0;
    if (seconds > 1.5) {
        value = seconds;
        unit = "second";
        return;
    }
    value = c;
    unit = "millisecond";
}

String ElapsedTime::toHumanString(bool rounded) const
{
    int value = 0;
    String unit;
    if (rounded) {
        double approximate = 0;
        getValUnit(approximate, unit);
        // 100000 ms reads as 1.667 minutes and rounds to "2 minutes", where the exact path gives
        // "100 seconds".
        value = boundedInt(roundedCount(approximate));
    } else {
        getValUnit(value, unit);
    }
    // The plural is added for every value but 1, so 0 gives "0 milliseconds".
    return String::fromFormat("%d %s%s", value, unit.c_str(), value == 1 ? "" : "s");
}

String ElapsedTime::toTimeString(unsigned int fields) const
{
    const int64_t c = mMilliseconds;
    // Only hours are bounded; the smaller parts come from the remainder within the hour: 3723004
    // ms gives 01:02:03.004, or 02:03.004 with three fields.
    const int hours = boundedInt(c / kHour);
    const int64_t rest = c % kHour;
    const int minutes = static_cast<int>(rest / kMinute);
    const int seconds = static_cast<int>((rest % kMinute) / kSecond);
    const int milliseconds = static_cast<int>(rest % kSecond);
    if (fields >= 4)
        return String::fromFormat("%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
    if (fields == 3)
        return String::fromFormat("%02d:%02d.%03d", minutes, seconds, milliseconds);
    if (fields == 2)
        return String::fromFormat("%02d.%03d", seconds, milliseconds);
    return String::fromFormat("%03d", milliseconds);
}

Integer ElapsedTime::toInteger(const String& unit) const
{
    int64_t v = mMilliseconds;
    // Only the singular words match: 90000 ms in "minute" is 1, in "minutes" it stays 90000.
    if (unit == "day")
        v /= kDay;
    else if (unit == "hour")
        v /= kHour;
    else if (unit == "minute")
        v /= kMinute;
    else if (unit == "second")
        v /= kSecond;
    return Integer(boundedInt(v));
}

bool ElapsedTime::fromHumanString(const String& text)
{
    // "%d %s" as the C library reads it; the number is read wide and bounded
    // so that no digit string can overflow, the word cut to 31 characters.
    long long number = 0;
    char word[32] = {0};
    // sscanf reports how many fields it filled, so a number without a word fails. "15 minutes"
    // becomes 900000 ms; "99999999999 days" is first bounded to INT_MAX days.
    if (std::sscanf(text.c_str(), "%lld %31s", &number, word) != 2)
        return false;
    *this = fromValUnit(static_cast<double>(boundedInt(number)), String(word));
    return true;
}

uint32_t ElapsedTime::getTypeId() const { return zusl::TypeIds::ElapsedTime; }

std::string ElapsedTime::getTypeName() const { return "zutl_ElapsedTime"; }

std::string ElapsedTime::toXML() const { return toXML(getTypeName().c_str()); }

std::string ElapsedTime::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    const double c = static_cast<double>(mMilliseconds);
    const char* unit = "millisecond";
    double value = c;
    // There is no day unit here: two days are written as 48 hour. The value goes out with 6
    // significant digits, so 1234567 ms is written as minute 20.5761.
    if (c / 3600000.0 > 1.5) {
        unit = "hour";
        value = c / 3600000.0;
    } else if (c / 60000.0 > 1.5) {
        unit = "minute";
        value = c / 60000.0;
    } else if (c / 1000.0 > 1.5) {
        unit = "second";
        value = c / 1000.0;
    }
    std::string xml = "<";
    xml += tag;
    xml += " unit=\"";
    xml += unit;
    xml += "\">";
    xml += streamDouble(value);
    xml += "</";
    xml += tag;
    xml += ">";
    return xml;
}

bool ElapsedTime::fromXML(const char* xml)
{
    const zuxml::DomIterator it = zuxml::DomIterator::parse(String(xml));
    if (it.atEnd())
        return false;
    // The unit attribute goes to fromValUnit, so an unknown unit word yields 0 ms.
    const String unit = it.getAttribute("unit");
    const String text = it.getValue();
    *this = fromValUnit(std::strtod(text.c_str(), nullptr), unit);
    return true;
}

uint32_t ElapsedTime::getBinLength() const { return 8; }

uint32_t ElapsedTime::toBin(unsigned char* out) const
{
    zusl::putI64(out, mMilliseconds);
    return 8;
}

uint32_t ElapsedTime::fromBin(const unsigned char* data, uint32_t length)
{
    // The length is checked before getI64 reads the 8 bytes.
    if (length < 8)
        throw Exception(zusl::kFromBinFailed);
    mMilliseconds = zusl::getI64(data);
    return 8;
}

}  // namespace zutl
