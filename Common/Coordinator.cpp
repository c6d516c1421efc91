#include "Coordinator.h"

bool Coordinator::loadXML(zutl::Logger* logger, SettingsMap& settings)
{
    return readSettingsFile(logger, zutl::String::fromEnvVarible("CS_APP_HOME"), settings);
}

bool Coordinator::parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones)
{
    return ::parseZones(xml, zones);
}

bool Coordinator::parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line)
{
    return ::parseLine(xml, line);
}
