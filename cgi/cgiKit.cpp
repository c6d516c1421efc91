#include "cgiKit.h"

#include "csdk.h"

namespace cgi {

void collectResolutions(zusl::Set<zuvl::Resolution>& sizes, uint32_t maxWidth, uint32_t maxHeight)
{
    int width = 0, height = 0;
    for (int n = 0; n < kMaxOfferedSizes && csdk_next_resolution(csdk.video, &width, &height) == 0; ++n) {
        const zuvl::Resolution size(width, height);
        if (!size.isPositive())
            continue;
        if (maxWidth && static_cast<uint32_t>(width) > maxWidth)
            continue;
        if (maxHeight && static_cast<uint32_t>(height) > maxHeight)
            continue;
        sizes.insert(size);
    }
}

}  // namespace cgi
