// The rule that the MotionWarden start-up builds, as the application core
// hands it on: an Activity of type NewObject with max-activity 0, the
// settings' minimum distance, minimum age, largest width and height and
// zone, named "Spy 0" with the classifier's class names.
#pragma once

#include "Activity.h"
#include "zu_rule_test_util.h"

namespace zutest {

inline Activity motionWardenRule()
{
    Activity rule("", "", Activity::NewObject, 0, 20);
    rule.mMinAge = zutl::ElapsedTime(1500);
    rule.mMaxWidth = 0.5f;
    rule.mMaxHeight = 0.75f;
    rule.mZones.push_back(polygon({{0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.95f}, {0.1f, 0.95f}}));
    rule.mName = "Spy 0";
    rule.mClasses.push_back("person");
    rule.mClasses.push_back("vehicle");
    return rule;
}

}  // namespace zutest
