/*
 * Runs the camera side of one program pass. initialize starts the kit, picks a frame size from the
 * ones the kit offers and reads the day/night state; process then pulls kit frames in a loop,
 * hands each to the tracker, sends its events through onEvent, and stops the kit on the way out.
 * Three static events carry stop, reload and day/night requests from the signal handler and the
 * kit's callbacks to the main-thread loop, which polls them with zero-time waits. Alarms are
 * throttled by a hold map per uid and one shared grace countdown, and each alarm sent rewrites the
 * event-time file.
 */
#include "Coordinator.h"

#include <signal.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <set>

#include "FrameNames.h"
#include "KitStart.h"
#include "MovingObjectParams.h"
#include "SettingsStart.h"
#include "zu_conversion.h"
#include "zu_cstring.h"
#include "zusl_Set.h"
#include "zutl_Integer.h"
#include "zutl_LogicClock.h"
#include "zutl_ReplaceFile.h"
#include "zutl_TimeStamp.h"
#include "zutl_Url.h"

// Never destroyed: a signal may still arrive while static destructors run.
zust::Event& Coordinator::mStopEvent = *new zust::Event(true, false);
zust::Event& Coordinator::mConfigEvent = *new zust::Event(true, false);
zust::Event& Coordinator::mDayMode = *new zust::Event(true, true);
// Set only by SIGTERM and SIGINT and never reset, so the program's loop still sees a stop that
// came just before clearRequests wiped the stop event.
std::atomic<bool> Coordinator::sTerminate(false);

namespace {

// After a failed refresh, process pauses this long before fetching the frame handle again, and
// again unless the failure limit is reached: up to about two seconds per failure, cut short by a
// stop.
const uint32_t kRefreshPauseMs = 1000;
// How long flushLog lets the logger write out its pending lines.
const uint32_t kFlushMs = 1500;
// The period that setEventGracePeriod stores to mean no alarms at all; onEvent tests for it before
// the expiry test.
const uint32_t kNeverMs = zutl::Countdown::NEVER;

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(CSDK_CHROMA_U_FIRST, "the kit's chroma pairs must come U first, as the frame conversion reads them");

// Formats a size as WIDTHxHEIGHT: 640 and 480 give "640x480".
zutl::String sizeText(int32_t width, int32_t height) { return zutl::String::fromFormat("%dx%d", width, height); }

}  // namespace

// The tracker gets the port for its client service. The grace countdown starts at 0 ms until
// setEventGracePeriod sets the real period. The event-time path is fixed here, once per
// Coordinator.
Coordinator::Coordinator(uint32_t port, zutl::Logger* logger, const zutl::String& payload)
    : mTracker(logger, port, true),
      mInitialized(false),
      mReloadRequested(false),
      mPayload(payload),
      mEventCount(0),
      mGracePeriod(0u),
      mEventTimePath(zutl::String::fromEnvVarible("CS_APP_HOME") + "/html/event_time.json")
{
    // mLogger is not declared in Coordinator itself, so it is set in the body; log and flushLog
    // read it.
    mLogger = logger;
    // The default pause waits on the stop event, so a stop or reload during the back-off ends the
    // wait early; setPause replaces it.
    mPause = [](uint32_t ms) { mStopEvent.wait(ms); };
}

Coordinator::~Coordinator() {}

void Coordinator::log(zutl::LogType level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zutl::logFormatted(mLogger, level, zutl::String(), format, args);
    va_end(args);
}

void Coordinator::flushLog()
{
    // The logger may be null; otherwise this blocks for up to 1500 ms while the lines are written.
    if (mLogger != nullptr)
        mLogger->pumpNow(kFlushMs);
}

// ---- requests ----

void Coordinator::installSignalHandler()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    // SA_SIGINFO selects the three-argument handler form. The empty mask adds no signals blocked
    // while it runs. initialize calls this again each pass, which only registers the same handler
    // once more.
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = &Coordinator::signalHandler;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
}

void Coordinator::signalHandler(int signal, siginfo_t*, void*)
{
    // A reload raises the configuration event before the stop event, so code that wakes on the
    // stop already finds the configuration event set when it checks it.
    if (signal == SIGUSR1) {
        mConfigEvent.signal();
        mStopEvent.signal();
        return;
    }
    // The flag is stored before the stop is signalled, so anything woken by the stop can already
    // see the flag.
    sTerminate.store(true);
    mStopEvent.signal();
}

void Coordinator::clearRequests()
{
    // Leaves sTerminate and the day mode as they are.
    mStopEvent.reset();
    mConfigEvent.reset();
}

void Coordinator::requestReload()
{
    // Same order as the SIGUSR1 branch of signalHandler.
    mConfigEvent.signal();
    mStopEvent.signal();
}

void Coordinator::onDayNight(csdk_daynight mode)
{
    // Any other mode leaves the last day/night state in place.
    if (mode == CSDK_DAY)
        mDayMode.signal();
    else if (mode == CSDK_NIGHT)
        mDayMode.reset();
}

// Registered so the kit has callbacks to call; both ignore the value.
void Coordinator::onIRCut(bool) {}

void Coordinator::onIRLed(bool) {}

zutl::String Coordinator::getDayNightMode(csdk_daynight mode)
{
    if (mode == CSDK_DAY)
        return "day";
    if (mode == CSDK_NIGHT)
        return "night";
    return "unknown";
}

// ---- the kit ----

bool Coordinator::initialize(const zuvl::Resolution& requested)
{
    if (mInitialized)
        return true;
    // Cleared so a reload flag from an earlier false answer does not carry into this attempt.
    mReloadRequested = false;
    // The stop and configuration events are cleared by the program's loop
    // before the pass began: a request that came since must not be lost.
    mDayMode.signal();
    installSignalHandler();
    // The callbacks go into the kit's global settings before csdk_init, so day/night changes are
    // reported from the start.
    csdk_settings.use_callbacks = 1;
    csdk_settings.on_daynight = &Coordinator::onDayNight;
    csdk_settings.on_ircut = &Coordinator::onIRCut;
    csdk_settings.on_irled = &Coordinator::onIRLed;

    // On failure the kit never started, so nothing is released here.
    const int code = csdk_init();
    if (code != 0) {
        log(zutl::LOG_ERR, "Error initializing video SDK error code = %d: %s", code, csdk_strerr(code));
        flushLog();
        return false;
    }
    // No frame exists yet; releaseKit takes the handle by reference and frees it only when
    // non-null.
    csdk_vframe* noFrame = nullptr;

    // The set keeps the offered sizes unique and ordered; collectOfferedSizes already drops
    // non-positive ones.
    std::set<zuvl::Resolution> offered;
    collectOfferedSizes(offered);
    if (offered.empty()) {
        log(zutl::LOG_ERR, "Unable to find any resolutions");
        releaseKit(noFrame, false);
        return false;
    }
    const zuvl::Resolution chosen = chooseResolution(offered, requested);
    // The two lines tell "none requested" apart from "requested but replaced"; a requested size
    // that is offered logs nothing extra here.
    if (!requested.isPositive()) {
        log(zutl::LOG_INFO, "No resolution specified, using %s",
            sizeText(chosen.getWidth(), chosen.getHeight()).c_str());
    } else if (chosen != requested) {
        // A size was asked for: say which, so that the log does not claim
        // there was none.
        log(zutl::LOG_INFO, "Resolution %s is not offered by the camera, using %s",
            sizeText(requested.getWidth(), requested.getHeight()).c_str(),
            sizeText(chosen.getWidth(), chosen.getHeight()).c_str());
    }
    const zutl::String chosenText = sizeText(chosen.getWidth(), chosen.getHeight());
    if (csdk_set_resolution(csdk.video, chosen.getWidth(), chosen.getHeight()) < 0) {
        log(zutl::LOG_ERR, "Unable to set resolution to %s", chosenText.c_str());
        releaseKit(noFrame, false);
        return false;
    }
    log(zutl::LOG_INFO, "Set resolution to %s", chosenText.c_str());

    // Checked only once the kit is up, so a stop or reload that came during start-up is not lost.
    // The configuration event tells a reload from a stop, and in both cases the kit is stopped
    // again.
    if (mStopEvent.wait(0)) {
        if (mConfigEvent.wait(0)) {
            // A reload that came while the pass started: the next pass
            // reads the settings again.
            mReloadRequested = true;
            log(zutl::LOG_STAT, "Configuration change detected ...");
        } else {
            log(zutl::LOG_ERR, "Stopping...");
        }
        releaseKit(noFrame, false);
        return false;
    }

    // mDayMode was forced to day above, so a mode other than day or night leaves it at day.
    const csdk_daynight mode = csdk_get_daynight_mode(csdk.daynight);
    if (mode == CSDK_DAY)
        mDayMode.signal();
    else if (mode == CSDK_NIGHT)
        mDayMode.reset();
    log(zutl::LOG_INFO, "Current Day/Night mode is %s", getDayNightMode(mode).c_str());
    const bool ircut = csdk_is_ircut_supported(csdk.daynight) != 0;
    log(zutl::LOG_INFO, "IR cut is %s", ircut ? "supported" : "not supported");
    if (ircut)
        log(zutl::LOG_INFO, "IR cut is %s", csdk_is_ircut_on(csdk.daynight) != 0 ? "on" : "off");
    const bool irled = csdk_is_irled_supported(csdk.daynight) != 0;
    log(zutl::LOG_INFO, "IR Led is %s", irled ? "supported" : "not supported");
    if (irled) {
        log(zutl::LOG_INFO, "IR Led is %s\n", csdk_is_irled_enabled(csdk.daynight) != 0 ? "enabled" : "disabled");
        log(zutl::LOG_INFO, "IR Led is %s\n", csdk_is_irled_on(csdk.daynight) != 0 ? "on" : "off");
    }
    // Set last, so every earlier false answer leaves the Coordinator uninitialised and makes
    // stopCamera a no-op.
    mInitialized = true;
    return true;
}

void Coordinator::releaseKit(csdk_vframe*& frame, bool logSteps)
{
    // The handle is nulled after freeing, so a second call cannot free it twice. Clearing
    // mInitialized makes a later stopCamera do nothing.
    if (frame != nullptr) {
        if (logSteps)
            log(zutl::LOG_INFO, "Freeing vframe ...");
        csdk_free_vframe(frame);
        frame = nullptr;
    }
    if (logSteps)
        log(zutl::LOG_INFO, "Unloading SDK ...");
    csdk_deinit();
    if (logSteps)
        log(zutl::LOG_INFO, "SDK Unloaded");
    mInitialized = false;
}

void Coordinator::stopCamera()
{
    // Keeps a kit that initialize never started, or that process already released, from being
    // deinitialised again.
    if (!mInitialized)
        return;
    csdk_vframe* noFrame = nullptr;
    releaseKit(noFrame, true);
}

void Coordinator::stopBeforeFatal()
{
    // The camera stops first, then the client service: the same order process uses for refused
    // parameters.
    stopCamera();
    mTracker.stopClientService();
}

bool Coordinator::storeFrame(const uint8_t* bytes, uint32_t width, uint32_t height, uint64_t size, zu_image& colour,
                             ProcessFrame& frame)
{
    // NV21 at 176x144 has 25344 luma bytes and 2*88*72 = 12672 chroma bytes, so colour needs at
    // least 38016. Odd sizes round up: a width of 175 still gives 88 chroma columns.
    const uint64_t lumaBytes = static_cast<uint64_t>(width) * height;
    const uint64_t chromaBytes = 2ull * ((width + 1) / 2) * ((height + 1) / 2);
    frame.mResolution = zuvl::Resolution(static_cast<int32_t>(width), static_cast<int32_t>(height));
    const zutl::String native = sizeText(static_cast<int32_t>(width), static_cast<int32_t>(height));
    // A frame too short for its chroma plane travels in grey.
    if (width <= kMaxColourWidth && size >= lumaBytes + chromaBytes && mDayMode.wait(0) &&
        zu_ensure_image(&colour, width, height, 4) == 1) {
        convertYUV420_NV21toARGB8888(bytes, colour);
        frame.setAttribute(FrameAttribute::NativeResolution, native);
        frame.setBGRY(FrameImage::Native, colour);
        return true;
    }
    // The luma plane wrapped as it is; the frame keeps a copy of it.
    zu_image luma{};
    luma.data = const_cast<uint8_t*>(bytes);
    luma.width = width;
    luma.height = height;
    luma.channels = 1;
    // The cast cannot truncate: process accepts a frame only when its 32-bit size is at least
    // width*height.
    luma.size = static_cast<uint32_t>(lumaBytes);
    frame.setAttribute(FrameAttribute::NativeResolution, native);
    frame.setImage(FrameImage::Native, luma, 2);
    return false;
}

int Coordinator::process(const SimpleTracker::Params& params)
{
    // Nothing was started, so nothing is released on this path.
    if (!mInitialized) {
        log(zutl::LOG_ERR, "Not initialized");
        return kError;
    }
    log(zutl::LOG_INFO, "Using denormalized sensitivity:  %f",
        static_cast<double>(MovingObjectParams::getBackgroundThreshold(params.sensitivity)));

    // The colour work image is reused across frames and freed on every way out.
    zu_image colour{};
    ProcessFrame frame;
    zusl::List<Event> events;
    // t0 anchors each frame's elapsed position; unsigned subtraction keeps positions right across
    // one wrap of the tick counter.
    const uint32_t t0 = zutl::LogicClock::tickcount();
    // A null handle ends the loop at its first check; releaseKit below still deinitialises the
    // kit.
    csdk_vframe* kitFrame = csdk_get_vframe(csdk.video);
    uint32_t failures = 0;
    bool applied = false;

    // The stop event is polled with a zero wait, so the loop never blocks here.
    while (!mStopEvent.wait(0)) {
        if (kitFrame == nullptr)
            break;
        bool good = csdk_refresh_vframe(kitFrame) == 0;
        uint32_t width = 0, height = 0, size = 0;
        const uint8_t* bytes = nullptr;
        if (good) {
            width = csdk_vframe_width(kitFrame);
            height = csdk_vframe_height(kitFrame);
            size = csdk_vframe_size(kitFrame);
            bytes = csdk_vframe_ptr(kitFrame);
            // A frame shorter than its luma plane cannot be read.
            good = bytes != nullptr && size >= static_cast<uint64_t>(width) * height;
        }
        // A bad refresh frees the handle and fetches a new one after a pause. failures counts
        // consecutive bad refreshes and any good frame resets it, so 50 in a row signal the stop
        // and the loop ends at its next check. A null handle fetched here ends the loop at its
        // top.
        if (!good) {
            log(zutl::LOG_ERR, "csdk_refresh_vframe failed.");
            csdk_free_vframe(kitFrame);
            mPause(kRefreshPauseMs);
            kitFrame = csdk_get_vframe(csdk.video);
            ++failures;
            if (failures < kMaxRefreshFailures) {
                mPause(kRefreshPauseMs);
            } else {
                log(zutl::LOG_ERR, "Stopping application ...");
                mStopEvent.signal();
            }
            continue;
        }
        // The parameters are applied once, on the first good frame, so a kit that never delivers
        // one never has them checked.
        if (!applied) {
            applied = true;
            if (!mTracker.setParameters(params)) {
                // The program ends on this line: the client service would
                // else still take clients, and log about them, after it.
                releaseKit(kitFrame, false);
                zu_free_image(&colour);
                stopBeforeFatal();
                log(zutl::LOG_ERR, "Unable to set parameters:  %s\n", mTracker.mLastError.c_str());
                flushLog();
                return kError;
            }
        }
        // The same ProcessFrame is cleared and refilled for every frame.
        frame.clear();
        const bool isColour = storeFrame(bytes, width, height, size, colour, frame);
        const uint32_t position = zutl::LogicClock::tickcount() - t0;
        frame.setTimePosition(zutl::TimeStamp::systemTime(), zutl::ElapsedTime(position));
        events.clear();
        // A frame the tracker fails on is only logged; its events are dropped and the loop goes
        // on.
        if (!mTracker.process(frame, isColour, events)) {
            log(zutl::LOG_ERR, mTracker.mLastError);
        } else {
            for (const Event& event : events)
                onEvent(event);
        }
        failures = 0;
    }

    // A stop and a reload both end here. The configuration event decides the answer and is left
    // set for the program's loop to clear.
    releaseKit(kitFrame, true);
    zu_free_image(&colour);
    const bool reload = mConfigEvent.wait(0);
    if (reload)
        log(zutl::LOG_STAT, "Configuration change detected ...");
    flushLog();
    if (reload)
        return kReload;
    log(zutl::LOG_INFO, "Exiting ...");
    return kStop;
}

// ---- alarms ----

void Coordinator::setEventGracePeriod(const zutl::ElapsedTime& period)
{
    // -1 stores kNeverMs, so onEvent sends nothing. Other values are clamped to 0..kNeverMs-1: -5
    // gives 0 and 3000 gives 3000, so no finite period can turn into never.
    const int64_t ms = period.mMilliseconds;
    uint32_t held;
    if (ms == -1)
        held = kNeverMs;
    else
        held = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(ms, 0), kNeverMs - 1));
    mGracePeriod.setPeriod(held);
    // Expired at once, so the first eligible event after configuration alarms without waiting.
    mGracePeriod.expire();
}

void Coordinator::onEvent(const Event& event)
{
    const int32_t uid = static_cast<int32_t>(event.mUid);
    auto held = mEventHolds.find(uid);
    // A held uid only renews its hold. It neither alarms nor restarts the grace period, so a uid
    // seen every 10 s alarms only once.
    if (held != mEventHolds.end()) {
        held->second.restart();
    } else if (mGracePeriod.getPeriod() != kNeverMs && mGracePeriod.isExpired()) {
        const int answer = csdk_event_send(mPayload.c_str(), 0, mPayload.size());
        // After a failed send nothing is counted or held and purgeHolds is skipped, so the same
        // uid can try again on its next event.
        if (answer != 0) {
            log(zutl::LOG_ERR, "Error sending APP event: %d", answer);
            return;
        }
        zusl::Set<zutl::Integer> ids;
        event.getObjectIDs(zutl::url(event.mOrigin), ids);
        zutl::String joined;
        // The object ids are joined into a comma list such as "3,7" for the log line.
        for (const zutl::Integer& id : ids) {
            if (!joined.empty())
                joined += ",";
            joined += zutl::String::fromInteger(id.getValue());
        }
        ++mEventCount;
        log(zutl::LOG_INFO, "Sending Event %d (Confidence %d) for Object ID(s) %s", static_cast<int>(mEventCount),
            static_cast<int>(event.mConfidence), joined.c_str());
        writeEventTime(event);
        // The hold starts only after a successful send. Holds are per uid; the grace period is
        // shared by all uids.
        mEventHolds[uid] = zutl::Countdown(kEventHoldMs);
        mGracePeriod.restart();
    }
    // Runs after every event, so expired holds are removed only when events arrive.
    purgeHolds();
}

void Coordinator::writeEventTime(const Event& event)
{
    // The line written looks like {"event_time":"<start in ISO8601>","event_id":4}; event_id
    // matches the count just logged.
    const zutl::String text =
        zutl::String::fromFormat("{\"event_time\":\"%s\",\"event_id\":%d}\n",
                                 event.mStart.first.toString("ISO8601").c_str(), static_cast<int>(mEventCount));
    // A failed write is logged, but the alarm already sent and counted stands.
    if (!zutl::replaceFile(mEventTimePath.c_str(), text.data(), text.size()))
        log(zutl::LOG_ERR, "Unable to write %s", mEventTimePath.c_str());
}

void Coordinator::purgeHolds()
{
    // erase answers the next iterator, so removing entries does not break the walk.
    for (auto it = mEventHolds.begin(); it != mEventHolds.end();) {
        if (it->second.isExpired())
            it = mEventHolds.erase(it);
        else
            ++it;
    }
}

// ---- settings ----

bool Coordinator::loadXML(zutl::Logger* logger, SettingsMap& settings)
{
    return readSettingsFile(logger, zutl::String::fromEnvVarible("CS_APP_HOME"), settings);
}

bool Coordinator::parseZones(const zutl::String& xml, zusl::List<zuml::Polygon2D<float>>& zones)
{
    // The leading :: calls the free function of the same name, not this member.
    return ::parseZones(xml, zones);
}

bool Coordinator::parseLine(const zutl::String& xml, zuml::LineSegment2D<float>& line)
{
    return ::parseLine(xml, line);
}
