/*
 * AreaBreach's pass: readGeometry stores the zones in mZones, and configure, which runs after it,
 * builds the Perimeter rule from them and the rule keys. configure also sets the grace period and
 * the detection parameters, adds the rule as the params' spy and logs the values. The rule lives
 * in the pass, and the params hold a factory made from its address.
 */
#include "AreaBreachPass.h"

#include "EventSpyFactory.h"
#include "PassSteps.h"
#include "SettingsValues.h"

std::unique_ptr<ProgramPass> AreaBreachPass::create() { return std::unique_ptr<ProgramPass>(new AreaBreachPass()); }

const char* AreaBreachPass::readGeometry(PassContext& pass) { return readZonesKey(pass, mZones); }

const char* AreaBreachPass::configure(PassContext& pass)
{
    SettingsMap& s = pass.settings;
    // A percentage in whole numbers, kept as the single-precision fraction
    // it gives.
    const double intrusion = static_cast<double>(static_cast<float>(settingUnsigned(s, "intrusion")) / 100.0f);
    mRule = Perimeter("", "", intrusion, settingShort(s, "min_distance"), mZones);
    mRule.mMinAge = settingDuration(s, "min_age");
    mRule.mMaxHeight = settingPercentOfDecimal(s, "max_height");
    mRule.mMaxWidth = settingPercentOfDecimal(s, "max_width");

    pass.gracePeriod = settingDuration(s, "alarm_interval");

    readDetectionParams(s, pass.params);
    pass.params.spies.push_back(EventSpyFactory(&mRule));
    // Zones that the frame rule flags once frames come are only recorded here, without a log line,
    // so the judge refuses them while the program still runs.
    if (FrameEventSpy::holdsZoneWithoutObjects(mZones))
        pass.noteValueFlaggedLater(FrameEventSpy::kZoneWithoutObjects);

    pass.info("Intrusion Pct            : %f", mRule.mIntrusion);
    pass.info("Perimeter Zones          : %s", mZones.toXML().c_str());
    pass.info("Max Width                : %f", static_cast<double>(mRule.mMaxWidth));
    pass.info("Max Height               : %f", static_cast<double>(mRule.mMaxHeight));
    pass.info("Min Distance             : %d", static_cast<int32_t>(mRule.mMinDistance));
    pass.info("Min Object Age           : %s", mRule.mMinAge.toHumanString(false).c_str());
    pass.info("Alarm Grace Period       : %s", pass.gracePeriod.toHumanString(false).c_str());
    echoDetectionParams(pass);
    return nullptr;
}
