/*
 * Builds AreaBreach's start-up values into a ProgramSetup and echoes each one through setup.echo.
 * These are a Perimeter rule from the given zones and rule keys, the grace period, and
 * SimpleTracker parameters reset to their defaults before the detection keys are read. It reads
 * the same keys in the same order as AreaBreachPass::configure, but writes into
 * SimpleTracker::Params directly and takes the zones from the caller.
 */
#include "AreaBreachSetup.h"

#include "EventSpyFactory.h"
#include "Perimeter.h"
#include "StartupValues.h"

void setupAreaBreach(SettingsMap& settings, const zusl::List<zuml::Polygon2D<float>>& zones, ProgramSetup& setup)
{
    // A percentage in whole numbers, kept as the float fraction it gives.
    const double intrusion = static_cast<double>(static_cast<float>(settingUnsigned(settings, "intrusion")) / 100.0f);
    Perimeter rule("", "", intrusion, settingShort(settings, "min_distance"), zones);
    rule.mMinAge = settingDuration(settings, "min_age");
    rule.mMaxHeight = settingPercentOfDecimal(settings, "max_height");
    rule.mMaxWidth = settingPercentOfDecimal(settings, "max_width");

    setup.gracePeriod = settingDuration(settings, "alarm_interval");

    SimpleTracker::Params& params = setup.params;
    // Resetting first keeps fields not read here, such as models and zones, from carrying over
    // from an earlier setup.
    params = SimpleTracker::Params();
    params.minWidth = settingInteger(settings, "min_width");
    params.minHeight = settingInteger(settings, "min_height");
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    params.mode = 4;
    params.sceneSensitivity = settingPercentOfInteger(settings, "light_sensitivity");
    params.spies.push_back(EventSpyFactory(&rule));

    setup.echo("Intrusion Pct", zutl::String::fromFormat("%f", rule.mIntrusion));
    // The zones are echoed as the rule holds them (mRegions), not from the caller's list.
    setup.echo("Perimeter Zones", rule.mRegions.toXML());
    setup.echo("Max Width", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxWidth)));
    setup.echo("Max Height", zutl::String::fromFormat("%f", static_cast<double>(rule.mMaxHeight)));
    setup.echo("Min Distance", zutl::String::fromFormat("%d", static_cast<int32_t>(rule.mMinDistance)));
    setup.echo("Min Object Age", rule.mMinAge.toHumanString(false));
    setup.echo("Alarm Grace Period", setup.gracePeriod.toHumanString(false));
    // The detection echoes follow those of the rule and the grace period, in the same order as
    // configure's log lines.
    setup.echo("Min Width", zutl::String::fromFormat("%d", params.minWidth));
    setup.echo("Min Height", zutl::String::fromFormat("%d", params.minHeight));
    setup.echo("Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sensitivity)));
    setup.echo("Scene Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sceneSensitivity)));
}
