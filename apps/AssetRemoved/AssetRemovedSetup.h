// AssetRemoved's own part of the start-up: one AssetRemovedSpy rule per
// configured zone (the zone is the detector's asset region), the pipeline
// parameters (frame differencing only, a fixed minimum object size of 11 by
// 11 pixels) and the echo lines that it makes of its settings keys once the
// camera runs.
#pragma once

#include "ProgramSetup.h"
#include "SettingsFile.h"
#include "zuml_Polygon2d.h"
#include "zusl_List.h"

// Logged at ERR when the settings name no zone; the program then stops.
extern const char* const kNoAssetZonesText;

// The zones are the parsed value of the key zones. Reads
// removal_time(_unit), sensitivity (once per zone and once for the
// parameters) and alarm_interval(_unit). False, with nothing more read, when
// there is no zone.
bool setupAssetRemoved(SettingsMap& settings, const zusl::List<zuml::Polygon2D<float>>& zones, ProgramSetup& setup);
