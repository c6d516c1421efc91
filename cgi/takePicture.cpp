// takePicture: the CGI program that answers one JPEG frame of the camera, at
// the size the request asks for (video_resolution, or the one command-line
// argument) or else the smallest size the camera offers. It opens the kit
// itself and stops it on every path once it started.
#include <cstdio>
#include <set>

#include "KitStart.h"
#include "cgiCommon.h"
#include "csdk.h"

namespace {

const char* const kAppName = "takePicture";
const char* const kVendorName = "Camera";

void printError(const char* message) { std::printf("Content-Type: text/plain\r\n\r\n%s\n", message); }

// Stops the kit and ends with a plain-text message.
int fail(const char* message)
{
    printError(message);
    std::fflush(stdout);
    csdk_deinit();
    return 1;
}

}  // namespace

// Part of the program's named interface, kept although the request path writes its messages itself.
void print_error(const char* message) { printError(message); }

int main(int argc, char** argv)
{
    fillWebKitSettings(kAppName, kVendorName, true);
    if (csdk_init() != 0) {
        std::printf("Content-Type: text/plain\r\n\r\n%s video failed to initialize\n", kVendorName);
        return 1;
    }

    // An over-long query reads as no fields.
    cgi::Fields fields;
    cgi::parseGet(fields);
    zuvl::Resolution size;
    const auto requested = fields.find("video_resolution");
    if (requested != fields.end())
        size.fromString(requested->second);
    else if (argc == 2)
        size.fromString(argv[1]);

    if (!size.isPositive()) {
        std::set<zuvl::Resolution> offered;
        collectOfferedSizes(offered);
        if (offered.empty())
            return fail("Unable to find any resolutions");
        size = *offered.begin();
    }
    csdk_set_resolution(csdk.video, size.getWidth(), size.getHeight());

    csdk_vframe* frame = csdk_get_vframe(csdk.video);
    const uint8_t* bytes = frame ? csdk_vframe_ptr(frame) : nullptr;
    if (!bytes) {
        if (frame)
            csdk_free_vframe(frame);
        return fail("Unable to take a frame");
    }
    const uint32_t length = csdk_vframe_size(frame);
    std::printf("Content-Length: %u\r\nContent-Type: image/jpeg\r\n\r\n", static_cast<unsigned>(length));
    std::fwrite(bytes, 1, length, stdout);
    std::fflush(stdout);
    csdk_free_vframe(frame);
    csdk_deinit();
    return 0;
}
