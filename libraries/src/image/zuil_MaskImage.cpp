#include "zuil_MaskImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zuil {

namespace {

// The polygon in pixels of a width x height image: normalised polygons are
// scaled, any other is rounded unscaled.
// Unsigned, unlike FrameEventSpy::pixelShape: the mask holds only the image's own pixels, none of them negative.
zuml::Polygon2D<unsigned> toPixels(const zuml::Polygon2D<float>& polygon, uint32_t width, uint32_t height)
{
    bool normalised = true;
    for (const zuml::Point2D<float>& p : polygon.getVertices())
        normalised = normalised && p.isNormalized();
    if (!normalised)
        return zuml::Polygon2D<unsigned>(polygon);
    zuml::Polygon2D<unsigned> pixels;
    for (const zuml::Point2D<float>& p : polygon.getVertices())
        pixels.addVertex(p.denormalize<unsigned>(width, height));
    return pixels;
}

// Sets every pixel that Polygon2D<unsigned>::contains accepts to value, row
// by row: the edge crossings of a row are formed exactly as contains forms
// them, so a pixel is inside when it lies on a crossing or has an odd
// number of crossings to its right.
void paint(const zuml::Polygon2D<unsigned>& polygon, zu_image& img, uint8_t value, std::vector<double>& crossings)
{
    const std::vector<zuml::Point2D<unsigned>>& v = polygon.getVertices();
    const size_t n = v.size();
    uint64_t top = v[0].y, bottom = v[0].y;
    for (const zuml::Point2D<unsigned>& p : v) {
        top = std::min<uint64_t>(top, p.y);
        bottom = std::max<uint64_t>(bottom, p.y);
    }
    // A row at or below the lowest vertex meets no edge (half-open in y).
    const uint64_t end = std::min<uint64_t>(bottom, img.height);
    const uint32_t width = img.width;
    for (uint64_t row = top; row < end; ++row) {
        const double y = static_cast<double>(row);
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const zuml::Point2D<unsigned>& vi = v[i];
            const zuml::Point2D<unsigned>& vj = v[i + 1 == n ? 0 : i + 1];
            const double xi = static_cast<double>(vi.x), yi = static_cast<double>(vi.y);
            const double xj = static_cast<double>(vj.x), yj = static_cast<double>(vj.y);
            if (!((yi <= y && y < yj) || (yj <= y && y < yi)))
                continue;
            crossings.push_back(xi + (xj - xi) * ((y - yi) / (yj - yi)));
        }
        if (crossings.empty())
            continue;
        std::sort(crossings.begin(), crossings.end());
        const size_t count = crossings.size();
        uint8_t* out = img.data + static_cast<size_t>(row) * width;
        size_t below = 0;  // crossings left of x
        for (uint32_t x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x);
            while (below < count && crossings[below] < fx)
                ++below;
            if (below == count)
                break;
            size_t after = below;
            while (after < count && crossings[after] == fx)
                ++after;
            if (after != below || ((count - after) & 1u) != 0)
                out[x] = value;
        }
    }
}

}  // namespace

MaskImage::MaskImage() : mOutside(255), mInside(0) {}

MaskImage::MaskImage(uint32_t width, uint32_t height, uint8_t outside, uint8_t inside)
    : mOutside(outside), mInside(inside)
{
    FlatImage<1>::resize(width, height, outside);
}

MaskImage::MaskImage(const MaskImage& other)
    : FlatImage<1>(other), mOutside(other.mOutside), mInside(other.mInside), mPolygons(other.mPolygons)
{
}

MaskImage& MaskImage::operator=(const MaskImage& other)
{
    if (this != &other) {
        FlatImage<1>::operator=(other);
        mOutside = other.mOutside;
        mInside = other.mInside;
        mPolygons = other.mPolygons;
    }
    return *this;
}

MaskImage::~MaskImage() = default;

bool MaskImage::setMaskPolygons(const PolygonList& polygons)
{
    if (&polygons != &mPolygons)
        mPolygons = polygons;
    return maskPolygons();
}

bool MaskImage::resize(uint32_t width, uint32_t height)
{
    if (!FlatImage<1>::resize(width, height))
        return false;
    return maskPolygons();
}

bool MaskImage::empty() const { return FlatImage<1>::empty() || mPolygons.empty(); }

bool MaskImage::resize(uint32_t width, uint32_t height, uint8_t outside, uint8_t inside)
{
    mOutside = outside;
    mInside = inside;
    return resize(width, height);
}

bool MaskImage::maskPolygons()
{
    if (empty())
        return false;
    if (!setAll(mOutside))
        return false;
    std::vector<double> crossings;
    for (const zuml::Polygon2D<float>& polygon : mPolygons) {
        if (!polygon.isValid())
            continue;
        paint(toPixels(polygon, mImage.width, mImage.height), mImage, mInside, crossings);
    }
    return true;
}

template <uint8_t N>
bool MaskImage::maskImage(const FlatImage<N>& source, FlatImage<N>& destination) const
{
    const uint32_t width = mImage.width;
    const uint32_t height = mImage.height;
    if (source.getWidth() != width || source.getHeight() != height)
        return false;
    const uint64_t count = static_cast<uint64_t>(width) * height;
    // Records whose channels or byte counts disagree with their sizes are
    // neither read nor written (a copy from another channel count can leave
    // one so); the byte counts are compared in 64 bits so that none wraps.
    if (mImage.size < count || source.mImage.channels != N || source.mImage.size < count * N)
        return false;
    if (&source != &destination && !destination.FlatImage<N>::resize(width, height))
        return false;
    if (destination.mImage.size < count * N)
        return false;
    const size_t pixels = static_cast<size_t>(count);  // at most the mask's 32-bit byte count
    if (pixels == 0)
        return true;
    const uint8_t* mask = mImage.data;
    const uint8_t* in = source.mImage.data;
    uint8_t* out = destination.mImage.data;
    static_assert(N == 1 || N == 4, "grey or four-channel images");
    if (N == 1) {
        for (size_t i = 0; i < pixels; ++i)
            out[i] = static_cast<uint8_t>(in[i] & mask[i]);
    } else {
        // Each pixel ANDed with a word that holds the mask byte in all four
        // bytes (the same in either byte order).
        for (size_t i = 0; i < pixels; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 4 * i, 4);
            pixel &= static_cast<uint32_t>(mask[i]) * 0x01010101u;
            std::memcpy(out + 4 * i, &pixel, 4);
        }
    }
    return true;
}

template bool MaskImage::maskImage<1>(const FlatImage<1>&, FlatImage<1>&) const;
template bool MaskImage::maskImage<4>(const FlatImage<4>&, FlatImage<4>&) const;

}  // namespace zuil
