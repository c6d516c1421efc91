/*
 * Implements zutl::TimeStamp, a wall-clock instant held as 32-bit seconds since the epoch plus
 * milliseconds, with a flag choosing Greenwich or local calendar fields. Conversions to calendar
 * fields go through breakDown and conversions back through localSeconds, and both read the zone
 * rules once through ensureZone. Arithmetic splits milliseconds by floor division and wraps
 * seconds to 32 bits. Text goes out through strftime after the extra codes %s and %D are
 * substituted, and comes back through parseText, which accepts a result only if printing it
 * reproduces the text. The zero stamp serves as "no time": failed parsing returns it, and fromXML
 * and toBin treat it as empty.
 */
#include "zutl_TimeStamp.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"
#include "zuxml_DomIterator.h"

namespace zutl {

namespace {

// The layout toXML uses when no format is given; %s adds the milliseconds and is replaced before
// strftime.
const char* const kDefaultXmlFormat = "%a %b %d %H:%M:%S.%s %Z %Y";

// The zone rules are read from TZ once; later conversions reuse them.
void ensureZone()
{
    // call_once runs tzset at most once, even with several threads converting at the same time, so
    // later changes to TZ are not seen.
    static std::once_flag once;
    std::call_once(once, [] { tzset(); });
}

// Calendar fields of seconds in Greenwich or local time, in the caller's
// buffer (never the C library's shared one: several threads print at once).
bool breakDown(int32_t seconds, bool gmt, struct tm& fields)
{
    const time_t t = static_cast<time_t>(seconds);
    // Clearing the buffer first means a failed conversion leaves zeros, not stack contents.
    std::memset(&fields, 0, sizeof(fields));
    if (gmt)
        return gmtime_r(&t, &fields) != nullptr;
    ensureZone();
    return localtime_r(&t, &fields) != nullptr;
}

// mktime of local calendar fields (daylight saving as the fields say, -1 for
// the system to decide). False when the conversion fails or the instant does
// not fit the 32-bit seconds of a stamp.
bool localSeconds(struct tm& fields, int32_t& seconds)
{
    ensureZone();
    // mktime answers -1 both on failure and for the valid local time one second before the epoch.
    // Clearing errno first tells the two apart.
    errno = 0;
    const time_t t = mktime(&fields);
    if (t == static_cast<time_t>(-1) && errno != 0)
        return false;
    // A 64-bit time_t can hold instants after 2038 or before 1901 that a stamp cannot.
    const int64_t wide = static_cast<int64_t>(t);
    if (wide < INT32_MIN || wide > INT32_MAX)
        return false;
    seconds = static_cast<int32_t>(wide);
    return true;
}

int32_t wrapSeconds(int64_t seconds)
{
    // Keeps the low 32 bits as two's complement: 2^31 becomes INT32_MIN, and -1 stays -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

// Splits milliseconds since the epoch by floor division.
void splitMilliseconds(int64_t total, int32_t& seconds, uint16_t& milliseconds)
{
    // C++ division truncates toward zero, so a negative remainder is moved into range: -1 ms gives
    // -1 s and 999 ms, and -1500 ms gives -2 s and 500 ms.
    int64_t s = total / 1000;
    int64_t rest = total % 1000;
    if (rest < 0) {
        s -= 1;
        rest += 1000;
    }
    seconds = wrapSeconds(s);
    milliseconds = static_cast<uint16_t>(rest);
}

// The epoch itself counts as no time, because that is the value a failed conversion leaves.
bool isAfterEpoch(int32_t seconds, uint16_t milliseconds) { return seconds > 0 || (seconds == 0 && milliseconds > 0); }

const String& nameOrEmpty(const String* names, int count, int index)
{
    static const String empty;
    // An index outside the table gives a shared empty String instead of reading outside the array.
    if (index < 0 || index >= count)
        return empty;
    return names[index];
}

// ---- fromString helpers -------------------------------------------------

// The number in the field of width characters at p (strtol, base 10). A
// field that begins past the end of the text raises std::out_of_range.
long fieldNumber(const std::string& text, size_t p, size_t width)
{
    // substr takes fewer than width characters near the end. strtol skips leading blanks and stops
    // at the first non-digit, so " 7" reads as 7 and "ab" as 0.
    const std::string field = text.substr(p, width);
    return std::strtol(field.c_str(), nullptr, 10);
}

// Index of the first full name that the text at p begins with, or -1.
int matchFullName(const std::string& text, size_t p, const String* names, int count, bool ignoreCase)
{
    // The whole rest of the text is copied; a name longer than that rest is skipped rather than
    // compared.
    const std::string rest = text.substr(p);
    for (int i = 0; i < count; ++i) {
        const String& name = names[i];
        if (rest.size() < name.size())
            continue;
        const bool same = ignoreCase ? strncasecmp(rest.c_str(), name.c_str(), name.size()) == 0
                                     : rest.compare(0, name.size(), name) == 0;
        if (same)
            return i;
    }
    return -1;
}

// Index of the name whose first three letters are the field at p (any case), or -1.
int matchShortName(const std::string& text, size_t p, const String* names, int count)
{
    const std::string field = text.substr(p, 3);
    // Near the end of the text the field is shorter than 3 and cannot match.
    if (field.size() != 3)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (strncasecmp(field.c_str(), names[i].c_str(), 3) == 0)
            return i;
    }
    return -1;
}

const String* monthNames()
{
    static const String names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
    return names;
}

const String* dayNames()
{
    static const String names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return names;
}

// A parser with fixed field widths: literal characters of the format only move
// the position on; each field is read at its width. The candidate is accepted
// only when printing it back with the same format gives the start of the text,
// which enforces the literals, widths and zero padding.
bool parseText(const String& text, const String& format, TimeStamp& result)
{
    const std::string& t = text;
    const std::string& f = format;
    struct tm fields;
    // The fields start from the current local date and time, so a field the format lacks keeps its
    // present value. "%H:%M" gives that hour and minute on today's date.
    breakDown(TimeStamp::systemTime().getSeconds(), false, fields);
    long milliseconds = 0;
    enum { NoMarker, Morning, Afternoon } marker = NoMarker;

    size_t p = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        // A literal is assumed to match and only moves p; the print-back check below rejects a
        // text whose literal differs.
        if (f[i] != '%') {
            ++p;
            continue;
        }
        ++i;
        // at() throws std::out_of_range for a format ending in a lone %.
        const char code = f.at(i);
        switch (code) {
        case 'A': {
            const int index = matchFullName(t, p, dayNames(), 7, true);
            if (index < 0)
                return false;
            p += dayNames()[index].size();
            break;
        }
        case 'a':
            // Day names are checked but not stored, while %B and %b set the month. mktime derives
            // the weekday from the date, and the print-back check rejects a wrong name.
            if (matchShortName(t, p, dayNames(), 7) < 0)
                return false;
            p += 3;
            break;
        case 'B': {
            // Full month names must match in case, unlike full day names.
            const int index = matchFullName(t, p, monthNames(), 12, false);
            if (index < 0)
                return false;
            fields.tm_mon = index;
            p += monthNames()[index].size();
            break;
        }
        case 'b': {
            const int index = matchShortName(t, p, monthNames(), 12);
            if (index < 0)
                return false;
            fields.tm_mon = index;
            p += 3;
            break;
        }
        case 'd':
        case 'D': {
            const long n = fieldNumber(t, p, 2);
            if (n < 1 || n > 31)
                return false;
            fields.tm_mday = static_cast<int>(n);
            p += 2;
            break;
        }
        case 'H': {
            const long n = fieldNumber(t, p, 2);
            if (n < 0 || n > 23)
                return false;
            fields.tm_hour = static_cast<int>(n);
            p += 2;
            break;
        }
        case 'I': {
            const long n = fieldNumber(t, p, 2);
            if (n < 1 || n > 12)
                return false;
            fields.tm_hour = static_cast<int>(n);
            p += 2;
            break;
        }
        case 'M': {
            const long n = fieldNumber(t, p, 2);
            if (n < 0 || n > 59)
                return false;
            fields.tm_min = static_cast<int>(n);
            p += 2;
            break;
        }
        case 'S': {
            const long n = fieldNumber(t, p, 2);
            if (n < 0 || n > 59)
                return false;
            fields.tm_sec = static_cast<int>(n);
            p += 2;
            break;
        }
        case 'Y':
            // %Y has no range check here; localSeconds rejects years outside the 32-bit seconds.
            fields.tm_year = static_cast<int>(fieldNumber(t, p, 4) - 1900);
            p += 4;
            break;
        case 'y': {
            const long n = fieldNumber(t, p, 2);
            if (n < 0 || n > 99)
                return false;
            // Two-digit years below 70 mean 2000 to 2069 and the rest mean 1970 to 1999: "05"
            // gives tm_year 105.
            fields.tm_year = static_cast<int>(n < 70 ? n + 100 : n);
            p += 2;
            break;
        }
        case 'm': {
            const long n = fieldNumber(t, p, 2);
            if (n < 1 || n > 12)
                return false;
            fields.tm_mon = static_cast<int>(n - 1);
            p += 2;
            break;
        }
        case 'j': {
            // %j and %w are range-checked and skipped, since mktime computes both from the date.
            const long n = fieldNumber(t, p, 3);
            if (n < 1 || n > 366)
                return false;
            p += 3;
            break;
        }
        case 'w': {
            const long n = fieldNumber(t, p, 1);
            if (n < 0 || n > 6)
                return false;
            p += 1;
            break;
        }
        case 'p': {
            const std::string field = t.substr(p, 2);
            // Only upper-case AM or PM is accepted. The marker is applied after all fields are
            // read, because %p may come before %I.
            if (field == "AM")
                marker = Morning;
            else if (field == "PM")
                marker = Afternoon;
            else
                return false;
            p += 2;
            break;
        }
        case 's': {
            const long n = fieldNumber(t, p, 3);
            if (n < 0 || n > 999)
                return false;
            milliseconds = n;
            p += 3;
            break;
        }
        // Week numbers and zone names are skipped by width without being read.
        case 'U':
        case 'W':
            p += 2;
            break;
        case 'Z':
        case 'z':
            p += 3;
            break;
        case '%':
            p += 1;
            break;
        // Composite locale formats have no fixed width and are refused.
        case 'c':
        case 'x':
        case 'X':
            return false;
        // An unknown code moves nothing; the print-back check then decides.
        default:
            break;
        }
    }

    // 12 PM stays 12 and 12 AM becomes 0, while 03 with PM gives 15.
    if (marker == Afternoon && fields.tm_hour < 12)
        fields.tm_hour += 12;
    else if (marker == Morning && fields.tm_hour == 12)
        fields.tm_hour = 0;

    // tm_isdst -1 lets mktime decide whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    int32_t seconds = 0;
    if (!localSeconds(fields, seconds))
        return false;
    const TimeStamp candidate(seconds, static_cast<uint16_t>(milliseconds), false);
    // Printing the candidate back must reproduce the start of the text. This checks literals,
    // widths and padding, and it catches dates mktime normalized, such as 31 February rolling into
    // March.
    const String printed = candidate.toString(format);
    if (printed.empty() || t.compare(0, printed.size(), printed) != 0)
        return false;
    result = candidate;
    return true;
}

}  // namespace

TimeStamp::TimeStamp() : mSeconds(0), mMilliseconds(0), mGmt(false) {}

// Whole seconds in the milliseconds are carried over: (10, 2500) gives 12 seconds and 500
// milliseconds.
TimeStamp::TimeStamp(int32_t seconds, uint16_t milliseconds, bool gmt)
    : mSeconds(wrapSeconds(static_cast<int64_t>(seconds) + milliseconds / 1000)),
      mMilliseconds(static_cast<uint16_t>(milliseconds % 1000)),
      mGmt(gmt)
{
}

TimeStamp::TimeStamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                     uint16_t millisecond, bool gmt)
    : mSeconds(0), mMilliseconds(millisecond), mGmt(gmt)
{
    // The fields are local calendar time whatever gmt says, and mktime normalizes out-of-range
    // fields, so month 13 rolls into the next year. A failed conversion leaves the zero stamp with
    // milliseconds cleared.
    struct tm fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_year = static_cast<int>(year) - 1900;
    fields.tm_mon = static_cast<int>(month) - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    if (!localSeconds(fields, mSeconds)) {
        mSeconds = 0;
        mMilliseconds = 0;
    }
}

TimeStamp::TimeStamp(const struct timeval& time)
    : mSeconds(wrapSeconds(static_cast<int64_t>(time.tv_sec))), mMilliseconds(0), mGmt(false)
{
    // Microseconds are truncated to whole milliseconds, and the clamp keeps an out-of-range
    // tv_usec within uint16_t.
    const int64_t ms = static_cast<int64_t>(time.tv_usec) / 1000;
    mMilliseconds = static_cast<uint16_t>(ms < 0 ? 0 : (ms > 65535 ? 65535 : ms));
}

TimeStamp::TimeStamp(const TimeStamp& other) = default;

TimeStamp& TimeStamp::operator=(const TimeStamp& other) = default;

TimeStamp::~TimeStamp() {}

TimeStamp TimeStamp::systemTime()
{
    TimeStamp now;
    // The wall clock in milliseconds is split by floor division; the flag stays local.
    splitMilliseconds(LogicClock::wallMilliseconds(), now.mSeconds, now.mMilliseconds);
    return now;
}

TimeStamp TimeStamp::systemTimeGMT()
{
    TimeStamp now = systemTime();
    now.mGmt = true;
    return now;
}

TimeStamp TimeStamp::fromElapsedTime(const ElapsedTime& sinceEpoch)
{
    TimeStamp stamp;
    // The duration is counted from the epoch and read as a Greenwich stamp.
    splitMilliseconds(sinceEpoch.mMilliseconds, stamp.mSeconds, stamp.mMilliseconds);
    stamp.mGmt = true;
    return stamp;
}

TimeStamp::operator struct timeval() const
{
    struct timeval tv;
    tv.tv_sec = static_cast<time_t>(mSeconds);
    // Milliseconds become microseconds; the Greenwich flag has no place in a timeval.
    tv.tv_usec = static_cast<suseconds_t>(mMilliseconds) * 1000;
    return tv;
}

ElapsedTime TimeStamp::toElapsedTime() const
{
    return ElapsedTime(static_cast<int64_t>(mSeconds) * 1000 + mMilliseconds);
}

struct tm* TimeStamp::getTM() const
{
    // There is one buffer per thread: the pointer stays valid in that thread until its next getTM
    // call overwrites it.
    static thread_local struct tm fields;
    breakDown(mSeconds, mGmt, fields);
    return &fields;
}

TimeStamp TimeStamp::toGMT() const
{
    TimeStamp copy(*this);
    // Only the flag changes, not the instant, so the printed clock fields shift by the zone
    // offset.
    copy.mGmt = true;
    return copy;
}

TimeStamp TimeStamp::toLocal() const
{
    TimeStamp copy(*this);
    copy.mGmt = false;
    return copy;
}

ElapsedTime TimeStamp::tzOffset()
{
    int32_t nowSeconds;
    uint16_t ignored;
    splitMilliseconds(LogicClock::wallMilliseconds(), nowSeconds, ignored);

    struct tm local;
    struct tm greenwich;
    if (!breakDown(nowSeconds, false, local) || !breakDown(nowSeconds, true, greenwich))
        return ElapsedTime(0);
    // Both readings taken as local standard time: their difference is the
    // offset in force now, daylight saving included.
    local.tm_isdst = 0;
    greenwich.tm_isdst = 0;
    ensureZone();
    const int64_t a = static_cast<int64_t>(mktime(&local));
    const int64_t b = static_cast<int64_t>(mktime(&greenwich));
    // The difference is rounded to the nearest half hour, away from zero at halves. Local 14:00
    // against Greenwich 12:00 gives 7200 s, 4 half hours, two hours.
    const double halfHours = static_cast<double>(a - b) / 1800.0;
    const int64_t n = static_cast<int64_t>(halfHours >= 0 ? halfHours + 0.5 : halfHours - 0.5);
    return ElapsedTime(n * 1800000);
}

const String& TimeStamp::monthStr(int index) { return nameOrEmpty(monthNames(), 12, index); }

const String& TimeStamp::dayStr(int index) { return nameOrEmpty(dayNames(), 7, index); }

TimeStamp TimeStamp::operator+(const ElapsedTime& duration) const
{
    TimeStamp result(*this);
    result += duration;
    return result;
}

TimeStamp TimeStamp::operator-(const ElapsedTime& duration) const
{
    TimeStamp result(*this);
    result += -duration;
    return result;
}

TimeStamp& TimeStamp::operator+=(const ElapsedTime& duration)
{
    // The milliseconds are added as a duration and split by floor division. 900 ms plus 250 gives
    // one more second and 150 ms; 100 ms minus 250 gives one second less and 850 ms.
    const int64_t total = (ElapsedTime(mMilliseconds) + duration).mMilliseconds;
    int64_t seconds = static_cast<int64_t>(mSeconds) + total / 1000;
    int64_t rest = total % 1000;
    if (rest < 0) {
        seconds -= 1;
        rest += 1000;
    }
    mSeconds = wrapSeconds(seconds);
    mMilliseconds = static_cast<uint16_t>(rest);
    return *this;
}

TimeStamp& TimeStamp::operator-=(const ElapsedTime& duration) { return *this += -duration; }

ElapsedTime TimeStamp::operator-(const TimeStamp& other) const
{
    // The parts are subtracted separately and may differ in sign: 5 s 100 ms minus 4 s 900 ms is 1
    // s plus -800 ms, which is 200 ms.
    const int64_t seconds = static_cast<int64_t>(mSeconds) - other.mSeconds;
    const int milliseconds = static_cast<int>(mMilliseconds) - static_cast<int>(other.mMilliseconds);
    return ElapsedTime::fromSeconds(static_cast<double>(seconds)) +
           ElapsedTime::fromMilliseconds(static_cast<double>(milliseconds));
}

void TimeStamp::replaceFormatCode(char code, String& format, const String& replacement)
{
    const std::string pattern = std::string("%") + code;
    const std::string escaped = "%%";
    // The search also stops at every "%%", so an escaped percent followed by the code letter, as
    // "%%s", is stepped over whole and stays literal. Only a real %code is replaced.
    size_t pos = std::min(format.find(pattern), format.find(escaped));
    while (pos != std::string::npos) {
        if (pos + 1 < format.size() && format[pos + 1] == code)
            format.replace(pos, 2, replacement);
        pos = std::min(format.find(pattern, pos + 2), format.find(escaped, pos + 2));
    }
}

String TimeStamp::toString(String format) const
{
    // The whole format "ISO8601" selects toISOString, which adds the zone suffix.
    if (format == "ISO8601")
        return toISOString();

    struct tm fields;
    if (!breakDown(mSeconds, mGmt, fields))
        return String();
    // strftime knows no milliseconds, and its %D is a full date, so both codes are replaced first:
    // %s by three digits, %D by the day padded to two with a space.
    replaceFormatCode('s', format, String::fromFormat("%03d", static_cast<int>(mMilliseconds)));
    replaceFormatCode('D', format, String::fromFormat("%2d", fields.tm_mday));
    if (mGmt) {
        // A Greenwich stamp prints GMT for both zone codes.
        replaceFormatCode('z', format, "GMT");
        replaceFormatCode('Z', format, "GMT");
    }
    // Ten bytes per format character; strftime answers 0 when that is not
    // enough, and then the text is empty.
    const size_t size = format.size() * 10;
    std::vector<char> buffer(size + 1, '\0');
    const size_t written = strftime(buffer.data(), size, format.c_str(), &fields);
    // written excludes the NUL; zero, whether from failure or an empty result, gives the empty
    // text.
    return String(std::string(buffer.data(), written));
}

String TimeStamp::toISOString() const
{
    // Milliseconds are always printed. A local stamp gets the offset in force now, from tzOffset,
    // not the offset on the stamp's date.
    String text = toString("%Y-%m-%dT%H:%M:%S.%s");
    if (mGmt) {
        text += "Z";
        return text;
    }
    const int64_t offset = tzOffset().mMilliseconds;
    // A negative offset gives negative hours and minutes, which the sign branch negates: +5:30
    // prints "+05:30" and -3:30 prints "-03:30".
    const int hours = static_cast<int>((offset / 3600000) % 24);
    const int minutes = static_cast<int>((offset / 60000) % 60);
    if (offset >= 0)
        text += String::fromFormat("+%02d:%02d", hours, minutes);
    else
        text += String::fromFormat("-%02d:%02d", -hours, -minutes);
    return text;
}

String TimeStamp::toCondString(const String& sameDayFormat, const String& otherFormat) const
{
    // The zero stamp prints as empty text.
    if (!isAfterEpoch(mSeconds, mMilliseconds))
        return String();
    struct tm mine;
    struct tm today;
    const TimeStamp now = systemTime();
    // The stamp's date is taken in its own zone and compared with today's local date; a failed
    // conversion falls back to otherFormat.
    if (!breakDown(mSeconds, mGmt, mine) || !breakDown(now.mSeconds, false, today))
        return toString(otherFormat);
    const bool sameDay = mine.tm_year == today.tm_year && mine.tm_mon == today.tm_mon && mine.tm_mday == today.tm_mday;
    return toString(sameDay ? sameDayFormat : otherFormat);
}

TimeStamp TimeStamp::fromString(const String& text, const String& format)
{
    if (format == "ISO8601")
        return fromISOString(text);
    TimeStamp result;
    if (!parseText(text, format, result))
        return TimeStamp();
    return result;
}

TimeStamp TimeStamp::fromISOString(const String& text)
{
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters, and ".mmm" makes it 23.
    if (text.size() < 19)
        return TimeStamp();
    size_t mainLength = 19;
    if (text.size() > 19 && text[19] == '.')
        mainLength = 23;
    const String main = text.substr(0, mainLength);
    TimeStamp stamp;
    if (!parseText(main, mainLength == 19 ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%dT%H:%M:%S.%s", stamp))
        return TimeStamp();
    if (text.size() <= mainLength)
        return stamp;

    // The clock fields were read as local time; a zone suffix moves them.
    const char zone = text[mainLength];
    // Adding this host's offset turns the local reading into the clock time at Greenwich. "Z" ends
    // there; otherwise "+hh:mm" is subtracted and "-hh:mm" added. On a host at +01:00,
    // "12:00:00+02:00" is read as local 12:00, which is 11:00 GMT; plus one hour gives 12:00, and
    // minus two gives 10:00 GMT.
    stamp += tzOffset();
    if (zone != 'Z') {
        // Hours and minutes sit at fixed places after the sign, skipping the colon of "+hh:mm".
        const long hours = fieldNumber(text, mainLength + 1, 2);
        const long minutes = fieldNumber(text, mainLength + 4, 2);
        const ElapsedTime shift =
            ElapsedTime::fromHours(static_cast<double>(hours)) + ElapsedTime::fromMinutes(static_cast<double>(minutes));
        if (zone != '-')
            stamp -= shift;
        else
            stamp += shift;
    }
    return stamp;
}

uint32_t TimeStamp::getTypeId() const { return zusl::TypeIds::TimeStamp; }

std::string TimeStamp::getTypeName() const { return "zutl_TimeStamp"; }

std::string TimeStamp::toXML() const { return toXML(getTypeName().c_str()); }

std::string TimeStamp::toXML(const char* tag) const { return toXML(tag, kDefaultXmlFormat); }

std::string TimeStamp::toXML(const char* tag, const String& format) const
{
    if (tag == nullptr)
        return std::string();
    std::string xml = "<";
    xml += tag;
    xml += " format=\"";
    // The format is written as an attribute so that fromXML reads the text back with the same
    // layout.
    xml += format;
    xml += "\">";
    xml += toString(format);
    xml += "</";
    xml += tag;
    xml += ">";
    return xml;
}

bool TimeStamp::fromXML(const char* xml)
{
    const zuxml::DomIterator it = zuxml::DomIterator::parse(String(xml));
    if (it.atEnd())
        return false;
    const String format = it.getAttribute("format");
    const String text = it.getValue();
    *this = fromString(text, format);
    // A parse failure gives the zero stamp, which answers false.
    return isAfterEpoch(mSeconds, mMilliseconds);
}

uint32_t TimeStamp::getBinLength() const { return 9; }

uint32_t TimeStamp::toBin(unsigned char* out) const
{
    struct tm local;
    // The zero stamp, or a failed conversion, writes eight zero bytes.
    if (!isAfterEpoch(mSeconds, mMilliseconds) || !breakDown(mSeconds, false, local)) {
        std::memset(out, 0, 8);
    } else {
        // Bytes 0 to 5 hold the local calendar fields even for a Greenwich stamp, with tm_year
        // counted from 1900. Stamps after the epoch end with 32-bit seconds in 2038, so tm_year
        // stays at most 138 and fits a byte. Milliseconds take two bytes, and byte 8 holds the
        // flag.
        out[0] = static_cast<unsigned char>(local.tm_year);
        out[1] = static_cast<unsigned char>(local.tm_mon);
        out[2] = static_cast<unsigned char>(local.tm_mday);
        out[3] = static_cast<unsigned char>(local.tm_hour);
        out[4] = static_cast<unsigned char>(local.tm_min);
        out[5] = static_cast<unsigned char>(local.tm_sec);
        zusl::putU16(out + 6, mMilliseconds);
    }
    out[8] = mGmt ? 1 : 0;
    return 9;
}

uint32_t TimeStamp::fromBin(const unsigned char* data, uint32_t length)
{
    if (length < 9)
        throw Exception(zusl::kFromBinFailed);
    bool empty = true;
    for (int i = 0; i < 8; ++i) {
        if (data[i] != 0)
            empty = false;
    }
    // The flag is read even for an empty stamp, and the instant starts at zero so that a failed
    // conversion leaves the time 0.
    mGmt = data[8] != 0;
    mSeconds = 0;
    mMilliseconds = 0;
    if (empty)
        return 9;

    struct tm fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_year = data[0];
    fields.tm_mon = data[1];
    fields.tm_mday = data[2];
    fields.tm_hour = data[3];
    fields.tm_min = data[4];
    fields.tm_sec = data[5];
    // The fields are read as local time, as toBin wrote them, and mktime chooses daylight saving.
    fields.tm_isdst = -1;
    int32_t seconds = 0;
    // A calendar time beyond the 32-bit seconds reads as the time 0.
    if (localSeconds(fields, seconds)) {
        mSeconds = seconds;
        mMilliseconds = zusl::getU16(data + 6);
    }
    return 9;
}

}  // namespace zutl
