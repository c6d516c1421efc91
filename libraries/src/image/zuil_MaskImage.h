// zuil::MaskImage: a one-channel image that paints a list of polygons:
// pixels inside any polygon hold the inside value (0 by default), all others
// the outside value (255 by default). maskImage ANDs it byte by byte into
// another image of its size, blanking what lies inside the polygons.
//
// Polygons are kept in normalised coordinates (all vertices within 0..1,
// scaled to the mask's size when painted) or in pixels (any vertex outside
// 0..1: the whole polygon is rounded to pixels, unscaled). A polygon of
// fewer than three vertices paints nothing; zones from settings may hold
// such polygons and must not stop the frame path.
//
// Painting happens when the polygons or the size change; maskImage is the
// per-frame part and allocates nothing once the destination has the mask's
// size. The serialised forms are FlatImage<1>'s (no polygons, no values).
// One thread at a time.
#pragma once

#include <cstdint>
#include <list>

#include "zuil_FlatImage.h"
#include "zuml_Polygon2d.h"

namespace zuil {

class MaskImage : public FlatImage<1> {
public:
    typedef std::list<zuml::Polygon2D<float>> PolygonList;

    // No pixels, outside 255, inside 0, no polygons.
    MaskImage();
    // width x height pixels of the outside value, no polygons.
    MaskImage(uint32_t width, uint32_t height, uint8_t outside, uint8_t inside);
    MaskImage(const MaskImage& other);
    MaskImage& operator=(const MaskImage& other);
    ~MaskImage() override;

    // Stores a copy of the polygons; answers maskPolygons().
    bool setMaskPolygons(const PolygonList& polygons);
    const PolygonList& getMaskPolygons() const { return mPolygons; }
    uint8_t getOutsideValue() const { return mOutside; }
    uint8_t getInsideValue() const { return mInside; }

    using FlatImage<1>::resize;
    // Sizes the pixels (kept for an unchanged size, zeroed otherwise); false
    // when that fails, else maskPolygons().
    bool resize(uint32_t width, uint32_t height) override;
    // True without pixels or without polygons.
    bool empty() const override;
    // Stores the two values, then resize(width, height).
    virtual bool resize(uint32_t width, uint32_t height, uint8_t outside, uint8_t inside);

    // Sets every pixel to the outside value and paints the polygons; false
    // (pixels untouched) when empty().
    bool maskPolygons();

    // destination = source AND mask, per byte (N = 1) or per channel byte of
    // each pixel (N = 4). false when the source's size differs from the
    // mask's (destination untouched) or the destination cannot be sized.
    // Source and destination may be one image.
    template <uint8_t N>
    bool maskImage(const FlatImage<N>& source, FlatImage<N>& destination) const;

private:
    uint8_t mOutside;
    uint8_t mInside;
    PolygonList mPolygons;
};

}  // namespace zuil
