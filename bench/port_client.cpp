// A client of an analytics program's -port service for measurements (see
// scripts/port_measure.sh); loopback only.
//
//   zu_port_client PORT view SECONDS   asks for every frame with all seven
//                                      debug images and reads everything
//   zu_port_client PORT bad SECONDS    sends a record the service rejects and
//                                      then holds its socket without reading
//   zu_port_client PORT ping SECONDS   pings every 100 ms; prints the median
//                                      and the largest time to the answer
//
// Each mode ends by itself after SECONDS and prints one line.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ConnectionCmd.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "zu_raw_peer.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_TypeIds.h"

namespace {

typedef std::chrono::steady_clock Clock;

const char* const kImages[] = {"Native Image",   "Processed Image",  "Background Image",   "Foreground Image",
                               "Activity Image", "Peripheral Image", "Invalid Input Image"};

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

int view(zusl::NetIOStream& stream, int seconds)
{
    FrameRequest request;
    request.mFps = zutl::Integer(0);
    for (const char* name : kImages)
        request.mImageTypes.insert(name);
    stream << ConnectionCmd::frameRequest(zutl::url("scopara://m1.localsite/cam1"), request);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    unsigned frames = 0;
    while (Clock::now() < end) {
        const uint16_t type = next(stream, 100);
        if (type == 0) {
            if (stream.hasFailed())
                break;
            continue;
        }
        if (type == zusl::TypeIds::Frame)
            ++frames;
        stream.skip();
    }
    std::printf("view: %u frames\n", frames);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT view|bad|ping SECONDS\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string mode = argv[2];
    const int seconds = std::atoi(argv[3]);
    const int socket = zutest::connectLoopback(static_cast<uint16_t>(port));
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
    zusl::NetStreamLimits limits;
    limits.maxPayload = 256u << 20;
    zusl::NetIOStream stream(socket, 50, limits);
    if (mode == "view")
        return view(stream, seconds);
    if (mode == "ping")
        return ping(stream, seconds);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
