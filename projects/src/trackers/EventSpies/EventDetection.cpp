/*
 * Answers only the detection interface identifier, with the object itself.
 */
#include "EventDetection.h"

EventDetection::~EventDetection() {}

bool EventDetection::supports(const char* iid, zupl::Plugin** out)
{
    if (!out || !zupl::isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}
