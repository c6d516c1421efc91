// The programs' client service over loopback: the ports it refuses, a busy
// port and what the log says of it, the answers to each command family, the
// image names a frame request keeps, and frames with the requested debug
// images from the pipeline. The service listens on a port the system
// chooses (or a held one) and polls every 10 ms; the heartbeat countdown
// reads the frozen test clock, so only the first cycle sends one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "CameraCmd.h"
#include "CameraInterfaceTestUtil.h"
#include "CameraMap.h"
#include "ConnectionCmd.h"
#include "FrameRequest.h"
#include "Heartbeat.h"
#include "OutputProxy.h"
#include "SimpleTracker.h"
#include "TrackerCmd.h"
#include "zu_memory_logger.h"
#include "zu_image.h"
#include "zu_pipeline_test_util.h"
#include "zu_proxy_test_util.h"
#include "zu_raw_peer.h"
#include "zusl_Command.h"
#include "zusl_MemIOStream.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_Result.h"
#include "zusl_TypeIds.h"
#include "zutl_LogicClock.h"
#include "zutl_Platform.h"

namespace {

using camtest::eventually;

using proxytest::fastOptions;

using Client = camtest::AskingClient;

const zutl::url kCamera("scopara://machine.localsite/Embedded");

ConnectionCmd requestFrames(const std::vector<const char*>& names, int32_t fps, int32_t tracks)
{
    FrameRequest request;
    for (const char* name : names)
        request.mImageTypes.insert(name);
    request.mFps = zutl::Integer(fps);
    request.mTracks = zutl::Integer(tracks);
    return ConnectionCmd::frameRequest(kCamera, request);
}

// The bytes of the record the object makes on a stream.
std::vector<uint8_t> recordOf(const zusl::Serializable& object)
{
    zusl::MemIOStream stream;
    stream << object;
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    stream.getBuffer(data, length);
    return std::vector<uint8_t>(data, data + length);
}

std::vector<uint8_t> objectsOf(const zusl::Result& result)
{
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    result.mObjects.getBuffer(data, length);
    return std::vector<uint8_t>(data, data + length);
}

TEST(OutputProxyPort, OnlyAPortInRangeOpensTheService)
{
    struct Case {
        uint32_t port;
        bool errLine;
    };
    // 0 is the value without the switch; the others would be cut to 16 bits
    // (0xFFFFFFFF is -1 read unsigned, 65536 would become 0).
    const Case cases[] = {{0, false}, {65536, true}, {65536 + 8080, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        zutest::MemoryLogger logger;
        {
            OutputProxy proxy(c.port, &logger);
            EXPECT_EQ(0u, proxy.getBoundPort()) << c.port;
            zusl::Set<zutl::String> images;
            zuvl::Resolution resolution;
            EXPECT_FALSE(proxy.getRequestedImages(images, resolution)) << c.port;
        }
        const std::vector<std::string> lines = logger.lines();
        EXPECT_EQ(c.errLine ? 1u : 0u, logger.count("out of range")) << c.port;
        EXPECT_EQ(0u, logger.count("Listening")) << c.port;
        if (c.errLine) {
            ASSERT_EQ(1u, lines.size()) << c.port;
            EXPECT_NE(std::string::npos, lines[0].find("ERR")) << lines[0];
            EXPECT_NE(std::string::npos, lines[0].find(std::to_string(c.port))) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << c.port;
        }
    }
}

// A port another program holds: the service says once that it is busy and
// logs no "Listening" line; once the port is free it listens, says so once
// and serves a client. Each start of the service (every start and reload
// of the program) says it again.
TEST(OutputProxyPort, ABusyPortIsSaidOnceAndListeningOnceItIsTaken)
{
    zutest::MemoryLogger logger;
    const int blocker = zutest::holdPort(0);
    ASSERT_GE(blocker, 0);
    const uint16_t port = zutest::localPort(blocker);
    const std::string busy = "WARN Port " + std::to_string(port) + " is busy: trying again\n";
    const std::string listening = "INFO Listening on port " + std::to_string(port) + "\n";
    OutputProxy::Options options = fastOptions();
    options.anyPort = false;
    {
        OutputProxy proxy(port, &logger, options);
        ASSERT_TRUE(eventually([&] { return logger.count(busy) == 1; }));
        // The accept poll has the service cycle's period: many retries.
        const uint32_t cycles = proxy.getCycles();
        ASSERT_TRUE(eventually([&] { return proxy.getCycles() >= cycles + 10; }));
        EXPECT_EQ(0u, proxy.getBoundPort());
        EXPECT_EQ(1u, logger.count(busy));
        EXPECT_EQ(0u, logger.count("Listening"));

        ::close(blocker);
        ASSERT_TRUE(eventually([&] { return proxy.getBoundPort() == port; }));
        EXPECT_EQ(1u, logger.count(listening));
        Client client(port);
        Heartbeat greeting;
        EXPECT_TRUE(client.read(greeting));
        EXPECT_EQ(1u, logger.count(busy));
        EXPECT_EQ(1u, logger.count("Listening"));
    }
    // A reload: the service stops, the port is free, the new one takes it.
    OutputProxy again(port, &logger, options);
    ASSERT_TRUE(eventually([&] { return again.getBoundPort() == port; }));
    EXPECT_EQ(2u, logger.count(listening));
    EXPECT_EQ(1u, logger.count(busy));
}

class OutputProxyConversation : public ::testing::Test {
protected:
    OutputProxyConversation() : clock(0, 0), proxy(0, &logger, fastOptions()) {}
    void SetUp() override
    {
        ASSERT_TRUE(eventually([&] { return proxy.getBoundPort() != 0; }));
    }

    zutl::ManualLogicClock clock;
    zutest::MemoryLogger logger;
    OutputProxy proxy;
};

TEST_F(OutputProxyConversation, GreetsAndAnswersPingsQueriesAndRefusals)
{
    EXPECT_EQ(1u, logger.count("INFO Listening on port " + std::to_string(proxy.getBoundPort()) + "\n"));
    Client client(proxy.getBoundPort());
    Heartbeat greeting;
    ASSERT_TRUE(client.read(greeting));
    EXPECT_TRUE(greeting.getAttribute("video-loss").empty());

    client.mStream << zusl::Ping();
    Heartbeat pong;
    ASSERT_TRUE(client.read(pong));
    EXPECT_TRUE(pong.getAttribute("video-loss").empty());

    zusl::Result images;
    ASSERT_TRUE(client.ask(TrackerCmd::queryImages(kCamera), images));
    EXPECT_EQ(0, images.mCode.getValue());
    zusl::Set<zutl::String> names;
    ASSERT_TRUE(images.peek(names));
    EXPECT_EQ((zusl::Set<zutl::String>{"Activity Image", "Background Image", "Exclusion Mask", "Foreground Image",
                                       "Native Image", "Peripheral Image", "Processed Image"}),
              names);

    // This machine and its one camera, enabled and online. (A camera map
    // cannot be read back here: its reader needs an XML reader the programs
    // do not have, so the bytes are compared.)
    zusl::Result cameras;
    ASSERT_TRUE(client.ask(CameraCmd::query(kCamera), cameras));
    EXPECT_EQ(0, cameras.mCode.getValue());
    CameraMap expected;
    const zutl::String machine = zutl::getMachineName();
    expected.addMachine(machine.c_str(), 0x12);
    expected.addCamera(machine.c_str(), "Embedded", 0x12);
    EXPECT_EQ(recordOf(expected), objectsOf(cameras));

    struct Refusal {
        const char* name;
        zusl::Command command;
        int32_t code;
        const char* message;
        bool logged;  // the message, as an INFO line of its own
    };
    const Refusal refusals[] = {
        {"disconnect", ConnectionCmd::disconnect(kCamera), -4, "Unsupported ConnectionCmd sub-type", true},
        {"remove object", TrackerCmd::removeObject(kCamera, 3), -1, "", true},
        {"lock tracking", TrackerCmd::lock(kCamera), -1, "", true},
        {"camera status", CameraCmd::getInfo(kCamera), -1, "", true},
        // Pan-tilt-zoom (2005) is no family of the programs: the service's
        // own answer, without an INFO line.
        {"pan-tilt-zoom", zusl::Command("dvc://camera", 2005, 3), -4, "Unsupported command.", false},
    };
    for (const Refusal& r : refusals) {
        const size_t infoBefore = logger.count("INFO");
        zusl::Result result;
        ASSERT_TRUE(client.ask(r.command, result)) << r.name;
        EXPECT_EQ(r.code, result.mCode.getValue()) << r.name;
        EXPECT_EQ(r.message, std::string(result.mMessage)) << r.name;
        EXPECT_EQ(r.logged ? infoBefore + 1 : infoBefore, logger.count("INFO")) << r.name;
    }
    // Still connected: a ping is still answered.
    client.mStream << zusl::Ping();
    Heartbeat still;
    EXPECT_TRUE(client.read(still));
    EXPECT_EQ(1u, proxy.getListenerCount());
}

TEST_F(OutputProxyConversation, FrameRequestKeepsOnlyTheImagesThePipelineMakes)
{
    Client client(proxy.getBoundPort());
    Heartbeat greeting;
    ASSERT_TRUE(client.read(greeting));
    zusl::Set<zutl::String> images;
    zuvl::Resolution resolution;
    // Listed but inactive: no names, no resolution asked for.
    ASSERT_TRUE(eventually([&] { return proxy.getListenerCount() == 1; }));
    EXPECT_TRUE(proxy.getRequestedImages(images, resolution));
    EXPECT_TRUE(images.empty());

    zusl::Result result;
    ASSERT_TRUE(
        client.ask(requestFrames({"Background Image", "Foreground Image", "Bogus", "Native Image"}, 0, 1), result));
    EXPECT_EQ(0, result.mCode.getValue());
    EXPECT_EQ(1u, logger.count("Requesting frames ... "));
    ASSERT_TRUE(proxy.getRequestedImages(images, resolution));
    EXPECT_EQ((zusl::Set<zutl::String>{"Background Image", "Foreground Image", "Native Image"}), images);

    // A later request replaces the selection; the union follows within a
    // cycle.
    ASSERT_TRUE(client.ask(requestFrames({"Peripheral Image"}, 5, 0), result));
    EXPECT_EQ(0, result.mCode.getValue());
    EXPECT_TRUE(eventually([&] {
        return proxy.getRequestedImages(images, resolution) && images == zusl::Set<zutl::String>{"Peripheral Image"};
    }));
}

// The pipeline with its client service, and a step that processes one grey
// 64x48 frame at a position (ms) of the test clock.
class OutputProxyPipeline : public ::testing::Test {
protected:
    OutputProxyPipeline()
        : clock(0, 0), tracker(&logger, 0, false, fastOptions()), proxy(SimpleTrackerProbe::proxy(tracker))
    {
        zu_init_image(&native, 64, 48, 1);
        std::memset(native.data, 120, native.size);
    }
    ~OutputProxyPipeline() override { zu_free_image(&native); }
    void SetUp() override
    {
        SimpleTracker::Params params;
        params.mode = ZU_BLOBS_MODE_BOTH;
        ASSERT_TRUE(tracker.setParameters(params)) << tracker.mLastError;
        ASSERT_TRUE(eventually([&] { return proxy.getBoundPort() != 0; }));
    }

    bool step(uint32_t position)
    {
        clock.setTick(position);
        clock.setWallMilliseconds(position);
        frame.clear();
        frame.mResolution = zuvl::Resolution(64, 48);
        frame.setImage("Native Image", native, 2);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        events.clear();
        return tracker.process(frame, false, events);
    }

    zutl::ManualLogicClock clock;
    zutest::MemoryLogger logger;
    SimpleTracker tracker;
    OutputProxy& proxy;
    ProcessFrame frame;
    zusl::List<Event> events;
    zu_image native{};
};

// The pipeline's frames reach a client with the images it asked for, from
// the frame after its request on; without a client none is made.
TEST_F(OutputProxyPipeline, ClientGetsFramesWithTheRequestedDebugImages)
{
    ASSERT_TRUE(step(0)) << tracker.mLastError;
    EXPECT_FALSE(frame.isImageSet("Background Image", 0));
    EXPECT_FALSE(frame.isImageSet("Foreground Image", 0));

    Client client(proxy.getBoundPort());
    Heartbeat greeting;
    ASSERT_TRUE(client.read(greeting));
    zusl::Result result;
    ASSERT_TRUE(client.ask(requestFrames({"Background Image", "Foreground Image"}, 0, 1), result));
    ASSERT_EQ(0, result.mCode.getValue());

    for (uint32_t position = 100; position <= 300; position += 100) {
        ASSERT_TRUE(step(position)) << tracker.mLastError;
        EXPECT_TRUE(frame.isImageSet("Background Image", 2)) << position;
        EXPECT_TRUE(frame.isImageSet("Foreground Image", 2)) << position;
        Frame received;
        ASSERT_TRUE(client.read(received)) << position;
        EXPECT_EQ(static_cast<int64_t>(position), received.getPosition().mMilliseconds);
        EXPECT_EQ((zusl::Set<zutl::String>{"Background Image", "Foreground Image"}), received.mImageNames);
        EXPECT_TRUE(received.isImageSet("Background Image", 2)) << position;
        EXPECT_TRUE(received.isImageSet("Foreground Image", 2)) << position;
        EXPECT_FALSE(received.isImageSet("Native Image", 0)) << position;
        EXPECT_EQ(48u, received.getMultiImage("Foreground Image").getHeight());
    }
}

// The heap pages that clients' records used go back to the system once,
// when the clients have left and their last record is freed: not without
// clients, not while a client is connected, and only after the record pool
// has freed its free buffers (the trim sees none left).
TEST_F(OutputProxyPipeline, HeapPagesGoBackOnceTheClientsHaveLeft)
{
    std::vector<uint64_t> poolAtTrim;
    SimpleTrackerProbe::setHeapTrim(tracker, [&] { poolAtTrim.push_back(proxy.getRecordPoolBytes()); });
    uint32_t position = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step(position += 100)) << tracker.mLastError;
    EXPECT_EQ(0u, SimpleTrackerProbe::heapReleases(tracker)) << "no client was ever seen";

    {
        Client client(proxy.getBoundPort());
        Heartbeat greeting;
        ASSERT_TRUE(client.read(greeting));
        zusl::Result result;
        ASSERT_TRUE(client.ask(requestFrames({"Background Image"}, 0, 0), result));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(step(position += 100)) << tracker.mLastError;
            Frame received;
            ASSERT_TRUE(client.read(received));
        }
        // Every record sent and freed, but the client is still there.
        ASSERT_TRUE(eventually([] { return zusl::StreamData::heldBytes() == 0; }));
        ASSERT_TRUE(step(position += 100)) << tracker.mLastError;
        Frame received;
        ASSERT_TRUE(client.read(received));
        EXPECT_EQ(0u, SimpleTrackerProbe::heapReleases(tracker)) << "while a client is connected";
        EXPECT_GT(proxy.getRecordPoolBytes(), 0u) << "the pool keeps a free buffer for the next frame";
    }
    ASSERT_TRUE(eventually([&] { return proxy.getListenerCount() == 0 && proxy.getClosingCount() == 0; }));
    EXPECT_TRUE(eventually([&] {
        EXPECT_TRUE(step(position += 100)) << tracker.mLastError;
        return SimpleTrackerProbe::heapReleases(tracker) == 1;
    }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step(position += 100)) << tracker.mLastError;
    EXPECT_EQ(1u, SimpleTrackerProbe::heapReleases(tracker)) << "once per departure";
    ASSERT_EQ(1u, poolAtTrim.size());
    EXPECT_EQ(0u, poolAtTrim[0]) << "the heap was trimmed before the pool freed its buffers";
}

}  // namespace
