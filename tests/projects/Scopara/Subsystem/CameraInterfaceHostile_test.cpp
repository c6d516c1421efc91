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

#include <atomic>
#include <chrono>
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
    ASSERT_TRUE(eventually([&] { return iface.record(0).active + iface.record(1).active + iface.record(2).active +
                                            iface.record(3).active + iface.record(4).active == 2; }));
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
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, kSendDeadlineMs / 1000.0 * 0.9) << "dropped before its send deadline";
    EXPECT_EQ(0u, iface.getFrameLockMisses());
    EXPECT_TRUE(eventually([&] { return frames.load() == pushed; }, 20000)) << frames.load() << " of " << pushed;
    EXPECT_TRUE(eventually([&] { return heartbeats.load() >= pings; }, 20000));
    // Its slot is free again: the server counts one open client fewer.
    EXPECT_TRUE(eventually([&] { return iface.mServer->getOpenClients() + 1 == openBefore; }))
        << "open " << iface.mServer->getOpenClients() << " of " << openBefore;
    // One line each for the stuck peer (found by the frame push or by the
    // next read cycle, whichever meets its failed stream first) and for the
    // header past the cap.
    EXPECT_EQ(2u, logger.count("Sending frame to client: ") + logger.count("Reading from stream: "));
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
        ASSERT_TRUE(eventually([&] { return iface->getListenerCount() == 2 && iface->record(0).active +
                                                                                  iface->record(1).active == 1; }));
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
