/*
 * Fills the kit's global settings record for the two ways the kit is started: YUV420 video with
 * events for an analytics program, and JPEG without callbacks or log files for the web page. It
 * also lists the frame sizes the kit offers. Each fill function overwrites the shared
 * csdk_settings, so the last one called before csdk_init decides how the kit starts.
 * askOfferedSizes fills the record for the web page, starts the kit, collects the sizes and stops
 * the kit again.
 */
#include "KitStart.h"

#include "csdk.h"

const char* const kSizesAppName = "Resolution";
const char* const kSizesVendorName = "Corvane, Inc.";

void fillProgramKitSettings(const char* name, const char* logPath)
{
    csdk_settings.app_name = name;
    csdk_settings.vendor_name = "Corvane";
    csdk_settings.mode = CSDK_MODE_YUV420;
    csdk_settings.enabled = 1;
    // Adds the video and events flags, clears the unused bits and keeps every other flag already
    // set.
    csdk_settings.flags = static_cast<uint8_t>((csdk_settings.flags | CSDK_FLAG_VIDEO | CSDK_FLAG_EVENTS) &
                                               ~static_cast<unsigned>(CSDK_FLAGS_UNUSED));
    // Both of the kit's logs go to the program's own log file.
    csdk_settings.log_file = logPath;
    csdk_settings.err_log_file = logPath;
}

void fillWebKitSettings(const char* appName, const char* vendorName, bool snapshot)
{
    csdk_settings.app_name = appName;
    csdk_settings.vendor_name = vendorName;
    csdk_settings.mode = CSDK_MODE_JPEG;
    csdk_settings.enabled = 1;
    csdk_settings.flags = static_cast<uint8_t>(snapshot ? csdk_settings.flags | CSDK_FLAG_SNAPSHOT
                                                        : csdk_settings.flags & ~CSDK_FLAG_SNAPSHOT);
    csdk_settings.log_file = nullptr;
    csdk_settings.err_log_file = nullptr;
    // The web start switches off the callbacks that Coordinator::initialize switches on.
    csdk_settings.use_callbacks = 0;
    csdk_settings.on_daynight = nullptr;
    csdk_settings.on_ircut = nullptr;
    csdk_settings.on_irled = nullptr;
}

void collectOfferedSizes(std::set<zuvl::Resolution>& sizes)
{
    int width = 0;
    int height = 0;
    // Stops after kMaxOfferedSizes entries or at the first nonzero answer, so a size list that
    // never ends cannot loop forever.
    for (int n = 0; n < kMaxOfferedSizes && csdk_next_resolution(csdk.video, &width, &height) == 0; ++n) {
        const zuvl::Resolution size(width, height);
        if (size.isPositive())
            sizes.insert(size);
    }
}

int askOfferedSizes(std::set<zuvl::Resolution>& sizes)
{
    fillWebKitSettings(kSizesAppName, kSizesVendorName, false);
    const int code = csdk_init();
    // A failed start answers the kit's code without deinit and leaves sizes untouched.
    if (code != 0)
        return code;
    collectOfferedSizes(sizes);
    csdk_deinit();
    return 0;
}
