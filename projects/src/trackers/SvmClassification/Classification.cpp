/*
 * Answers interface queries with this object for the classification identifier only, and gives a
 * masked testImage that reports no result unless a stage overrides it.
 */
#include "Classification.h"

Classification::~Classification() {}

bool Classification::supports(const char* iid, zupl::Plugin** out)
{
    if (!zupl::isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}

bool Classification::testImage(const zuil::MultiImage&, const zuil::MultiImage&, zusl::StringMap<zutl::Double>&) const
{
    return false;
}
