// The settings an analytics program's start-up reads before the camera
// starts: the requested resolution and the zones or the line. The programs'
// start-up and the web page's settings program both read them here, so that
// both take a value the same way. Plain functions; the caller owns the map
// (a lookup adds a missing key, empty).
#pragma once

#include <set>

#include "SettingsFile.h"
#include "SettingsGeometry.h"
#include "zuml_Line2d.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zuvl_Resolution.h"

// video_resolution: the resolution the camera is asked for; false when it
// does not read (a missing key included).
bool readRequestedResolution(SettingsMap& settings, zuvl::Resolution& requested);

// The size a program runs at, from the sizes the camera offers: the
// requested one when it is positive and offered, else the smallest offered
// (smallest width, then smallest height). The program's start-up sets it and
// the web page's settings program judges the zones at it, so the two cannot
// differ. With nothing offered (the program then does not start) the
// requested size.
zuvl::Resolution chooseResolution(const std::set<zuvl::Resolution>& offered, const zuvl::Resolution& requested);

// zones appended to the list; a missing key is blank.
GeometryValue readZonesSetting(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones);

// line into the segment; a missing key is blank.
GeometryValue readLineSetting(SettingsMap& settings, zuml::LineSegment2D<float>& line);
