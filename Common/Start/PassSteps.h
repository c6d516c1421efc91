// Steps that several analytics programs' own passes share: reading the key
// zones, and the detection parameters (with their echo lines) of the
// programs that take them from the settings. Plain functions; main thread.
#pragma once

#include "PipelineParams.h"
#include "ProgramPass.h"
#include "SettingsFile.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

// The key zones into the list: null, or the fatal text "Unable to error
// parsing zone xml, stopping." when it is not a zones fragment. A missing or
// empty key gives no zones; so does text without any polygon, which the
// pass warns about (warnIgnoredValue).
const char* readZonesKey(PassContext& pass, zusl::List<zuml::Polygon2D<float>>& zones);

// readZonesKey's texts, which the web page's settings program words too.
constexpr const char* kZonesUnreadable = "Unable to error parsing zone xml, stopping.";
constexpr const char* kZonesWithoutPolygon = "Zones (zones) hold no polygon: read as no zones.";

// minWidth (min_width), minHeight (min_height), sensitivity, mode ZU_BLOBS_MODE_BOTH and
// sceneSensitivity (light_sensitivity), read in that order.
void readDetectionParams(SettingsMap& settings, PipelineParams& params);

// The echo lines Min Width, Min Height, Sensitivity and Scene Sensitivity of
// the pass's parameters.
void echoDetectionParams(PassContext& pass);
