#include "TripbeamPass.h"

#include "EventSpyFactory.h"
#include "PassSteps.h"
#include "SettingsStart.h"
#include "SettingsValues.h"

std::unique_ptr<ProgramPass> TripbeamPass::create() { return std::unique_ptr<ProgramPass>(new TripbeamPass()); }

const char* lineDirectionName(int direction)
{
    if (direction == 0)
        return "Both";
    return direction == 1 ? "LRTB" : "RLBT";
}

const char* TripbeamPass::readGeometry(PassContext& pass)
{
    if (readLineSetting(pass.settings, mLine) != GeometryValue::kFound)
        return kLineUnreadable;
    return nullptr;
}

const char* TripbeamPass::configure(PassContext& pass)
{
    SettingsMap& s = pass.settings;
    mRule = TripbeamSpy("", "", mLine, settingShort(s, "min_distance"));
    mRule.mMinAge = settingDuration(s, "min_age");
    mRule.mDirection = settingInteger(s, "line_direction");
    // The side of the line that satisfies the direction is worked out again
    // from the line at the next check.
    mRule.mDirectionSign = 0;
    mRule.mMaxHeight = settingPercentOfDecimal(s, "max_height");
    mRule.mMaxWidth = settingPercentOfDecimal(s, "max_width");
    mRule.mCrossLine = 0;

    pass.gracePeriod = settingDuration(s, "alarm_interval");

    readDetectionParams(s, pass.params);
    pass.params.spies.push_back(EventSpyFactory(&mRule));

    // A line of one point has no sides, so no object can ever cross it: say
    // so once rather than run silently without alarms.
    if (mLine.a.x == mLine.b.x && mLine.a.y == mLine.b.y)
        pass.warnIgnoredValue(kLineOfEqualPoints);

    pass.info("Line                     : %s %s", mLine.a.toXML().c_str(), mLine.b.toXML().c_str());
    pass.info("Line Direction           : %s", lineDirectionName(mRule.mDirection));
    pass.info("Min Distance             : %d", static_cast<int32_t>(mRule.mMinDistance));
    pass.info("Min Object Age           : %s", mRule.mMinAge.toHumanString(false).c_str());
    pass.info("Max Width                : %f", static_cast<double>(mRule.mMaxWidth));
    pass.info("Max Height               : %f", static_cast<double>(mRule.mMaxHeight));
    pass.info("Alarm Grace Period       : %s", pass.gracePeriod.toHumanString(false).c_str());
    echoDetectionParams(pass);
    return nullptr;
}
