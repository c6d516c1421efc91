/*
 * Builds Contraflow's start-up pass. configure reads min_age as the time window, with angle,
 * min_distance and tolerance, into a fresh Direction held in mRule, then the size limits, the
 * grace period and the shared detection parameters, and adds the rule as the only spy. Two checks
 * flag a window that cannot match, then echo lines report the rule and the shared parameters.
 */
#include "ContraflowPass.h"

#include "EventSpyFactory.h"
#include "PassSteps.h"
#include "SettingsValues.h"

std::unique_ptr<ProgramPass> ContraflowPass::create() { return std::unique_ptr<ProgramPass>(new ContraflowPass()); }

const char* ContraflowPass::configure(PassContext& pass)
{
    SettingsMap& s = pass.settings;
    const zutl::ElapsedTime window = settingDuration(s, "min_age");
    const uint32_t angle = settingUnsigned(s, "angle");
    const uint32_t minDistance = settingUnsigned(s, "min_distance");
    const uint32_t tolerance = settingUnsigned(s, "tolerance");
    // Assigned to the member so that rule() returns this rule after configure.
    mRule = Direction("", "", angle, minDistance, window, tolerance);
    mRule.mMaxHeight = settingPercentOfDecimal(s, "max_height");
    mRule.mMaxWidth = settingPercentOfDecimal(s, "max_width");

    pass.gracePeriod = settingDuration(s, "alarm_interval");

    readDetectionParams(s, pass.params);
    pass.params.spies.push_back(EventSpyFactory(&mRule));

    // A missing min_age_unit gives this window, with which no movement can
    // ever match: say so once rather than run silently without alarms.
    if (window.mMilliseconds == 0)
        pass.warnIgnoredValue(kZeroWindow);
    // Separate from the 0 ms check: Direction decides what counts as a set window, and this case
    // is only noted for flagging later.
    if (!Direction::isWindowSet(window))
        pass.noteValueFlaggedLater(Direction::kWindowNotSet);

    const zutl::String grace = pass.gracePeriod.toHumanString(false);
    pass.info("Alarm Trajectory         : %d", static_cast<int>(mRule.getAngle()));
    pass.info("Trajectory Tolerance     : %d", static_cast<int>(mRule.getTolerance()));
    pass.info("Max Width                : %f", static_cast<double>(mRule.mMaxWidth));
    pass.info("Max Height               : %f", static_cast<double>(mRule.mMaxHeight));
    pass.info("Alarm Grace Period       : %s", grace.c_str());
    pass.info("Min Distance             : %d", static_cast<int>(mRule.mMinDistance));
    pass.info("Min Object Age           : %s", mRule.mMinAge.toHumanString(false).c_str());
    pass.info("Alarm Grace Period       : %s", grace.c_str());
    echoDetectionParams(pass);
    return nullptr;
}
