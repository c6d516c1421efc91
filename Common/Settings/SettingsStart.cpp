/*
 * Reads start-up settings through the map's operator[], which adds a missing key as empty, and
 * chooses the running size from the offered ones.
 */
#include "SettingsStart.h"

bool readRequestedResolution(SettingsMap& settings, zuvl::Resolution& requested)
{
    return requested.fromString(settings["video_resolution"]);
}

zuvl::Resolution chooseResolution(const std::set<zuvl::Resolution>& offered, const zuvl::Resolution& requested)
{
    // Requested 640x480 with offered {320x240, 1280x720} gives 320x240, the first in the set's
    // order.
    if (offered.empty() || (requested.isPositive() && offered.count(requested) != 0))
        return requested;
    return *offered.begin();
}

GeometryValue readZonesSetting(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones)
{
    return readZonesValue(settings["zones"], zones);
}

GeometryValue readLineSetting(SettingsMap& settings, zuml::LineSegment2D<float>& line)
{
    return readLineValue(settings["line"], line);
}
