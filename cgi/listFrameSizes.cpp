// listFrameSizes: the CGI program that answers the camera's small frame
// sizes (at most 320x200) as a JSON list, the smallest first and marked as
// the default. It reads no request and asks the kit itself.
#include <cstdint>
#include <cstdio>

#include "KitStart.h"
#include "zusl_Set.h"

namespace {

const uint32_t kMaxWidth = 320;
const uint32_t kMaxHeight = 200;

}  // namespace

int main()
{
    zusl::Set<zuvl::Resolution> offered;
    if (askOfferedSizes(offered) != 0)
        return 1;

    std::fputs("Content-Type: text/plain\r\n\r\n[", stdout);
    bool first = true;
    for (const zuvl::Resolution& r : offered) {
        if (static_cast<uint32_t>(r.getWidth()) > kMaxWidth || static_cast<uint32_t>(r.getHeight()) > kMaxHeight)
            continue;
        const zutl::String text = r;
        std::printf(
            first ? "{\"resolution\": \"%s\", \"default\": true }" : ",{\"resolution\": \"%s\", \"default\": false }",
            text.c_str());
        first = false;
    }
    std::fputs("]", stdout);
    std::fflush(stdout);
    return 0;
}
