/*
 * Builds MotionWarden's start-up pass. readGeometry fills mZones from the key zones, and
 * configure, which reads mZones, makes them either the Activity rule's zones or the pipeline's
 * exclusion zones, depending on zone_type. configure then sets the pipeline parameters with mRule
 * as the only spy and echoes them. Classification is enabled only when html/ under the program
 * home holds a matching file and the settings hold the key classification.
 */
#include "MotionWardenPass.h"

#include <vector>

#include "EventSpyFactory.h"
#include "FrameEventSpy.h"
#include "ObjectTrackerParams.h"
#include "PassSteps.h"
#include "SettingsValues.h"
#include "zutl_Platform.h"

std::unique_ptr<ProgramPass> MotionWardenPass::create() { return std::unique_ptr<ProgramPass>(new MotionWardenPass()); }

const char* MotionWardenPass::readGeometry(PassContext& pass) { return readZonesKey(pass, mZones); }

const char* MotionWardenPass::configure(PassContext& pass)
{
    SettingsMap& s = pass.settings;
    mRule = Activity("", "", Activity::NewObject, 0, settingUnsigned(s, "min_distance"));
    mRule.mMinAge = settingDuration(s, "min_age");
    mRule.mMaxHeight = settingPercentOfDecimal(s, "max_height");
    mRule.mMaxWidth = settingPercentOfDecimal(s, "max_width");
    // Any zone_type other than inclusion makes the zones exclusion zones.
    if (s["zone_type"].iCompare("inclusion") == 0) {
        pass.info("Activity Zones           : %s", mZones.toXML().c_str());
        mRule.mZones = mZones;
        // Clearing mZones after copying them to the rule leaves nothing for exclusionZones below,
        // so inclusion zones never also become exclusion zones; the Exclusion Zones echo then
        // prints an empty list.
        mZones.clear();
        if (FrameEventSpy::holdsZoneWithoutObjects(mRule.mZones))
            pass.noteValueFlaggedLater(FrameEventSpy::kZoneWithoutObjects);
    } else if (ObjectTrackerParams::skipsAnyZone(mZones)) {
        // The tracker skips such an exclusion zone, with its own ERR line.
        pass.noteValueFlaggedLater(ObjectTrackerParams::kSkippedZones);
    }

    pass.gracePeriod = settingDuration(s, "alarm_interval");

    PipelineParams& p = pass.params;
    p.minWidth = settingInteger(s, "min_width");
    p.minHeight = settingInteger(s, "min_height");
    p.sensitivity = settingPercentOfInteger(s, "sensitivity");
    p.exclusionZones = mZones;
    p.mode = ZU_BLOBS_MODE_BOTH;
    p.sceneSensitivity = settingPercentOfInteger(s, "light_sensitivity");
    // 0.5 stays when classification is disabled; the classification branch below overwrites it.
    p.minClassConfidence = 0.5f;
    p.spies.push_back(EventSpyFactory(&mRule));

    pass.info("Max Width                : %f", static_cast<double>(mRule.mMaxWidth));
    pass.info("Max Height               : %f", static_cast<double>(mRule.mMaxHeight));
    pass.info("Min Distance             : %d", static_cast<int>(mRule.mMinDistance));
    pass.info("Min Object Age           : %s", mRule.mMinAge.toHumanString(false).c_str());
    pass.info("Alarm Grace Period       : %s", pass.gracePeriod.toHumanString(false).c_str());
    pass.info("Min Width                : %d", static_cast<int>(p.minWidth));
    pass.info("Min Height               : %d", static_cast<int>(p.minHeight));
    pass.info("Sensitivity              : %f", static_cast<double>(p.sensitivity));
    pass.info("Exclusion Zones          : %s", mZones.toXML().c_str());
    pass.info("Scene Sensitivity        : %f", static_cast<double>(p.sceneSensitivity));

    // Every file whose name holds "bin" anywhere is taken for a model.
    std::vector<zutl::String> files;
    zutl::findFiles(files, pass.home + "/html/", "bin", false);
    // Classification needs both at least one found file and the key classification present,
    // whatever that key's value.
    if (files.empty() || s.find("classification") == s.end()) {
        pass.info("Classification           : Disabled");
    } else {
        p.minClassConfidence = settingPercentOfInteger(s, "min_classification");
        pass.info("Min Class Confidence     : %f", static_cast<double>(p.minClassConfidence));
        for (const zutl::String& f : files)
            p.models.insert(f);
    }
    return nullptr;
}
