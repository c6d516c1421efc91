/*
 * Answers interface queries with this object for the collection identifier only.
 */
#include "Collection.h"

Collection::~Collection() {}

bool Collection::supports(const char* iid, zupl::Plugin** out)
{
    if (!zupl::isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}
