// The TCP stream server on loopback (port 0, read back): hand-over to the
// listener, the client cap and the reuse of freed slots, connections without
// a listener, a listener that throws, a busy port, the notices the listener
// gets (listening, a port it cannot take, a refusal); and the hostile-peer
// group, each hostile peer beside a well-behaved client whose pings must
// keep being answered. Poll period, deadlines and close bound are injected
// short; time is asserted with margins of seconds or by counting cycles.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zu_raw_peer.h"
#include "zusl_TestRecords.h"
#include "zusl_ByteOrder.h"
#include "zusl_Command.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"
#include "zusl_StreamServer.h"
#include "zusl_TypeIds.h"
#include "zutl_Countdown.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

namespace {

typedef std::chrono::steady_clock Clock;

const uint32_t kCap = 64u << 10;
const uint32_t kQueueBound = 1u << 20;
const uint16_t kFloodType = 504;  // an Integer asks the service for that many 64 KiB records

zusl::NetStreamLimits testLimits()
{
    zusl::NetStreamLimits l;
    l.maxPayload = kCap;
    l.maxQueuedBytes = kQueueBound;
    l.readDeadlineMs = 200;
    l.sendDeadlineMs = 300;
    l.closeBoundMs = 300;
    l.pollPeriodMs = 10;
    return l;
}

// Waits up to ms for the condition, looking every 5 ms.
bool eventually(const std::function<bool()>& condition, int ms = 10000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// A small service: keeps every stream it is given and, on its own thread,
// answers a Ping with a Ping, reads commands and results (counting the
// refused ones), floods on request, drops failed and ended streams, and
// watches the bounds of every stream it holds.
class Service : public zusl::StreamListener {
public:
    Service() : mThread([this] { run(); }) {}
    ~Service() override
    {
        mStop.store(true);
        mThread.join();
    }

    bool addStream(zutl::SmartPtr<zusl::IOStream>& stream) override
    {
        if (mThrow.load())
            throw zutl::Exception("refused for the test");
        std::lock_guard<std::mutex> lock(mMutex);
        mStreams.push_back(stream);
        mAdded.fetch_add(1);
        return true;
    }

    // With mGiveWay set, lets go of the oldest stream it holds of those the
    // asking server counts.
    zutl::SmartPtr<zusl::IOStream> giveWay(const std::function<bool(const zusl::IOStream&)>& holdsSlot) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mStreams.begin(); mGiveWay.load() && it != mStreams.end(); ++it) {
            if (!holdsSlot(**it))
                continue;
            zutl::SmartPtr<zusl::IOStream> leaving = *it;
            mStreams.erase(it);
            return leaving;
        }
        return zutl::SmartPtr<zusl::IOStream>();
    }

    // The server's notices, as they came.
    void onListening(unsigned short port) override { notice("listening " + std::to_string(port)); }
    void onListenFailed(unsigned short port, int error) override
    {
        notice("failed " + std::to_string(port) + (error == EADDRINUSE ? " busy" : " other"));
    }
    void onRefused(uint32_t slots) override { notice("refused " + std::to_string(slots)); }
    std::vector<std::string> notices()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNotices;
    }

    // The oldest stream it holds (null when none).
    zutl::SmartPtr<zusl::IOStream> first()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStreams.empty() ? zutl::SmartPtr<zusl::IOStream>() : mStreams.front();
    }

    // Drops the oldest stream it holds.
    void releaseOne()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mStreams.empty())
            mStreams.erase(mStreams.begin());
    }

    std::atomic<bool> mThrow{false};
    std::atomic<bool> mGiveWay{false};
    std::atomic<uint32_t> mAdded{0}, mFailed{0}, mEnded{0}, mRefusedReads{0}, mWriteThrewAfterFailure{0};
    std::atomic<uint32_t> mMaxCapacity{0}, mMaxQueued{0}, mCycles{0};
    std::atomic<double> mCpuMs{0};
    std::atomic<double> mFloodSeconds{0};

private:
    void run()
    {
        while (!mStop.load()) {
            mCycles.fetch_add(1);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                for (size_t i = 0; i < mStreams.size();) {
                    if (serve(static_cast<zusl::NetIOStream&>(*mStreams[i])))
                        ++i;
                    else
                        mStreams.erase(mStreams.begin() + static_cast<long>(i));
                }
            }
            mCpuMs.store(zutest::threadCpuMs());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mStreams.clear();
    }

    void watch(zusl::NetIOStream& s)
    {
        if (s.receiveCapacity() > mMaxCapacity.load())
            mMaxCapacity.store(s.receiveCapacity());
        if (s.queuedBytes() > mMaxQueued.load())
            mMaxQueued.store(s.queuedBytes());
    }

    // False when the stream is to be dropped.
    bool serve(zusl::NetIOStream& s)
    {
        const bool whole = s.hasWholeRecord();
        watch(s);
        if (!whole) {
            if (!s.hasFailed())
                return true;
            try {
                s.write(zutl::Integer(1));
            } catch (const zutl::Exception&) {
                mWriteThrewAfterFailure.fetch_add(1);
            }
            // Counted last: the test reads the other counters once it sees it.
            mFailed.fetch_add(1);
            return false;
        }
        const uint16_t type = s.getNextType();
        try {
            if (type == zusl::TypeIds::Ping) {
                zusl::Ping p;
                s >> p;
                s << zusl::Ping(p.mTimestamp);
            } else if (type == zusl::TypeIds::EndOfFile) {
                mEnded.fetch_add(1);
                return false;
            } else if (type == zusl::TypeIds::Command) {
                zusl::Command c;
                s >> c;
            } else if (type == zusl::TypeIds::Result) {
                zusl::Result r;
                s >> r;
            } else if (type == kFloodType) {
                zutl::Integer n;
                s >> n;
                // A small send buffer too, so that a few records fill both.
                const int size = 4096;
                setsockopt(s.getSocket(), SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < n.getValue(); ++i) {
                    s.write(zutest::Blob(64u << 10));
                    watch(s);
                }
                mFloodSeconds.store(std::chrono::duration<double>(Clock::now() - start).count());
            } else {
                s.skip();
            }
        } catch (const zutl::Exception&) {
            mRefusedReads.fetch_add(1);
        }
        return true;
    }

    void notice(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNotices.push_back(text);
    }

    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<zutl::SmartPtr<zusl::IOStream>> mStreams;
    std::vector<std::string> mNotices;
    std::thread mThread;
};

zusl::NetStreamServerOptions options(uint32_t maxClients)
{
    zusl::NetStreamServerOptions o;
    o.maxClients = maxClients;
    o.limits = testLimits();
    return o;
}

uint16_t waitForPort(const zusl::NetStreamServer& server)
{
    eventually([&] { return server.getBoundPort() != 0; });
    return server.getBoundPort();
}

// A well-behaved client: a client-side stream over a loopback connection.
class Client {
public:
    explicit Client(uint16_t port) : mStream(zutest::connectLoopback(port), 50, clientLimits()) {}
    static zusl::NetStreamLimits clientLimits()
    {
        zusl::NetStreamLimits l;
        l.pollPeriodMs = 10;
        l.closeBoundMs = 300;
        return l;
    }
    // Sends a ping and waits for the answer (5 s at most).
    bool pingAnswered()
    {
        mStream << zusl::Ping();
        if (!eventually([&] { return mStream.hasWholeRecord() || mStream.hasFailed(); }, 5000))
            return false;
        if (mStream.hasFailed())
            return false;
        zusl::Ping answer;
        mStream >> answer;
        return true;
    }
    zusl::NetIOStream mStream;
};

TEST(NetStreamServerTest, ListensHandsOverAndStops)
{
    Service service;
    zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, options(4));
    EXPECT_FALSE(server.isListening());
    ASSERT_TRUE(server.setStreamListener(&service));
    ASSERT_TRUE(server.listen());
    EXPECT_FALSE(server.listen());
    EXPECT_TRUE(server.isListening());
    const uint16_t port = waitForPort(server);
    ASSERT_NE(0, port);
    // Told before the port is published, with the port the system chose.
    EXPECT_EQ(std::vector<std::string>{"listening " + std::to_string(port)}, service.notices());
    Client a(port), b(port);
    EXPECT_TRUE(eventually([&] { return service.mAdded.load() == 2; }));
    EXPECT_TRUE(a.pingAnswered());
    EXPECT_TRUE(b.pingAnswered());
    server.stopListening();
    EXPECT_FALSE(server.isListening());
    // Streams already handed out live on.
    EXPECT_TRUE(a.pingAnswered());
    EXPECT_EQ(1u, service.notices().size()) << "stopping is no notice";
}

TEST(NetStreamServerTest, WithoutListenerAClientGetsItsEndOfFile)
{
    zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, options(4));
    ASSERT_TRUE(server.listen());
    const int s = zutest::connectLoopback(waitForPort(server));
    ASSERT_GE(s, 0);
    std::vector<uint8_t> eof(8);
    EXPECT_TRUE(zutest::recvExactly(s, eof.data(), 8, 5000));
    EXPECT_EQ(zutest::recordHeader(1, 0), eof);
    ::close(s);
}

TEST(NetStreamServerTest, AListenerThatThrowsDoesNotStopTheServer)
{
    Service service;
    service.mThrow.store(true);
    zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, options(4));
    server.setStreamListener(&service);
    ASSERT_TRUE(server.listen());
    const uint16_t port = waitForPort(server);
    const int refused = zutest::connectLoopback(port);
    std::vector<uint8_t> eof(8);
    EXPECT_TRUE(zutest::recvExactly(refused, eof.data(), 8, 5000));  // dropped, with its EndOfFile
    ::close(refused);
    service.mThrow.store(false);
    Client later(port);
    EXPECT_TRUE(eventually([&] { return service.mAdded.load() == 1; }));
    EXPECT_TRUE(later.pingAnswered());
}

// A port another socket holds: the listener is told once that it cannot be
// taken, however many ticks try, and once that it is listened on when it
// came free; a restart tells both again.
TEST(NetStreamServerTest, BusyPortIsTakenOnceFree)
{
    int blocker = zutest::holdPort(0);
    ASSERT_GE(blocker, 0);
    const uint16_t port = zutest::localPort(blocker);
    const std::string busy = "failed " + std::to_string(port) + " busy";
    const std::string listening = "listening " + std::to_string(port);

    Service service;
    zusl::NetStreamServer server(port, 0xFFFFFFFF, 50, 10, options(4));
    server.setStreamListener(&service);
    ASSERT_TRUE(server.listen());
    const uint32_t start = server.getPollCycles();
    EXPECT_TRUE(eventually([&] { return server.getPollCycles() >= start + 5; }));
    EXPECT_EQ(0, server.getBoundPort());
    EXPECT_EQ(std::vector<std::string>{busy}, service.notices());
    ::close(blocker);
    EXPECT_TRUE(eventually([&] { return server.getBoundPort() == port; }));
    const uint32_t taken = server.getPollCycles();
    EXPECT_TRUE(eventually([&] { return server.getPollCycles() >= taken + 5; }));
    EXPECT_EQ((std::vector<std::string>{busy, listening}), service.notices());
    Client client(port);
    EXPECT_TRUE(client.pingAnswered());

    // Stopped, the port held again (its connection to the client still
    // uses it), started: a new spell.
    server.stopListening();
    blocker = zutest::holdPort(port, true);
    ASSERT_GE(blocker, 0);
    ASSERT_TRUE(server.listen());
    const uint32_t again = server.getPollCycles();
    EXPECT_TRUE(eventually([&] { return server.getPollCycles() >= again + 5; }));
    ::close(blocker);
    EXPECT_TRUE(eventually([&] { return server.getBoundPort() == port; }));
    EXPECT_EQ((std::vector<std::string>{busy, listening, busy, listening}), service.notices());
}

// Beyond the cap a client reads the end of the stream with no byte before
// it; once the listener lets a stream go, the next client takes its slot
// within a few poll cycles.
TEST(NetStreamServerTest, ClientCapAndFreedSlots)
{
    Service service;
    zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, options(2));
    server.setStreamListener(&service);
    ASSERT_TRUE(server.listen());
    const uint16_t port = waitForPort(server);
    Client a(port), b(port);
    ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 2; }));

    const int extra = zutest::connectLoopback(port);
    uint8_t byte = 0;
    EXPECT_EQ(0, zutest::recvWithin(extra, &byte, 1, 5000));
    ::close(extra);
    EXPECT_EQ(1u, server.getRefusedClients());
    EXPECT_EQ(2u, server.getOpenClients());
    EXPECT_TRUE(eventually([&] { return service.notices().size() == 2; }));
    EXPECT_EQ("refused 2", service.notices().back());

    service.releaseOne();
    EXPECT_TRUE(eventually([&] { return server.getOpenClients() == 1; }));
    const uint32_t cycles = server.getPollCycles();
    Client c(port);
    EXPECT_TRUE(eventually([&] { return service.mAdded.load() == 3; }));
    EXPECT_LE(server.getPollCycles() - cycles, 50u);
    EXPECT_TRUE(c.pingAnswered());
    EXPECT_EQ(1u, server.getRefusedClients());
}

// What a client can make the kernel hold for it: the served socket's
// buffers are set, so the bytes queued to a client that never reads (sent
// and not acknowledged, or not yet sent) stay within twice the send buffer
// asked for (the kernel doubles it for its bookkeeping), plus one segment
// it may append past the limit, and the receive buffer is no larger than
// twice its own. Left to the system, the send buffer grows to megabytes.
TEST(NetStreamServerTest, AServedSocketHoldsAtMostItsBuffers)
{
    Service service;
    zusl::NetStreamServerOptions o = options(2);
    o.limits.sendDeadlineMs = zutl::Countdown::NEVER;
    o.limits.maxQueuedBytes = 8u << 20;
    ASSERT_GT(o.sendBufferBytes, 0u) << "served connections get their buffers by default";
    ASSERT_GT(o.receiveBufferBytes, 0u);
    zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, o);
    server.setStreamListener(&service);
    ASSERT_TRUE(server.listen());
    const int client = zutest::connectLoopback(waitForPort(server), 4096);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 1; }));
    zutl::SmartPtr<zusl::IOStream> held = service.first();
    zusl::NetIOStream* served = dynamic_cast<zusl::NetIOStream*>(held.get());
    ASSERT_NE(nullptr, served);

    for (int i = 0; i < 64; ++i)  // 4 MiB, more than any send buffer the system grows
        served->write(zutest::Blob(64u << 10));
    // Full once the socket has taken nothing for a while.
    ASSERT_TRUE(eventually([&] { return served->stalledMs() >= 500; }));
    int queued = -1;
    ASSERT_EQ(0, ioctl(served->getSocket(), TIOCOUTQ, &queued));
    EXPECT_LE(static_cast<uint64_t>(queued), 2ull * o.sendBufferBytes + (64u << 10)) << queued << " bytes queued";
    EXPECT_GT(served->queuedBytes(), 0u) << "the rest waits in the stream's own queue";
    int receive = -1;
    socklen_t size = sizeof(receive);
    ASSERT_EQ(0, getsockopt(served->getSocket(), SOL_SOCKET, SO_RCVBUF, &receive, &size));
    EXPECT_LE(static_cast<uint64_t>(receive), 2ull * o.receiveBufferBytes);
    ::close(client);
}

// A full server asks its listener to let one of that server's own streams
// go: the stream named gets its end of file and leaves the count at once,
// and the newcomer is served in its slot. A stream of another server never
// makes room, even the oldest.
TEST(NetStreamServerTest, AFullServerServesANewcomerInTheSlotGivenUp)
{
    Service service;
    zusl::NetStreamServer first(0, 0xFFFFFFFF, 50, 10, options(1));
    zusl::NetStreamServer second(0, 0xFFFFFFFF, 50, 10, options(1));
    first.setStreamListener(&service);
    second.setStreamListener(&service);
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(second.listen());
    const uint16_t firstPort = waitForPort(first);
    const uint16_t secondPort = waitForPort(second);
    Client a(firstPort);
    ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 1; }));
    Client b(secondPort);
    ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 2; }));

    const int refused = zutest::connectLoopback(secondPort);
    uint8_t byte = 0;
    EXPECT_EQ(0, zutest::recvWithin(refused, &byte, 1, 5000)) << "none gives way";
    ::close(refused);
    EXPECT_EQ(1u, second.getRefusedClients());
    EXPECT_TRUE(eventually([&] { return service.notices().size() == 3; }));
    EXPECT_EQ("refused 1", service.notices().back());

    service.mGiveWay.store(true);
    Client c(secondPort);
    EXPECT_TRUE(eventually([&] { return service.mAdded.load() == 3; }));
    EXPECT_TRUE(c.pingAnswered());
    EXPECT_TRUE(eventually([&] { return b.mStream.hasWholeRecord() || b.mStream.hasFailed(); }));
    EXPECT_TRUE(b.mStream.hasWholeRecord() && b.mStream.getNextType() == zusl::TypeIds::EndOfFile);
    EXPECT_TRUE(a.pingAnswered()) << "the other server's stream stays";
    EXPECT_EQ(1u, second.getGivenWay());
    EXPECT_EQ(1u, second.getRefusedClients());
    EXPECT_EQ(1u, second.getOpenClients());
    EXPECT_EQ(1u, first.getOpenClients());
    EXPECT_EQ(0u, first.getGivenWay());
}

std::vector<uint8_t> commandForm()
{
    zusl::Command c("scopara://x", 3004, 2);
    *c.mArgs << zutl::Integer(9);
    std::vector<uint8_t> r = zutest::recordHeader(13, c.getBinLength());
    r.resize(8 + c.getBinLength());
    c.toBin(r.data() + 8);
    return r;
}

// The whole record of a crafted command or result, its header's length
// matching the crafted payload.
std::vector<uint8_t> crafted(const std::function<void(std::vector<uint8_t>&)>& change, bool result = false)
{
    std::vector<uint8_t> r;
    if (result) {
        zusl::Result res(0, "m");
        res.addObject(zutl::Integer(3));
        r = zutest::recordHeader(12, res.getBinLength());
        r.resize(8 + res.getBinLength());
        res.toBin(r.data() + 8);
    } else {
        r = commandForm();
    }
    change(r);
    zusl::putU32(r.data() + 4, static_cast<uint32_t>(r.size() - 8));
    return r;
}

TEST(NetStreamServerTest, HostilePeers)
{
    const uint32_t urlAt = 8 + 16, argsAt = 8 + 16 + 16 + 8;
    struct Case {
        const char* name;
        bool fails;  // else: the record is refused and the stream goes on
        std::function<void(int socket, std::vector<std::unique_ptr<zutest::Trickle>>& trickles)> act;
        int receiveBuffer;
    };
    const std::vector<Case> cases = {
        {"header announcing 0xFFFFFFFF", true,
         [](int s, auto&) { zutest::sendAll(s, zutest::recordHeader(13, 0xFFFFFFFFu).data(), 8); }, 0},
        {"header announcing cap + 1", true,
         [](int s, auto&) { zutest::sendAll(s, zutest::recordHeader(13, kCap + 1).data(), 8); }, 0},
        {"one byte, then silence", true, [](int s, auto&) { zutest::sendAll(s, "\x0d", 1); }, 0},
        {"a record trickled one byte every 50 ms", true,
         [](int s, auto& t) {
             std::vector<uint8_t> r = zutest::recordHeader(950, 40);
             r.resize(48, 1);
             t.emplace_back(new zutest::Trickle(s, r, 50));
         },
         0},
        {"a peer that never reads", true,
         [](int s, auto&) {
             std::vector<uint8_t> r = zutest::recordHeader(kFloodType, 4);
             r.resize(12);
             zusl::putI32(r.data() + 8, 100);
             zutest::sendAll(s, r.data(), r.size());
         },
         4096},
        {"a close without EndOfFile", true, [](int s, auto&) { ::shutdown(s, SHUT_WR); }, 0},
        {"a reset", true, [](int s, auto&) { zutest::resetClose(s); }, 0},
        {"a command url without its NUL", false,
         [=](int s, auto&) {
             const std::vector<uint8_t> r = crafted([=](std::vector<uint8_t>& b) { b[urlAt + 4 + 11] = 'z'; });
             zutest::sendAll(s, r.data(), r.size());
         },
         0},
        {"a command url length beyond the record", false,
         [=](int s, auto&) {
             const std::vector<uint8_t> r =
                 crafted([=](std::vector<uint8_t>& b) { zusl::putU32(b.data() + urlAt, 0xFFFFFFF0u); });
             zutest::sendAll(s, r.data(), r.size());
         },
         0},
        {"a command argument count beyond the record", false,
         [=](int s, auto&) {
             const std::vector<uint8_t> r =
                 crafted([=](std::vector<uint8_t>& b) { zusl::putU32(b.data() + argsAt, 1000); });
             zutest::sendAll(s, r.data(), r.size());
         },
         0},
        {"a result whose objects run past it", false,
         [](int s, auto&) {
             const std::vector<uint8_t> r =
                 crafted([](std::vector<uint8_t>& b) { zusl::putU32(b.data() + 8 + 4 + 16 + 6, 200); }, true);
             zutest::sendAll(s, r.data(), r.size());
         },
         0},
    };

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Service service;
        zusl::NetStreamServer server(0, 0xFFFFFFFF, 50, 10, options(4));
        server.setStreamListener(&service);
        ASSERT_TRUE(server.listen());
        const uint16_t port = waitForPort(server);
        Client good(port);
        ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 1; }));
        ASSERT_TRUE(good.pingAnswered());

        std::vector<std::unique_ptr<zutest::Trickle>> trickles;
        const int hostile = zutest::connectLoopback(port, k.receiveBuffer);
        ASSERT_GE(hostile, 0);
        ASSERT_TRUE(eventually([&] { return service.mAdded.load() == 2; }));
        const double cpuStart = service.mCpuMs.load();
        const Clock::time_point start = Clock::now();
        k.act(hostile, trickles);

        if (k.fails) {
            EXPECT_TRUE(eventually([&] { return service.mFailed.load() == 1; }));
            EXPECT_EQ(1u, service.mWriteThrewAfterFailure.load());
        } else {
            EXPECT_TRUE(eventually([&] { return service.mRefusedReads.load() == 1; }));
            EXPECT_EQ(0u, service.mFailed.load());
        }
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        EXPECT_LT(wall, 10000.0);
        EXPECT_TRUE(good.pingAnswered());
        EXPECT_LE(service.mMaxCapacity.load(), kCap);
        EXPECT_LE(service.mMaxQueued.load(), kQueueBound);
        EXPECT_LT(service.mFloodSeconds.load(), 5.0);
        // The service polls every 10 ms: a few percent of a core, never a spin.
        if (k.receiveBuffer == 0 && wall > 100) {
            EXPECT_LT(service.mCpuMs.load() - cpuStart, wall / 4);
        }
        trickles.clear();
        if (k.name != std::string("a reset"))
            ::close(hostile);
        server.stopListening();
    }
}

}  // namespace
