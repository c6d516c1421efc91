// Coordinator: owner of the camera kit's life cycle, the frame loop and the
// alarm throttle in every analytics program. One is built per pass of the
// program's reload loop: constructor, initialize (starts the kit and sets
// the frame size), setEventGracePeriod, process (the frame loop, which
// stops the kit when it ends), destructor. The destructor never touches the
// kit; stopCamera does, for a pass that ends before process.
//
// Requests: the three process-wide events below outlive every Coordinator.
// signalHandler (SIGTERM, SIGINT, SIGUSR1) and the kit's day/night callback
// only signal or reset them, which is async-signal-safe and takes no lock.
// SIGUSR1 asks for a reload (configuration event, then stop event); SIGTERM
// and SIGINT ask for a stop and also raise a terminate flag that nothing
// clears, so that a stop is never lost between passes. The program's loop
// clears the stop and configuration events at the start of each pass
// (clearRequests), never initialize, so a request that comes while a pass
// starts up still counts.
//
// Alarms: onEvent turns the pipeline's events into alarms: a uid alarms once
// (it is then held while it keeps coming back within 15 s) and only when the
// grace period since the last alarm has run out. Each alarm goes to the kit
// (csdk_event_send with the fixed payload), to the log, and as time and
// number into html/event_time.json under CS_APP_HOME.
//
// The settings operations are static so that start-up can read and check
// the settings before any Coordinator exists; they keep no state.
//
// Threads: everything but the handler and the kit's callbacks runs on the
// main thread.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "Event.h"
#include "EventSpy.h"
#include "LogInterface.h"
#include "SettingsFile.h"
#include "SettingsGeometry.h"
#include "SimpleTracker.h"
#include "csdk.h"
#include "zu_image.h"
#include "zuml_Line2d.h"
#include "zust_Event.h"
#include "zutl_Countdown.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"
#include "zuvl_Resolution.h"

class Coordinator : public EventSpy::Listener, private LogInterface {
public:
    // What process answers.
    enum Result { kStop = 0, kReload = 1, kError = 2 };

    // Consecutive failed refreshes that stop the program.
    static const uint32_t kMaxRefreshFailures = 50;
    // How long a uid stays held after its alarm or its last repeat.
    static const uint32_t kEventHoldMs = 15000;
    // Frames at most this wide are processed in colour in day mode.
    static const uint32_t kMaxColourWidth = 192;

    // port: the client service's TCP port (0: none), handed to the
    // pipeline. logger: the program's (not owned; may be null). payload:
    // the text sent to the kit with every alarm.
    Coordinator(uint32_t port, zutl::Logger* logger, const zutl::String& payload);
    virtual ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // Starts the kit and sets the requested size (the smallest offered one
    // when none, or one the kit does not offer, is requested). True when
    // ready for process (at once when already initialised). False after an
    // ERR line; every failure after the kit started stops it again. A
    // reload requested meanwhile also answers false, with reloadRequested.
    bool initialize(const zuvl::Resolution& requested);
    // initialize answered false because a reload was requested.
    bool reloadRequested() const { return mReloadRequested; }
    // Stops the kit when initialize started it and process did not stop it
    // yet; for a pass that ends before process.
    void stopCamera();
    // For a fatal error once the Coordinator exists, before its line: stops
    // the camera (as stopCamera) and the pipeline's client service (port
    // closed, thread ended), so that the line is the program's last and no
    // client is taken after it. process does it itself for parameters
    // refused on the first frame.
    void stopBeforeFatal();

    // The frame loop: applies the parameters on the first good frame and
    // hands every frame to the pipeline until a stop. Answers kStop,
    // kReload (configuration change) or kError (not initialised, or the
    // parameters were refused: a fatal error, whose line comes after
    // stopBeforeFatal). The kit is stopped whenever it was started.
    int process(const SimpleTracker::Params& params);

    // The least time between two alarms; -1 ms never expires (no alarm at
    // all); anything else is held to 0..0xFFFFFFFE ms. The first eligible
    // event after this call alarms at once.
    void setEventGracePeriod(const zutl::ElapsedTime& period);
    // The alarm throttle (main thread, in the pipeline's order).
    void onEvent(const Event& event) override;

    // Replaces the 1 s pauses after a failed refresh (tests). The default
    // waits for the stop event up to the time, so a stop ends a pause.
    void setPause(std::function<void(uint32_t ms)> pause) { mPause = pause; }

    // Number of alarms sent so far.
    uint32_t eventCount() const { return mEventCount; }
    // The frame loop's pipeline (tests read its state).
    SimpleTracker& tracker() { return mTracker; }

    // ---- process-wide requests ----
    // Installs signalHandler for SIGTERM, SIGINT and SIGUSR1 (SA_SIGINFO).
    static void installSignalHandler();
    static void signalHandler(int signal, siginfo_t* info, void* context);
    // Clears the stop and configuration events (start of a pass).
    static void clearRequests();
    // A SIGTERM or SIGINT came at some time.
    static bool terminateRequested() { return sTerminate.load(); }
    static void requestStop() { mStopEvent.signal(); }
    static void requestReload();
    static bool dayMode() { return mDayMode.wait(0); }

    // The kit's callbacks.
    static void onDayNight(csdk_daynight mode);
    static void onIRCut(bool on);
    static void onIRLed(bool on);
    // "day" for 1, "night" for 2, "unknown" otherwise.
    static zutl::String getDayNightMode(csdk_daynight mode);

    // ---- settings (no Coordinator needed) ----
    // Reads the settings file under the folder that CS_APP_HOME names (an
    // unset variable gives the empty text) into the map, which is not
    // cleared; logs through the logger (may be null). False after an ERR
    // line when no file could be read or parsed.
    static bool loadXML(zutl::Logger* logger, SettingsMap& settings);
    // The zones value of the settings into polygons appended to the list.
    static bool parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones);
    // The line value of the settings into the segment.
    static bool parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line);

    static zust::Event& mStopEvent;
    static zust::Event& mConfigEvent;
    static zust::Event& mDayMode;

private:
    using LogInterface::log;
    void log(zutl::LogType level, const char* format, ...) __attribute__((__format__(__printf__, 3, 4)));
    void flushLog();
    // Releases the frame handle (when one is held) and stops the kit.
    void releaseKit(csdk_vframe*& frame, bool logSteps);
    // Puts one kit frame into the frame as "Native Image" (through the
    // colour work image, or the luma plane wrapped); answers the colour flag.
    bool storeFrame(const uint8_t* bytes, uint32_t width, uint32_t height, uint64_t size, zu_image& colour,
                    ProcessFrame& frame);
    void writeEventTime(const Event& event);
    void purgeHolds();

    static std::atomic<bool> sTerminate;

    SimpleTracker mTracker;
    bool mInitialized;
    bool mReloadRequested;
    zutl::String mPayload;
    std::map<int32_t, zutl::Countdown> mEventHolds;
    uint32_t mEventCount;
    zutl::Countdown mGracePeriod;
    zutl::String mEventTimePath;
    std::function<void(uint32_t)> mPause;
};
