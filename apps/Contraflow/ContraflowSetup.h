// Contraflow's own part of the start-up: the one Direction rule, the pipeline
// parameters and the echo lines that it makes of its settings keys once the
// camera runs. The configured angle is the direction that raises the alarm;
// min_age is the rule's time window (the rule's own minimum age keeps its
// default). Contraflow reads no geometry.
#pragma once

#include "ProgramSetup.h"
#include "SettingsFile.h"

// Reads min_age(_unit), angle, min_distance, tolerance, max_height,
// max_width, alarm_interval(_unit), min_width, min_height, sensitivity and
// light_sensitivity, in that order. Cannot fail.
void setupContraflow(SettingsMap& settings, ProgramSetup& setup);
