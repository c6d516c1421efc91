// The client service beside misbehaving peers: one that stops reading (a
// tiny receive window), one that trickles a record byte by byte, one that
// stays silent and one that announces a record beyond the cap, all at once,
// beside a well-behaved active client. The frame side must never miss the
// client-list lock, the good client must get every frame that falls due and
// its pings answered, the non-reading peer must be dropped after the send
// deadline with its slot freed, and stop must end. The send deadline is
// injected at 2 s, which the good client never comes near even under
// ThreadSanitizer or qemu-arm; time is asserted with margins of seconds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CameraInterfaceTestUtil.h"
#include "Frame.h"
#include "Heartbeat.h"
#include "zu_memory_logger.h"
#include "zuil_FlatImage.h"
#include "zusl_ByteOrder.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"
#include "zusl_TypeIds.h"
#include "zutl_Countdown.h"
#include "zutl_LogicClock.h"

using camtest::Client;
using camtest::TestInterface;
using camtest::eventually;

namespace {

const zutl::url kCamera("scopara://m1.localsite/cam1");
const uint32_t kSendDeadlineMs = 2000;

// Asks for every frame with two debug images; waits for the answer.
bool requestFrames(Client& client)
{
    FrameRequest request;
    request.mFps = zutl::Integer(0);
    request.mImageTypes.insert("Processed Image");
    request.mImageTypes.insert("Background Image");
    client.mStream << ConnectionCmd::frameRequest(kCamera, request);
    for (int i = 0; i < 4; ++i) {  // greeting and first heartbeats may come first
        const uint16_t type = client.next();
        if (type == zusl::TypeIds::Result) {
            zusl::Result r;
            client.mStream >> r;
            return r.mCode.getValue() == 0;
        }
        if (type == 0)
            return false;
        client.mStream.skip();
    }
    return false;
}

TEST(CameraInterfaceHostile, MisbehavingPeersCostTheOthersNothing)
{
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen(kSendDeadlineMs);
    ASSERT_NE(0, port);
    ASSERT_TRUE(iface.startStreamServers());

    Client good(port);
    ASSERT_TRUE(requestFrames(good));
    // The non-reading peer: a small window, frames requested, never read.
    Client stuck(port, 4096);
    stuck.mStream << ConnectionCmd::frameRequest(kCamera, FrameRequest("Processed Image"));
    const int silent = zutest::connectLoopback(port);
    const int trickling = zutest::connectLoopback(port);
    const int huge = zutest::connectLoopback(port);
    ASSERT_GE(silent, 0);
    ASSERT_GE(trickling, 0);
    ASSERT_GE(huge, 0);
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 5; }));
    ASSERT_TRUE(eventually([&] {
        return iface.record(0).active + iface.record(1).active + iface.record(2).active + iface.record(3).active +
                   iface.record(4).active ==
               2;
    }));
    // A command that never completes, and a header past the cap.
    zutest::Trickle trickle(trickling, zutest::recordHeader(zusl::TypeIds::Command, 200), 300);
    const std::vector<uint8_t> header = zutest::recordHeader(zusl::TypeIds::Command, 1u << 30);
    ASSERT_TRUE(zutest::sendAll(huge, header.data(), header.size()));
    // The peer past the cap goes at once; the other four stay open.
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 4 && iface.mServer->getOpenClients() == 4; }));

    // The good client's reader: counts frames and heartbeats.
    std::atomic<bool> done(false);
    std::atomic<uint32_t> frames(0), heartbeats(0);
    std::thread reader([&] {
        while (!done.load()) {
            if (!eventually([&] { return good.mStream.hasWholeRecord() || good.mStream.hasFailed(); }, 50))
                continue;
            if (good.mStream.hasFailed() && !good.mStream.hasWholeRecord())
                return;
            const uint16_t type = good.mStream.getNextType();
            if (type == zusl::TypeIds::Frame) {
                Frame f;
                good.mStream >> f;
                frames.fetch_add(1);
            } else {
                if (type == zusl::TypeIds::Heartbeat)
                    heartbeats.fetch_add(1);
                good.mStream.skip();
            }
        }
    });

    Frame frame;
    zuil::FlatImage<1> image;
    image.resize(160, 120, 90);
    frame.setImage("Processed Image", image, 2);
    frame.setImage("Background Image", image, 2);
    const uint32_t openBefore = iface.mServer->getOpenClients();
    const auto start = std::chrono::steady_clock::now();
    uint32_t pushed = 0, pings = 0;
    const uint32_t cyclesBefore = iface.getCycles();
    // Push until the stuck peer is gone, and at least 30 frames.
    while (pushed < 30 || iface.getListenerCount() > 3) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "stuck peer never dropped";
        iface.updateFrameListeners(frame);
        ++pushed;
        if (pushed % 10 == 0) {
            good.mStream << zusl::Ping();
            ++pings;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, kSendDeadlineMs / 1000.0 * 0.9) << "dropped before its send deadline";
    EXPECT_EQ(0u, iface.getFrameLockMisses());
    EXPECT_TRUE(eventually([&] { return frames.load() == pushed; }, 20000)) << frames.load() << " of " << pushed;
    EXPECT_TRUE(eventually([&] { return heartbeats.load() >= pings; }, 20000));
    // Its slot is free again: the server counts one open client fewer.
    EXPECT_TRUE(eventually([&] { return iface.mServer->getOpenClients() + 1 == openBefore; }))
        << "open " << iface.mServer->getOpenClients() << " of " << openBefore;
    // One error each for the stuck peer (found by the frame push or by the
    // next read cycle, whichever meets its failed stream first) and for the
    // header past the cap; the second, within 10 s of the first, is only
    // counted, not logged.
    EXPECT_EQ(2u, iface.getConnectionErrors());
    EXPECT_GE(logger.count("Sending frame to client: ") + logger.count("Reading from stream: "), 1u);
    EXPECT_GT(iface.getCycles(), cyclesBefore + 10) << "the service thread kept cycling";

    // Stop with the trickle still going and the silent peer still open.
    const auto stopStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(iface.stopStreamServers());
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(5));
    done.store(true);
    reader.join();
    trickle.stop();
    close(silent);
    close(trickling);
    close(huge);
}

// Destroying the service closes every client stream within a bound, also
// one whose peer reads nothing.
TEST(CameraInterfaceHostile, DestructionClosesClientsWithinABound)
{
    std::chrono::steady_clock::duration took;
    {
        std::unique_ptr<TestInterface> iface(new TestInterface(nullptr, 10));
        const uint16_t port = iface->listen(kSendDeadlineMs);
        ASSERT_TRUE(iface->startStreamServers());
        Client stuck(port, 4096);
        stuck.mStream << ConnectionCmd::frameRequest(kCamera, FrameRequest("Processed Image"));
        const int silent = zutest::connectLoopback(port);
        ASSERT_TRUE(eventually(
            [&] { return iface->getListenerCount() == 2 && iface->record(0).active + iface->record(1).active == 1; }));
        Frame frame;
        zuil::FlatImage<1> image;
        image.resize(320, 240, 7);
        frame.setImage("Processed Image", image, 2);
        for (int i = 0; i < 40; ++i)
            iface->updateFrameListeners(frame);
        const auto start = std::chrono::steady_clock::now();
        iface.reset();
        took = std::chrono::steady_clock::now() - start;
        close(silent);
    }
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace

namespace {

// A record whose payload no reader accepts: the client is dropped for it.
std::vector<uint8_t> badCommand()
{
    std::vector<uint8_t> record = zutest::recordHeader(zusl::TypeIds::Command, 1);
    record.push_back(0xFF);
    return record;
}

// Sends a ping and reads until its answer (a heartbeat without attributes).
bool pingAnswered(Client& client, int ms)
{
    client.mStream << zusl::Ping();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        const uint16_t type = client.next(ms);
        if (type == 0)
            return false;
        if (type != zusl::TypeIds::Heartbeat) {
            client.mStream.skip();
            continue;
        }
        Heartbeat heartbeat;
        client.mStream >> heartbeat;
        if (heartbeat.getAttribute("video-loss").empty())
            return true;
    }
    return false;
}

bool readGreeting(Client& client)
{
    Heartbeat greeting;
    return client.readAs(greeting);
}

// Reads frames until count have come; false when anything else fails.
bool readFrames(Client& client, uint32_t count, std::atomic<uint32_t>* taken = nullptr)
{
    uint32_t frames = 0;
    while (frames < count) {
        const uint16_t type = client.next();
        if (type == 0)
            return false;
        if (type == zusl::TypeIds::Frame) {
            ++frames;
            if (taken)
                taken->store(frames);
        }
        client.mStream.skip();
    }
    return true;
}

// The client asks for frames beside one that already does; true once the
// service holds both as receiving frames.
bool askFramesBesideOne(TestInterface& iface, Client& client)
{
    client.mStream << ConnectionCmd::frameRequest(kCamera, FrameRequest("Processed Image"));
    return eventually(
        [&] { return iface.getListenerCount() == 2 && iface.record(0).active && iface.record(1).active; });
}

}  // namespace

// What a client's send queue keeps alive: records are let go once sent or
// dropped, so a reading client keeps nothing and one that never reads keeps
// at most the queue's byte bound (and the record being sent).
TEST(CameraInterfaceHostile, SendQueuesKeepNoRecordAlivePastItsBound)
{
    zutl::ManualLogicClock clock(1000, 0);
    const uint32_t kQueueBytes = 1u << 20;
    zusl::NetStreamLimits limits = camtest::serverLimits(60000);
    limits.maxQueuedBytes = kQueueBytes;
    TestInterface iface(nullptr, 10);
    const uint16_t port = iface.listenWith(limits);
    ASSERT_NE(0, port);
    ASSERT_TRUE(iface.startStreamServers());
    Client reading(port);
    ASSERT_TRUE(requestFrames(reading));
    Client stuck(port, 4096);
    ASSERT_TRUE(askFramesBesideOne(iface, stuck));

    Frame frame;
    zuil::FlatImage<1> image;
    image.resize(320, 240, 40);
    frame.setImage("Processed Image", image, 2);
    frame.setImage("Background Image", image, 2);
    const uint64_t frameBytes = 2u * 320u * 240u;
    const uint32_t kFrames = 40;  // about 3 MB for the stuck client, three times the bound
    const uint64_t before = zusl::StreamData::heldBytes();
    std::atomic<uint32_t> taken{0};
    std::thread reader([&] { EXPECT_TRUE(readFrames(reading, kFrames, &taken)); });
    for (uint32_t i = 0; i < kFrames; ++i) {
        // Every frame falls due for both clients (the stuck one asks for
        // five a second), and each is pushed once the reading client has
        // the one before, however slowly a loaded machine lets it read: only
        // the stuck client's queue is to reach the bound.
        EXPECT_TRUE(eventually([&] { return taken.load() >= i; }));
        clock.advance(200);
        iface.updateFrameListeners(frame);
    }
    reader.join();
    EXPECT_GE(zusl::StreamData::heldBytes() - before, kQueueBytes - frameBytes) << "the bound was never reached";
    // The reading client's queue is empty; the stuck one's holds at most
    // the bound, plus one frame in flight and one over the bound kept.
    const uint64_t bound = before + kQueueBytes + 2 * frameBytes;
    EXPECT_TRUE(eventually([&] { return zusl::StreamData::heldBytes() <= bound; }, 5000))
        << zusl::StreamData::heldBytes() - before << " bytes alive, bound " << bound - before;
    EXPECT_EQ(2u, iface.getListenerCount()) << "nobody was dropped";
}

// Seven clients dropped for a bad record that keep their sockets open must
// not hold up the service thread while their closes wait out the bound: a
// good client's pings are answered meanwhile, and all seven slots come
// back within about one close bound, not seven.
TEST(CameraInterfaceHostile, ClosingDroppedClientsDoesNotStallTheService)
{
    zusl::NetStreamLimits limits = camtest::serverLimits();
    limits.closeBoundMs = 4000;
    TestInterface iface(nullptr, 10);
    const uint16_t port = iface.listenWith(limits);
    ASSERT_TRUE(iface.startStreamServers());
    Client good(port);
    ASSERT_TRUE(readGreeting(good));
    std::vector<int> peers;
    for (int i = 0; i < 7; ++i) {
        peers.push_back(zutest::connectLoopback(port));
        ASSERT_GE(peers.back(), 0);
    }
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 8; }));
    const std::vector<uint8_t> bad = badCommand();
    for (int peer : peers)
        ASSERT_TRUE(zutest::sendAll(peer, bad.data(), bad.size()));
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 1; }));
    ASSERT_EQ(8u, iface.mServer->getOpenClients()) << "the seven still close";
    // Seven closes in a row would take 28 s; every ping is answered in 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pingAnswered(good, 2000)) << "ping " << i;
    EXPECT_TRUE(eventually([&] { return iface.mServer->getOpenClients() == 1; }, 12000))
        << iface.mServer->getOpenClients() << " open";
    EXPECT_TRUE(eventually([&] { return iface.getClosingCount() == 0; }));
    for (int peer : peers)
        close(peer);
}

namespace {

// A newcomer when every slot is held: greeted (true) or closed before any
// byte (false).
bool newcomerGreeted(uint16_t port, std::vector<std::unique_ptr<Client>>& newcomers)
{
    newcomers.emplace_back(new Client(port));
    zusl::NetIOStream& s = newcomers.back()->mStream;
    EXPECT_TRUE(eventually([&] { return s.hasWholeRecord() || s.hasFailed(); })) << "neither greeted nor closed";
    if (s.hasWholeRecord())
        return readGreeting(*newcomers.back());
    return false;
}

int countEnded(std::vector<std::unique_ptr<Client>>& clients)
{
    int ended = 0;
    for (auto& c : clients)
        ended += c->ended() ? 1 : 0;
    return ended;
}

// Whether every client's queued records have gone to the network, so that
// a jump of the test clock finds none waiting (which would count as a
// client taking no bytes).
bool allSent(TestInterface& iface)
{
    const size_t count = iface.getListenerCount();
    for (size_t i = 0; i < count; ++i) {
        const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(iface.record(i).stream.get());
        if (net != nullptr && net->queuedBytes() != 0)
            return false;
    }
    return true;
}

// Waits a few service cycles, so that a change that would come does.
bool settle(TestInterface& iface)
{
    const uint32_t cycles = iface.getCycles();
    return eventually([&] { return iface.getCycles() >= cycles + 5; });
}

}  // namespace

// Eight connections that hold every slot and then only listen (silent from
// the start, or after one ping, as a monitor of the heartbeats does) are
// all kept; once they have been quiet 10 s, a newcomer is greeted and one
// of them, only one, gives way to it.
TEST(CameraInterfaceSlots, QuietHoldersGiveWayToANewcomer)
{
    struct Case {
        const char* name;
        bool ping;
    };
    const Case cases[] = {{"silent", false}, {"one ping", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zutl::ManualLogicClock clock(1000, 0);
        zutest::MemoryLogger logger;
        TestInterface iface(&logger, 10);
        const uint16_t port = iface.listen();
        ASSERT_TRUE(iface.startStreamServers());
        std::vector<std::unique_ptr<Client>> held;
        for (int i = 0; i < 8; ++i) {
            held.emplace_back(new Client(port));
            ASSERT_TRUE(readGreeting(*held.back()));
            if (c.ping) {
                ASSERT_TRUE(pingAnswered(*held.back(), 5000));
            }
        }
        ASSERT_EQ(8u, iface.getListenerCount());

        clock.advance(60000);
        ASSERT_TRUE(settle(iface));
        EXPECT_EQ(8u, iface.getListenerCount()) << "nobody is closed for silence";
        std::vector<std::unique_ptr<Client>> newcomers;
        EXPECT_TRUE(newcomerGreeted(port, newcomers));
        ASSERT_TRUE(eventually([&] { return countEnded(held) >= 1; }));
        ASSERT_TRUE(settle(iface));
        EXPECT_EQ(1, countEnded(held)) << "one gives way";
        EXPECT_EQ(8u, iface.getListenerCount());
        EXPECT_EQ(8u, iface.mServer->getOpenClients());
        EXPECT_EQ(1u, iface.mServer->getGivenWay());
        EXPECT_EQ(1u, logger.count("WARN Client quiet for 60 s gave way to a new connection"));
    }
}

// Clients that receive frames never give way, however long they stay
// quiet: with all eight slots held by them a newcomer is closed unserved,
// and every frame reaches each of them. A quiet client beside seven of them
// is the one that gives way.
TEST(CameraInterfaceSlots, ClientsReceivingFramesNeverGiveWay)
{
    zutl::ManualLogicClock clock(1000, 0);
    TestInterface iface(nullptr, 10);
    const uint16_t port = iface.listen();
    ASSERT_TRUE(iface.startStreamServers());
    std::vector<std::unique_ptr<Client>> viewers;
    for (int i = 0; i < 7; ++i) {
        viewers.emplace_back(new Client(port));
        ASSERT_TRUE(requestFrames(*viewers.back()));
    }
    Client quiet(port);
    ASSERT_TRUE(readGreeting(quiet));
    ASSERT_EQ(8u, iface.getListenerCount());

    Frame frame;
    uint32_t pushed = 0;
    const auto push = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            iface.updateFrameListeners(frame);
            clock.advance(1);
            ++pushed;
        }
    };
    push(20);
    ASSERT_TRUE(eventually([&] { return allSent(iface); }));
    clock.advance(60000);
    ASSERT_TRUE(settle(iface));
    ASSERT_EQ(8u, iface.getListenerCount()) << "nobody is closed for silence";
    std::vector<std::unique_ptr<Client>> newcomers;
    EXPECT_TRUE(newcomerGreeted(port, newcomers));
    EXPECT_TRUE(eventually([&] { return quiet.ended(); })) << "the quiet one gave way";
    const uint32_t pushedBeforeLast = pushed;
    ASSERT_TRUE(requestFrames(*newcomers.back()));
    push(20);

    ASSERT_TRUE(eventually([&] { return allSent(iface); }));
    clock.advance(60000);
    ASSERT_TRUE(settle(iface));
    EXPECT_FALSE(newcomerGreeted(port, newcomers)) << "eight viewers hold the slots";
    EXPECT_EQ(1u, iface.mServer->getRefusedClients());
    push(20);
    for (auto& v : viewers)
        EXPECT_TRUE(readFrames(*v, pushed));
    EXPECT_TRUE(readFrames(*newcomers[0], pushed - pushedBeforeLast));
    for (auto& v : viewers)
        EXPECT_FALSE(v->ended());
    EXPECT_EQ(8u, iface.getListenerCount());
    EXPECT_EQ(1u, iface.mServer->getGivenWay());
}

// Held clients give way one per newcomer, the one quiet longest first (no
// whole record since its last one, or since it connected), never one quiet
// less than 10 s and never one receiving frames; the lines on them are
// throttled like the connection errors.
TEST(CameraInterfaceSlots, TheLongestQuietGivesWayFirst)
{
    // Seconds on the test clock; ping -1: never pings.
    struct Holder {
        const char* name;
        uint32_t connectAt;
        int pingAt;
        bool frames;
        int order;  // when it gives way; 0: never
    };
    const Holder holders[] = {
        {"silent since 0", 0, -1, false, 1},
        {"viewer since 0", 0, -1, true, 0},
        {"pinged at 1", 0, 1, false, 2},
        {"silent since 2", 2, -1, false, 3},
        {"pinged at 3", 1, 3, false, 4},
        {"pinged at 5, connected at 0", 0, 5, false, 5},  // quiet exactly 10 s at 15
        {"silent since 6", 6, -1, false, 6},              // 9 s at 15
        {"pinged at 12", 4, 12, false, 0},
    };
    zutl::ManualLogicClock clock(1000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen();
    ASSERT_TRUE(iface.startStreamServers());
    std::vector<std::unique_ptr<Client>> held(sizeof holders / sizeof holders[0]);
    size_t connected = 0;
    for (uint32_t second = 0; second < 15; ++second) {
        for (size_t i = 0; i < held.size(); ++i) {
            const Holder& h = holders[i];
            if (h.connectAt == second) {
                held[i].reset(new Client(port));
                ASSERT_TRUE(readGreeting(*held[i])) << h.name;
                ++connected;
                ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == connected; }));
                if (h.frames) {
                    ASSERT_TRUE(requestFrames(*held[i])) << h.name;
                }
            }
            if (h.pingAt == static_cast<int>(second)) {
                ASSERT_TRUE(pingAnswered(*held[i], 5000)) << h.name;
            }
        }
        clock.advance(1000);
    }
    ASSERT_EQ(8u, iface.getListenerCount());

    std::vector<std::unique_ptr<Client>> newcomers;
    // Expects the holder of that order to have given way, and no other one
    // beyond those of the orders before.
    const auto gaveWayUpTo = [&](int order) {
        for (size_t i = 0; i < held.size(); ++i) {
            if (holders[i].order == order) {
                EXPECT_TRUE(eventually([&] { return held[i]->ended(); })) << holders[i].name;
            }
        }
        EXPECT_TRUE(settle(iface));
        for (size_t i = 0; i < held.size(); ++i) {
            const bool gone = holders[i].order != 0 && holders[i].order <= order;
            EXPECT_EQ(gone, held[i]->ended()) << holders[i].name << " after " << order;
        }
    };
    for (int order = 1; order <= 5; ++order) {
        EXPECT_TRUE(newcomerGreeted(port, newcomers)) << order;
        gaveWayUpTo(order);
    }
    // Left: the viewer, quiet 15 s; one quiet 9 s; one quiet 3 s; the
    // newcomers, quiet 0 s.
    EXPECT_FALSE(newcomerGreeted(port, newcomers));
    clock.advance(999);
    EXPECT_FALSE(newcomerGreeted(port, newcomers));
    clock.advance(1);
    EXPECT_TRUE(newcomerGreeted(port, newcomers));
    gaveWayUpTo(6);
    EXPECT_FALSE(newcomerGreeted(port, newcomers));
    EXPECT_EQ(8u, iface.getListenerCount());
    EXPECT_EQ(6u, iface.mServer->getGivenWay());
    EXPECT_EQ(3u, iface.mServer->getRefusedClients());

    // One line for the first, the other five counted once 10 s have passed.
    EXPECT_EQ(1u, logger.count("gave way"));
    EXPECT_EQ(1u, logger.count("WARN Client quiet for 15 s gave way to a new connection"));
    clock.advance(CameraInterface::CONNECTION_ERROR_LOG_MS);
    EXPECT_TRUE(eventually([&] { return logger.count("Clients that gave way, left out of the log: 5") == 1; }));
}

// A newcomer that finds every slot held by clients that may not give way is
// refused; the refusals are logged like the clients that gave way, one line
// per 10 s and the ones left out counted in a later line.
TEST(CameraInterfaceSlots, RefusedNewcomersAreLoggedAtMostOncePerTenSeconds)
{
    zutl::ManualLogicClock clock(1000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen(5000, 2);
    ASSERT_TRUE(iface.startStreamServers());
    Client a(port), b(port);
    ASSERT_TRUE(requestFrames(a));
    ASSERT_TRUE(requestFrames(b));
    std::vector<std::unique_ptr<Client>> newcomers;
    const auto refuse = [&] {
        EXPECT_FALSE(newcomerGreeted(port, newcomers));
        // The tick that refused it has ended: its line is logged or counted.
        const uint32_t ticks = iface.mServer->getPollCycles();
        EXPECT_TRUE(eventually([&] { return iface.mServer->getPollCycles() >= ticks + 2; }));
    };
    const std::string line = "WARN Connection refused: all 2 client slots are held and none gives way";
    for (int i = 0; i < 4; ++i)
        refuse();
    EXPECT_EQ(4u, iface.mServer->getRefusedClients());
    EXPECT_EQ(1u, logger.count(line));
    EXPECT_EQ(0u, logger.count("left out"));

    clock.advance(CameraInterface::CONNECTION_ERROR_LOG_MS);
    EXPECT_TRUE(eventually([&] { return logger.count("WARN Connections refused, left out of the log: 3") == 1; }));
    refuse();  // a new period: logged again
    EXPECT_EQ(2u, logger.count(line));
    EXPECT_EQ(1u, logger.count("left out"));
    EXPECT_EQ(0u, logger.count("gave way"));
}

// A peer that resets or garbles connection after connection gets one error
// line per 10 s; the lines left out are counted in a later one.
TEST(CameraInterfaceHostile, ConnectionErrorsAreLoggedAtMostOncePerTenSeconds)
{
    zutl::ManualLogicClock clock(1000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen();
    ASSERT_TRUE(iface.startStreamServers());
    const std::vector<uint8_t> bad = badCommand();
    const auto garble = [&](uint32_t errorsAfter) {
        const int peer = zutest::connectLoopback(port);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(zutest::sendAll(peer, bad.data(), bad.size()));
        ASSERT_TRUE(eventually([&] { return iface.getConnectionErrors() == errorsAfter; }));
        close(peer);
    };
    for (uint32_t i = 1; i <= 5; ++i)
        garble(i);
    EXPECT_EQ(1u, logger.count("ERR  Reading from stream: "));
    EXPECT_EQ(0u, logger.count("left out"));

    clock.advance(CameraInterface::CONNECTION_ERROR_LOG_MS);
    EXPECT_TRUE(eventually([&] { return logger.count("Client connection errors left out of the log: 4") == 1; }));
    garble(6);  // a new period: logged again
    EXPECT_EQ(2u, logger.count("ERR  Reading from stream: "));
    EXPECT_EQ(1u, logger.count("left out"));
}

namespace {

// The remote port of a connected socket; 0 on failure.
uint16_t peerPort(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

}  // namespace

// A client whose stream takes no bytes while records wait for it is closed
// once that has lasted STALLED_CLIENT_MS, with a WARN line of its own and
// no connection error; bytes it takes start the measure again, and a client
// that reads is never closed. One step is a second of the service's clock.
TEST(CameraInterfaceHostile, AClientThatTakesNoBytesIsClosedAfterTheStallWindow)
{
    zutl::ManualLogicClock clock(1000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen(zutl::Countdown::NEVER);
    ASSERT_TRUE(iface.startStreamServers());
    Client good(port);
    ASSERT_TRUE(requestFrames(good));
    Client stuck(port, 4096);
    ASSERT_TRUE(askFramesBesideOne(iface, stuck));
    const uint16_t stuckPort = zutest::localPort(stuck.mStream.getSocket());
    zutl::SmartPtr<zusl::IOStream> held;
    for (size_t i = 0; i < 2; ++i) {
        const zusl::NetIOStream* net = dynamic_cast<const zusl::NetIOStream*>(iface.record(i).stream.get());
        if (net != nullptr && peerPort(net->getSocket()) == stuckPort)
            held = iface.record(i).stream;
    }
    zusl::NetIOStream* served = dynamic_cast<zusl::NetIOStream*>(held.get());
    ASSERT_NE(nullptr, served);
    // A small send buffer, so that a few frames fill the connection.
    const int small = 4096;
    ASSERT_EQ(0, setsockopt(served->getSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)));

    Frame frame;
    zuil::FlatImage<1> image;
    image.resize(160, 120, 90);
    frame.setImage("Processed Image", image, 2);
    frame.setImage("Background Image", image, 2);
    const auto step = [&] {
        iface.updateFrameListeners(frame);
        clock.advance(1000);
        const uint32_t cycles = iface.getCycles();
        EXPECT_TRUE(eventually([&] { return iface.getCycles() >= cycles + 2; }));
        while (good.mStream.hasWholeRecord())
            good.mStream.skip();
    };
    const uint32_t windowSteps = CameraInterface::STALLED_CLIENT_MS / 1000;

    for (uint32_t i = 0; i + 10 < windowSteps; ++i)
        step();
    EXPECT_EQ(2u, iface.getListenerCount());
    EXPECT_GE(served->stalledMs(), 20000u) << "the connection never filled";
    // It takes what has arrived: bytes go again, and the window starts anew.
    EXPECT_TRUE(eventually([&] {
        while (stuck.mStream.hasWholeRecord())
            stuck.mStream.skip();
        return served->stalledMs() == 0;
    }));
    for (uint32_t i = 0; i + 1 < windowSteps; ++i)
        step();
    EXPECT_EQ(2u, iface.getListenerCount()) << "closed before the window passed";
    for (int i = 0; i < 10 && iface.getListenerCount() == 2; ++i)
        step();

    ASSERT_EQ(1u, iface.getListenerCount());
    EXPECT_EQ(1u, logger.count("WARN Client took no bytes for 4"));
    EXPECT_EQ(1u, logger.count("s while records waited: disconnected"));
    EXPECT_EQ(0u, iface.getConnectionErrors());
    EXPECT_TRUE(iface.record(0).active);
    EXPECT_NE(held.get(), iface.record(0).stream.get());
    EXPECT_TRUE(eventually([&] { return iface.mServer->getOpenClients() == 1; })) << "its slot stays held";
}

// However the service gives up on a client that takes no bytes (the stall
// cut, a record it cannot read, a header over the cap, its stop), the
// client's connection is reset once let go of: no socket of the service
// keeps a send queue for it, where an orphan would keep the unsent frames in
// the kernel for as long as the client keeps its window shut. The client
// sees the reset after what reached its receive buffer.
TEST(CameraInterfaceHostile, AConnectionGivenUpLeavesNothingInTheKernel)
{
    typedef std::unique_ptr<TestInterface> Service;
    struct Case {
        const char* name;
        std::function<void(Service&, int client, zutl::ManualLogicClock&)> giveUp;
    };
    const auto sends = [](std::vector<uint8_t> bytes) {
        return [bytes](Service&, int client, zutl::ManualLogicClock&) {
            ASSERT_TRUE(zutest::sendAll(client, bytes.data(), bytes.size()));
        };
    };
    const Case cases[] = {
        {"the stall cut",
         [](Service& service, int, zutl::ManualLogicClock& clock) {
             EXPECT_TRUE(eventually([&] {
                 clock.advance(1000);
                 return service->getListenerCount() == 0;
             }));
         }},
        {"a record it cannot read", sends(badCommand())},
        {"a header over the cap", sends(zutest::recordHeader(zusl::TypeIds::Integer, (64u << 10) + 1))},
        {"its stop", [](Service& service, int, zutl::ManualLogicClock&) { service.reset(); }},
    };
    Frame frame;
    zuil::FlatImage<1> image;
    image.resize(160, 120, 90);
    frame.setImage("Processed Image", image, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zutl::ManualLogicClock clock(1000, 0);
        Service service(new TestInterface(nullptr, 10));
        const uint16_t port = service->listen(zutl::Countdown::NEVER);
        ASSERT_TRUE(service->startStreamServers());
        const int client = zutest::connectLoopback(port, 4096);
        ASSERT_GE(client, 0);
        const uint16_t clientPort = zutest::localPort(client);
        FrameRequest request("Processed Image");
        request.mFps = zutl::Integer(0);
        zusl::StreamData asking;
        ASSERT_TRUE(asking.fromObj(ConnectionCmd::frameRequest(kCamera, request)));
        ASSERT_TRUE(zutest::sendAll(client, asking.buffer.get(), asking.length));
        ASSERT_TRUE(eventually([&] { return service->getListenerCount() == 1 && service->record(0).active; }));
        // Frames beyond what both ends' socket buffers hold.
        for (int i = 0; i < 40; ++i) {
            service->updateFrameListeners(frame);
            clock.advance(10);
        }
        ASSERT_TRUE(eventually([&] { return zutest::kernelSendQueue(port, clientPort) > 0; }));

        c.giveUp(service, client, clock);
        EXPECT_TRUE(eventually([&] { return zutest::kernelSendQueue(port, clientPort) <= 0; }))
            << "an orphan keeps " << zutest::kernelSendQueue(port, clientPort) << " bytes";
        size_t bytes = 0;
        std::vector<uint8_t> last;
        EXPECT_EQ(ECONNRESET, zutest::readToEnd(client, bytes, last, 10000)) << "after " << bytes << " bytes";
        service.reset();
        close(client);
    }
}

// Stopping the service (as a program does when it stops or reloads) logs
// the counts its throttles still hold, so no refusal or error goes
// uncounted.
TEST(CameraInterfaceSlots, CountsLeftOutAreLoggedWhenTheServiceStops)
{
    zutl::ManualLogicClock clock(1000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger, 10);
    const uint16_t port = iface.listen(5000, 2);
    ASSERT_TRUE(iface.startStreamServers());
    const std::vector<uint8_t> bad = badCommand();
    for (uint32_t errors = 1; errors <= 3; ++errors) {
        const int peer = zutest::connectLoopback(port);
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(zutest::sendAll(peer, bad.data(), bad.size()));
        ASSERT_TRUE(eventually([&] { return iface.getConnectionErrors() == errors; }));
        close(peer);
        ASSERT_TRUE(eventually([&] { return iface.mServer->getOpenClients() == 0; }));
    }
    Client a(port), b(port);
    ASSERT_TRUE(requestFrames(a));
    ASSERT_TRUE(requestFrames(b));
    std::vector<std::unique_ptr<Client>> newcomers;
    for (uint32_t refused = 1; refused <= 4; ++refused) {
        EXPECT_FALSE(newcomerGreeted(port, newcomers));
        EXPECT_TRUE(eventually(
            [&] { return logger.count("Connection refused") == 1 && iface.mServer->getRefusedClients() == refused; }));
    }
    const uint32_t ticks = iface.mServer->getPollCycles();
    EXPECT_TRUE(eventually([&] { return iface.mServer->getPollCycles() >= ticks + 2; }));
    EXPECT_EQ(0u, logger.count("left out"));

    EXPECT_TRUE(iface.stopStreamServers());
    EXPECT_EQ(1u, logger.count("ERR  Client connection errors left out of the log: 2\n"));
    EXPECT_EQ(1u, logger.count("WARN Connections refused, left out of the log: 3\n"));
    EXPECT_EQ(2u, logger.count("left out"));
}

namespace {

// The service with its throttled lines in reach, and what brings each one
// about: streams without a peer's records (quiet listed clients), and one
// whose socket has taken no bytes for the stall window.
class Throttles : public TestInterface {
public:
    explicit Throttles(zutest::MemoryLogger& logger) : TestInterface(&logger, 10) {}
    using CameraInterface::cutWhenStalled;
    using CameraInterface::logConnectionError;
};

// A stream over loopback whose peer never reads.
struct PeerlessStream {
    PeerlessStream()
    {
        int a = -1;
        if (!zutest::tcpPair(a, peer))
            return;
        const int small = 4096;
        setsockopt(a, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        stream =
            zutl::SmartPtr<zusl::IOStream>(new zusl::NetIOStream(a, 50, camtest::serverLimits(zutl::Countdown::NEVER)));
    }
    ~PeerlessStream()
    {
        stream = zutl::SmartPtr<zusl::IOStream>();
        if (peer >= 0)
            close(peer);
    }
    zusl::NetIOStream& net() { return static_cast<zusl::NetIOStream&>(*stream); }

    int peer = -1;
    zutl::SmartPtr<zusl::IOStream> stream;
};

}  // namespace

// Each of the four throttled lines (per-client errors, clients that gave
// way, refused connections, stalled clients): logged at most once per
// CONNECTION_ERROR_LOG_MS, the ones left out counted by the service's
// periodic report once that period has passed, and by its stop for those
// left out since; no line leaks into another's count.
TEST(CameraInterfaceSlots, EveryThrottledLineIsCountedPeriodicallyAndAtStop)
{
    struct Throttled {
        const char* name;
        const char* line;
        const char* leftOut;
        std::function<void(Throttles&, zusl::IOStream& stalled)> cause;
    };
    const auto anyStream = [](const zusl::IOStream&) { return true; };
    const Throttled cases[] = {
        {"per-client error", "ERR  Reading from stream: reset", "ERR  Client connection errors left out of the log: ",
         [](Throttles& s, zusl::IOStream&) { s.logConnectionError("Reading from stream: reset"); }},
        {"gave way", "WARN Client quiet for ", "WARN Clients that gave way, left out of the log: ",
         [&](Throttles& s, zusl::IOStream&) { EXPECT_FALSE(s.giveWay(anyStream).isNull()); }},
        {"refused", "WARN Connection refused: all 8 client slots",
         "WARN Connections refused, left out of the log: ", [](Throttles& s, zusl::IOStream&) { s.onRefused(8); }},
        {"stalled", "WARN Client took no bytes for ", "WARN Clients that took no bytes, left out of the log: ",
         [](Throttles& s, zusl::IOStream& stalled) { EXPECT_TRUE(s.cutWhenStalled(stalled)); }},
    };
    for (const Throttled& c : cases) {
        SCOPED_TRACE(c.name);
        zutl::ManualLogicClock clock(1000, 0);
        zutest::MemoryLogger logger;
        Throttles service(logger);
        // Five quiet clients without a frame request, each able to give way.
        std::vector<std::unique_ptr<PeerlessStream>> quiet;
        for (int i = 0; i < 5; ++i) {
            quiet.emplace_back(new PeerlessStream);
            ASSERT_FALSE(quiet.back()->stream.isNull());
            service.addRecord(CameraInterface::Listener(quiet.back()->stream));
        }
        // A stream (not listed) whose socket fills and then takes nothing:
        // the clock moves on only while no byte goes.
        PeerlessStream stalled;
        ASSERT_FALSE(stalled.stream.isNull());
        std::vector<uint8_t> bytes = zutest::recordHeader(zusl::TypeIds::Frame, 1u << 20);
        bytes.resize(bytes.size() + (1u << 20), 0x5A);
        zusl::StreamData* record = new zusl::StreamData;
        record->fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stalled.net().write(zutl::ConstSmartPtr<zusl::StreamData>(record));
        ASSERT_TRUE(eventually([&] {
            clock.advance(1000);
            return stalled.net().stalledMs() >= CameraInterface::STALLED_CLIENT_MS;
        }));
        ASSERT_TRUE(service.startStreamServers());

        for (int i = 0; i < 3; ++i)
            c.cause(service, *stalled.stream);
        EXPECT_EQ(1u, logger.count(c.line));
        EXPECT_EQ(0u, logger.count("left out"));

        clock.advance(CameraInterface::CONNECTION_ERROR_LOG_MS);
        EXPECT_TRUE(eventually([&] { return logger.count(std::string(c.leftOut) + "2\n") == 1; }))
            << "the periodic report";
        for (int i = 0; i < 2; ++i)  // a new period: logged again, then counted
            c.cause(service, *stalled.stream);
        EXPECT_EQ(2u, logger.count(c.line));

        EXPECT_TRUE(service.stopStreamServers());
        EXPECT_EQ(1u, logger.count(std::string(c.leftOut) + "1\n")) << "the count at stop";
        EXPECT_EQ(2u, logger.count("left out"));
    }
}
