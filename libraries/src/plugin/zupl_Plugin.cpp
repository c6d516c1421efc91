/*
 * Holds the base destructors and release(), and the identifier matching for the library's two
 * interfaces.
 */
#include "zupl_Plugin.h"

#include "zu_cstring.h"

namespace zupl {

Plugin::~Plugin() {}

void Plugin::release() { delete this; }

bool isInterface(const char* iid, const char* id) { return iid && id && zu_stricmp(iid, id) == 0; }

Schemes::~Schemes() {}

bool Schemes::supports(const char* iid, Plugin** out)
{
    // A null out, or a null or different iid, answers false with *out unwritten.
    if (!out || !isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}

LastError::~LastError() {}

bool LastError::supports(const char* iid, Plugin** out)
{
    if (!out || !isInterface(iid, kInterfaceId))
        return false;
    *out = this;
    return true;
}

}  // namespace zupl
