// zuml::Polygon2D<T>: a serialisable polygon, closed implicitly (the last
// vertex joins the first). Instances in use: float (normalised zones), int
// and unsigned (pixel zones), double (occlusion geometry). A polygon is
// valid with at least 3 vertices: contains, getSegments and boundingbox
// throw zutl::Exception for fewer (callers that take zones from settings
// skip such polygons). Nothing checks for self-intersection.
//
// Binary form, little-endian: u16 value size s, u16 vertex count n, then n
// point forms (each u32 s, x, y). At most 65535 vertices are written.
// XML form: <tag> then each vertex as <pointTag x=".." y=".." /> then </tag>.
// A value type; one thread at a time.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "zuml_BoundingBox.h"
#include "zuml_Line2d.h"
#include "zuml_Point2d.h"

namespace zuml {

template <class T>
class Polygon2D : public zusl::Serializable {
public:
    typedef Point2D<T> Point;
    static constexpr uint32_t kValueSize = sizeof(T);
    static constexpr uint32_t kMaxStoredVertices = 65535;

    // A circular iterator over the vertices: incrementing on the last vertex
    // moves to the first, so it never reaches an end. Incrementing while the
    // polygon holds no vertex (or the iterator stands past its vertices)
    // throws.
    class const_iterator {
    public:
        const_iterator() : mVertices(nullptr), mIndex(0) {}
        const Point& operator*() const { return current(); }
        const Point* operator->() const { return &current(); }
        const_iterator& operator++()
        {
            if (mVertices == nullptr || mIndex >= mVertices->size())
                ZU_THROW_HERE("zuml::Polygon2D::const_iterator",
                              "operator++() - iterator pointing to an invalid polygon");
            mIndex = mIndex + 1 == mVertices->size() ? 0 : mIndex + 1;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return mVertices == o.mVertices && mIndex == o.mIndex; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        friend class Polygon2D;
        const_iterator(const std::vector<Point>* v, size_t i) : mVertices(v), mIndex(i) {}
        const Point& current() const
        {
            if (mVertices == nullptr || mIndex >= mVertices->size())
                ZU_THROW_HERE("zuml::Polygon2D::const_iterator",
                              "operator*() - iterator pointing to an invalid polygon");
            return (*mVertices)[mIndex];
        }
        const std::vector<Point>* mVertices;
        size_t mIndex;
    };

    Polygon2D() {}
    Polygon2D(const Polygon2D&) = default;
    Polygon2D& operator=(const Polygon2D&) = default;
    ~Polygon2D() override {}

    // The four corners of a box: top-left, top-right, bottom-right,
    // bottom-left (float polygons; sums in single precision).
    explicit Polygon2D(const BoundingBox<float>& box)
    {
        const float right = box.x + box.width;
        const float bottom = box.y + box.height;
        mVertices.reserve(4);
        mVertices.push_back(Point(static_cast<T>(box.x), static_cast<T>(box.y)));
        mVertices.push_back(Point(static_cast<T>(right), static_cast<T>(box.y)));
        mVertices.push_back(Point(static_cast<T>(right), static_cast<T>(bottom)));
        mVertices.push_back(Point(static_cast<T>(box.x), static_cast<T>(bottom)));
    }

    // One vertex per source vertex, in order: rounded (halves away from zero,
    // saturated, NaN as 0) into integer polygons, widened into double ones.
    template <class S>
    Polygon2D(const Polygon2D<S>& source)
    {
        assignFrom(source);
    }

    template <class S>
    Polygon2D& operator=(const Polygon2D<S>& source)
    {
        assignFrom(source);
        return *this;
    }

    // ---- vertices ----
    size_t size() const { return mVertices.size(); }
    bool empty() const { return mVertices.empty(); }
    // At least 3 vertices: fewer enclose nothing, so such a polygon contains
    // no point. Every test of that kind goes through here.
    bool isValid() const { return mVertices.size() >= 3; }
    const Point& operator[](size_t i) const { return mVertices[i]; }
    Point& operator[](size_t i) { return mVertices[i]; }
    const std::vector<Point>& getVertices() const { return mVertices; }
    void addVertex(const Point& p) { mVertices.push_back(p); }
    void addVertex(T px, T py) { mVertices.push_back(Point(px, py)); }
    void clear() { mVertices.clear(); }
    // Circular iterator on the first vertex.
    const_iterator begin() const { return const_iterator(&mVertices, 0); }

    // ---- geometry ----

    // Even-odd point-in-polygon test; a point on an edge that the horizontal
    // line through it meets (half-open in y) counts as inside.
    bool contains(T px, T py) const
    {
        if (!isValid())
            ZU_THROW_HERE("zuml::Polygon2D", "contains() - invalid polygon");
        const double x = static_cast<double>(px);
        const double y = static_cast<double>(py);
        const size_t n = mVertices.size();
        bool inside = false;
        for (size_t i = 0; i < n; ++i) {
            const Point& vi = mVertices[i];
            const Point& vj = mVertices[i + 1 == n ? 0 : i + 1];
            const double xi = static_cast<double>(vi.x), yi = static_cast<double>(vi.y);
            const double xj = static_cast<double>(vj.x), yj = static_cast<double>(vj.y);
            if (!((yi <= y && y < yj) || (yj <= y && y < yi)))
                continue;
            const double xc = xi + (xj - xi) * ((y - yi) / (yj - yi));
            if (xc == x)
                return true;
            if (xc > x)
                inside = !inside;
        }
        return inside;
    }

    // The edges in vertex order, the closing edge last; segments is emptied
    // first.
    void getSegments(std::list<LineSegment2D<T>>& segments) const
    {
        if (!isValid())
            ZU_THROW_HERE("zuml::Polygon2D", "getSegments() - invalid polygon");
        segments.clear();
        const size_t n = mVertices.size();
        for (size_t i = 0; i < n; ++i)
            segments.push_back(LineSegment2D<T>(mVertices[i], mVertices[i + 1 == n ? 0 : i + 1]));
    }

    // (min x, min y, max x - min x, max y - min y) over the vertices.
    BoundingBox<T> boundingbox() const
    {
        if (!isValid())
            ZU_THROW_HERE("zuml::Polygon2D", "boundingbox() - invalid polygon");
        T minX = mVertices[0].x, maxX = mVertices[0].x;
        T minY = mVertices[0].y, maxY = mVertices[0].y;
        for (const Point& p : mVertices) {
            if (p.x < minX)
                minX = p.x;
            if (p.x > maxX)
                maxX = p.x;
            if (p.y < minY)
                minY = p.y;
            if (p.y > maxY)
                maxY = p.y;
        }
        return BoundingBox<T>(minX, minY, extent(minX, maxX), extent(minY, maxY));
    }

    // ---- serialisation ----

    uint32_t getTypeId() const override { return zusl::TypeIds::Polygon2D; }
    std::string getTypeName() const override { return "zuml_Polygon"; }
    std::string toXML() const override { return toXML("zuml_Polygon"); }
    std::string toXML(const char* tag) const override { return toXML(tag, "zuml_Point2D"); }
    std::string toXML(const char* tag, const char* pointTag) const
    {
        if (tag == nullptr)
            return std::string();
        std::string out = std::string("<") + tag + ">";
        for (const Point& p : mVertices)
            out += p.toXML(pointTag);
        out += std::string("</") + tag + ">";
        return out;
    }
    // Every child element becomes a vertex read by the point reader (a child
    // it cannot read gives (0, 0)).
    bool fromXML(const char* xml) override
    {
        zuxml::DomIterator root = zuxml::DomIterator::parse(zutl::String(xml));
        if (root.atEnd())
            return false;
        mVertices.clear();
        for (zuxml::DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling()) {
            Point p(T(0), T(0));
            p.fromXML(child.toXML().c_str());
            mVertices.push_back(p);
        }
        return true;
    }

    uint32_t getBinLength() const override { return 4 + storedCount() * Point::kBinLength; }
    uint32_t toBin(unsigned char* out) const override
    {
        const uint32_t n = storedCount();
        zusl::putU16(out, static_cast<uint16_t>(kValueSize));
        zusl::putU16(out + 2, static_cast<uint16_t>(n));
        unsigned char* p = out + 4;
        for (uint32_t i = 0; i < n; ++i)
            p += mVertices[i].toBin(p);
        return 4 + n * Point::kBinLength;
    }
    // Refuses a wrong value size with the polygon unchanged; a form that ends
    // inside its vertices throws with the vertices read so far kept.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (data == nullptr || length < 4)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (zusl::getU16(data) != kValueSize)
            ZU_THROW_HERE("zuml::Polygon2D", "fromBin( .. ) - size of value_type is incorrect");
        mVertices.clear();
        const uint32_t n = zusl::getU16(data + 2);
        // Reserve no more than the bytes given can hold.
        const uint32_t fits = (length - 4) / Point::kBinLength;
        mVertices.reserve(n < fits ? n : fits);
        uint32_t used = 4;
        for (uint32_t i = 0; i < n; ++i) {
            if (length - used < Point::kBinLength)
                throw zutl::Exception(zusl::kFromBinFailed);
            Point p;
            used += p.fromBin(data + used, length - used);
            mVertices.push_back(p);
        }
        return used;
    }

private:
    template <class S>
    friend class Polygon2D;

    // hi - lo; integer differences are formed in 64 bits so that extreme
    // vertices cannot overflow.
    static T extent(T lo, T hi)
    {
        if constexpr (std::is_integral<T>::value)
            return static_cast<T>(static_cast<int64_t>(hi) - static_cast<int64_t>(lo));
        else
            return hi - lo;
    }

    uint32_t storedCount() const
    {
        return mVertices.size() > kMaxStoredVertices ? kMaxStoredVertices : static_cast<uint32_t>(mVertices.size());
    }

    template <class S>
    void assignFrom(const Polygon2D<S>& source)
    {
        const size_t n = source.size();
        std::vector<Point> converted;
        converted.reserve(n);
        typename Polygon2D<S>::const_iterator it = source.begin();
        for (size_t i = 0; i < n; ++i, ++it)
            converted.push_back(Point(convertCoordinate<T>(it->x), convertCoordinate<T>(it->y)));
        mVertices.swap(converted);
    }

    std::vector<Point> mVertices;
};

}  // namespace zuml
