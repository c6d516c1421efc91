// AreaBreach's own part of the start-up: the one Perimeter rule over all
// configured zones, the pipeline parameters and the echo lines that it makes
// of its settings keys once the camera runs. No zones is no error: the rule
// then has no regions.
#pragma once

#include "ProgramSetup.h"
#include "SettingsFile.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

// The zones are the parsed value of the key zones. Reads intrusion,
// min_distance, min_age(_unit), max_height, max_width,
// alarm_interval(_unit), min_width, min_height, sensitivity and
// light_sensitivity, in that order. Cannot fail.
void setupAreaBreach(SettingsMap& settings, const zusl::List<zuml::Polygon2D<float>>& zones, ProgramSetup& setup);
