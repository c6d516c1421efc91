/*
 * Builds Tripbeam's start-up into setup from a line the caller has already parsed. A local
 * TripbeamSpy is made on that line with min_distance, min_age, line_direction and the size limits;
 * then come the grace period and pipeline parameters in mode 4, with the rule as the only spy.
 * lineDirectionName turns the direction into its echo text. Echo lines then report the line, the
 * rule and the parameters; no value is checked, so there is no failure path.
 */
#include "TripbeamSetup.h"

#include "EventSpyFactory.h"
#include "StartupValues.h"
#include "TripbeamSpy.h"

const char* lineDirectionName(int direction)
{
    if (direction == 0)
        return "Both";
    // Any value other than 0 and 1, negatives and 2 alike, echoes as RLBT; for example 5 gives
    // RLBT.
    return direction == 1 ? "LRTB" : "RLBT";
}

void setupTripbeam(SettingsMap& settings, const zuml::LineSegment2D<float>& line, ProgramSetup& setup)
{
    TripbeamSpy rule("", "", line, settingShort(settings, "min_distance"));
    rule.mMinAge = settingDuration(settings, "min_age");
    rule.mDirection = settingInteger(settings, "line_direction");
    // The side of the line that satisfies the direction is worked out again
    // from the line at the next check.
    rule.mDirectionSign = 0;
    rule.mMaxHeight = settingPercentOfDecimal(settings, "max_height");
    rule.mMaxWidth = settingPercentOfDecimal(settings, "max_width");
    rule.mCrossLine = 0;

    setup.gracePeriod = settingDuration(settings, "alarm_interval");

    SimpleTracker::Params& params = setup.params;
    // Reset to default Params so that only the fields set below differ from the defaults.
    params = SimpleTracker::Params();
    params.minWidth = settingInteger(settings, "min_width");
    params.minHeight = settingInteger(settings, "min_height");
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    params.mode = 4;
    params.sceneSensitivity = settingPercentOfInteger(settings, "light_sensitivity");
    params.spies.push_back(EventSpyFactory(&rule));

    setup.echo("Line", zutl::String(line.a.toXML() + " " + line.b.toXML()));
    setup.echo("Line Direction", lineDirectionName(rule.mDirection));
    setup.echo("Min Distance", zutl::String::fromFormat("%d", static_cast<int32_t>(rule.mMinDistance)));
    setup.echo("Min Object Age", rule.mMinAge.toHumanString(false));
    setup.echo("Max Width", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxWidth)));
    setup.echo("Max Height", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxHeight)));
    setup.echo("Alarm Grace Period", setup.gracePeriod.toHumanString(false));
    setup.echo("Min Width", zutl::String::fromFormat("%d", params.minWidth));
    setup.echo("Min Height", zutl::String::fromFormat("%d", params.minHeight));
    setup.echo("Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sensitivity)));
    setup.echo("Scene Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sceneSensitivity)));
}
