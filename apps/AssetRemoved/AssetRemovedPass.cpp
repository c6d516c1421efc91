#include "AssetRemovedPass.h"

#include "AssetRemovedSpy.h"
#include "EventSpyFactory.h"
#include "PassSteps.h"
#include "SettingsValues.h"

std::unique_ptr<ProgramPass> AssetRemovedPass::create() { return std::unique_ptr<ProgramPass>(new AssetRemovedPass()); }

const char* AssetRemovedPass::readGeometry(PassContext& pass) { return readZonesKey(pass, mZones); }

const char* AssetRemovedPass::configure(PassContext& pass)
{
    SettingsMap& s = pass.settings;
    const zutl::ElapsedTime removalTime = settingDuration(s, "removal_time");
    // The area is measured at the size the program will run at; without one
    // the pass can know, only the zone's own shape is judged.
    zuvl::Resolution size;
    const bool sized = !mZones.empty() && pass.frameSize(size);
    zusl::List<EventSpyFactory> rules;
    for (const zuml::Polygon2D<float>& zone : mZones) {
        const bool area = sized ? AssetRemoved::givesArea(zone, static_cast<unsigned int>(size.getWidth()),
                                                          static_cast<unsigned int>(size.getHeight()))
                                : zone.isValid();
        if (!area)
            pass.noteValueFlaggedLater(AssetRemovedSpy::kRegionWithoutArea);
        AssetRemovedSpy rule;
        // Outside 0..1 the detector keeps its own 0.5; the parameters below
        // still get the value, and the pipeline refuses it.
        rule.mDetector.setSensitivity(settingPercentOfInteger(s, "sensitivity"));
        rule.mDetector.mRegion = zone;
        rule.mDetector.reset();
        rule.mDetector.mRemovalTime = removalTime;
        rules.push_back(EventSpyFactory(&rule));
    }
    if (rules.empty())
        return kNoZones;

    pass.gracePeriod = settingDuration(s, "alarm_interval");

    PipelineParams& p = pass.params;
    p.sensitivity = settingPercentOfInteger(s, "sensitivity");
    p.sceneSensitivity = 0.5f;
    p.minClassConfidence = 0.5f;
    p.minWidth = 11;
    p.minHeight = 11;
    p.mode = ZU_BLOBS_MODE_DIFFERENCING;
    p.spies = rules;

    pass.info("Alarm Grace Period       : %s", pass.gracePeriod.toHumanString(false).c_str());
    pass.info("Sensitivity              : %f", static_cast<double>(p.sensitivity));
    pass.info("Number of Spies          : %d", static_cast<int>(rules.size()));
    pass.info("Removal Time             : %s", removalTime.toHumanString(false).c_str());
    return nullptr;
}
