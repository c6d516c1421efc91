// Helpers of the client-service tests: a CameraInterface with a small
// command handler (frame requests turn the caller active, tracker commands
// are answered, everything else is refused), a client over loopback, and
// bounded waits. Time is asserted only with margins of seconds; the
// service's own pace is read from its cycle counter.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "CameraInterface.h"
#include "ConnectionCmd.h"
#include "Heartbeat.h"
#include "TrackerCmd.h"
#include "zu_raw_peer.h"
#include "zusl_NetIOStream.h"
#include "zusl_Result.h"
#include "zusl_StreamServer.h"
#include "zusl_TypeIds.h"

namespace camtest {

// Waits up to ms for the condition, looking every 2 ms.
inline bool eventually(const std::function<bool()>& condition, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Deadlines a well-behaved peer never reaches, even under ThreadSanitizer or
// qemu-arm on a loaded machine; short polls so that tests run quickly.
inline zusl::NetStreamLimits serverLimits(uint32_t sendDeadlineMs = 5000)
{
    zusl::NetStreamLimits l;
    l.maxPayload = 64u << 10;
    // Room for 200 frames of the tests, so a good client that a loaded
    // machine delays for a while loses none.
    l.maxQueuedBytes = 8u << 20;
    l.readDeadlineMs = 5000;
    l.sendDeadlineMs = sendDeadlineMs;
    l.closeBoundMs = 500;
    l.pollPeriodMs = 10;
    return l;
}

inline zusl::NetStreamLimits clientLimits()
{
    zusl::NetStreamLimits l;
    l.readDeadlineMs = 5000;
    l.closeBoundMs = 500;
    l.pollPeriodMs = 10;
    return l;
}

class TestInterface : public CameraInterface {
public:
    explicit TestInterface(zutl::Logger* logger = nullptr, uint32_t pollMs = 10) : CameraInterface(logger, pollMs) {}
    ~TestInterface() override { stopStreamServers(); }

    // Adds a listening TCP server on a free port and answers the port.
    uint16_t listen(uint32_t sendDeadlineMs = 5000, uint32_t maxClients = 8)
    {
        return listenWith(serverLimits(sendDeadlineMs), maxClients);
    }
    uint16_t listenWith(const zusl::NetStreamLimits& limits, uint32_t maxClients = 8)
    {
        zusl::NetStreamServer::Options options;
        options.maxClients = maxClients;
        options.queueCapacity = 200;
        options.limits = limits;
        mServer = new zusl::NetStreamServer(0, 0xFFFFFFFFu, 50, 10, options);
        addStreamServer(mServer, true);
        eventually([&] { return mServer->getBoundPort() != 0; });
        return mServer->getBoundPort();
    }

    bool handleCommand(zusl::Command& command, const zusl::IOStream* stream, zusl::Result& result) override
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mHandledCycles.push_back(getCycles());
        }
        const uint32_t family = static_cast<uint32_t>(command.mCommandType.getValue()) & 0xFFFF;
        if (family == TrackerCmd::TYPE) {
            result.mCode = zutl::Integer(0);
            result.mMessage = TrackerCmd(command).getCommandString();
            return true;
        }
        if (family != ConnectionCmd::TYPE)
            return false;
        ConnectionCmd connection(command);
        if (connection.getCommandSubType() != ConnectionCmd::REQUEST_FRAMES) {
            result.mCode = zutl::Integer(0);
            return true;
        }
        const FrameRequest request = connection.getFrameRequest();
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        result.mCode = zutl::Integer(-1);
        for (Listener& listener : *list) {
            if (listener.stream.get() != stream)
                continue;
            listener.active = true;
            listener.tracks = request.mTracks.getValue() != 0;
            listener.imageTypes = request.mImageTypes;
            listener.setRate(static_cast<uint16_t>(request.mFps.getValue()));
            result.mCode = zutl::Integer(0);
        }
        return true;
    }

    std::vector<uint32_t> handledCycles()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHandledCycles;
    }

    // Lists a record directly (tests of the frame push without sockets).
    void addRecord(const Listener& listener)
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        list->push_back(listener);
    }
    Listener record(size_t i)
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        return (*list)[i];
    }
    zust::Vault<ListenerList>& listeners() { return mListeners; }

    using CameraInterface::readListeners;
    using CameraInterface::sendHeartbeats;

    zusl::NetStreamServer* mServer = nullptr;  // owned by the interface

private:
    std::mutex mLock;
    std::vector<uint32_t> mHandledCycles;
};

// A client over loopback.
class Client {
public:
    explicit Client(uint16_t port, int receiveBuffer = 0)
        : mStream(zutest::connectLoopback(port, receiveBuffer), 50, clientLimits())
    {
    }
    // Waits for a whole record (or failure); its type, or 0 on time-out.
    uint16_t next(int ms = 10000)
    {
        if (!eventually([&] { return mStream.hasWholeRecord() || mStream.hasFailed(); }, ms))
            return 0;
        return mStream.getNextType();
    }
    template <class T>
    bool readAs(T& object, int ms = 10000)
    {
        if (next(ms) != object.getTypeId())
            return false;
        mStream >> object;
        return true;
    }
    // Without waiting: reads past what has arrived up to the end of the
    // conversation; true once the service ended it (its EndOfFile, or the
    // connection closed).
    bool ended()
    {
        while (mStream.hasWholeRecord()) {
            if (mStream.getNextType() == zusl::TypeIds::EndOfFile)
                return true;
            mStream.skip();
        }
        return mStream.hasFailed();
    }
    zusl::NetIOStream mStream;
};

namespace detail {
inline bool assign(const Heartbeat& heartbeat, Heartbeat& object)
{
    object = heartbeat;
    return true;
}
template <class T>
inline bool assign(const Heartbeat&, T&)
{
    return false;  // a greeting or a ping's answer where another record was due
}
}  // namespace detail

// A client that reads past the periodic heartbeats (those with attributes)
// and asks commands: a program's client service seen from outside.
class AskingClient : public Client {
public:
    explicit AskingClient(uint16_t port) : Client(port) {}
    // The next record that is not a periodic heartbeat, read as object;
    // false when another type comes first.
    template <class T>
    bool read(T& object, int ms = 10000)
    {
        for (;;) {
            const uint16_t type = next(ms);
            if (type != zusl::TypeIds::Heartbeat)
                return readAs(object, ms);
            Heartbeat heartbeat;
            mStream >> heartbeat;
            if (!heartbeat.getAttribute("video-loss").empty())
                continue;
            return detail::assign(heartbeat, object);
        }
    }
    // Sends the command and reads its answer.
    bool ask(const zusl::Command& command, zusl::Result& result, int ms = 10000)
    {
        mStream << command;
        return read(result, ms) && result.mCommandID == command.mUUID;
    }
};

}  // namespace camtest
