// zuml::BoundingBox<T>: a serialisable axis-aligned box (x, y, width,
// height from the top-left). Instances in use: int (pixels) and float
// (normalised). Binary form: u32 value size s, x, y, width, height
// (4 + 4s bytes). XML form: <tag><x>..</x><y>..</y><width>..</width>
// <height>..</height></tag>. Ordered by x, then y, width, height (sets and
// maps of boxes rely on it). A value type; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zuml_Point2d.h"

namespace zuml {

template <class T>
class BoundingBox : public zusl::Serializable {
public:
    static constexpr uint32_t kValueSize = sizeof(T);
    static constexpr uint32_t kBinLength = 4 + 4 * kValueSize;

    BoundingBox() : x(), y(), width(), height() {}
    BoundingBox(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}
    BoundingBox(const BoundingBox&) = default;
    BoundingBox& operator=(const BoundingBox&) = default;
    ~BoundingBox() override {}

    uint32_t getTypeId() const override { return zusl::TypeIds::BoundingBox; }
    std::string getTypeName() const override { return "zuml_BoundingBox"; }
    std::string toXML() const override { return toXML("zuml_BoundingBox"); }
    std::string toXML(const char* tag) const override
    {
        if (tag == nullptr)
            return std::string();
        return std::string("<") + tag + "><x>" + detail::formatNumber(x) + "</x><y>" + detail::formatNumber(y) +
               "</y><width>" + detail::formatNumber(width) + "</width><height>" + detail::formatNumber(height) +
               "</height></" + tag + ">";
    }
    // Children x, y, width and height set those fields; others are ignored.
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd())
            return false;
        for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
            const zutl::String name = child.getName();
            if (name == "x")
                detail::parseNumber(child.getValue(), x);
            else if (name == "y")
                detail::parseNumber(child.getValue(), y);
            else if (name == "width")
                detail::parseNumber(child.getValue(), width);
            else if (name == "height")
                detail::parseNumber(child.getValue(), height);
        }
        return true;
    }

    uint32_t getBinLength() const override { return kBinLength; }
    uint32_t toBin(unsigned char* out) const override
    {
        zusl::putU32(out, kValueSize);
        detail::putValue(out + 4, x);
        detail::putValue(out + 4 + kValueSize, y);
        detail::putValue(out + 4 + 2 * kValueSize, width);
        detail::putValue(out + 4 + 3 * kValueSize, height);
        return kBinLength;
    }
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (data == nullptr || length < kBinLength)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (zusl::getU32(data) != kValueSize)
            ZU_THROW_HERE("zuml::BoundingBox", "fromBin( .. ) - size of value_type is incorrect");
        x = detail::getValue<T>(data + 4);
        y = detail::getValue<T>(data + 4 + kValueSize);
        width = detail::getValue<T>(data + 4 + 2 * kValueSize);
        height = detail::getValue<T>(data + 4 + 3 * kValueSize);
        return kBinLength;
    }

    // The box as fractions of an image of imageWidth x imageHeight (int
    // boxes, U = float): each field on its own, 0 at or below 0, 1 at or above
    // its divisor.
    template <class U>
    BoundingBox<U> normalize(int imageWidth, int imageHeight) const
    {
        if (imageWidth <= 0 || imageHeight <= 0)
            ZU_THROW_HERE("zuml::BoundingBox", "normalize( .. ) - width and height must be positive");
        return BoundingBox<U>(fraction<U>(x, imageWidth), fraction<U>(y, imageHeight), fraction<U>(width, imageWidth),
                              fraction<U>(height, imageHeight));
    }

    bool operator<(const BoundingBox& o) const
    {
        if (x != o.x)
            return x < o.x;
        if (y != o.y)
            return y < o.y;
        if (width != o.width)
            return width < o.width;
        return height < o.height;
    }

    T x;
    T y;
    T width;
    T height;

private:
    template <class U>
    static U fraction(T v, int d)
    {
        if (v >= static_cast<T>(d))
            return U(1);
        if (v <= T(0))
            return U(0);
        return static_cast<U>(static_cast<float>(v) / static_cast<float>(d));
    }
};

}  // namespace zuml
