// Tripbeam's own part of the start-up: the one TripbeamSpy rule on the
// configured line, the pipeline parameters and the echo lines that it makes
// of its settings keys once the camera runs. The rule always counts an object
// that crosses the line in part (cross-line 0); line_direction reaches it
// unchanged (0 both ways, 1 left to right or top to bottom, 2 the reverse).
#pragma once

#include "ProgramSetup.h"
#include "SettingsFile.h"
#include "zuml_Line2d.h"

// The line is the parsed value of the key line (normalised or pixels). Reads
// min_distance, min_age(_unit), line_direction, max_height, max_width,
// alarm_interval(_unit), min_width, min_height, sensitivity and
// light_sensitivity, in that order. Cannot fail.
void setupTripbeam(SettingsMap& settings, const zuml::LineSegment2D<float>& line, ProgramSetup& setup);

// The echo of a direction: "Both" for 0, "LRTB" for 1, "RLBT" for any other.
const char* lineDirectionName(int direction);
