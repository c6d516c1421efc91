/*
 * Asks the camera kit for its offered frame sizes: askOfferedSizes fills the shared csdk_settings
 * record, starts the kit, lets collectResolutions walk csdk_next_resolution into a set, stops the
 * kit, and only then copies the sizes into the caller's set.
 */
#include "cgiKit.h"

#include "csdk.h"

namespace cgi {

void collectResolutions(zusl::Set<zuvl::Resolution>& sizes, uint32_t maxWidth, uint32_t maxHeight)
{
    int width = 0, height = 0;
    // n counts every answer, skipped ones included, so with kMaxOfferedSizes at 256 the kit is
    // asked at most 256 times even if it never reports an end.
    for (int n = 0; n < kMaxOfferedSizes && csdk_next_resolution(csdk.video, &width, &height) == 0; ++n) {
        const zuvl::Resolution size(width, height);
        if (!size.isPositive())
            continue;
        // The cast runs only after isPositive held, so a width keeps its value as unsigned; a
        // limit of 0 skips the test.
        if (maxWidth && static_cast<uint32_t>(width) > maxWidth)
            continue;
        if (maxHeight && static_cast<uint32_t>(height) > maxHeight)
            continue;
        sizes.insert(size);
    }
}

bool askOfferedSizes(std::set<zuvl::Resolution>& sizes)
{
    csdk_settings.app_name = "applyConfig";
    csdk_settings.vendor_name = "Corvane";
    csdk_settings.mode = CSDK_MODE_YUV420;
    csdk_settings.enabled = 1;
    // The video flag is set, the events and unused flags are cleared, and the result is narrowed
    // back to uint8_t.
    csdk_settings.flags = static_cast<uint8_t>((csdk_settings.flags | CSDK_FLAG_VIDEO) &
                                               ~static_cast<unsigned>(CSDK_FLAGS_UNUSED | CSDK_FLAG_EVENTS));
    // Every member that points anywhere is set: nothing of an earlier user
    // of the record is handed on.
    csdk_settings.log_file = nullptr;
    csdk_settings.err_log_file = nullptr;
    csdk_settings.use_callbacks = 0;
    csdk_settings.on_daynight = nullptr;
    csdk_settings.on_ircut = nullptr;
    csdk_settings.on_irled = nullptr;
    if (csdk_init() != 0)
        return false;
    zusl::Set<zuvl::Resolution> offered;
    collectResolutions(offered);
    csdk_deinit();
    // sizes is touched only here, after csdk_deinit; a failed init returns above and leaves it as
    // it was.
    sizes.insert(offered.begin(), offered.end());
    return true;
}

}  // namespace cgi
