/*
 * Builds Contraflow's start-up into setup. A local Direction rule is made from min_age as its
 * window, angle, min_distance and tolerance, plus the size limits; then come the grace period and
 * the pipeline parameters, with the rule as the only spy. A 0 ms window adds one warning, and echo
 * lines report the rule and the parameters. Nothing read is checked, so there is no failure path.
 */
#include "ContraflowSetup.h"

#include "Direction.h"
#include "EventSpyFactory.h"
#include "StartupValues.h"

void setupContraflow(SettingsMap& settings, ProgramSetup& setup)
{
    const zutl::ElapsedTime window = settingDuration(settings, "min_age");
    const uint32_t angle = settingUnsigned(settings, "angle");
    const uint32_t minDistance = settingUnsigned(settings, "min_distance");
    const uint32_t tolerance = settingUnsigned(settings, "tolerance");

    Direction rule("", "", angle, minDistance, window, tolerance);
    rule.mMaxHeight = settingPercentOfDecimal(settings, "max_height");
    rule.mMaxWidth = settingPercentOfDecimal(settings, "max_width");

    setup.gracePeriod = settingDuration(settings, "alarm_interval");

    SimpleTracker::Params& params = setup.params;
    // Reset to default Params first so that nothing left in setup survives; only the fields below
    // are set.
    params = SimpleTracker::Params();
    params.minWidth = settingInteger(settings, "min_width");
    params.minHeight = settingInteger(settings, "min_height");
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    params.mode = 4;
    // light_sensitivity becomes the scene sensitivity, on the same percent-of-integer scale as
    // sensitivity.
    params.sceneSensitivity = settingPercentOfInteger(settings, "light_sensitivity");
    params.spies.push_back(EventSpyFactory(&rule));

    // A missing min_age_unit gives this window, with which nothing can ever
    // match: say so once rather than run silently without alarms.
    if (window.mMilliseconds == 0)
        setup.warn("Time window (min_age) is 0 ms: no movement can raise an alarm.");

    // Formatted once and reused by both grace-period echo lines.
    const zutl::String grace = setup.gracePeriod.toHumanString(false);
    setup.echo("Alarm Trajectory", zutl::String::fromFormat("%u", rule.getAngle()));
    setup.echo("Trajectory Tolerance", zutl::String::fromFormat("%u", rule.getTolerance()));
    setup.echo("Max Width", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxWidth)));
    setup.echo("Max Height", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxHeight)));
    setup.echo("Alarm Grace Period", grace);
    setup.echo("Min Distance", zutl::String::fromFormat("%u", rule.mMinDistance));
    setup.echo("Min Object Age", rule.mMinAge.toHumanString(false));
    setup.echo("Alarm Grace Period", grace);
    setup.echo("Min Width", zutl::String::fromFormat("%d", params.minWidth));
    setup.echo("Min Height", zutl::String::fromFormat("%d", params.minHeight));
    setup.echo("Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sensitivity)));
    setup.echo("Scene Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sceneSensitivity)));
}
