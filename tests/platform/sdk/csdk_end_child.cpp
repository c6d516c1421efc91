// Child program of the end-of-stream tests. It reads a numbered video (each
// frame's bytes hold its number) through the kit and checks what the kit does
// at the end of the stream. Argument: stop, loop, fail or nohandler.
// Exit status 0 when the kit behaved, else a code naming the first fault.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "csdk.h"

namespace {

// Counts SIGTERM deliveries; it is volatile sig_atomic_t because the handler writes it while main
// reads it.
volatile sig_atomic_t gTerms = 0;
// The handler only counts, so in the modes that install it a SIGTERM does not end the program.
void onTerm(int) { gTerms = gTerms + 1; }

// Prints the fault and its value to stderr and returns the code, so main can return it as the exit
// status.
int fault(int code, const char* what, int value)
{
    std::fprintf(stderr, "csdk_end_child: %s (%d)\n", what, value);
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    // Status 2 means a wrong argument count or an unknown mode.
    if (argc != 2)
        return fault(2, "want one argument", argc);
    const char* mode = argv[1];
    // nohandler keeps SIGTERM's default action, so the kit's end-of-stream signal ends the
    // process.
    if (std::strcmp(mode, "nohandler") != 0) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onTerm;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
    }
    csdk_settings.app_name = "EndChild";
    csdk_settings.mode = CSDK_MODE_YUV420;
    csdk_settings.enabled = 1;
    if (csdk_init() != 0)
        return fault(3, "csdk_init failed", 0);
    csdk_vframe* f = csdk_get_vframe(csdk.video);
    if (!f)
        return fault(4, "no frame", 0);
    // Each frame's first byte holds its number, so the first frame must read 0.
    if (csdk_vframe_ptr(f)[0] != 0)
        return fault(5, "first frame is not frame 0", csdk_vframe_ptr(f)[0]);

    // The video has 5 frames, 0 to 4.
    if (std::strcmp(mode, "stop") == 0 || std::strcmp(mode, "nohandler") == 0) {
        // Frames 1 to 4 must arrive in order, with no signal yet.
        for (int want = 1; want <= 4; ++want) {
            const int rc = csdk_refresh_vframe(f);
            if (rc != 0)
                return fault(10, "refresh failed before the end", rc);
            if (csdk_vframe_ptr(f)[0] != want)
                return fault(11, "frames out of order", csdk_vframe_ptr(f)[0]);
            if (gTerms != 0)
                return fault(12, "SIGTERM before the end", want);
        }
        int rc = csdk_refresh_vframe(f);  // past the end: SIGTERM, and the last frame
        if (rc != 0)
            return fault(13, "refresh at the end failed", rc);
        // By now exactly one SIGTERM must have been counted, while the refresh still returned 0.
        if (gTerms != 1)
            return fault(14, "no SIGTERM at the end", gTerms);
        if (csdk_vframe_ptr(f)[0] != 4)
            return fault(15, "not the last frame at the end", csdk_vframe_ptr(f)[0]);
        // A further refresh must repeat frame 4 without a second SIGTERM.
        rc = csdk_refresh_vframe(f);
        if (rc != 0)
            return fault(16, "later refresh failed", rc);
        if (csdk_vframe_ptr(f)[0] != 4)
            return fault(17, "later refresh not the last frame", csdk_vframe_ptr(f)[0]);
        if (gTerms != 1)
            return fault(18, "SIGTERM raised again", gTerms);
    } else if (std::strcmp(mode, "loop") == 0) {
        // Twelve refreshes pass the end twice, and the number must follow i % 5: refresh 5 gives
        // frame 0 and refresh 12 gives frame 2, with no SIGTERM at any point.
        for (int i = 1; i <= 12; ++i) {
            const int rc = csdk_refresh_vframe(f);
            if (rc != 0)
                return fault(20, "refresh failed", rc);
            if (csdk_vframe_ptr(f)[0] != i % 5)
                return fault(21, "loop out of order", csdk_vframe_ptr(f)[0]);
        }
        if (gTerms != 0)
            return fault(22, "SIGTERM while looping", gTerms);
    } else if (std::strcmp(mode, "fail") == 0) {
        for (int want = 1; want <= 4; ++want)
            if (csdk_refresh_vframe(f) != 0)
                return fault(30, "refresh failed before the end", want);
        // The fifth refresh must return CSDK_ERR_END and leave frame 4 in the buffer.
        int rc = csdk_refresh_vframe(f);
        if (rc != CSDK_ERR_END)
            return fault(31, "refresh at the end did not fail", rc);
        if (csdk_vframe_ptr(f)[0] != 4)
            return fault(32, "frame changed by the failed refresh", csdk_vframe_ptr(f)[0]);
        // Later refreshes need only return nonzero, not CSDK_ERR_END in particular.
        rc = csdk_refresh_vframe(f);
        if (rc == 0)
            return fault(33, "later refresh did not fail", rc);
        if (gTerms != 0)
            return fault(34, "SIGTERM in fail mode", gTerms);
    } else {
        return fault(2, "unknown argument", 0);
    }
    // Reached only when every check passed; the frame is freed before csdk_deinit and the program
    // exits with status 0.
    csdk_free_vframe(f);
    csdk_deinit();
    return 0;
}
