// Tripbeam<T>: the geometry of one tripwire (a segment drawn on the image)
// and the test whether a tracked object has crossed it, and in which
// direction. Only Tripbeam<float> exists. The owning rule (TripbeamSpy) keeps
// one TrippedObj record per watched object, sets the fields below and calls
// checkObject once per object and frame.
//
// The configured segment is normalised (all four coordinates within 0..1,
// scaled to the frame size mWidth x mHeight) or else in pixels; the pixel
// segment and the unbounded line through it hold whole numbers. A segment of
// no length (or one whose length is not a number) is degenerate and never
// replaces a line.
//
// Crossing bits of a record: 1, 2, 4, 8 the top-left, top-right,
// bottom-left, bottom-right corner and 16 the centre have crossed an odd
// number of times since the record was made; 32 the direction held at the
// current check. mCrossLine 0: any corner or the centre crossing the segment
// counts; otherwise the centre must cross the segment and every corner the
// unbounded line. mDirection 0 any direction; 1 ends on the side away from a
// point 100 pixels above (lines up to 45 degrees) or left of (steeper lines)
// the first end point, 2 on that point's side.
//
// A plain value; one thread at a time; nothing is allocated.
#pragma once

#include <cstdint>

#include "Object.h"
#include "zuml_BoundingBox.h"
#include "zuml_Line2d.h"
#include "zuml_Point2d.h"
#include "zutl_Integer.h"

template <class T>
class Tripbeam {
public:
    // The crossing record of one object.
    struct TrippedObj {
        TrippedObj() : box(0, 0, 1, 1), flags(0), maxDistance(0) {}

        // The box at the last completed check.
        zuml::BoundingBox<int> box;
        uint32_t flags;
        // Largest whole-pixel distance so far between the centres of the
        // newest and the first box.
        int32_t maxDistance;
    };

    static constexpr uint32_t kCentreBit = 16;
    static constexpr uint32_t kDirectionBit = 32;

    Tripbeam();
    virtual ~Tripbeam();

    // Sets mDirectionSign from the pixel segment and mDirection.
    void calculateDirectionSign();
    // Sets the direction bit when the point is on the side mDirection asks
    // for (and the bit concerned is set).
    void updateDirectionTrigger(const zuml::Point2D<int>& point, uint32_t bit, uint32_t& flags);
    // Toggles bit when the movement from start to end crosses the tripwire,
    // then tests the direction at end.
    void checkIntersection(const zuml::Point2D<int>& start, const zuml::Point2D<int>& end, uint32_t bit,
                           uint32_t& flags);
    // Whether the object counts as crossed at this frame; updates the record.
    bool checkObject(const Object& object, TrippedObj& record);

    // Length from p to q: differences in the points' own type, widened.
    static double lengthOf(const zuml::Point2D<T>& p, const zuml::Point2D<T>& q);
    static double lengthOf(const zuml::Point2D<int>& p, const zuml::Point2D<int>& q);
    // No length (or none that is a number).
    static bool isDegenerate(const zuml::LineSegment2D<T>& segment);

    zuml::LineSegment2D<T> mPixelSegment;
    zuml::LineSegment2D<T> mSegment;
    zuml::Line2D<T> mLine;
    int mWidth;
    int mHeight;
    zutl::Integer mCrossLine;
    int mDirection;
    int mDirectionSign;

protected:
    // mPixelSegment and mLine from mSegment for mWidth x mHeight.
    void derivePixelSegment();
};

extern template class Tripbeam<float>;
