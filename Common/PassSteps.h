// Steps that several analytics programs' own passes share: reading the key
// zones, and the detection parameters (with their echo lines) of the
// programs that take them from the settings. Plain functions; main thread.
#pragma once

#include "AnalyticsProgram.h"
#include "SettingsFile.h"
#include "SimpleTracker.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

// The key zones into the list: null, or the fatal text "Unable to error
// parsing zone xml, stopping." when it is not a zones fragment (a missing or
// empty key gives no zones).
const char* readZonesKey(SettingsMap& settings, zusl::List<zuml::Polygon2D<float>>& zones);

// minWidth (min_width), minHeight (min_height), sensitivity, mode ZU_BLOBS_MODE_BOTH and
// sceneSensitivity (light_sensitivity), read in that order.
void readDetectionParams(SettingsMap& settings, SimpleTracker::Params& params);

// The echo lines Min Width, Min Height, Sensitivity and Scene Sensitivity of
// the pass's parameters.
void echoDetectionParams(PassContext& pass);
