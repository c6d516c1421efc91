/*
 * Shared pieces of a program's own pass: turning the zones key into polygons with a verdict,
 * filling the detection fields of PipelineParams from the settings, and logging those fields back.
 * readZonesKey runs from readGeometry before the camera starts; the other two run from configure,
 * reading before echoing, since the echo prints pass.params.
 */
#include "PassSteps.h"

#include "SettingsStart.h"
#include "SettingsValues.h"

const char* readZonesKey(PassContext& pass, zusl::List<zuml::Polygon2D<float>>& zones)
{
    // Only kBroken stops the pass. kNothing still answers null after recording the warning, which
    // can become the pass's ignoredValue; blank and found zones are silent.
    switch (readZonesSetting(pass.settings, zones)) {
    case GeometryValue::kBroken:
        return kZonesUnreadable;
    case GeometryValue::kNothing:
        pass.warnIgnoredValue(kZonesWithoutPolygon);
        break;
    case GeometryValue::kBlank:
    case GeometryValue::kFound:
        break;
    }
    return nullptr;
}

void readDetectionParams(SettingsMap& settings, PipelineParams& params)
{
    params.minWidth = settingInteger(settings, "min_width");
    params.minHeight = settingInteger(settings, "min_height");
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    // mode is fixed and has no key; fields not assigned here (models, zones, spies,
    // minClassConfidence) keep what params already held.
    params.mode = ZU_BLOBS_MODE_BOTH;
    params.sceneSensitivity = settingPercentOfInteger(settings, "light_sensitivity");
}

void echoDetectionParams(PassContext& pass)
{
    const PipelineParams& p = pass.params;
    pass.info("Min Width                : %d", static_cast<int>(p.minWidth));
    pass.info("Min Height               : %d", static_cast<int>(p.minHeight));
    pass.info("Sensitivity              : %f", static_cast<double>(p.sensitivity));
    pass.info("Scene Sensitivity        : %f", static_cast<double>(p.sceneSensitivity));
}
