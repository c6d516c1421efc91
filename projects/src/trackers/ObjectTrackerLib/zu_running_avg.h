// Exponential running average of one float, used by the background model for
// edge directions and by the tracker for object motion and size.
//
// A plain record without owned memory. The first sample taken after a reset
// becomes the value; each later sample s gives value = s * weight +
// value * complement, with complement = 1 - weight. Functions answer 1 on
// success and 0 on failure; a null record fails.
#pragma once

#include <cstdint>

struct zu_running_avg {
    float value;
    float weight;
    float complement;     // 1 - weight
    uint8_t initialised;  // set once a sample has been taken as the value
};

// Stores weight and 1 - weight, keeps the value; 0 for a weight outside 0..1.
int zu_running_avg_set_weight(zu_running_avg* avg, float weight);
// Clears value and flag, then sets the weight as above (0 for a weight
// outside 0..1, after the clearing).
int zu_running_avg_reset(zu_running_avg* avg, float weight);
// Takes one sample (see above).
int zu_running_avg_sample(zu_running_avg* avg, float sample);
