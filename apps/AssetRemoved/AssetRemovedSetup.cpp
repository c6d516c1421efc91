/*
 * Builds AssetRemoved's start-up. removal_time is read once; then each zone becomes its own
 * AssetRemovedSpy, whose detector gets the sensitivity, the zone as its region, a reset and the
 * removal time, and is wrapped in an EventSpyFactory. Only when at least one rule exists are the
 * grace period, the pipeline parameters and the echo lines written into setup. With no zone the
 * function returns false and setup is left as it was.
 */
#include "AssetRemovedSetup.h"

#include "AssetRemovedSpy.h"
#include "EventSpyFactory.h"
#include "StartupValues.h"

const char* const kNoAssetZonesText = "No asset removed zones defined, stopping.";

bool setupAssetRemoved(SettingsMap& settings, const zusl::List<zuml::Polygon2D<float>>& zones, ProgramSetup& setup)
{
    // Read once before the loop, so every rule gets the same removal time; it is read even when
    // there are no zones.
    const zutl::ElapsedTime removalTime = settingDuration(settings, "removal_time");
    zusl::List<EventSpyFactory> rules;
    for (const zuml::Polygon2D<float>& zone : zones) {
        AssetRemovedSpy rule;
        // Outside 0..1 the detector keeps its own 0.5; the parameters below
        // still get the value and refuse it when they are applied.
        rule.mDetector.setSensitivity(settingPercentOfInteger(settings, "sensitivity"));
        rule.mDetector.mRegion = zone;
        rule.mDetector.reset();
        rule.mDetector.mRemovalTime = removalTime;
        rules.push_back(EventSpyFactory(&rule));
    }
    if (rules.empty())
        return false;

    setup.gracePeriod = settingDuration(settings, "alarm_interval");

    SimpleTracker::Params& params = setup.params;
    // Starting from default Params means only the fields set below differ from the tracker's
    // defaults.
    params = SimpleTracker::Params();
    params.sensitivity = settingPercentOfInteger(settings, "sensitivity");
    params.sceneSensitivity = 0.5f;
    params.minWidth = 11;
    params.minHeight = 11;
    params.mode = 2;
    params.spies = rules;

    setup.echo("Alarm Grace Period", setup.gracePeriod.toHumanString(false));
    setup.echo("Sensitivity", zutl::String::fromFormat("%f", static_cast<double>(params.sensitivity)));
    setup.echo("Number of Spies", zutl::String::fromFormat("%d", static_cast<int>(rules.size())));
    setup.echo("Removal Time", removalTime.toHumanString(false));
    return true;
}
