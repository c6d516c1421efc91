/*
 * csdk.h: the camera kit (libsdk.so) as our programs see it.
 *
 * Contract: a program fills the global record `csdk_settings`, calls
 * `csdk_init`, reads and sets the video size through the video handle
 * `csdk.video`, takes frames, asks the day/night handle `csdk.daynight` about
 * day/night and infrared state, sends application events, and ends with
 * `csdk_deinit`. Every call but `csdk_strerr` requires a started kit.
 *
 * Threads: the calls are made by the program's main thread. The day/night and
 * infrared callbacks run on a thread of the kit; they may read the day/night
 * handle's state. No callback runs after `csdk_deinit` has returned.
 *
 * Frames: a frame handle holds one frame from the moment it is taken. Its
 * bytes stay valid and unchanged until that handle's next refresh or its
 * release, so a program may wrap them without copying.
 *
 * On a camera the vendor's library takes the place of this one at link time;
 * on a PC, platform/sdk builds a stand-in (see its README.md).
 */
#ifndef CSDK_H
#define CSDK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define CSDK_API __attribute__((visibility("default")))
#else
#define CSDK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Day/night state, as answered by csdk_get_daynight_mode and passed to the
 * day/night callback. Any other value means "unknown". */
typedef int32_t csdk_daynight;
#define CSDK_DAY 1
#define CSDK_NIGHT 2

/* Frame modes (csdk_settings.mode). */
#define CSDK_MODE_JPEG 1   /* every frame is one complete JPEG image */
#define CSDK_MODE_YUV420 2 /* luma plane, then interleaved chroma pairs */

/* Mode 2 frames: w*h luma bytes (rows of w), then ceil(h/2) rows of
 * 2*ceil(w/2) bytes holding one chroma pair per 2x2 block of pixels. Each
 * pair is U first, then V. Colour conversions read the pair through this
 * constant: 1 = (U, V), 0 would be (V, U). */
#define CSDK_CHROMA_U_FIRST 1

/* Bits of csdk_settings.flags. The kit records them; they change nothing in
 * how frames are made. Bits 0, 2 and 4 (CSDK_FLAGS_UNUSED) have no meaning
 * and are cleared by programs that set up a plain video client. */
#define CSDK_FLAG_VIDEO 0x02u    /* the program reads a video stream */
#define CSDK_FLAG_EVENTS 0x08u   /* the program sends application events */
#define CSDK_FLAG_SNAPSHOT 0x80u /* the program takes single pictures */
#define CSDK_FLAGS_UNUSED 0x15u

/* Error codes of csdk_init and csdk_refresh_vframe; csdk_strerr gives the
 * text (the kit may answer other codes too). */
#define CSDK_ERR_FAILED (-1)  /* the call failed */
#define CSDK_ERR_CONFIG (-2)  /* the kit's configuration is not valid */
#define CSDK_ERR_SOURCE (-3)  /* the video source cannot be read */
#define CSDK_ERR_STARTED (-4) /* csdk_init on a started kit */
#define CSDK_ERR_MODE (-5)    /* csdk_settings.mode is not 1 or 2 */
#define CSDK_ERR_EVENT (-6)   /* an event could not be delivered */
#define CSDK_ERR_END (-7)     /* the video source has ended */

/* The settings record, filled before csdk_init (40 bytes on 32-bit ARM:
 * offsets 0, 4, 8, 12, 13, 16, 20, 24, 25, 28, 32, 36). Text members may be
 * null; the kit keeps no copy past csdk_init. The callbacks are used only
 * when use_callbacks is 1, each only when set. */
typedef struct csdk_settings_s {
    const char* app_name;    /* application name */
    const char* vendor_name; /* vendor name */
    int32_t mode;            /* CSDK_MODE_JPEG or CSDK_MODE_YUV420 */
    uint8_t enabled;         /* 1 in every program */
    uint8_t flags;           /* CSDK_FLAG_* bits */
    uint8_t reserved14[2];
    const char* log_file;     /* file for the kit's messages */
    const char* err_log_file; /* file for the kit's error messages */
    uint8_t reserved24;
    uint8_t use_callbacks; /* 1: register the callbacks below */
    uint8_t reserved26[2];
    void (*on_daynight)(csdk_daynight mode); /* day/night mode changed */
    void (*on_ircut)(bool on);               /* IR-cut filter moved */
    void (*on_irled)(bool on);               /* IR LEDs switched */
} csdk_settings_t;

typedef struct csdk_video csdk_video;   /* the video device */
typedef struct csdk_vframe csdk_vframe; /* one frame handle */
typedef struct csdk_dn csdk_dn;         /* the day/night and infrared device */

/* The kit's handles, valid between csdk_init and csdk_deinit (20 bytes on
 * 32-bit ARM: the video handle first, the day/night handle at byte 16). */
typedef struct csdk_s {
    csdk_video* video;
    void* reserved[3];
    csdk_dn* daynight;
} csdk_t;

CSDK_API extern csdk_settings_t csdk_settings;
CSDK_API extern csdk_t csdk;

/* Starts the kit from csdk_settings: 0, or an error code. */
CSDK_API int csdk_init(void);
/* Stops the kit; frame handles still held become invalid. */
CSDK_API void csdk_deinit(void);
/* Text of an error code; callable at any time, never null. */
CSDK_API const char* csdk_strerr(int code);

/* Delivers the offered sizes one per call in the kit's order: 0 with the
 * size filled, nonzero when there are no more (the next call starts over). */
CSDK_API int csdk_next_resolution(csdk_video* video, int* width, int* height);
/* Chooses the frame size: 0, or negative when refused. */
CSDK_API int csdk_set_resolution(csdk_video* video, int width, int height);

/* A frame handle already holding the current frame, or null. */
CSDK_API csdk_vframe* csdk_get_vframe(csdk_video* video);
/* Replaces the handle's frame with the newest one: 0, or an error code
 * (the handle then keeps its previous frame). */
CSDK_API int csdk_refresh_vframe(csdk_vframe* frame);
/* Releases a frame handle; it must not be used again. */
CSDK_API void csdk_free_vframe(csdk_vframe* frame);
CSDK_API const uint8_t* csdk_vframe_ptr(csdk_vframe* frame);
CSDK_API uint32_t csdk_vframe_width(csdk_vframe* frame);
CSDK_API uint32_t csdk_vframe_height(csdk_vframe* frame);
CSDK_API uint32_t csdk_vframe_size(csdk_vframe* frame); /* bytes */

/* Day/night and infrared state: nonzero = yes. */
CSDK_API csdk_daynight csdk_get_daynight_mode(csdk_dn* dn);
CSDK_API int csdk_is_ircut_supported(csdk_dn* dn);
CSDK_API int csdk_is_ircut_on(csdk_dn* dn);
CSDK_API int csdk_is_irled_supported(csdk_dn* dn);
CSDK_API int csdk_is_irled_enabled(csdk_dn* dn);
CSDK_API int csdk_is_irled_on(csdk_dn* dn);

/* Sends an application event: len bytes of payload (flags: 0). 0 = sent. */
CSDK_API int csdk_event_send(const char* payload, int flags, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* CSDK_H */
