// The geometry values of the settings file: the zones fragment (polygon
// elements of point elements, each exactly x then y) and the line fragment
// (exactly first then second, each exactly x then y), in coordinates
// normalised to the frame (the range is not checked here).
//
// A coordinate is the leading decimal number of its element's text (no
// number reads as 0); one that is not finite as a float (nan, inf, 1e999,
// 1e39) fails its fragment. Nothing is logged: callers report failures.
// Plain functions; the caller owns the outputs.
#pragma once

#include "SettingsFile.h"
#include "xml2Tree.h"
#include "zuml_Line2d.h"
#include "zuml_Point2d.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zutl_String.h"

// Appends each polygon of the fragment, its vertices in document order (a
// polygon without points is appended empty). False at the first element
// that is not a polygon, or a point that is not exactly x then y; the polygon
// being read is dropped and the ones before it stay. An empty fragment
// appends nothing and answers true.
bool parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones);

// Sets the segment from the fragment; false, and the segment unchanged, when
// it is not exactly first then second, each exactly x then y.
bool parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line);

// What a zones or line value of the settings holds. The reader takes a value
// of only bytes up to 0x20 as empty (SettingsFile.h), so such a value is
// blank however the web form sent it.
enum class GeometryValue {
    kBlank,    // empty or blank: no zones, no line
    kFound,    // zones: at least one polygon; line: a line
    kNothing,  // zones only: text that reads as a zones fragment without any polygon ("abc")
    kBroken,   // zones: not a zones fragment; line: not blank and not a line
};

// The value as parseZones reads it, its polygons appended to the list.
GeometryValue readZonesValue(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones);

// The value as parseLine reads it into the segment.
GeometryValue readLineValue(const zutl::String& xml, zuml::LineSegment2D<float>& line);

// True, and the point set, when the node holds exactly x then y with finite
// coordinates; otherwise false and the point unchanged.
bool parsePoint(const treeNode* node, zuml::Point2D<float>& point);
