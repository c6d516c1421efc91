// A client of an analytics program's -port service for measurements (see
// scripts/port_measure.sh); loopback only.
//
//   zu_port_client PORT view SECONDS     asks for every frame with all seven
//                                        debug images and reads everything
//   zu_port_client PORT bad SECONDS      sends a record the service rejects
//                                        and then holds its socket unread
//   zu_port_client PORT ping SECONDS     pings every 100 ms; prints the median
//                                        and the largest time to the answer
//   zu_port_client PORT listen SECONDS   sends nothing, reads everything
//   zu_port_client PORT oneping SECONDS  one ping at once, then as listen
//   zu_port_client PORT gaps SECONDS FPS asks for frames at FPS without images
//                                        or objects; prints the gaps between
//                                        their arrivals
//   zu_port_client PORT churn SECONDS    connects and closes again at once, in
//                                        a loop, without reading
//   zu_port_client PORT knock SECONDS    starts a connect every 2 ms (the
//                                        next once the last returned) and
//                                        closes at once; prints how many the
//                                        port took and when the first and
//                                        the last of them began, in the
//                                        programs' log time (HH:MM:SS.mmm,
//                                        local time)
//   zu_port_client PORT slow SECONDS [LEFT]
//                                        asks for every frame with the seven
//                                        images the programs make (LEFT 1 to
//                                        7: without that one, in the order
//                                        of kImages) and reads 64 KiB per
//                                        second, then closes; says whether
//                                        the service cut it meanwhile
//   zu_port_client PORT switch SECONDS [SEED]
//                                        as slow with all seven images, but
//                                        every 2 to 5 s (at random) it asks
//                                        anew for every frame with another
//                                        random set of the seven images (each
//                                        in or out at even odds) and tracks
//                                        flag; SEED seeds the choices (the
//                                        process id without)
//   zu_port_client PORT sip SECONDS [KIB]
//                                        asks for every frame with the seven
//                                        images; takes KIB (64) KiB off the
//                                        socket once a second; says whether
//                                        the service's close reached it
//                                        (it may wait behind unread bytes:
//                                        port_measure.sh watches the
//                                        service's side), with its port
//   zu_port_client PORT full SECONDS     the same request; reads everything
//                                        as fast as it comes; prints the
//                                        frames and bytes per second
//   zu_port_client PORT hop SECONDS [SEED]
//                                        as full, but every 100 to 300 ms (at
//                                        random) it asks anew for every frame
//                                        with the first k of the seven images
//                                        (k from 0 to 7) and a tracks flag,
//                                        at random; SEED seeds the choices
//                                        (the process id without)
//   zu_port_client PORT flood SECONDS    sends records of a type the service
//                                        passes over (64 KiB of payload) as
//                                        fast as the socket takes them
//   zu_port_client PORT stuck SECONDS    the same request; never reads (the
//                                        program's log says when it was closed)
//   zu_port_client PORT hoard SECONDS [EVERY]
//                                        connects with a receive buffer of
//                                        4 KiB, makes the same request and
//                                        never reads; connects anew every
//                                        EVERY (42) s, keeping every socket
//                                        open until SECONDS; says how many of
//                                        its connections the service reset
//
// Each mode ends by itself after SECONDS and prints one line; view, listen
// and oneping print what arrived when, in seconds since connecting.
#include <errno.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionCmd.h"
#include "FrameNames.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "zu_raw_peer.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_RecordAssembler.h"
#include "zusl_TypeIds.h"

namespace {

typedef std::chrono::steady_clock Clock;

// The seven debug images the programs make.
const zutl::String* const kImages[] = {&FrameImage::Native,       &FrameImage::Processed, &FrameImage::Background,
                                       &FrameImage::Foreground,   &FrameImage::Activity,  &FrameImage::Peripheral,
                                       &FrameImage::ExclusionMask};

// A request for every frame, with the seven images but the left-out one
// (1 to 7; 0: none left out).
ConnectionCmd everyFrameWithAllImages(int leftOut = 0)
{
    FrameRequest request;
    request.mFps = zutl::Integer(0);
    for (int i = 0; i < 7; ++i) {
        if (i + 1 != leftOut)
            request.mImageTypes.insert(*kImages[i]);
    }
    return ConnectionCmd::frameRequest(zutl::url("scopara://m1.localsite/cam1"), request);
}

// Waits up to ms for a whole record; its type, or 0.
uint16_t next(zusl::NetIOStream& stream, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (stream.hasWholeRecord())
            return stream.getNextType();
        if (stream.hasFailed())
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// Reads everything until SECONDS after connecting or the end of the
// conversation, and prints one line of what arrived when.
int watch(const char* mode, zusl::NetIOStream& stream, Clock::time_point connected, int seconds)
{
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - connected).count(); };
    std::string greeting, periodic, answers;
    unsigned frames = 0;
    double firstFrame = -1, lastFrame = -1, ended = -1;
    const auto end = connected + std::chrono::seconds(seconds);
    while (Clock::now() < end && ended < 0) {
        const uint16_t type = next(stream, 100);
        char at[32];
        std::snprintf(at, sizeof at, " %.2f", since());
        if (type == 0) {
            if (stream.hasFailed())
                ended = since();
            continue;
        }
        if (type == zusl::TypeIds::EndOfFile) {
            ended = since();
        } else if (type == zusl::TypeIds::Heartbeat) {
            Heartbeat heartbeat;
            stream >> heartbeat;
            if (!heartbeat.getAttribute("video-loss").empty())
                periodic += at;
            else if (greeting.empty())
                greeting = at;
            else
                answers += at;
        } else {
            if (type == zusl::TypeIds::Frame) {
                lastFrame = since();
                if (frames++ == 0)
                    firstFrame = lastFrame;
            }
            stream.skip();
        }
    }
    std::printf("%s: greeting at%s s; heartbeats at%s s; ping answers at%s s; %u frames", mode,
                greeting.empty() ? " -" : greeting.c_str(), periodic.empty() ? " -" : periodic.c_str(),
                answers.empty() ? " -" : answers.c_str(), frames);
    if (frames > 0)
        std::printf(" (%.2f to %.2f s)", firstFrame, lastFrame);
    if (ended >= 0)
        std::printf("; ended at %.2f s\n", ended);
    else
        std::printf("; still connected at %.2f s\n", since());
    return 0;
}

int view(zusl::NetIOStream& stream, Clock::time_point connected, int seconds)
{
    stream << everyFrameWithAllImages();
    return watch("view", stream, connected, seconds);
}

// A request for every frame with the images whose bits are set in mask (bit
// i: kImages[i]) and the tracks flag.
ConnectionCmd everyFrameWith(unsigned mask, bool tracks)
{
    FrameRequest request;
    request.mFps = zutl::Integer(0);
    request.mTracks = zutl::Integer(tracks ? 1 : 0);
    for (int i = 0; i < 7; ++i) {
        if ((mask >> i) & 1u)
            request.mImageTypes.insert(*kImages[i]);
    }
    return ConnectionCmd::frameRequest(zutl::url("scopara://m1.localsite/cam1"), request);
}

bool sendRequest(int socket, const ConnectionCmd& command)
{
    zusl::StreamData record;
    return record.fromObj(command) && zutest::sendAll(socket, record.buffer.get(), record.length);
}

// A slow reader: takes 16 KiB every 250 ms off the raw socket, so the
// service's queue for it stays full; counts the frames that arrived whole.
// With switching (seed not 0), a new random request every 2 to 5 s.
int slow(int socket, int seconds, int leftOut, unsigned seed = 0)
{
    const char* const mode = seed != 0 ? "switch" : "slow";
    if (!sendRequest(socket, everyFrameWithAllImages(leftOut))) {
        std::printf("%s: request not sent\n", mode);
        return 1;
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pauseMs(2000, 5000);
    std::uniform_int_distribution<unsigned> images(0, 127);
    unsigned switches = 0;
    auto nextSwitch = Clock::now() + std::chrono::milliseconds(pauseMs(rng));
    zusl::RecordAssembler records(256u << 20);
    std::vector<unsigned char> chunk(16 * 1024);
    unsigned frames = 0;
    unsigned long long bytes = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto due = start;
    bool cut = false;
    while (Clock::now() < end) {
        due += std::chrono::milliseconds(250);
        std::this_thread::sleep_until(due);
        if (seed != 0 && Clock::now() >= nextSwitch) {
            const unsigned mask = images(rng);
            if (!sendRequest(socket, everyFrameWith(mask, (rng() & 1u) != 0))) {
                cut = true;
                break;
            }
            ++switches;
            nextSwitch = Clock::now() + std::chrono::milliseconds(pauseMs(rng));
        }
        const ssize_t n = ::recv(socket, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            cut = true;
            break;
        }
        if (n < 0)
            continue;
        bytes += static_cast<unsigned long long>(n);
        uint32_t fed = 0;
        while (fed < static_cast<uint32_t>(n)) {
            fed += records.feed(chunk.data() + fed, static_cast<uint32_t>(n) - fed);
            if (records.isTooLarge())
                break;
            if (records.isWhole()) {
                if (records.type() == zusl::TypeIds::Frame)
                    ++frames;
                records.next();
            }
        }
    }
    ::close(socket);
    std::printf("%s: %llu bytes, %u frames whole; ", mode, bytes, frames);
    if (seed != 0)
        std::printf("%u new requests; ", switches);
    if (cut)
        std::printf("cut at %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    else
        std::printf("connected throughout\n");
    return 0;
}

// Sends the request for every frame with the seven images; false on failure.
bool requestEveryFrame(int socket) { return sendRequest(socket, everyFrameWithAllImages()); }

// Seconds since start.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A reader at KIB KiB a second: once a second it takes that much off the
// socket (in as many reads as that needs, or what has arrived), with the
// system's default buffers; prints whether the service's close reached it
// (behind the bytes still unread, so possibly long after the service closed
// it, or never within SECONDS), with its local port.
int sip(int socket, int seconds, int kib)
{
    const Clock::time_point start = Clock::now();
    const unsigned port = zutest::localPort(socket);
    if (!requestEveryFrame(socket)) {
        std::printf("sip %d KiB/s, port %u: request not sent\n", kib, port);
        return 1;
    }
    std::vector<unsigned char> chunk(static_cast<size_t>(kib) * 1024);
    unsigned long long bytes = 0;
    auto due = start;
    while (since(start) < seconds) {
        size_t taken = 0;
        while (taken < chunk.size()) {
            const ssize_t n = ::recv(socket, chunk.data() + taken, chunk.size() - taken, MSG_DONTWAIT);
            if (n > 0) {
                taken += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            ::close(socket);
            std::printf("sip %d KiB/s, port %u: the service's close reached it after %.1f s, %llu bytes read\n", kib,
                        port, since(start), bytes + taken);
            return 0;
        }
        bytes += taken;
        due += std::chrono::seconds(1);
        std::this_thread::sleep_until(due);
    }
    ::close(socket);
    std::printf("sip %d KiB/s, port %u: read %llu bytes in %d s, no close reached it\n", kib, port, bytes, seconds);
    return 0;
}

// A reader at full speed: takes everything as it arrives for SECONDS and
// counts the frames that arrived whole; prints frames and megabytes per
// second, from the first frame on.
// With hopping (seed not 0), a new request every 100 to 300 ms (at random)
// for the first k of the seven images, k from 0 to 7, and a tracks flag,
// at random.
int full(int socket, int seconds, unsigned seed = 0)
{
    const char* const mode = seed != 0 ? "hop" : "full";
    if (!requestEveryFrame(socket)) {
        std::printf("%s: request not sent\n", mode);
        return 1;
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pauseMs(100, 300);
    std::uniform_int_distribution<unsigned> counts(0, 7);
    unsigned requests = 0;
    auto nextRequest = Clock::now() + std::chrono::milliseconds(pauseMs(rng));
    zusl::RecordAssembler records(256u << 20);
    std::vector<unsigned char> chunk(256 * 1024);
    unsigned frames = 0;
    unsigned long long bytes = 0;
    Clock::time_point first;
    Clock::time_point last;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    bool cut = false;
    while (Clock::now() < end) {
        if (seed != 0 && Clock::now() >= nextRequest) {
            const unsigned k = counts(rng);
            if (!sendRequest(socket, everyFrameWith((1u << k) - 1, (rng() & 1u) != 0))) {
                cut = true;
                break;
            }
            ++requests;
            nextRequest = Clock::now() + std::chrono::milliseconds(pauseMs(rng));
        }
        const long n = zutest::recvWithin(socket, chunk.data(), chunk.size(), seed != 0 ? 20 : 100);
        if (n == 0) {
            cut = true;
            break;
        }
        if (n < 0)
            continue;
        uint32_t fed = 0;
        while (fed < static_cast<uint32_t>(n) && !records.isTooLarge()) {
            fed += records.feed(chunk.data() + fed, static_cast<uint32_t>(n) - fed);
            if (!records.isWhole())
                continue;
            if (records.type() == zusl::TypeIds::Frame) {
                last = Clock::now();
                if (frames++ == 0)
                    first = last;
                else
                    bytes += records.recordLength();
            }
            records.next();
        }
    }
    ::close(socket);
    const double span = std::chrono::duration<double>(last - first).count();
    if (frames < 2 || span <= 0) {
        std::printf("%s: fewer than two frames\n", mode);
        return 1;
    }
    std::printf("%s: %u frames, %.2f frames per s, %.2f MB per s", mode, frames, (frames - 1) / span,
                bytes / span / 1e6);
    if (seed != 0)
        std::printf("; %u new requests", requests);
    std::printf(cut ? "; cut\n" : "; connected throughout\n");
    return 0;
}

// A client that asks for frames and never reads. Its end cannot be seen
// from here: the service's end-of-file and close wait behind what it never
// took; the program's log says when it was closed.
int stuck(int socket, int seconds)
{
    if (!requestEveryFrame(socket)) {
        std::printf("stuck: request not sent\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ::close(socket);
    std::printf("stuck: held its socket unread for %d s\n", seconds);
    return 0;
}

// Connections that never read, a new one every period, none closed before
// the end: what the service lets go of must not stay in its kernel.
int hoard(uint16_t port, int seconds, int every)
{
    std::vector<int> sockets;
    const Clock::time_point start = Clock::now();
    Clock::time_point due = start;
    while (since(start) < seconds) {
        if (Clock::now() >= due) {
            const int socket = zutest::connectLoopback(port, 4096);
            if (socket >= 0 && requestEveryFrame(socket))
                sockets.push_back(socket);
            else if (socket >= 0)
                ::close(socket);
            due += std::chrono::seconds(every);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    unsigned reset = 0;
    for (int socket : sockets) {
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == ECONNRESET)
            ++reset;
        ::close(socket);
    }
    std::printf("hoard: %zu connections in %d s, %u of them reset by the service\n", sockets.size(), seconds, reset);
    return 0;
}

// Sends records of a type the service passes over, each with the largest
// payload it takes, as fast as the socket takes them, reading nothing; the
// service reads one record a cycle, so the rest waits in its socket.
int flood(int socket, int seconds)
{
    std::vector<uint8_t> record = zutest::recordHeader(999, 64u << 10);
    record.resize(record.size() + (64u << 10), 0x5A);
    unsigned long long bytes = 0;
    size_t at = 0;
    const Clock::time_point start = Clock::now();
    while (since(start) < seconds) {
        const ssize_t n = ::send(socket, record.data() + at, record.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            bytes += static_cast<unsigned long long>(n);
            at = (at + static_cast<size_t>(n)) % record.size();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ::close(socket);
        std::printf("flood: closed by the service after %.1f s, %llu bytes sent\n", since(start), bytes);
        return 0;
    }
    ::close(socket);
    std::printf("flood: %llu bytes sent in %d s\n", bytes, seconds);
    return 0;
}

int ping(zusl::NetIOStream& stream, int seconds)
{
    std::vector<double> ms;
    unsigned lost = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto sent = Clock::now();
        stream << zusl::Ping();
        bool answered = false;
        while (!answered && Clock::now() - sent < std::chrono::seconds(30)) {
            const uint16_t type = next(stream, 100);
            if (type == 0) {
                if (stream.hasFailed())
                    break;
                continue;
            }
            if (type != zusl::TypeIds::Heartbeat) {
                stream.skip();
                continue;
            }
            Heartbeat heartbeat;
            stream >> heartbeat;
            answered = heartbeat.getAttribute("video-loss").empty();
        }
        if (!answered) {
            ++lost;
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("ping: %zu answered, %u lost, median %.1f ms, max %.1f ms\n", ms.size(), lost,
                ms.empty() ? 0.0 : ms[ms.size() / 2], ms.empty() ? 0.0 : ms.back());
    return lost == 0 ? 0 : 1;
}

// The gaps between frame arrivals over SECONDS from the first frame, to the
// nearest 10 ms, with their count and the average.
int gaps(zusl::NetIOStream& stream, int seconds, int fps)
{
    FrameRequest request;
    request.mFps = zutl::Integer(fps);
    stream << ConnectionCmd::frameRequest(zutl::url("scopara://m1.localsite/cam1"), request);
    std::vector<Clock::time_point> arrivals;
    Clock::time_point end = Clock::time_point::max();
    while (Clock::now() < end) {
        const uint16_t type = next(stream, 100);
        if (type == 0) {
            if (stream.hasFailed())
                break;
            continue;
        }
        if (type == zusl::TypeIds::Frame) {
            arrivals.push_back(Clock::now());
            if (arrivals.size() == 1)
                end = arrivals.front() + std::chrono::seconds(seconds);
        }
        stream.skip();
    }
    if (arrivals.size() < 2) {
        std::printf("gaps at %d fps: fewer than two frames\n", fps);
        return 1;
    }
    std::map<int, unsigned> counts;
    for (size_t i = 1; i < arrivals.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count();
        ++counts[static_cast<int>(ms / 10.0 + 0.5) * 10];
    }
    const double span = std::chrono::duration<double, std::milli>(arrivals.back() - arrivals.front()).count();
    const size_t n = arrivals.size() - 1;
    std::printf("gaps at %d fps: %zu gaps, average %.1f ms (%.2f frames per s); ms x count:", fps, n, span / n,
                1000.0 * n / span);
    for (const auto& entry : counts)
        std::printf(" %d x%u", entry.first, entry.second);
    std::printf("\n");
    return 0;
}

// Opens and closes connections for SECONDS, as fast as they are taken.
int churn(uint16_t port, int seconds)
{
    unsigned connections = 0, failed = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const int socket = zutest::connectLoopback(port);
        if (socket < 0) {
            ++failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ::close(socket);
        ++connections;
    }
    std::printf("churn: %u connections opened and closed, %u failed, in %d s\n", connections, failed, seconds);
    return 0;
}

// A wall-clock time as the programs' log writes it: HH:MM:SS.mmm, local.
std::string logClock(std::chrono::system_clock::time_point when)
{
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const time_t seconds = static_cast<time_t>(ms / 1000);
    struct tm local;
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

// A connection counts from the start of its connect: one the port took had
// the port listening at some time after that.
int knock(uint16_t port, int seconds)
{
    unsigned taken = 0, refused = 0;
    std::string first = "-", last = "-";
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    while (Clock::now() < end) {
        const auto began = std::chrono::system_clock::now();
        const int socket = zutest::connectLoopback(port);
        if (socket >= 0) {
            ::close(socket);
            last = logClock(began);
            if (taken++ == 0)
                first = last;
        } else {
            ++refused;
        }
        // Behind the grid (a slow connect): no burst to catch up.
        next = std::max(next + std::chrono::milliseconds(2), Clock::now());
        std::this_thread::sleep_until(next);
    }
    std::printf("knock: %u taken, %u refused in %d s; first taken began at %s, last at %s\n", taken, refused, seconds,
                first.c_str(), last.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[2] : "";
    if (argc != (mode == "gaps" ? 5 : 4) &&
        !((mode == "slow" || mode == "sip" || mode == "switch" || mode == "hop" || mode == "hoard") && argc == 5)) {
        std::fprintf(
            stderr,
            "usage: %s PORT view|bad|ping|listen|oneping|churn|knock|slow|switch|sip|full|hop|flood|stuck|hoard "
            "SECONDS\n"
            "       %s PORT gaps SECONDS FPS\n       %s PORT slow SECONDS LEFT\n"
            "       %s PORT sip SECONDS KIB\n       %s PORT switch SECONDS SEED\n"
            "       %s PORT hop SECONDS SEED\n       %s PORT hoard SECONDS EVERY\n",
            argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int seconds = std::atoi(argv[3]);
    if (mode == "churn")
        return churn(static_cast<uint16_t>(port), seconds);
    if (mode == "knock")
        return knock(static_cast<uint16_t>(port), seconds);
    if (mode == "hoard")
        return hoard(static_cast<uint16_t>(port), seconds, argc == 5 ? std::max(1, std::atoi(argv[4])) : 42);
    const int socket = zutest::connectLoopback(static_cast<uint16_t>(port));
    const Clock::time_point connected = Clock::now();
    if (socket < 0) {
        std::fprintf(stderr, "cannot connect to port %d\n", port);
        return 1;
    }
    if (mode == "bad") {
        // A command record too short for any command: the service drops the
        // client; the socket stays open and unread.
        std::vector<uint8_t> record = zutest::recordHeader(zusl::TypeIds::Command, 1);
        record.push_back(0xFF);
        zutest::sendAll(socket, record.data(), record.size());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        ::close(socket);
        std::printf("bad: held %d s\n", seconds);
        return 0;
    }
    if (mode == "slow")
        return slow(socket, seconds, argc == 5 ? std::atoi(argv[4]) : 0);
    if (mode == "switch") {
        const unsigned seed = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : static_cast<unsigned>(::getpid());
        return slow(socket, seconds, 0, seed == 0 ? 1u : seed);
    }
    if (mode == "sip")
        return sip(socket, seconds, argc == 5 ? std::max(1, std::atoi(argv[4])) : 64);
    if (mode == "full")
        return full(socket, seconds);
    if (mode == "hop") {
        const unsigned seed = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : static_cast<unsigned>(::getpid());
        return full(socket, seconds, seed == 0 ? 1u : seed);
    }
    if (mode == "stuck")
        return stuck(socket, seconds);
    if (mode == "flood")
        return flood(socket, seconds);
    zusl::NetStreamLimits limits;
    limits.maxPayload = 256u << 20;
    zusl::NetIOStream stream(socket, 50, limits);
    if (mode == "view")
        return view(stream, connected, seconds);
    if (mode == "listen")
        return watch("listen", stream, connected, seconds);
    if (mode == "oneping") {
        stream << zusl::Ping();
        return watch("oneping", stream, connected, seconds);
    }
    if (mode == "ping")
        return ping(stream, seconds);
    if (mode == "gaps")
        return gaps(stream, seconds, std::atoi(argv[4]));
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
