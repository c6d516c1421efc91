// listFrameSizes: the CGI program that answers the camera's small frame
// sizes (at most 320x200) as a JSON list, the smallest first and marked as
// the default. It reads no request and opens the kit itself.
#include <cstdio>

#include "cgiKit.h"
#include "csdk.h"

int main()
{
    csdk_settings.app_name = "Resolution";
    csdk_settings.vendor_name = "Corvane, Inc.";
    csdk_settings.mode = CSDK_MODE_JPEG;
    csdk_settings.enabled = 1;
    csdk_settings.flags &= static_cast<uint8_t>(~CSDK_FLAG_SNAPSHOT);
    if (csdk_init() != 0)
        return 1;

    std::fputs("Content-Type: text/plain\r\n\r\n[", stdout);
    zusl::Set<zuvl::Resolution> sizes;
    cgi::collectResolutions(sizes, 320, 200);
    bool first = true;
    for (const zuvl::Resolution& r : sizes) {
        const zutl::String text = r;
        std::printf(
            first ? "{\"resolution\": \"%s\", \"default\": true }" : ",{\"resolution\": \"%s\", \"default\": false }",
            text.c_str());
        first = false;
    }
    std::fputs("]", stdout);
    std::fflush(stdout);
    csdk_deinit();
    return 0;
}
