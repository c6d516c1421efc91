/*
 * Keeps the weight's complement precomputed, so each sample costs two multiplies. The initialised
 * flag makes the first sample replace the value instead of blending with zero.
 */
#include "zu_running_avg.h"

int zu_running_avg_set_weight(zu_running_avg* avg, float weight)
{
    // Written so that NaN is refused too.
    if (avg == nullptr || !(weight >= 0.0f && weight <= 1.0f))
        return 0;
    avg->weight = weight;
    avg->complement = 1.0f - weight;
    return 1;
}

int zu_running_avg_reset(zu_running_avg* avg, float weight)
{
    if (avg == nullptr)
        return 0;
    avg->value = 0.0f;
    avg->initialised = 0;
    return zu_running_avg_set_weight(avg, weight);
}

int zu_running_avg_sample(zu_running_avg* avg, float sample)
{
    if (avg == nullptr)
        return 0;
    if (!avg->initialised) {
        avg->value = sample;
        avg->initialised = 1;
    } else {
        // Example: weight 0.4, value 10 and sample 20 give 8 + 6 = 14.
        avg->value = sample * avg->weight + avg->value * avg->complement;
    }
    return 1;
}
