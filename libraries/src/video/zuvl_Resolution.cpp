/*
 * Converts a frame size between its two 32-bit members and text. The conversion to zutl::String
 * formats "%dx%d" and caches it. fromString parses numbers through the local scan helpers and,
 * when they read no size, looks the text up in the name table, whose entries are then parsed again
 * as numbers. toNameString maps back through the same table index. getMax and scale build new
 * values. The member list gives the serializer the width, then the height.
 */
#include "zuvl_Resolution.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "zuml_Utility.h"
#include "zusl_TypeIds.h"

namespace zuvl {

namespace {

// Where the messages of the missing XML form point.
const char* const kMessagePath = "../../../../../libraries/src/video/zuvl_Resolution";
const int kMessageLine = 26;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One "%d" of the scan: optional blanks, a sign and decimal digits, read
// with strtol and range-checked. Sets overflow for a number beyond 32 bits.
bool scanInt(const char*& p, int32_t& value, bool& overflow)
{
    // Blanks are skipped here rather than by strtol so that the sign and digit check below looks
    // at the first non-blank character.
    while (isBlank(*p))
        ++p;
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        ++digits;
    // A lone sign or blank text fails without setting overflow, so the caller answers 0, not -1.
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // Both checks are needed: where long is 32 bits strtol reports ERANGE, and where it is 64 bits
    // the value itself must be compared.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        overflow = true;
        return false;
    }
    value = static_cast<int32_t>(v);
    // p moves past the digits only on success, so the caller continues right after the number.
    p = end;
    return true;
}

// The scan "%d x %d": answers 1 when both numbers were read, 0 when not,
// -1 when a number is out of range.
int scanSize(const char* text, int32_t& width, int32_t& height)
{
    const char* p = text;
    bool overflow = false;
    int32_t w = 0, h = 0;
    if (!scanInt(p, w, overflow))
        return overflow ? -1 : 0;
    while (isBlank(*p))
        ++p;
    // Only a lower-case x separates the numbers, so "640X480" answers 0 and then matches no name.
    // Text after the height is not examined, so "640x480 px" reads as 640 by 480.
    if (*p != 'x')
        return 0;
    ++p;
    if (!scanInt(p, h, overflow))
        return overflow ? -1 : 0;
    width = w;
    height = h;
    return 1;
}

}  // namespace

const char* const Resolution::NameStrings[] = {"QCIF", "CIF", "4CIF", "720p", "1080p", nullptr};
const char* const Resolution::ResolutionStrings[] = {"176x144", "352x288", "704x576", "1280x720", "1920x1080", nullptr};

Resolution::Resolution(int32_t width, int32_t height)
    : zusl::MemberSerializable(kMessagePath, kMessageLine, "zuvl::Resolution"), mWidth(width), mHeight(height)
{
}

Resolution::Resolution(const Resolution& other) = default;

Resolution& Resolution::operator=(const Resolution& other) = default;

Resolution::~Resolution() = default;

Resolution::operator zutl::String() const
{
    // mText is mutable so that this const conversion can refresh the cache; operator<< goes
    // through here too.
    mText = zutl::String::fromFormat("%dx%d", static_cast<int>(mWidth), static_cast<int>(mHeight));
    return mText;
}

bool Resolution::fromString(const zutl::String& text)
{
    int32_t width = 0, height = 0;
    // Example: " 1280 x 720" scans as 1280 by 720, while "720p" stops at 'p' after reading 720,
    // answers 0 and is looked up by name.
    const int scanned = scanSize(text.c_str(), width, height);
    if (scanned < 0)
        return false;
    if (scanned == 0) {
        for (int i = 0; NameStrings[i] != nullptr; ++i) {
            if (text.iCompare(NameStrings[i]) == 0)
                return fromString(ResolutionStrings[i]);
        }
        return false;
    }
    mWidth = width;
    mHeight = height;
    return true;
}

zutl::String Resolution::toNameString() const
{
    // A local text, so the cached mText is left unchanged; 1920 by 1080 gives "1080p", while 640
    // by 480 stays "640x480".
    const zutl::String text = zutl::String::fromFormat("%dx%d", static_cast<int>(mWidth), static_cast<int>(mHeight));
    for (int i = 0; ResolutionStrings[i] != nullptr; ++i) {
        if (text.iCompare(ResolutionStrings[i]) == 0)
            return NameStrings[i];
    }
    return text;
}

Resolution Resolution::getMax(const Resolution& other) const
{
    const bool thisZero = mWidth == 0 && mHeight == 0;
    const bool otherZero = other.mWidth == 0 && other.mHeight == 0;
    // Example: 0x0 with 640x480 gives 0x0. Only both members zero counts; 0x480 is compared
    // normally.
    if (thisZero || otherZero)
        return Resolution(0, 0);
    // Width and height are chosen independently, so 640x480 and 800x400 give 800x480, which may be
    // neither input.
    return Resolution(mWidth > other.mWidth ? mWidth : other.mWidth, mHeight > other.mHeight ? mHeight : other.mHeight);
}

Resolution Resolution::scale(const Resolution& target) const
{
    const int32_t tw = target.mWidth, th = target.mHeight;
    if (tw < 1 || th < 1 || (tw == mWidth && th == mHeight))
        return *this;
    // A height of 0 gives an infinite or undefined ratio; the rounding below
    // turns that into 0 rather than into undefined behaviour.
    const float aspect = static_cast<float>(mWidth) / static_cast<float>(mHeight);
    // Example for 1920x1080 (aspect 1.778): into 640x640 the height is 360, which fits, giving
    // 640x360. Into 640x300 it would be 360 > 300, so the width becomes round(1.778 * 300) = 533,
    // giving 533x300.
    const float scaledHeight = static_cast<float>(tw) / aspect;
    if (scaledHeight > static_cast<float>(th))
        return Resolution(zuml::roundToInt32(aspect * static_cast<float>(th)), th);
    return Resolution(tw, zuml::roundToInt32(scaledHeight));
}

bool Resolution::operator<(const Resolution& other) const
{
    // Width decides first, so 640x480 sorts before 800x100; std::set<Resolution> relies on this
    // order, and == agrees with it.
    if (mWidth != other.mWidth)
        return mWidth < other.mWidth;
    return mHeight < other.mHeight;
}

bool Resolution::operator==(const Resolution& other) const
{
    return mWidth == other.mWidth && mHeight == other.mHeight;
}

uint32_t Resolution::getTypeId() const { return zusl::TypeIds::Resolution; }

std::string Resolution::getTypeName() const { return "Resolution"; }

void Resolution::fillSerializable(MemberList& list, MemberMap&)
{
    // The push order is the serialized order, width then height; the map stays empty.
    list.push_back(&mWidth);
    list.push_back(&mHeight);
}

std::ostream& operator<<(std::ostream& out, const Resolution& resolution)
{
    return out << static_cast<const std::string&>(static_cast<zutl::String>(resolution));
}

}  // namespace zuvl
