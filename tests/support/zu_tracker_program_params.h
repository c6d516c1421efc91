// The parameters the analytics programs give the object-tracking stage, for
// the tests and benchmarks that drive the stage as the programs do.
#pragma once

#include "ObjectTrackerParams.h"
#include "zutl_ElapsedTime.h"

namespace zutest {

inline ObjectTrackerParams programParams()
{
    ObjectTrackerParams p;
    p.advancedObjectFeatures = 0;
    p.invalidWindow = zutl::ElapsedTime(15000);
    p.deferTime = zutl::ElapsedTime(0);
    p.alwaysUpdateHistograms = 1;
    p.minTrackLength = 2;
    p.maxTrackMerges = 5;
    return p;
}

}  // namespace zutest
