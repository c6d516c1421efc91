// zuml::Point2D<T>: a serialisable point (x grows to the right, y downwards).
// Instances in use: float (normalised coordinates), int and unsigned
// (pixels), double. Binary form, little-endian: u32 value size s, x, y
// (4 + 2s bytes); the value size is the only check, so the forms of float,
// int and unsigned points are accepted by each other bit for bit. XML form:
// <tag x="..." y="..." />. A value type; one thread at a time.
//
// Also the conversions of coordinates shared by the geometry templates:
// roundCoordinate<U>() turns a floating value into an integer with halves
// away from zero, saturating at the integer's limits, NaN giving 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

#include "zusl_ByteOrder.h"
#include "zusl_Serializable.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zuxml_DomIterator.h"

namespace zuml {

// Rounds v (float or double) to U (int or unsigned): halves go away from
// zero, the half added in v's own precision; values at or beyond U's range
// saturate; NaN gives 0.
template <class U, class F>
U roundCoordinate(F v)
{
    static_assert(std::is_floating_point<F>::value, "rounds floating values");
    static_assert(std::is_integral<U>::value, "into integers");
    if (v != v)
        return 0;
    // The first value beyond U's largest as F holds it (2^31 or 2^32 for
    // float); for double the largest itself is exact.
    const F top = static_cast<F>(std::numeric_limits<U>::max());
    if (v >= F(0)) {
        if (v >= top)
            return std::numeric_limits<U>::max();
        const F r = v + F(0.5);
        if (r >= top)  // only reachable for double just below the top
            return std::numeric_limits<U>::max();
        return static_cast<U>(r);
    }
    if constexpr (std::is_unsigned<U>::value) {
        return 0;
    } else {
        const F bottom = static_cast<F>(std::numeric_limits<U>::min());
        if (v <= bottom)
            return std::numeric_limits<U>::min();
        const F r = v - F(0.5);
        if (r <= bottom)
            return std::numeric_limits<U>::min();
        return static_cast<U>(r);
    }
}

// A coordinate of type S as type U: rounded into integers from floating
// values, widened or narrowed otherwise.
template <class U, class S>
U convertCoordinate(S v)
{
    if constexpr (std::is_integral<U>::value && std::is_floating_point<S>::value)
        return roundCoordinate<U>(v);
    else
        return static_cast<U>(v);
}

namespace detail {

// Numbers in the XML forms: formatted stream insertion in the classic
// locale, float widened to double (default notation, six digits).
template <class T>
std::string formatNumber(T v)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    if constexpr (std::is_floating_point<T>::value)
        os << static_cast<double>(v);
    else
        os << v;
    return os.str();
}

// Formatted stream extraction; v unchanged when the text holds no number.
template <class T>
void parseNumber(const std::string& text, T& v)
{
    std::istringstream is(text);
    is.imbue(std::locale::classic());
    T read{};
    if (is >> read)
        v = read;
}

template <class T>
void putValue(unsigned char* p, T v)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "4- or 8-byte coordinates");
    if constexpr (sizeof(T) == 4) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        zusl::putU32(p, bits);
    } else {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        zusl::putU64(p, bits);
    }
}

template <class T>
T getValue(const unsigned char* p)
{
    T v;
    if constexpr (sizeof(T) == 4) {
        const uint32_t bits = zusl::getU32(p);
        std::memcpy(&v, &bits, 4);
    } else {
        const uint64_t bits = zusl::getU64(p);
        std::memcpy(&v, &bits, 8);
    }
    return v;
}

}  // namespace detail

template <class T>
class Point2D : public zusl::Serializable {
public:
    static constexpr uint32_t kValueSize = sizeof(T);
    static constexpr uint32_t kBinLength = 4 + 2 * kValueSize;

    Point2D() : x(), y() {}
    Point2D(T px, T py) : x(px), y(py) {}
    Point2D(const Point2D&) = default;
    Point2D& operator=(const Point2D&) = default;
    ~Point2D() override {}

    uint32_t getTypeId() const override { return zusl::TypeIds::Point2D; }
    std::string getTypeName() const override { return "zuml_Point2D"; }
    std::string toXML() const override { return toXML("zuml_Point2D"); }
    std::string toXML(const char* tag) const override
    {
        if (tag == nullptr)
            return std::string();
        return std::string("<") + tag + " x=\"" + detail::formatNumber(x) + "\" y=\"" + detail::formatNumber(y) +
               "\" />";
    }

    // Attributes x and y of the root, else its children named x and y; false
    // (point unchanged by the reader's own fields) when neither is complete.
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd())
            return false;
        if (root.hasAttribute("x") && root.hasAttribute("y")) {
            detail::parseNumber(root.getAttribute("x"), x);
            detail::parseNumber(root.getAttribute("y"), y);
            return true;
        }
        bool haveX = false, haveY = false;
        for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
            const zutl::String name = child.getName();
            if (name == "x") {
                detail::parseNumber(child.getValue(), x);
                haveX = true;
            } else if (name == "y") {
                detail::parseNumber(child.getValue(), y);
                haveY = true;
            }
        }
        return haveX && haveY;
    }

    uint32_t getBinLength() const override { return kBinLength; }
    uint32_t toBin(unsigned char* out) const override
    {
        zusl::putU32(out, kValueSize);
        detail::putValue(out + 4, x);
        detail::putValue(out + 4 + kValueSize, y);
        return kBinLength;
    }
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (data == nullptr || length < kBinLength)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (zusl::getU32(data) != kValueSize)
            ZU_THROW_HERE("zuml::Point2D", "fromBin( .. ) - size of value_type is incorrect");
        x = detail::getValue<T>(data + 4);
        y = detail::getValue<T>(data + 4 + kValueSize);
        return kBinLength;
    }

    // Both coordinates within 0 .. 1 (float points).
    bool isNormalized() const { return x >= T(0) && x <= T(1) && y >= T(0) && y <= T(1); }

    // The pixel point of a normalised point for an image of width x height
    // (float points; U is int, unsigned or double). A point with a coordinate
    // above 1 is taken as pixels already and only converted.
    template <class U>
    Point2D<U> denormalize(U width, U height) const
    {
        if (!(width > U(0)) || !(height > U(0)))
            ZU_THROW_HERE("zuml::Point2D", "denormalize( .. ) - width and height must be positive");
        if (x > T(1) || y > T(1))
            return Point2D<U>(convertCoordinate<U>(x), convertCoordinate<U>(y));
        if constexpr (std::is_floating_point<U>::value) {
            return Point2D<U>(static_cast<U>(x) * width, static_cast<U>(y) * height);
        } else {
            const float fx = static_cast<float>(x) * static_cast<float>(width);
            const float fy = static_cast<float>(y) * static_cast<float>(height);
            return Point2D<U>(roundCoordinate<U>(fx), roundCoordinate<U>(fy));
        }
    }

    T x;
    T y;
};

}  // namespace zuml
