#include "SettingsStart.h"

#include <cstring>

#include "SettingsGeometry.h"

namespace {

// The geometry each program's start-up reads before the camera starts, and
// whether it needs a zone once the camera runs.
struct ProgramGeometry {
    const char* program;
    bool zones;
    bool oneZone;
    bool line;
};

const ProgramGeometry kGeometry[] = {
    {"MotionWarden", true, false, false}, {"AreaBreach", true, false, false},  {"AssetRemoved", true, true, false},
    {"Tripbeam", false, false, true},     {"Contraflow", false, false, false},
};

}  // namespace

bool readRequestedResolution(SettingsMap& settings, zuvl::Resolution& requested)
{
    return requested.fromString(settings["video_resolution"]);
}

bool readZonesSetting(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones)
{
    return parseZones(settings["zones"], zones);
}

bool readLineSetting(SettingsMap& settings, zuml::LineSegment2D<float>& line)
{
    return parseLine(settings["line"], line);
}

const char* settingsStopKey(const zutl::String& program, const SettingsMap& settings)
{
    ProgramGeometry geometry = {"", false, false, false};
    for (const ProgramGeometry& g : kGeometry)
        if (std::strcmp(g.program, program.c_str()) == 0)
            geometry = g;
    // A lookup adds a missing key: read a copy.
    SettingsMap s = settings;
    zusl::List<zuml::Polygon2D<float>> zones;
    if (geometry.zones && !readZonesSetting(s, zones))
        return "zones";
    zuml::LineSegment2D<float> line;
    if (geometry.line && !readLineSetting(s, line))
        return "line";
    zuvl::Resolution requested;
    if (!readRequestedResolution(s, requested))
        return "video_resolution";
    if (geometry.oneZone && zones.empty())
        return "zones";
    return nullptr;
}
