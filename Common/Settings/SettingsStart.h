// What an analytics program cannot start without, read from its settings by
// the readers its start-up uses, so that the web page's settings program can
// refuse a form with the very rule that would stop the program:
//   - every program: video_resolution must read as a resolution;
//   - MotionWarden, AreaBreach, AssetRemoved: zones must be a zones fragment
//     (missing or empty: no zones);
//   - AssetRemoved: at least one zone;
//   - Tripbeam: line must be a line fragment (missing or empty fails).
// Other values are no reason to stop here; the program reports them at
// start-up or on its first frame. Plain functions; the caller owns the map.
#pragma once

#include "SettingsFile.h"
#include "zuml_Line2d.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"
#include "zuvl_Resolution.h"

// video_resolution: the resolution the camera is asked for; false when it
// does not read (a missing key included).
bool readRequestedResolution(SettingsMap& settings, zuvl::Resolution& requested);

// zones appended to the list; false when the value is not a zones fragment
// (a missing or empty value gives no zones and true).
bool readZonesSetting(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones);

// line into the segment; false when the value is not a line fragment (a
// missing or empty value included).
bool readLineSetting(SettingsMap& settings, zuml::LineSegment2D<float>& line);

// The key for which the named program's start-up would stop on these
// settings ("zones", "line" or "video_resolution", in the order the start-up
// reads them), or null when they let it start. A name that is none of the
// five programs' is held to what every program needs.
const char* settingsStopKey(const zutl::String& program, const SettingsMap& settings);
