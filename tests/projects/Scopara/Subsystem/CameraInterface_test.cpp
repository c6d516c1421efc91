// The client service: the rate rule, the frame-push due grid (also across
// the wrap of the 32-bit tick), carried-over event flags, the image and
// resolution query, the log lines of the servers' notices on their port,
// and a scripted loopback conversation with heartbeats
// driven by the test clock and "one record per cycle" read from the
// service's cycle counter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "CameraInterfaceTestUtil.h"
#include "Frame.h"
#include "Heartbeat.h"
#include "Object.h"
#include "zu_memory_logger.h"
#include "zu_raw_peer.h"
#include "zu_refused_mappings.h"
#include "zuil_FlatImage.h"
#include "zuil_MultiImage.h"
#include "zusl_Command.h"
#include "zusl_EndOfFile.h"
#include "zusl_MemIOStream.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_RecordPool.h"
#include "zusl_Result.h"
#include "zusl_TypeIds.h"
#include "zutl_LogicClock.h"
#include "zutl_TimeStamp.h"

using camtest::Client;
using camtest::TestInterface;
using camtest::eventually;

namespace {

typedef CameraInterface::Listener Listener;

zutl::SmartPtr<zusl::IOStream> memoryStream() { return zutl::SmartPtr<zusl::IOStream>(new zusl::MemIOStream()); }

Listener activeRecord(const zutl::SmartPtr<zusl::IOStream>& stream, uint16_t fps)
{
    Listener l(stream);
    l.active = true;
    l.setRate(fps);
    return l;
}

// The frames a memory stream received, by their flags words.
std::vector<uint32_t> framesIn(zusl::IOStream& stream)
{
    std::vector<uint32_t> flags;
    while (!stream.isEmpty()) {
        Frame f;
        stream >> f;
        flags.push_back(f.mFlags);
    }
    return flags;
}

TEST(CameraInterfaceRate, PeriodFollowsTheRequestedRate)
{
    struct Case {
        uint16_t fps;
        int64_t period;
    };
    const Case cases[] = {{30, 33}, {7, 142}, {1, 1000}, {5, 200}, {1000, 1}, {1001, 0}, {2000, 0}, {0, 1}};
    for (const Case& c : cases) {
        Listener l;
        l.nextDue = zutl::ElapsedTime(12345);
        l.setRate(c.fps);
        EXPECT_EQ(c.fps, l.fps);
        EXPECT_EQ(c.period, l.period.mMilliseconds) << c.fps;
        EXPECT_EQ(0, l.nextDue.mMilliseconds) << c.fps;
    }
    const Listener connected;
    EXPECT_EQ(30, connected.fps);
    EXPECT_EQ(33, connected.period.mMilliseconds);
    EXPECT_FALSE(connected.active);
}

// Frames every 100 ms from tick 1000 to a client at 5 fps (period 200).
TEST(CameraInterfacePush, FramesFollowTheDueGridAndAFallenBehindClientStartsANewOne)
{
    struct Case {
        const char* name;
        uint32_t start;                    // the clock's tick at the first frame
        std::vector<uint32_t> frameTimes;  // offsets from start
        std::vector<uint32_t> sentAt;
        int64_t nextDue;  // offset
    };
    const Case cases[] = {
        {"steady", 1000, {0, 100, 200, 300, 400}, {0, 200, 400}, 600},
        // Nothing between 1400 and 1750: 1750 is within a period of 1600.
        {"short gap", 1000, {0, 100, 200, 300, 400, 750}, {0, 200, 400, 750}, 800},
        // The next frame after 1400 at 1900: more than a period late.
        {"long gap", 1000, {0, 100, 200, 300, 400, 900}, {0, 200, 400, 900}, 1100},
        // The same grid across the wrap of the 32-bit tick.
        {"across the wrap", 0xFFFFFF00u, {0, 100, 200, 300, 400, 500, 600}, {0, 200, 400, 600}, 800},
    };
    for (const Case& c : cases) {
        zutl::ManualLogicClock clock(c.start, 0);
        TestInterface iface;
        zutl::SmartPtr<zusl::IOStream> stream = memoryStream();
        iface.addRecord(activeRecord(stream, 5));
        std::vector<uint32_t> sent;
        for (uint32_t i = 0; i < c.frameTimes.size(); ++i) {
            clock.setMilliseconds(static_cast<uint64_t>(c.start) + c.frameTimes[i]);
            Frame frame;
            frame.mFlags = i;  // marks the frame in the low byte
            iface.updateFrameListeners(frame);
        }
        for (uint32_t flags : framesIn(*stream))
            sent.push_back(c.frameTimes[flags]);
        EXPECT_EQ(c.sentAt, sent) << c.name;
        EXPECT_EQ(static_cast<int64_t>(c.start) + c.nextDue, iface.record(0).nextDue.mMilliseconds) << c.name;
    }
}

TEST(CameraInterfacePush, EveryFrameGoesOutAtRateZeroAndAboveAThousand)
{
    for (uint16_t fps : {uint16_t(0), uint16_t(2000)}) {
        zutl::ManualLogicClock clock(5000, 0);
        TestInterface iface;
        zutl::SmartPtr<zusl::IOStream> stream = memoryStream();
        iface.addRecord(activeRecord(stream, fps));
        for (int i = 0; i < 5; ++i) {
            Frame frame;
            iface.updateFrameListeners(frame);
            clock.advance(1);
        }
        EXPECT_EQ(5u, framesIn(*stream).size()) << fps;
    }
}

// Bits 8 to 15 of the frames a client missed reach the next frame it gets,
// and never another client's frame.
TEST(CameraInterfacePush, CarriedFlagsReachOnlyTheClientThatMissedThem)
{
    zutl::ManualLogicClock clock(1000, 0);
    TestInterface iface;
    zutl::SmartPtr<zusl::IOStream> slow = memoryStream();
    zutl::SmartPtr<zusl::IOStream> fast = memoryStream();
    Listener slowRecord = activeRecord(slow, 5);  // 200 ms
    Listener fastRecord = activeRecord(fast, 0);  // every frame
    // Order in the list decides which client the frame reaches first.
    if (slow.get() < fast.get()) {
        iface.addRecord(slowRecord);
        iface.addRecord(fastRecord);
    } else {
        iface.addRecord(fastRecord);
        iface.addRecord(slowRecord);
    }
    const uint32_t frameFlags[] = {0x0001, 0x0100, 0x0203, 0x0000};
    for (uint32_t flags : frameFlags) {
        Frame frame;
        frame.mFlags = flags;
        iface.updateFrameListeners(frame);
        EXPECT_EQ(flags, frame.mFlags) << "the frame keeps its own flags";
        clock.advance(100);
    }
    // slow gets the frames at 1000 and 1200; the second also carries the
    // 0x0100 of the frame at 1100 it missed. fast gets every frame as it was.
    EXPECT_EQ((std::vector<uint32_t>{0x0001, 0x0203 | 0x0100}), framesIn(*slow));
    EXPECT_EQ((std::vector<uint32_t>{0x0001, 0x0100, 0x0203, 0x0000}), framesIn(*fast));
}

TEST(CameraInterfacePush, ImageSelectionAndObjectsFlagAreTheDueClients)
{
    zutl::ManualLogicClock clock(1000, 0);
    TestInterface iface;
    zutl::SmartPtr<zusl::IOStream> stream = memoryStream();
    Listener l = activeRecord(stream, 0);
    l.imageTypes.insert("Processed Image");
    l.tracks = true;
    iface.addRecord(l);
    iface.addRecord(Listener(memoryStream()));  // inactive: passed over
    Frame frame;
    iface.updateFrameListeners(frame);
    EXPECT_EQ(1u, frame.mImageNames.size());
    EXPECT_EQ(1u, frame.mImageNames.count("Processed Image"));
    EXPECT_TRUE(frame.mSendObjects);
    EXPECT_EQ(1u, framesIn(*stream).size());
}

// A frame that counts its encodings.
class CountingFrame : public Frame {
public:
    uint32_t toBin(unsigned char* out) const override
    {
        ++encodings;
        return Frame::toBin(out);
    }
    mutable int encodings = 0;
};

// Two grey images of the size, Native and Processed, and one object.
void fillTwoImages(Frame& frame, uint32_t width, uint32_t height)
{
    frame.getObjects()[zutl::Integer(4)] = Object();
    zuil::FlatImage<1> image;
    image.resize(width, height, 90);
    frame.setImage("Native Image", image, zuil::MultiImage::FlatGray);
    image.resize(width, height, 30);
    frame.setImage("Processed Image", image, zuil::MultiImage::FlatGray);
}

// The record of the frame as the client's own write would encode it alone:
// the frame with the client's image names, flags word and objects flag.
std::vector<uint8_t> encodedAlone(const Frame& frame, const zusl::Set<zutl::String>& images, uint32_t flags,
                                  bool objects)
{
    Frame own(frame);
    own.mImageNames = images;
    own.mFlags = flags;
    own.mSendObjects = objects;
    zusl::StreamData record;
    EXPECT_TRUE(record.fromObj(own));
    return std::vector<uint8_t>(record.buffer.get(), record.buffer.get() + record.length);
}

// Clients of one push over loopback, each with what decides its record, and
// the bytes each peer receives against the record encoded alone for it.
TEST(CameraInterfacePush, EachClientReceivesItsOwnRecordEncodedOncePerSelection)
{
    const char* const kNative = "Native Image";
    const char* const kProcessed = "Processed Image";
    const char* const kMissing = "Foreground Image";  // not in the frame
    const uint32_t kOwnFlags = 0x0401;
    struct Client {
        std::vector<const char*> images;
        bool tracks;
        uint32_t pendingFlags;
        bool due;
        bool active;
        bool closed;  // its stream failed before the push
    };
    struct Case {
        const char* name;
        std::vector<Client> clients;
        int encodings;
    };
    const Client plain{{kNative, kProcessed}, false, 0, true, true, false};
    const Client native{{kNative}, false, 0, true, true, false};
    const Client tracked{{kNative, kProcessed}, true, 0, true, true, false};
    const Client carried{{kNative, kProcessed}, false, 0x0200, true, true, false};
    // Bits below 8 are not carried: the same record as plain.
    const Client uncarried{{kNative, kProcessed}, false, 0x0004, true, true, false};
    const Client missing{{kNative, kProcessed, kMissing}, false, 0, true, true, false};
    const Client none{{}, false, 0, true, true, false};
    const Client notDue{{kNative}, true, 0, false, true, false};
    const Client inactive{{kProcessed}, false, 0, true, false, false};
    const Client closed{{kNative, kProcessed}, false, 0, true, true, true};
    const Case cases[] = {
        {"eight equal selections", std::vector<Client>(8, plain), 1},
        {"different names", {plain, native, none, plain, native}, 3},
        {"a name the frame lacks", {plain, missing}, 2},
        {"objects flag", {plain, tracked, plain, tracked}, 2},
        {"carried flags", {plain, carried, uncarried, carried}, 2},
        {"not due and inactive clients get nothing", {notDue, plain, inactive, plain, notDue}, 1},
        {"a failed client is removed, the others served", {closed, plain, closed, tracked}, 2},
        {"one client", {tracked}, 1},
    };
    for (const Case& c : cases) {
        zutl::ManualLogicClock clock(5000, 0);
        TestInterface iface;
        std::vector<int> peers;
        std::vector<zutl::SmartPtr<zusl::IOStream>> streams;
        for (const Client& client : c.clients) {
            int a = -1, b = -1;
            ASSERT_TRUE(zutest::tcpPair(a, b));
            peers.push_back(b);
            zusl::NetIOStream* net = new zusl::NetIOStream(a, 50, camtest::serverLimits());
            streams.push_back(zutl::SmartPtr<zusl::IOStream>(net));
            if (client.closed)
                net->closeSocket();
            Listener l(streams.back());
            l.active = client.active;
            l.setRate(0);
            if (!client.due)
                l.nextDue = zutl::ElapsedTime(6000);
            l.tracks = client.tracks;
            l.pendingFlags = client.pendingFlags;
            for (const char* name : client.images)
                l.imageTypes.insert(name);
            iface.addRecord(l);
        }

        CountingFrame frame;
        frame.mFlags = kOwnFlags;
        frame.setTimePosition(zutl::TimeStamp(1700000000, 250), zutl::ElapsedTime(1234));
        frame.setAttribute("native-resolution", "32x24");
        fillTwoImages(frame, 32, 24);
        const Frame before(frame);
        iface.updateFrameListeners(frame);

        EXPECT_EQ(c.encodings, frame.encodings) << c.name;
        EXPECT_EQ(kOwnFlags, frame.mFlags) << c.name;
        const Client* last = nullptr;
        size_t served = 0;
        for (size_t i = 0; i < c.clients.size(); ++i) {
            const Client& client = c.clients[i];
            const bool sent = client.active && client.due && !client.closed;
            if (client.active && client.due)
                last = &client;
            served += client.closed ? 0 : 1;
            std::vector<uint8_t> expected;
            if (sent) {
                zusl::Set<zutl::String> images;
                for (const char* name : client.images)
                    images.insert(name);
                expected = encodedAlone(before, images, kOwnFlags | (client.pendingFlags & 0xFF00), client.tracks);
            }
            std::vector<uint8_t> received(expected.size());
            if (!expected.empty()) {
                EXPECT_TRUE(zutest::recvExactly(peers[i], received.data(), received.size(), 10000))
                    << c.name << " client " << i;
            }
            EXPECT_EQ(expected, received) << c.name << " client " << i;
            uint8_t more = 0;
            EXPECT_GE(0, zutest::recvWithin(peers[i], &more, 1, client.closed ? 0 : 50))
                << c.name << " client " << i << " got more";
        }
        EXPECT_EQ(served, iface.getListenerCount()) << c.name;
        // The frame is left with the last due client's selection.
        ASSERT_NE(nullptr, last) << c.name;
        EXPECT_EQ(last->images.size(), frame.mImageNames.size()) << c.name;
        for (const char* name : last->images)
            EXPECT_EQ(1u, frame.mImageNames.count(name)) << c.name;
        EXPECT_EQ(last->tracks, frame.mSendObjects) << c.name;
        // Peers first, so that no stream waits for an answer to its end.
        for (int peer : peers)
            ::close(peer);
        streams.clear();
        iface.clearListeners();
    }
}

// A frame record whose buffer the system refuses (as under a limit of the
// address space) is logged with its length, and only the clients whose
// record needed it are dropped; the others get their own records.
TEST(CameraInterfacePush, ARecordThatCannotBeMappedDropsOnlyTheClientsThatNeedIt)
{
    const char* const kNative = "Native Image";
    const char* const kProcessed = "Processed Image";
    struct Client {
        std::vector<const char*> images;
        bool tracks;
    };
    // The two images' record is refused, the others of one image are not.
    const Client clients[] = {
        {{kNative, kProcessed}, false},
        {{kNative}, false},
        {{kNative, kProcessed}, false},
        {{kProcessed}, true},
    };
    const auto refused = [&](const Client& client) { return client.images.size() == 2; };
    zutl::ManualLogicClock clock(5000, 0);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger);
    Frame frame;
    frame.mFlags = 0x0001;
    fillTwoImages(frame, 160, 120);
    const Frame before(frame);

    std::vector<int> peers;
    std::vector<std::vector<uint8_t>> expected;
    size_t largestServed = 0;
    size_t refusedLength = 0;
    for (const Client& client : clients) {
        int a = -1, b = -1;
        ASSERT_TRUE(zutest::tcpPair(a, b));
        peers.push_back(b);
        Listener l(zutl::SmartPtr<zusl::IOStream>(new zusl::NetIOStream(a, 50, camtest::serverLimits())));
        l.active = true;
        l.setRate(0);
        l.tracks = client.tracks;
        for (const char* name : client.images)
            l.imageTypes.insert(name);
        iface.addRecord(l);
        expected.push_back(encodedAlone(before, l.imageTypes, frame.mFlags, client.tracks));
        if (refused(client))
            refusedLength = expected.back().size();
        else
            largestServed = std::max(largestServed, expected.back().size());
    }
    const uint32_t limit = zusl::RecordPool::roomFor(static_cast<uint32_t>(largestServed));
    ASSERT_GT(zusl::RecordPool::roomFor(static_cast<uint32_t>(refusedLength)), limit);
    {
        const zutest::RefusedMappings refusing(limit);
        iface.updateFrameListeners(frame);
    }

    // One line for the first; the second, within the log's window, counted.
    const std::string line = "ERR  Sending frame to client: a frame record of " + std::to_string(refusedLength) +
                             " bytes could not be mapped";
    EXPECT_EQ(1u, logger.count(line)) << (logger.lines().empty() ? "" : logger.lines().front());
    EXPECT_EQ(2u, iface.getConnectionErrors());
    EXPECT_EQ(2u, iface.getListenerCount());
    for (size_t i = 0; i < peers.size(); ++i) {
        if (refused(clients[i]))
            continue;
        std::vector<uint8_t> received(expected[i].size());
        EXPECT_TRUE(zutest::recvExactly(peers[i], received.data(), received.size(), 10000)) << i;
        EXPECT_EQ(expected[i], received) << i;
    }
    for (int peer : peers)
        ::close(peer);
    iface.clearListeners();
}

// A memory stream writes the frame itself, with its own selection, next to
// TCP clients of an equal selection.
TEST(CameraInterfacePush, AMemoryStreamGetsTheSameRecordAsATcpClient)
{
    zutl::ManualLogicClock clock(5000, 0);
    TestInterface iface;
    int a = -1, b = -1;
    ASSERT_TRUE(zutest::tcpPair(a, b));
    zutl::SmartPtr<zusl::IOStream> net(new zusl::NetIOStream(a, 50, camtest::serverLimits()));
    zutl::SmartPtr<zusl::IOStream> memory = memoryStream();
    for (const zutl::SmartPtr<zusl::IOStream>& stream : {memory, net}) {
        Listener l = activeRecord(stream, 0);
        l.imageTypes.insert("Native Image");
        l.pendingFlags = 0x0300;
        iface.addRecord(l);
    }
    Frame frame;
    frame.mFlags = 0x0001;
    zuil::FlatImage<1> image;
    image.resize(16, 8, 7);
    frame.setImage("Native Image", image, zuil::MultiImage::FlatGray);
    iface.updateFrameListeners(frame);

    const zusl::MemIOStream& written = dynamic_cast<const zusl::MemIOStream&>(*memory);
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
    written.getBuffer(bytes, length);
    ASSERT_GT(length, 0u);
    std::vector<uint8_t> received(length);
    ASSERT_TRUE(zutest::recvExactly(b, received.data(), received.size(), 10000));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), received);
    ::close(b);
    net = zutl::SmartPtr<zusl::IOStream>();
    iface.clearListeners();
}

TEST(CameraInterfaceQuery, RequestedImagesNeedAClientAndReportTheLargestResolution)
{
    TestInterface iface;
    zusl::Set<zutl::String> images;
    images.insert("Native Image");
    zuvl::Resolution resolution(7, 7);
    EXPECT_FALSE(iface.getRequestedImages(images, resolution));
    EXPECT_EQ(1u, images.count("Native Image"));
    EXPECT_EQ(7, resolution.getWidth());

    iface.addRecord(Listener(memoryStream()));  // inactive only
    EXPECT_TRUE(iface.getRequestedImages(images, resolution));
    EXPECT_EQ(-1, resolution.getWidth());
    EXPECT_EQ(-1, resolution.getHeight());
    EXPECT_TRUE(images.empty());  // no service cycle has added names yet

    Listener wide = activeRecord(memoryStream(), 5);
    wide.resolution = zuvl::Resolution(640, 120);
    Listener tall = activeRecord(memoryStream(), 5);
    tall.resolution = zuvl::Resolution(320, 240);
    wide.imageTypes.insert("Background Image");
    iface.addRecord(wide);
    iface.addRecord(tall);
    iface.readListeners();  // recomputes the union from the active clients
    EXPECT_TRUE(iface.getRequestedImages(images, resolution));
    EXPECT_EQ(640, resolution.getWidth());
    EXPECT_EQ(240, resolution.getHeight());
    EXPECT_EQ(1u, images.size());
    EXPECT_EQ(1u, images.count("Background Image"));
}

TEST(CameraInterfaceClients, AStreamOfferedTwiceIsGreetedTwiceAndListedOnce)
{
    TestInterface iface;
    zutl::SmartPtr<zusl::IOStream> stream = memoryStream();
    ASSERT_TRUE(iface.addStream(stream));
    {
        zust::VaultSafePointer<CameraInterface::ListenerList> list = iface.listeners().getWritePtr(1000);
        (*list)[0].active = true;
    }
    ASSERT_TRUE(iface.addStream(stream));
    EXPECT_EQ(1u, iface.getListenerCount());
    EXPECT_TRUE(iface.record(0).active) << "the old record stays";
    zutl::SmartPtr<zusl::IOStream> none;
    EXPECT_FALSE(iface.addStream(none));
    int greetings = 0;
    while (!stream->isEmpty()) {
        Heartbeat hb;
        *stream >> hb;
        EXPECT_TRUE(hb.getAttribute("video-loss").empty());
        ++greetings;
    }
    EXPECT_EQ(2, greetings);
}

TEST(CameraInterfaceServers, IndexesAndRefusals)
{
    TestInterface iface;
    EXPECT_EQ(-1, iface.addStreamServer(nullptr, false));
    EXPECT_EQ(0, iface.addStreamServer(new zusl::NetStreamServer(0, 0xFFFFFFFFu, 50, 10), false));
    EXPECT_EQ(1, iface.addStreamServer(new zusl::NetStreamServer(0, 0xFFFFFFFFu, 50, 10), false));
    EXPECT_FALSE(iface.deleteStreamServer(-1));
    EXPECT_FALSE(iface.deleteStreamServer(2));
    EXPECT_TRUE(iface.deleteStreamServer(0));
    EXPECT_FALSE(iface.deleteStreamServer(1));
    EXPECT_TRUE(iface.clearStreamServers());
    // Stopping a service that never ran answers the thread's stop.
    EXPECT_TRUE(iface.stopStreamServers());

    iface.addRecord(Listener(memoryStream()));
    EXPECT_TRUE(iface.clearListeners());
    EXPECT_EQ(0u, iface.getListenerCount());
}

// What a server's notices on its port make the log say: the port it
// listens on, a busy port as busy, any other failure with its reason.
TEST(CameraInterfaceServers, PortNoticesSayWhatHappened)
{
    struct Case {
        const char* name;
        std::function<void(CameraInterface&)> notice;
        const char* line;
    };
    const Case cases[] = {
        {"listening", [](CameraInterface& i) { i.onListening(8080); }, "INFO Listening on port 8080\n"},
        {"busy", [](CameraInterface& i) { i.onListenFailed(8080, EADDRINUSE); },
         "WARN Port 8080 is busy: trying again\n"},
        {"not allowed", [](CameraInterface& i) { i.onListenFailed(80, EACCES); },
         "WARN Cannot listen on port 80 (Permission denied): trying again\n"},
    };
    for (const Case& c : cases) {
        zutest::MemoryLogger logger;
        TestInterface iface(&logger);
        c.notice(iface);
        EXPECT_EQ(std::vector<std::string>{c.line}, logger.lines()) << c.name;
    }
}

// The scripted conversation of one client over loopback.
TEST(CameraInterfaceConversation, ScriptedLoopbackConversation)
{
    zutl::ManualLogicClock clock(1000, 1700000000000LL);
    zutest::MemoryLogger logger;
    TestInterface iface(&logger);
    const uint16_t port = iface.listen();
    ASSERT_NE(0, port);

    Client client(port);
    Heartbeat greeting;
    ASSERT_TRUE(client.readAs(greeting));
    EXPECT_TRUE(greeting.getAttribute("video-loss").empty());
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 1; }));

    // The first cycle sends the first periodic heartbeat.
    ASSERT_TRUE(iface.startStreamServers());
    Heartbeat periodic;
    ASSERT_TRUE(client.readAs(periodic));
    EXPECT_EQ("false", std::string(periodic.getAttribute("video-loss")));

    // A ping is answered by one heartbeat without attributes.
    client.mStream << zusl::Ping();
    Heartbeat pong;
    ASSERT_TRUE(client.readAs(pong));
    EXPECT_TRUE(pong.getAttribute("video-loss").empty());

    // An unknown family.
    zusl::Command ptz("dvc://camera", 2005, 3);
    client.mStream << ptz;
    zusl::Result refused;
    ASSERT_TRUE(client.readAs(refused));
    EXPECT_EQ(-4, refused.mCode.getValue());
    EXPECT_EQ("Unsupported command.", std::string(refused.mMessage));
    EXPECT_TRUE(refused.mCommandID == ptz.mUUID);

    // Three commands sent at once: three answers in order, one per cycle.
    const zutl::url camera("scopara://m1.localsite/cam1");
    const TrackerCmd sent[] = {TrackerCmd::queryImages(camera), TrackerCmd::lock(camera), TrackerCmd::unlock(camera)};
    const size_t before = iface.handledCycles().size();
    for (const TrackerCmd& c : sent)
        client.mStream << c;
    for (const TrackerCmd& c : sent) {
        zusl::Result r;
        ASSERT_TRUE(client.readAs(r));
        EXPECT_TRUE(r.mCommandID == c.mUUID);
        EXPECT_EQ(c.getCommandString(), r.mMessage);
    }
    const std::vector<uint32_t> cycles = iface.handledCycles();
    ASSERT_EQ(before + 3, cycles.size());
    EXPECT_LT(cycles[before], cycles[before + 1]);
    EXPECT_LT(cycles[before + 1], cycles[before + 2]);

    // Periodic heartbeats on the test clock: 15 s, then every second while
    // video loss is signalled (from the heartbeat after the change).
    iface.setVideoPosition(zutl::ElapsedTime(5000), true);
    iface.setVideoLoss(true);
    clock.advance(15000);
    Heartbeat lost;
    ASSERT_TRUE(client.readAs(lost));
    EXPECT_EQ("true", std::string(lost.getAttribute("video-loss")));
    EXPECT_EQ("true", std::string(lost.getAttribute("video-finished")));
    EXPECT_FALSE(lost.getAttribute("video-position").empty());
    clock.advance(999);
    EXPECT_EQ(0, client.next(300)) << "nothing before the second is up";
    clock.advance(1);
    Heartbeat again;
    ASSERT_TRUE(client.readAs(again));
    iface.setVideoLoss(false);
    clock.advance(1000);
    Heartbeat cleared;
    ASSERT_TRUE(client.readAs(cleared));
    EXPECT_EQ("false", std::string(cleared.getAttribute("video-loss")));
    clock.advance(14999);
    EXPECT_EQ(0, client.next(300)) << "back to 15 s";

    // The client ends the conversation: the server answers with its own
    // end of file and drops the record, without an error line.
    client.mStream << zusl::EndOfFile();
    EXPECT_EQ(zusl::TypeIds::EndOfFile, client.next());
    EXPECT_TRUE(eventually([&] { return iface.getListenerCount() == 0; }));
    EXPECT_EQ(0u, logger.count("ERR"));

    // An abrupt close: the stream's failure, logged once.
    const int raw = zutest::connectLoopback(port);
    ASSERT_GE(raw, 0);
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 1; }));
    zutest::resetClose(raw);
    EXPECT_TRUE(eventually([&] { return iface.getListenerCount() == 0; }));
    EXPECT_TRUE(eventually([&] { return logger.count("ERR  Reading from stream: ") == 1; }));
}

// A client that only listens (a monitor of the video-loss state) is never
// closed for its silence: it gets the greeting at once, a heartbeat at the
// first cycle and every 15 s after, and no frames.
TEST(CameraInterfaceConversation, AListeningClientKeepsItsHeartbeats)
{
    zutl::ManualLogicClock clock(1000, 1700000000000LL);
    TestInterface iface;
    const uint16_t port = iface.listen();
    Client client(port);
    Heartbeat greeting;
    ASSERT_TRUE(client.readAs(greeting));
    EXPECT_TRUE(greeting.getAttribute("video-loss").empty());
    ASSERT_TRUE(eventually([&] { return iface.getListenerCount() == 1; }));
    ASSERT_TRUE(iface.startStreamServers());  // its first cycle sends a heartbeat
    Heartbeat first;
    ASSERT_TRUE(client.readAs(first));
    EXPECT_EQ("false", std::string(first.getAttribute("video-loss")));

    clock.advance(14999);
    EXPECT_EQ(0, client.next(300)) << "nothing before 15 s";
    clock.advance(1);
    Heartbeat periodic;
    ASSERT_TRUE(client.readAs(periodic));
    EXPECT_EQ("false", std::string(periodic.getAttribute("video-loss")));

    clock.advance(5000);  // 20 s since it connected
    const uint32_t cycles = iface.getCycles();
    ASSERT_TRUE(eventually([&] { return iface.getCycles() >= cycles + 5; }));
    EXPECT_EQ(0, client.next(300)) << "no frame, no end of the conversation";
    EXPECT_EQ(1u, iface.getListenerCount());
    EXPECT_EQ(1u, iface.mServer->getOpenClients());
}

}  // namespace
