// Coordinator: owner of the camera's frame loop in every analytics program.
// Its settings operations are static so that start-up can read and check the
// settings before any Coordinator exists; they run on the main thread and
// keep no state.
#pragma once

#include "SettingsFile.h"
#include "SettingsGeometry.h"
#include "zuml_Line2d.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

class Coordinator {
public:
    // Reads the settings file under the folder that CS_APP_HOME names (an
    // unset variable gives the empty text) into the map, which is not
    // cleared; logs through the logger (may be null). False after an ERR
    // line when no file could be read or parsed.
    static bool loadXML(zutl::Logger* logger, SettingsMap& settings);

    // The zones value of the settings into polygons appended to the list.
    static bool parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones);

    // The line value of the settings into the segment.
    static bool parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line);
};
