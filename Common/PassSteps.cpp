/*
 * Reads the detection parameters from their settings keys into the tracker's Params, and echoes
 * them through the pass's info lines. readZonesKey turns the zones reading into a fatal text or
 * null.
 */
#include "PassSteps.h"

#include "SettingsStart.h"
#include "SettingsValues.h"

const char* readZonesKey(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones)
{
    if (!readZonesSetting(settings, zones))
        return "Unable to error parsing zone xml, stopping.";
    return nullptr;
}

void readDetectionParams(SettingsMap& settings, SimpleTracker::Params& params)
{
    params.minWidth = settingInteger(settings, "min_width");
    params.minHeight = settingInteger(settings, "min_height");
    // A percentage stored as an integer: 75 becomes 0.75.
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    // The blob mode is fixed, whatever the settings hold.
    params.mode = ZU_BLOBS_MODE_BOTH;
    params.sceneSensitivity = settingPercentOfInteger(settings, "light_sensitivity");
}

void echoDetectionParams(PassContext& pass)
{
    const SimpleTracker::Params& p = pass.params;
    pass.info("Min Width                : %d", static_cast<int>(p.minWidth));
    pass.info("Min Height               : %d", static_cast<int>(p.minHeight));
    // The floats go to double for %f through the variable arguments.
    pass.info("Sensitivity              : %f", static_cast<double>(p.sensitivity));
    pass.info("Scene Sensitivity        : %f", static_cast<double>(p.sceneSensitivity));
}
