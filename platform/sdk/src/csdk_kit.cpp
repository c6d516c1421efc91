// The stand-in kit's calls. One process-wide kit state, guarded by one lock;
// the day/night answers are atomics so that callbacks on the kit's thread
// can read them while the caller's thread waits for a frame.
//
// The "session" (scene clock, frame and call counters, event numbers,
// day/night state) outlives csdk_deinit: a program that stops and starts the
// kit again with the same CSDK_SIM_* variables continues where it was.

#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "csdk.h"
#include "csdk_callbacks.h"
#include "csdk_config.h"
#include "csdk_image.h"
#include "csdk_scene.h"
#include "csdk_source.h"
#include "csdk_trace.h"
#include "csdk_y4m.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
// The camera's programs are built against this layout (32-bit ARM).
static_assert(offsetof(csdk_settings_t, app_name) == 0, "app_name at 0");
static_assert(offsetof(csdk_settings_t, vendor_name) == 4, "vendor_name at 4");
static_assert(offsetof(csdk_settings_t, mode) == 8, "mode at 8");
static_assert(offsetof(csdk_settings_t, enabled) == 12, "enabled at 12");
static_assert(offsetof(csdk_settings_t, flags) == 13, "flags at 13");
static_assert(offsetof(csdk_settings_t, log_file) == 16, "log_file at 16");
static_assert(offsetof(csdk_settings_t, err_log_file) == 20, "err_log_file at 20");
static_assert(offsetof(csdk_settings_t, reserved24) == 24, "reserved byte at 24");
static_assert(offsetof(csdk_settings_t, use_callbacks) == 25, "use_callbacks at 25");
static_assert(offsetof(csdk_settings_t, on_daynight) == 28, "on_daynight at 28");
static_assert(offsetof(csdk_settings_t, on_ircut) == 32, "on_ircut at 32");
static_assert(offsetof(csdk_settings_t, on_irled) == 36, "on_irled at 36");
static_assert(sizeof(csdk_settings_t) == 40, "settings record of 40 bytes");
static_assert(offsetof(csdk_t, video) == 0, "video handle first");
static_assert(offsetof(csdk_t, daynight) == 16, "day/night handle at 16");
static_assert(sizeof(csdk_t) == 20, "handle record of 20 bytes");
#endif

// The program fills csdk_settings before csdk_init, which reads the mode, use_callbacks and the
// callback pointers from it. csdk receives the two handles when csdk_init succeeds.
csdk_settings_t csdk_settings = {};
csdk_t csdk = {};

// Only the addresses of these objects matter. requireVideo and requireDn compare what the caller
// passes against the pointers kept in csdk.
struct csdk_video {
    int unused;
};
struct csdk_dn {
    int unused;
};

// A frame handle. Handles are never reused, so a stale one is always
// recognised; their buffers go back to a pool for the next handle.
struct csdk_vframe {
    // Taken from Kit::nextSerial and shown in trace lines, so that the lines of one handle can be
    // followed.
    uint32_t serial = 0;
    bool live = false;
    int64_t index = -1;        // scene index of the frame held
    int64_t sourceIndex = -1;  // frame of the source it shows
    int width = 0, height = 0, mode = 0;
    // Points into yuv or into jpeg, depending on mode. It is cleared when the handle is released
    // and when a JPEG encode fails.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> yuv, jpeg, row;
};

namespace csdksim {
namespace {

// Uses the monotonic clock, so changes to the wall clock do not disturb pacing.
int64_t nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Sleeps until an absolute time of the monotonic clock; false when a signal
// cut the sleep short.
bool sleepUntil(int64_t deadlineNs)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    for (;;) {
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        if (rc == 0)
            return true;
        // A signal is reported rather than waited out. The refresh then delivers at once and marks
        // the wait as cut short in its trace line.
        if (rc == EINTR)
            return false;
        if (rc != EAGAIN)
            return true;  // nothing sensible to wait on: deliver
    }
}

struct Buffers {
    std::vector<uint8_t> yuv, jpeg, row;
};

// Holds everything that survives csdk_deinit. Kit::session keeps it, and initKit replaces it only
// when the fingerprint of the CSDK_SIM_* variables changes.
struct Session {
    std::string fingerprint;
    std::unique_ptr<Source> source;
    Planes native;
    // nativeIndex is the source frame held decoded in native, or -1 when native holds none.
    // renderNative skips the read when it is asked for the same frame again.
    int64_t nativeIndex = -1;
    bool clockStarted = false;
    int64_t t0 = 0;
    int64_t last = -1;  // scene index last delivered
    bool ended = false;
    bool sigtermRaised = false;
    uint64_t refreshCalls = 0, getCalls = 0, eventSends = 0;
    // Index of the first entry of config.scene.changes that has not been applied yet. It only
    // moves forward, as scene time passes.
    size_t nextChange = 0;
    FrameScaler scaler;
};

// EndFailed arises only under the Fail end rule and only on a refresh.
enum class Delivery { Ok, EndFailed, Error };

class Kit {
public:
    // Guards every member except the atomics below.
    std::mutex mutex;
    std::atomic<bool> started{false};
    Config config;
    std::unique_ptr<Session> session;
    Trace trace;
    CallbackThread callbacks;
    int width = 0, height = 0, mode = 0;
    size_t nextResolution = 0;
    uint32_t nextSerial = 1;
    // No handle is ever destroyed, so an address is never handed out twice and the pointers in
    // known never dangle. requireFrame can therefore tell a freed handle from a foreign one.
    std::deque<std::unique_ptr<csdk_vframe>> frames;  // every handle ever made
    std::unordered_set<csdk_vframe*> known;
    // Buffers of released handles. newFrame hands them to the next handle so that they need not be
    // allocated again.
    std::vector<Buffers> pool;
    // Holds the last text that fail stored for each code. csdk_strerr prefers it over the built-in
    // text.
    std::map<int, std::string> errorTexts;

    // Atomics so that the lock-free day/night queries and applyChanges, which runs under the lock,
    // can share them.
    std::atomic<int32_t> dayNight{1};
    std::atomic<bool> ircutSupported{true}, ircutOn{true};
    std::atomic<bool> irledSupported{true}, irledEnabled{true}, irledOn{false};

    // A caller's programming error ends the process with a trace line and a message on stderr,
    // instead of returning a code.
    [[noreturn]] void misuse(const char* call, const char* what)
    {
        trace.line("%s: misuse: %s", call, what);
        std::fprintf(stderr, "csdk: %s: %s\n", call, what);
        std::abort();
    }

    void requireStarted(const char* call)
    {
        if (!started.load())
            misuse(call, "the kit is not started (csdk_init must succeed first)");
    }
    void requireVideo(const char* call, csdk_video* video)
    {
        requireStarted(call);
        // Only the exact pointer that the kit published in csdk.video is accepted, so null, a copy
        // or a pointer from before csdk_deinit all end here.
        if (video == nullptr || video != csdk.video)
            misuse(call, "not the kit's video handle (csdk.video)");
    }
    void requireDn(const char* call, csdk_dn* dn)
    {
        requireStarted(call);
        if (dn == nullptr || dn != csdk.daynight)
            misuse(call, "not the kit's day/night handle (csdk.daynight)");
    }
    csdk_vframe* requireFrame(const char* call, csdk_vframe* f)
    {
        requireStarted(call);
        if (f == nullptr)
            misuse(call, "null frame handle");
        if (known.find(f) == known.end())
            misuse(call, "not a frame handle of this kit");
        // The handle is known but released, either by csdk_free_vframe or by csdk_deinit.
        if (!f->live)
            misuse(call, "frame handle used after csdk_free_vframe or csdk_deinit");
        return f;
    }

    // Stores the text for csdk_strerr and passes the code through, so callers can write return
    // fail(...).
    int fail(int code, const std::string& text)
    {
        errorTexts[code] = text;
        return code;
    }

    // Scene time of a scene index, in seconds.
    double sceneTime(int64_t k) const
    {
        // For example, at 10/1 fps index 25 falls at 2.5 s.
        return static_cast<double>(k) * session->source->fpsDen() / session->source->fpsNum();
    }
    // The monotonic time at which index k is due: t0 plus k frame periods. At 10/1 fps, k = 3
    // gives t0 + 300 ms.
    int64_t deadline(int64_t k) const
    {
        const double ns = static_cast<double>(k) * 1e9 * session->source->fpsDen() / session->source->fpsNum();
        return session->t0 + static_cast<int64_t>(ns);
    }
    // Takes the floor so that a frame is never given out before its deadline, and clamps to 0
    // before t0. At 10 fps, 250 ms after t0 gives index 2.
    int64_t newestAt(int64_t now) const
    {
        const double frames =
            static_cast<double>(now - session->t0) * session->source->fpsNum() / (1e9 * session->source->fpsDen());
        return frames < 0 ? 0 : static_cast<int64_t>(std::floor(frames));
    }

    bool renderNative(int64_t s)
    {
        Session& ses = *session;
        if (s == ses.nativeIndex)
            return true;
        // A negative index never reaches the source; it fails like a frame past the end.
        if (s >= 0 && ses.source->frame(static_cast<uint64_t>(s), ses.native)) {
            ses.nativeIndex = s;
            return true;
        }
        ses.nativeIndex = -1;  // a failed read may have left part of a frame
        return false;
    }

    // Applies, in order, every change whose time is at or before frame k. After skipped frames,
    // one call can apply several changes, and each one is posted to the callback thread. A
    // brightness change is only consumed here; continue skips both the trace line and the post.
    void applyChanges(int64_t k)
    {
        Session& ses = *session;
        const std::vector<TimedChange>& changes = config.scene.changes;
        const double t = sceneTime(k);
        while (ses.nextChange < changes.size() && changes[ses.nextChange].time <= t) {
            const TimedChange& c = changes[ses.nextChange++];
            switch (c.kind) {
            case TimedChange::DayNight:
                dayNight = c.value;
                trace.line("change daynight %d at %.3f s", c.value, c.time);
                break;
            case TimedChange::IrCut:
                ircutOn = c.value != 0;
                trace.line("change ircut %d at %.3f s", c.value, c.time);
                break;
            case TimedChange::IrLed:
                irledOn = c.value != 0;
                trace.line("change irled %d at %.3f s", c.value, c.time);
                break;
            case TimedChange::Brightness:
                continue;
            }
            callbacks.post(c.kind, c.value);
        }
    }

    // Puts scene frame k into the handle. failAtEnd: the end-of-stream rule
    // "fail" applies (refreshes); needTerm: set when SIGTERM must be raised.
    Delivery deliver(csdk_vframe* f, int64_t k, bool failAtEnd, bool& needTerm)
    {
        Session& ses = *session;
        int64_t s = k;
        bool atEnd = false;
        if (!renderNative(s)) {
            const int64_t count = ses.source->frameCount();
            // With no known positive frame count, there is nothing to wrap to or hold.
            if (count <= 0)
                return Delivery::Error;
            if (config.end == EndRule::Loop) {
                s = k % count;
            } else {
                atEnd = true;
                s = count - 1;
                // The end is traced only once per session.
                if (!ses.ended)
                    trace.line("end of stream after %lld frames", static_cast<long long>(count));
                ses.ended = true;
                // csdk_get_vframe passes false, so a new handle still receives the last frame
                // under Fail; only refreshes report the end.
                if (config.end == EndRule::Fail && failAtEnd)
                    return Delivery::EndFailed;
            }
            if (!renderNative(s))
                return Delivery::Error;
        }
        if (f->sourceIndex != s || f->width != width || f->height != height || f->mode != mode) {
            ses.scaler.prepare(ses.native.width, ses.native.height, width, height);
            f->yuv.resize(yuvFrameSize(width, height));
            ses.scaler.scale(ses.native, f->yuv.data());
            if (mode == CSDK_MODE_JPEG) {
                const size_t n = encodeJpeg(f->yuv.data(), width, height, f->row, f->jpeg);
                if (n == 0) {
                    // The JPEG buffer may have moved: the handle holds no frame now.
                    f->data = nullptr;
                    f->size = 0;
                    f->sourceIndex = -1;
                    return Delivery::Error;
                }
                f->data = f->jpeg.data();
                f->size = static_cast<uint32_t>(n);
            } else {
                f->data = f->yuv.data();
                f->size = static_cast<uint32_t>(f->yuv.size());
            }
            f->sourceIndex = s;
            f->width = width;
            f->height = height;
            f->mode = mode;
        }
        f->index = k;
        // last never moves back, even when an older index is delivered again.
        if (k > ses.last)
            ses.last = k;
        applyChanges(k);
        // SIGTERM is raised at most once per session, on the first delivery that reaches the end
        // under Stop.
        if (atEnd && config.end == EndRule::Stop && !ses.sigtermRaised) {
            ses.sigtermRaised = true;
            needTerm = true;
        }
        return Delivery::Ok;
    }

    bool openSession(std::string& error)
    {
        // The session is built apart and installed only on success. After a failed open, session
        // stays null, since initKit has already reset it.
        std::unique_ptr<Session> ses(new Session());
        ses->fingerprint = config.fingerprint;
        if (!config.source.empty()) {
            std::unique_ptr<Y4mSource> y4m = Y4mSource::open(config.source, error);
            if (!y4m)
                return false;
            ses->source = std::move(y4m);
        } else {
            ses->source.reset(new SceneSource(config.scene));
        }
        ses->native.resize(ses->source->width(), ses->source->height());
        session = std::move(ses);
        // The day/night answers go back to their configured values only for a new session. A
        // continued session keeps whatever its changes had set.
        dayNight = config.dayNight;
        ircutSupported = config.ircutSupported;
        ircutOn = config.ircutOn;
        irledSupported = config.irledSupported;
        irledEnabled = config.irledEnabled;
        irledOn = config.irledOn;
        return true;
    }

    // Gives the new handle a fresh serial and, when the pool has buffers, that pool entry's
    // buffers.
    csdk_vframe* newFrame()
    {
        frames.emplace_back(new csdk_vframe());
        csdk_vframe* f = frames.back().get();
        known.insert(f);
        f->serial = nextSerial++;
        f->live = true;
        if (!pool.empty()) {
            f->yuv.swap(pool.back().yuv);
            f->jpeg.swap(pool.back().jpeg);
            f->row.swap(pool.back().row);
            pool.pop_back();
        }
        return f;
    }

    // The handle stays in frames and in known with live false, so any later use of it is caught as
    // misuse.
    void releaseFrame(csdk_vframe* f)
    {
        f->live = false;
        f->data = nullptr;
        Buffers b;
        b.yuv.swap(f->yuv);
        b.jpeg.swap(f->jpeg);
        b.row.swap(f->row);
        pool.push_back(std::move(b));
    }
};

// Never destroyed: a program may leave without csdk_deinit while the kit's
// thread still runs.
Kit& kit()
{
    static Kit* k = new Kit();
    return *k;
}

// Used for codes that fail has never recorded a text for.
const char* builtInText(int code)
{
    switch (code) {
    case 0:
        return "success";
    case CSDK_ERR_FAILED:
        return "the call failed";
    case CSDK_ERR_CONFIG:
        return "invalid kit configuration";
    case CSDK_ERR_SOURCE:
        return "the video source cannot be read";
    case CSDK_ERR_STARTED:
        return "the kit is already started";
    case CSDK_ERR_MODE:
        return "unsupported frame mode";
    case CSDK_ERR_EVENT:
        return "the event could not be delivered";
    case CSDK_ERR_END:
        return "the video source has ended";
    default:
        return "unknown error";
    }
}

// Creates or truncates the file with mode 0644, and keeps writing after partial writes and EINTR
// until all len bytes are out.
bool writeFile(const std::string& path, const char* data, size_t len)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

// Takes no lock. It reads only atomics and the published handle.
int dnQuery(const char* call, csdk_dn* dn, const std::atomic<bool>& state)
{
    Kit& k = kit();
    k.requireDn(call, dn);
    const int v = state.load() ? 1 : 0;
    k.trace.line("%s -> %d", call, v);
    return v;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace
}  // namespace csdksim

using csdksim::Delivery;
using csdksim::dnQuery;
using csdksim::kit;

extern "C" {

// The order of steps is: reject a second start, read the configuration, open the trace, check the
// settings, then keep or open the session and start the callback thread. A failed readConfig
// returns before the trace is opened, so that failure leaves no trace line.
static int initKit()
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.started.load()) {
        k.trace.line("csdk_init -> %d (already started)", CSDK_ERR_STARTED);
        return CSDK_ERR_STARTED;
    }
    std::string error;
    csdksim::Config config;
    if (!csdksim::readConfig(config, error))
        return k.fail(CSDK_ERR_CONFIG, "invalid kit configuration: " + error);
    if (!k.trace.open(config.trace))
        return k.fail(CSDK_ERR_CONFIG, "invalid kit configuration: cannot open the trace file " + config.trace);
    const csdk_settings_t& s = csdk_settings;
    // Only a value of exactly 1 enables callbacks. Any other value leaves the pointers unused, and
    // the trace shows them as unset.
    const bool cbs = s.use_callbacks == 1;
    k.trace.line(
        "csdk_init app=%s vendor=%s mode=%d enabled=%u flags=0x%02x log=%s errlog=%s use_callbacks=%u "
        "on_daynight=%s on_ircut=%s on_irled=%s",
        csdksim::Trace::quoted(s.app_name).c_str(), csdksim::Trace::quoted(s.vendor_name).c_str(),
        static_cast<int>(s.mode), static_cast<unsigned>(s.enabled), static_cast<unsigned>(s.flags),
        csdksim::Trace::quoted(s.log_file).c_str(), csdksim::Trace::quoted(s.err_log_file).c_str(),
        static_cast<unsigned>(s.use_callbacks), cbs && s.on_daynight ? "set" : "unset",
        cbs && s.on_ircut ? "set" : "unset", cbs && s.on_irled ? "set" : "unset");

    int code = 0;
    if (config.initFails) {
        code = k.fail(config.initErrorCode, config.initErrorText);
    } else if (s.mode != CSDK_MODE_JPEG && s.mode != CSDK_MODE_YUV420) {
        code = k.fail(CSDK_ERR_MODE, "unsupported frame mode " + std::to_string(s.mode) + " (1 JPEG, 2 YUV 4:2:0)");
    } else if (!config.eventDir.empty() && !csdksim::isFolder(config.eventDir)) {
        code = k.fail(CSDK_ERR_CONFIG,
                      "invalid kit configuration: CSDK_SIM_EVENT_DIR=\"" + config.eventDir + "\" is not a folder");
    } else {
        // The configuration is taken over only when every check has passed.
        k.config = config;
        // With identical variables, the session from before csdk_deinit continues; otherwise a new
        // one starts from scene time 0.
        if (!k.session || k.session->fingerprint != config.fingerprint) {
            k.session.reset();
            if (!k.openSession(error))
                code = k.fail(CSDK_ERR_SOURCE, "the video source cannot be read: " + error);
        }
    }
    if (code != 0) {
        k.trace.line("csdk_init -> %d", code);
        return code;
    }
    // Each start resets the current size to the source's size and restarts the offered sizes from
    // the first.
    k.width = k.session->source->width();
    k.height = k.session->source->height();
    k.mode = s.mode;
    k.nextResolution = 0;
    csdksim::Callbacks callbacks;
    if (cbs) {
        callbacks.dayNight = s.on_daynight;
        callbacks.irCut = s.on_ircut;
        callbacks.irLed = s.on_irled;
    }
    // Static handles keep the same addresses across every start.
    static csdk_video video;
    static csdk_dn dn;
    csdk.video = &video;
    csdk.daynight = &dn;
    // This is set before the thread starts, because callbacks may call the day/night queries at
    // once, and those check started.
    k.started = true;
    k.callbacks.start(callbacks, &k.trace);
    k.trace.line("csdk_init -> 0 source %dx%d", k.width, k.height);
    return 0;
}

// A C entry point lets no exception out: an oversized scripted scene or a
// thread that cannot be started fails the call instead.
int csdk_init(void)
{
    try {
        return initKit();
    } catch (const std::exception& e) {
        csdksim::Kit& k = kit();
        std::lock_guard<std::mutex> lock(k.mutex);
        // A throw may come after started was set, so it is cleared again.
        k.started = false;
        return k.fail(CSDK_ERR_FAILED, std::string("the kit cannot start: ") + e.what());
    }
}

void csdk_deinit(void)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.requireStarted("csdk_deinit");
    if (k.callbacks.onThisThread())
        k.misuse("csdk_deinit", "called from a kit callback");
    unsigned held = 0;
    // Every handle still held becomes stale, and any later use of it aborts.
    for (csdk_vframe* f : k.known) {
        if (f->live) {
            ++held;
            k.releaseFrame(f);
        }
    }
    k.callbacks.stop();
    k.started = false;
    csdk.video = nullptr;
    csdk.daynight = nullptr;
    k.trace.line("csdk_deinit frames_held=%u", held);
}

const char* csdk_strerr(int code)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    const auto it = k.errorTexts.find(code);
    // The returned pointer refers to text kept in errorTexts or to a literal.
    return it != k.errorTexts.end() ? it->second.c_str() : csdksim::builtInText(code);
}

int csdk_next_resolution(csdk_video* video, int* width, int* height)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.requireVideo("csdk_next_resolution", video);
    if (!width || !height)
        k.misuse("csdk_next_resolution", "null width or height pointer");
    // With two offered sizes A and B, successive calls answer A, B, "no more", A, B, …. With
    // endlessResolutions they answer A, B, A, B, ….
    if (k.nextResolution >= k.config.resolutions.size() && k.config.endlessResolutions)
        k.nextResolution = 0;
    if (k.nextResolution >= k.config.resolutions.size()) {
        k.nextResolution = 0;
        k.trace.line("csdk_next_resolution -> 1 (no more)");
        return 1;
    }
    const csdksim::Resolution r = k.config.resolutions[k.nextResolution++];
    *width = r.width;
    *height = r.height;
    k.trace.line("csdk_next_resolution -> 0 %dx%d", r.width, r.height);
    return 0;
}

int csdk_set_resolution(csdk_video* video, int width, int height)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.requireVideo("csdk_set_resolution", video);
    // Sides are limited to between 1 and 4096.
    const int maxSide = 4096;
    const char* refusal = nullptr;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        refusal = "size out of range";
    } else if (k.config.onlyOffered) {
        bool offered = false;
        for (const csdksim::Resolution& r : k.config.resolutions)
            offered = offered || (r.width == width && r.height == height);
        if (!offered)
            refusal = "size not offered";
    }
    if (refusal) {
        k.trace.line("csdk_set_resolution %dx%d -> %d (%s)", width, height, CSDK_ERR_FAILED, refusal);
        return CSDK_ERR_FAILED;
    }
    // The new size takes effect at the next delivery. deliver sees that the handle's size differs
    // and rescales.
    k.width = width;
    k.height = height;
    k.trace.line("csdk_set_resolution %dx%d -> 0", width, height);
    return 0;
}

csdk_vframe* csdk_get_vframe(csdk_video* video)
{
    csdksim::Kit& k = kit();
    bool needTerm = false;
    csdk_vframe* f = nullptr;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        k.requireVideo("csdk_get_vframe", video);
        csdksim::Session& ses = *k.session;
        ++ses.getCalls;
        // With vframeNullAfter at 3, calls 1 to 3 get frames and every call after them gets null.
        if (k.config.vframeNull && ses.getCalls > k.config.vframeNullAfter) {
            k.trace.line("csdk_get_vframe -> null (injected)");
            return nullptr;
        }
        int64_t index = 0;
        int64_t skipped = 0;
        // The first call of a session starts the scene clock and gets index 0.
        if (!ses.clockStarted) {
            ses.clockStarted = true;
            ses.t0 = csdksim::nowNs();
        } else if (k.config.pace && !k.config.everyFrame) {
            // Gets the newest frame that is due, but never one older than the last delivered. For
            // example, last 4 and newest 7 give index 7 with 2 skipped.
            index = std::max(ses.last, k.newestAt(csdksim::nowNs()));
            skipped = std::max<int64_t>(0, index - ses.last - 1);
        } else {
            // Without skipping, a new handle shows the last delivered frame again; only refreshes
            // move forward.
            index = std::max<int64_t>(ses.last, 0);
        }
        f = k.newFrame();
        if (k.deliver(f, index, false, needTerm) != Delivery::Ok) {
            k.releaseFrame(f);
            k.trace.line("csdk_get_vframe -> null (source read error)");
            return nullptr;
        }
        k.trace.line("csdk_get_vframe -> frame %u index=%lld skipped=%lld", f->serial, static_cast<long long>(f->index),
                     static_cast<long long>(skipped));
    }
    // SIGTERM is raised after the lock is released, so a handler that calls the kit can take the
    // lock.
    if (needTerm) {
        k.trace.line("end of stream: SIGTERM raised");
        ::raise(SIGTERM);
    }
    return f;
}

int csdk_refresh_vframe(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    bool needTerm = false;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        csdk_vframe* f = k.requireFrame("csdk_refresh_vframe", frame);
        csdksim::Session& ses = *k.session;
        const uint64_t call = ++ses.refreshCalls;
        // A window from 3 to 5 fails calls 3, 4 and 5. With both limits at 0, no call fails,
        // because calls are counted from 1.
        if (call >= k.config.refreshFailFrom && call <= k.config.refreshFailTo) {
            k.trace.line("csdk_refresh_vframe frame %u -> %d (injected failure, call %llu)", f->serial, CSDK_ERR_FAILED,
                         static_cast<unsigned long long>(call));
            return CSDK_ERR_FAILED;
        }
        if (ses.ended && k.config.end == csdksim::EndRule::Fail) {
            k.trace.line("csdk_refresh_vframe frame %u -> %d (ended)", f->serial, CSDK_ERR_END);
            return CSDK_ERR_END;
        }
        // Without pacing, each refresh gives the next frame at once.
        int64_t index = ses.last + 1;
        int64_t skipped = 0;
        bool interrupted = false;
        // If a newer frame is already due, the refresh jumps to it and counts the frames skipped.
        // Otherwise it sleeps until the next frame's deadline. everyFrame sets newest to -1, so
        // every frame is waited for and none is skipped.
        if (k.config.pace) {
            const int64_t newest = k.config.everyFrame ? -1 : k.newestAt(csdksim::nowNs());
            if (newest > ses.last) {
                index = newest;
                skipped = newest - ses.last - 1;
            } else {
                // The sleep happens while the lock is held, so other locked calls wait along with
                // it.
                interrupted = !csdksim::sleepUntil(k.deadline(index));
            }
        }
        const Delivery d = k.deliver(f, index, true, needTerm);
        if (d != Delivery::Ok) {
            const int code = d == Delivery::EndFailed ? CSDK_ERR_END : CSDK_ERR_SOURCE;
            k.trace.line("csdk_refresh_vframe frame %u -> %d (%s)", f->serial, code,
                         d == Delivery::EndFailed ? "ended" : "source read error");
            return code;
        }
        k.trace.line("csdk_refresh_vframe frame %u -> 0 index=%lld skipped=%lld%s", f->serial,
                     static_cast<long long>(f->index), static_cast<long long>(skipped),
                     interrupted ? " (wait cut short by a signal)" : "");
    }
    if (needTerm) {
        k.trace.line("end of stream: SIGTERM raised");
        ::raise(SIGTERM);
    }
    return 0;
}

void csdk_free_vframe(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    csdk_vframe* f = k.requireFrame("csdk_free_vframe", frame);
    k.releaseFrame(f);
    k.trace.line("csdk_free_vframe frame %u", f->serial);
}

const uint8_t* csdk_vframe_ptr(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    csdk_vframe* f = k.requireFrame("csdk_vframe_ptr", frame);
    k.trace.line("csdk_vframe_ptr frame %u", f->serial);
    return f->data;
}

uint32_t csdk_vframe_width(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    csdk_vframe* f = k.requireFrame("csdk_vframe_width", frame);
    k.trace.line("csdk_vframe_width frame %u -> %d", f->serial, f->width);
    return static_cast<uint32_t>(f->width);
}

uint32_t csdk_vframe_height(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    csdk_vframe* f = k.requireFrame("csdk_vframe_height", frame);
    k.trace.line("csdk_vframe_height frame %u -> %d", f->serial, f->height);
    return static_cast<uint32_t>(f->height);
}

uint32_t csdk_vframe_size(csdk_vframe* frame)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    csdk_vframe* f = k.requireFrame("csdk_vframe_size", frame);
    const uint32_t shortfall = k.config.sizeShortfall;
    // For example, a size of 1000 with a shortfall of 1200 answers 0.
    const uint32_t size = f->size > shortfall ? f->size - shortfall : 0;
    k.trace.line("csdk_vframe_size frame %u -> %u", f->serial, size);
    return size;
}

// The day/night calls take no lock: callbacks on the kit's thread call them
// while the caller's thread may be waiting for a frame.
csdk_daynight csdk_get_daynight_mode(csdk_dn* dn)
{
    csdksim::Kit& k = kit();
    k.requireDn("csdk_get_daynight_mode", dn);
    const csdk_daynight v = k.dayNight.load();
    k.trace.line("csdk_get_daynight_mode -> %d", static_cast<int>(v));
    return v;
}

int csdk_is_ircut_supported(csdk_dn* dn) { return dnQuery("csdk_is_ircut_supported", dn, kit().ircutSupported); }
int csdk_is_ircut_on(csdk_dn* dn) { return dnQuery("csdk_is_ircut_on", dn, kit().ircutOn); }
int csdk_is_irled_supported(csdk_dn* dn) { return dnQuery("csdk_is_irled_supported", dn, kit().irledSupported); }
int csdk_is_irled_enabled(csdk_dn* dn) { return dnQuery("csdk_is_irled_enabled", dn, kit().irledEnabled); }
int csdk_is_irled_on(csdk_dn* dn) { return dnQuery("csdk_is_irled_on", dn, kit().irledOn); }

int csdk_event_send(const char* payload, int flags, size_t len)
{
    csdksim::Kit& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.requireStarted("csdk_event_send");
    // Sends are counted across sessions and include refused sends, so the number of the refused
    // send and the file names stay stable.
    const uint64_t n = ++k.session->eventSends;
    // Only the send whose number equals eventRefuseAt is refused. A value of 0 matches no send,
    // since counting starts at 1.
    if (n == k.config.eventRefuseAt) {
        k.trace.line("csdk_event_send #%llu %zu bytes flags=%d -> %d (refused)", static_cast<unsigned long long>(n),
                     len, flags, k.config.eventRefuseCode);
        return k.config.eventRefuseCode;
    }
    if (payload == nullptr && len > 0) {
        k.trace.line("csdk_event_send #%llu -> %d (null payload)", static_cast<unsigned long long>(n), CSDK_ERR_EVENT);
        return CSDK_ERR_EVENT;
    }
    std::string file = "-";
    if (!k.config.eventDir.empty()) {
        char name[48];
        // The six-digit, zero-padded number makes the files sort in sending order.
        std::snprintf(name, sizeof name, "event_%06llu.txt", static_cast<unsigned long long>(n));
        file = k.config.eventDir + "/" + name;
        if (!csdksim::writeFile(file, payload, len)) {
            k.trace.line("csdk_event_send #%llu %zu bytes flags=%d -> %d (cannot write %s)",
                         static_cast<unsigned long long>(n), len, flags, CSDK_ERR_EVENT, name);
            return CSDK_ERR_EVENT;
        }
        // The trace records only the file's name, not the folder.
        file = name;
    }
    k.trace.line("csdk_event_send #%llu %zu bytes flags=%d -> 0 file=%s", static_cast<unsigned long long>(n), len,
                 flags, file.c_str());
    return 0;
}

}  // extern "C"
