// Builders of the scene-record tests: boxes, stamps, objects with tracks.
#pragma once

#include <cstdint>
#include <vector>

#include "Object.h"
#include "zuml_BoundingBox.h"
#include "zusl_List.h"
#include "zutl_Integer.h"
#include "zutl_TimeStamp.h"

namespace zutest {

inline zuml::BoundingBox<int> box(int x, int y, int w, int h) { return zuml::BoundingBox<int>(x, y, w, h); }

inline zutl::TimeStamp stamp(int32_t seconds, uint16_t milliseconds = 0)
{
    return zutl::TimeStamp(seconds, milliseconds);
}

inline zusl::List<zutl::Integer> ids(std::initializer_list<int> values)
{
    zusl::List<zutl::Integer> out;
    for (int v : values)
        out.push_back(zutl::Integer(v));
    return out;
}

inline bool sameBox(const zuml::BoundingBox<int>& a, const zuml::BoundingBox<int>& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// An object of class "Moving" (15 s window) with one node per time, each
// box moved one pixel to the right of the last.
inline Object trackedObject(uint32_t id, std::initializer_list<int32_t> seconds, int x = 10)
{
    Object object;
    object.mId = id;
    for (int32_t s : seconds)
        object.insert(box(x++, 20, 30, 40), zusl::List<zutl::Integer>(), stamp(s));
    return object;
}

// The times of an object's track, oldest first.
inline std::vector<int32_t> trackSeconds(const Object& object)
{
    std::vector<int32_t> out;
    for (const auto& entry : object.mTrack)
        out.push_back(entry.first.getSeconds());
    return out;
}

}  // namespace zutest
