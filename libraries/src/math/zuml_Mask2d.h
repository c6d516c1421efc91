// zuml::Mask2D<T>: a grid of values placed at an origin in pixel
// coordinates, into which pixel polygons are rasterised, with a background
// value for every pixel outside the grid. Instances in use: bool and int.
// The mask owns its cells (a two-dimensional zutl::DimArray, first
// dimension x) and copies them deeply. A value type; one thread at a time.
//
// addPolygon visits and allocates only the part of the polygon's pixel box
// that lies inside the clip rectangle the caller passes (the frame), so a
// zone with far-away vertices cannot make it allocate beyond the frame;
// pixels outside the clip keep reading as the background value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuml_BoundingBox.h"
#include "zuml_Point2d.h"
#include "zuml_Polygon2d.h"
#include "zutl_DimArray.h"

namespace zuml {

template <class T>
class Mask2D {
public:
    explicit Mask2D(T background = T()) : mOrigin(0, 0), mBackground(background) {}
    Mask2D(const Mask2D& other)
        : mOrigin(other.mOrigin),
          mBackground(other.mBackground),
          mCells(other.mCells ? new zutl::DimArray<T, 2>(*other.mCells) : nullptr)
    {
    }
    Mask2D& operator=(const Mask2D& other)
    {
        if (this != &other) {
            Mask2D copy(other);
            swap(copy);
        }
        return *this;
    }
    virtual ~Mask2D() {}

    void swap(Mask2D& other)
    {
        std::swap(mOrigin, other.mOrigin);
        std::swap(mBackground, other.mBackground);
        mCells.swap(other.mCells);
    }

    // Drops the cells and puts the origin back at (0, 0); the background stays.
    void clear()
    {
        mCells.reset();
        mOrigin = Point2D<int>(0, 0);
    }

    bool hasCells() const { return mCells != nullptr; }
    const Point2D<int>& getOrigin() const { return mOrigin; }
    T getBackground() const { return mBackground; }
    uint32_t getWidth() const { return mCells ? mCells->size(0) : 0; }
    uint32_t getHeight() const { return mCells ? mCells->size(1) : 0; }

    // The value at a pixel: the cell inside the grid, the background elsewhere.
    T getValue(int64_t px, int64_t py) const
    {
        if (!mCells)
            return mBackground;
        const int64_t i = px - mOrigin.x;
        const int64_t j = py - mOrigin.y;
        if (i < 0 || j < 0 || i >= getWidth() || j >= getHeight())
            return mBackground;
        return mCells->at(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    }

    // Sets value on every pixel of the clip that the polygon contains, growing
    // the grid as needed (never beyond the clip). The polygon's pixel box is
    // min x <= x < max x, min y <= y < max y. False, with nothing changed,
    // for a polygon of fewer than 3 vertices.
    bool addPolygon(const Polygon2D<int>& polygon, T value, const BoundingBox<int>& clip)
    {
        if (!polygon.isValid())
            return false;
        const Rect box = pixelBox(polygon);
        const Rect clipRect = {clip.x, clip.y, static_cast<int64_t>(clip.x) + (clip.width > 0 ? clip.width : 0),
                               static_cast<int64_t>(clip.y) + (clip.height > 0 ? clip.height : 0)};
        const Rect region = box.intersect(clipRect);
        if (region.empty())
            return true;

        if (!mCells) {
            mCells.reset(newCells(region));
            mOrigin = Point2D<int>(static_cast<int>(region.left), static_cast<int>(region.top));
            fillBackground();
            paint(polygon, value, region);
            return true;
        }
        // In place or grown is decided on the polygon's whole box, not its
        // clipped part: growing tests the column at max x as well, so deciding
        // on the clipped part would change pixels inside the clip.
        const Rect grid = gridRect();
        if (box.left >= grid.left && box.top >= grid.top && box.right <= grid.right && box.bottom <= grid.bottom) {
            paint(polygon, value, region);
            return true;
        }
        // Grow to hold both; a pixel is the value where the polygon contains it,
        // else its old cell, else the background. The polygon can only contain
        // pixels of its box widened by the column at max x, so only those
        // (inside the clip) are tested.
        const Rect grown = grid.unite(region);
        std::unique_ptr<zutl::DimArray<T, 2>> cells(newCells(grown));
        const Point2D<int> origin(static_cast<int>(grown.left), static_cast<int>(grown.top));
        Rect testable = {box.left, box.top, box.right + 1, box.bottom};
        testable = testable.intersect(clipRect).intersect(grown);
        for (int64_t y = grown.top; y < grown.bottom; ++y) {
            for (int64_t x = grown.left; x < grown.right; ++x) {
                T v = getValue(x, y);
                if (testable.holds(x, y) && polygon.contains(static_cast<int>(x), static_cast<int>(y)))
                    v = value;
                cells->at(static_cast<uint32_t>(x - grown.left), static_cast<uint32_t>(y - grown.top)) = v;
            }
        }
        mCells = std::move(cells);
        mOrigin = origin;
        return true;
    }

    // The share of the box's pixels whose value equals value; pixels outside
    // the grid count as background. A box of no area, or one that misses the
    // grid, gives 1 or 0 by the background alone.
    double getOverlap(const BoundingBox<int>& box, T value) const
    {
        const bool isBackground = value == mBackground;
        const double byBackground = isBackground ? 1.0 : 0.0;
        if (box.width <= 0 || box.height <= 0 || !mCells)
            return byBackground;
        const Rect b = {box.x, box.y, static_cast<int64_t>(box.x) + box.width,
                        static_cast<int64_t>(box.y) + box.height};
        const Rect inter = b.intersect(gridRect());
        if (inter.empty())
            return byBackground;
        const int64_t area = static_cast<int64_t>(box.width) * box.height;
        int64_t count = isBackground ? area - inter.area() : 0;
        for (int64_t y = inter.top; y < inter.bottom; ++y) {
            for (int64_t x = inter.left; x < inter.right; ++x) {
                if (mCells->at(static_cast<uint32_t>(x - mOrigin.x), static_cast<uint32_t>(y - mOrigin.y)) == value)
                    ++count;
            }
        }
        if (count >= area)
            return 1.0;
        return static_cast<double>(count) / static_cast<double>(area);
    }

private:
    // Half-open pixel rectangle in 64-bit coordinates.
    struct Rect {
        int64_t left, top, right, bottom;
        bool empty() const { return right <= left || bottom <= top; }
        int64_t area() const { return empty() ? 0 : (right - left) * (bottom - top); }
        bool holds(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
        Rect intersect(const Rect& o) const
        {
            return Rect{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                        bottom < o.bottom ? bottom : o.bottom};
        }
        Rect unite(const Rect& o) const
        {
            return Rect{left < o.left ? left : o.left, top < o.top ? top : o.top, right > o.right ? right : o.right,
                        bottom > o.bottom ? bottom : o.bottom};
        }
    };

    static Rect pixelBox(const Polygon2D<int>& polygon)
    {
        Rect r = {polygon[0].x, polygon[0].y, polygon[0].x, polygon[0].y};
        for (const Point2D<int>& p : polygon.getVertices()) {
            if (p.x < r.left)
                r.left = p.x;
            if (p.x > r.right)
                r.right = p.x;
            if (p.y < r.top)
                r.top = p.y;
            if (p.y > r.bottom)
                r.bottom = p.y;
        }
        return r;
    }

    Rect gridRect() const
    {
        return Rect{mOrigin.x, mOrigin.y, static_cast<int64_t>(mOrigin.x) + getWidth(),
                    static_cast<int64_t>(mOrigin.y) + getHeight()};
    }

    static zutl::DimArray<T, 2>* newCells(const Rect& r)
    {
        return new zutl::DimArray<T, 2>(
            std::vector<uint32_t>{static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)});
    }

    void fillBackground()
    {
        for (uint32_t j = 0; j < getHeight(); ++j)
            for (uint32_t i = 0; i < getWidth(); ++i)
                mCells->at(i, j) = mBackground;
    }

    // Sets value on the pixels of region (inside the grid) that the polygon
    // contains.
    void paint(const Polygon2D<int>& polygon, T value, const Rect& region)
    {
        for (int64_t y = region.top; y < region.bottom; ++y)
            for (int64_t x = region.left; x < region.right; ++x)
                if (polygon.contains(static_cast<int>(x), static_cast<int>(y)))
                    mCells->at(static_cast<uint32_t>(x - mOrigin.x), static_cast<uint32_t>(y - mOrigin.y)) = value;
    }

    Point2D<int> mOrigin;
    T mBackground;
    std::unique_ptr<zutl::DimArray<T, 2>> mCells;
};

}  // namespace zuml
