#include "SettingsStart.h"

bool readRequestedResolution(SettingsMap& settings, zuvl::Resolution& requested)
{
    return requested.fromString(settings["video_resolution"]);
}

GeometryValue readZonesSetting(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones)
{
    return readZonesValue(settings["zones"], zones);
}

GeometryValue readLineSetting(SettingsMap& settings, zuml::LineSegment2D<float>& line)
{
    return readLineValue(settings["line"], line);
}
