// The TCP record stream over a loopback connection: records in order, the
// EndOfFile exchange, read errors, failure that stays, closing within its
// bound, the send queue's bounds, and the mended waits (deadlines, no spin).
// Time is injected short and asserted only with generous margins.
#include <gtest/gtest.h>

#include <errno.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zu_raw_peer.h"
#include "zusl_TestRecords.h"
#include "zusl_ByteOrder.h"
#include "zusl_EndOfFile.h"
#include "zusl_MemIOStream.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_Countdown.h"
#include "zutl_Integer.h"
#include "zutl_LogicClock.h"
#include "zutl_String.h"

namespace {

typedef std::chrono::steady_clock Clock;

const char* const kWriteInvalid = "zusl::NetIOStream::write() - Trying to write to an invalid socket.";
const char* const kStreamInvalid = "zusl::NetIOStream::streamToStream( ) - invalid socket";
const char* const kNextTypeFailed = "zusl::NetIOStream::getNextType( ) - failed";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

zusl::NetStreamLimits shortLimits()
{
    zusl::NetStreamLimits l;
    l.maxPayload = 64u << 10;
    l.readDeadlineMs = 200;
    l.sendDeadlineMs = 200;
    l.closeBoundMs = 300;
    l.pollPeriodMs = 10;
    return l;
}

// A record whose writer writes less than it announced.
class ShortWriter : public zutest::Blob {
public:
    ShortWriter() : Blob(4) {}
    uint32_t toBin(unsigned char*) const override { return 2; }
};

// A source stream that hands out one Integer 77 record.
class OneRecord : public zusl::MemIOStream {
public:
    bool readNextObject(unsigned char*& data, uint32_t& length) override
    {
        data = new unsigned char[12];
        const std::vector<uint8_t> h = zutest::recordHeader(504, 4);
        memcpy(data, h.data(), 8);
        zusl::putI32(data + 8, 77);
        length = 12;
        return true;
    }
};

// One stream and the raw socket of its peer.
class NetStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int a, b;
        ASSERT_TRUE(zutest::tcpPair(a, b));
        mPeer = b;
        mStream.reset(new zusl::NetIOStream(a, 50, shortLimits()));
    }
    void TearDown() override
    {
        mStream.reset();
        if (mPeer >= 0)
            ::close(mPeer);
    }
    std::vector<uint8_t> peerReads(size_t n)
    {
        std::vector<uint8_t> out(n);
        EXPECT_TRUE(zutest::recvExactly(mPeer, out.data(), n, 5000));
        return out;
    }
    void peerSends(const zusl::Serializable& value)
    {
        std::vector<uint8_t> r = zutest::recordHeader(static_cast<uint16_t>(value.getTypeId()), value.getBinLength());
        r.resize(8 + value.getBinLength());
        value.toBin(r.data() + 8);
        ASSERT_TRUE(zutest::sendAll(mPeer, r.data(), r.size()));
    }

    int mPeer = -1;
    std::unique_ptr<zusl::NetIOStream> mStream;
};

TEST_F(NetStreamTest, RecordsArriveInOrderWithTheirHeaders)
{
    *mStream << zutl::Integer(1) << zutl::String("two") << zusl::Ping(zutl::TimeStamp(3));
    const std::vector<uint8_t> a = peerReads(8 + 4);
    EXPECT_EQ(zutest::recordHeader(504, 4), std::vector<uint8_t>(a.begin(), a.begin() + 8));
    EXPECT_EQ(1, zusl::getI32(a.data() + 8));
    const std::vector<uint8_t> b = peerReads(8 + 8);
    EXPECT_EQ(zutest::recordHeader(501, 8), std::vector<uint8_t>(b.begin(), b.begin() + 8));
    const std::vector<uint8_t> c = peerReads(17);
    EXPECT_EQ(zutest::recordHeader(35, 9), std::vector<uint8_t>(c.begin(), c.begin() + 8));
}

TEST_F(NetStreamTest, EncodingFailureThrowsAndQueuesNothing)
{
    EXPECT_EQ("zusl::NetIOStream::write() - obj.toBin() failed",
              zutest::raisedText([&] { mStream->write(ShortWriter()); }));
    EXPECT_EQ(0u, mStream->queuedBytes());
}

TEST_F(NetStreamTest, SendEOFSendsEightBytesAndLaterWritesStayQueued)
{
    EXPECT_TRUE(mStream->sendEOF());
    EXPECT_EQ(zutest::recordHeader(1, 0), peerReads(8));
    *mStream << zutl::Integer(5);
    uint8_t byte;
    EXPECT_EQ(-1, zutest::recvWithin(mPeer, &byte, 1, 200));
}

TEST_F(NetStreamTest, ReadsTypedRecordsAndRefusesMismatches)
{
    peerSends(zutl::Integer(11));
    peerSends(zutl::String("x"));
    peerSends(zusl::EndOfFile());
    EXPECT_EQ(zusl::TypeIds::Integer, mStream->getNextType());
    zutl::Integer i;
    EXPECT_EQ(12u, mStream->read(i));
    EXPECT_EQ(11, i.getValue());
    EXPECT_EQ("zusl::NetIOStream::read() - The read object id does not match the Serializable's object id:  501 != 504",
              zutest::raisedText([&] { mStream->read(i); }));
    // The mismatched record is gone; the EndOfFile stays unread.
    EXPECT_EQ(1, mStream->getNextType());
    EXPECT_EQ(1, mStream->getNextType());
    EXPECT_EQ("zusl::NetIOStream::readObject( ) - trying to read EOF", zutest::raisedText([&] { mStream->skip(); }));
    EXPECT_TRUE(mStream->isEOF());
}

TEST_F(NetStreamTest, ReadNextObjectAndStreamToStream)
{
    peerSends(zutl::String("abc"));
    unsigned char* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(mStream->readNextObject(data, length));
    EXPECT_EQ(16u, length);
    EXPECT_EQ(501, zusl::getU16(data));
    delete[] data;

    OneRecord source;
    *mStream << static_cast<zusl::IStream&>(source);
    const std::vector<uint8_t> got = peerReads(12);
    EXPECT_EQ(77, zusl::getI32(got.data() + 8));
}

// The peer's close and reset: records that arrived before are still read,
// then the one decided outcome, for good.
void expectFailedForGood(zusl::NetIOStream& stream)
{
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(kNextTypeFailed, zutest::raisedText([&] { stream.getNextType(); }));
    EXPECT_TRUE(stream.hasFailed());
    EXPECT_FALSE(stream.isEmpty());
    EXPECT_EQ(kNextTypeFailed, zutest::raisedText([&] { stream.getNextType(); }));
    EXPECT_EQ(kWriteInvalid, zutest::raisedText([&] { stream.write(zutl::Integer(1)); }));
    OneRecord source;
    EXPECT_EQ(kStreamInvalid, zutest::raisedText([&] { stream << static_cast<zusl::IStream&>(source); }));
    stream.close();
    EXPECT_LT(secondsSince(start), 3.0);
}

TEST_F(NetStreamTest, PeerCloseFailsTheStreamAfterTheRecordsBefore)
{
    peerSends(zutl::Integer(4));
    ::close(mPeer);
    mPeer = -1;
    zutl::Integer i;
    EXPECT_EQ(12u, mStream->read(i));
    expectFailedForGood(*mStream);
}

TEST_F(NetStreamTest, PeerResetFailsTheStream)
{
    zutest::resetClose(mPeer);
    mPeer = -1;
    expectFailedForGood(*mStream);
}

TEST_F(NetStreamTest, PeerThatEndsAndClosesEndsQuietly)
{
    peerSends(zusl::EndOfFile());
    ::close(mPeer);
    mPeer = -1;
    EXPECT_EQ(1, mStream->getNextType());
    EXPECT_TRUE(mStream->isEOF());
}

TEST_F(NetStreamTest, CloseEndsQuicklyWhenThePeerAnswersAndWithinItsBoundWhenSilent)
{
    // An answering peer: our EndOfFile, then its own.
    std::thread peer([this] {
        std::vector<uint8_t> eof(8);
        if (zutest::recvExactly(mPeer, eof.data(), 8, 5000)) {
            const std::vector<uint8_t> mine = zutest::recordHeader(1, 0);
            zutest::sendAll(mPeer, mine.data(), 8);
        }
    });
    Clock::time_point start = Clock::now();
    mStream->close();
    peer.join();
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_EQ(kWriteInvalid, zutest::raisedText([&] { mStream->write(zutl::Integer(1)); }));
    mStream->close();  // nothing more

    // A silent peer: the close ends at its bound (300 ms here).
    SetUp();
    start = Clock::now();
    mStream->close();
    const double spent = secondsSince(start);
    EXPECT_GE(spent, 0.25);
    EXPECT_LT(spent, 3.0);
}

TEST_F(NetStreamTest, FullQueueDropsTheOldest)
{
    // The pump is stopped, so nothing leaves: 60 records into a queue of 50.
    ASSERT_TRUE(mStream->stop(5000));
    for (int i = 0; i < 60; ++i)
        *mStream << zutl::Integer(i);
    EXPECT_EQ(50u * 12, mStream->queuedBytes());
    ASSERT_TRUE(mStream->start());
    const std::vector<uint8_t> first = peerReads(12);
    EXPECT_EQ(10, zusl::getI32(first.data() + 8));
}

TEST_F(NetStreamTest, QueueBytesAreBoundedAndALoneRecordIsKept)
{
    ASSERT_TRUE(mStream->stop(5000));
    zusl::NetStreamLimits l = shortLimits();
    const uint32_t bound = 4u << 20;  // the default
    for (int i = 0; i < 100; ++i) {
        mStream->write(zutest::Blob(100000));
        EXPECT_LE(mStream->queuedBytes(), bound);
    }
    EXPECT_GT(mStream->queuedBytes(), bound - 100008);
    mStream->write(zutest::Blob(5u << 20));  // larger than the bound: kept alone
    EXPECT_EQ((5u << 20) + 8, mStream->queuedBytes());
    (void)l;
}

// A record that stops half way fails at its read deadline, and the wait
// polls instead of spinning: the waiting thread's own CPU time stays a small
// share of the wait.
TEST_F(NetStreamTest, IncompleteRecordFailsAtItsDeadlineWithoutSpinning)
{
    int a, b;
    ASSERT_TRUE(zutest::tcpPair(a, b));
    zusl::NetStreamLimits l = shortLimits();
    l.readDeadlineMs = 2000;
    zusl::NetIOStream stream(a, 50, l);
    const uint8_t one = 13;
    ASSERT_TRUE(zutest::sendAll(b, &one, 1));
    const double cpuStart = zutest::threadCpuMs();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(kNextTypeFailed, zutest::raisedText([&] { stream.getNextType(); }));
    const double wall = secondsSince(start) * 1000.0;
    const double cpu = zutest::threadCpuMs() - cpuStart;
    EXPECT_GE(wall, 1900.0);
    EXPECT_LT(wall, 10000.0);
    EXPECT_LT(cpu, wall / 4) << "cpu " << cpu << " ms of " << wall << " ms";
    EXPECT_TRUE(stream.hasFailed());
    ::close(b);
}

// Waits up to 10 s for the condition, looking every 2 ms.
bool eventually(const std::function<bool()>& condition)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Waits up to 10 s until the connection from a to b is full: a takes no
// more bytes, and the bytes held on both ends stay the same for 200 ms. A
// sending thread that the system has not run yet would still make progress
// after the test's clock has moved on.
bool waitUntilFull(int a, int b)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    int lastHeld = -1;
    Clock::time_point since = Clock::now();
    while (Clock::now() < end) {
        int unsent = 0, unread = 0;
        pollfd writable = {a, POLLOUT, 0};
        if (::ioctl(a, SIOCOUTQ, &unsent) != 0 || ::ioctl(b, FIONREAD, &unread) != 0 || ::poll(&writable, 1, 0) < 0)
            return false;
        const int held = (writable.revents & POLLOUT) != 0 ? -1 : unsent + unread;
        if (held != lastHeld || held <= 0) {
            lastHeld = held;
            since = Clock::now();
        } else if (Clock::now() - since >= std::chrono::milliseconds(200)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The stall measure counts only while bytes wait and the socket takes none
// of them: from the last bytes taken, or from when a record was queued after
// an idle spell (which is no stall), on the test's clock. Records dropped
// from a full queue are no progress. The record being sent counts until
// it left, also once dropped from the queue (the service's trim counts it
// among what a client holds).
TEST(NetStreamStall, CountsOnlyWhileRecordsWaitAndNoBytesGo)
{
    zutl::ManualLogicClock clock(1000, 0);
    int a, b;
    ASSERT_TRUE(zutest::tcpPair(a, b));
    zusl::NetStreamLimits l = shortLimits();
    l.sendDeadlineMs = zutl::Countdown::NEVER;
    zusl::NetIOStream stream(a, 50, l);
    EXPECT_EQ(0u, stream.stalledMs());
    clock.advance(100000);
    EXPECT_EQ(0u, stream.stalledMs()) << "nothing waits";

    // More than the system's buffers hold (4 MiB to send by default).
    const uint32_t record = (8u << 20) + 8;
    stream.write(zutest::Blob(record - 8));
    EXPECT_EQ(0u, stream.stalledMs()) << "the idle spell before the record counts";
    // The peer takes nothing: once the socket is full the measure grows with
    // the clock.
    ASSERT_TRUE(waitUntilFull(a, b));
    EXPECT_EQ(record, stream.sendingBytes());
    EXPECT_TRUE(eventually([&] {
        clock.advance(1000);
        return stream.stalledMs() >= 5000;
    }));
    // A record that drops the waiting one from the queue (it is still being
    // sent, and counted so) does not start the measure again.
    const uint64_t stalled = stream.stalledMs();
    stream.write(zutest::Blob(16));
    EXPECT_EQ(24u, stream.queuedBytes());
    EXPECT_EQ(record, stream.sendingBytes());
    EXPECT_EQ(stalled, stream.stalledMs());
    // The peer reads a little: bytes go, the measure starts again.
    std::vector<uint8_t> buffer(64u << 10);
    size_t taken = 0;
    EXPECT_TRUE(eventually([&] {
        const long n = zutest::recvWithin(b, buffer.data(), buffer.size(), 0);
        taken += n > 0 ? static_cast<size_t>(n) : 0;
        return stream.stalledMs() == 0;
    }));
    // Once the peer took everything, nothing waits, however long after.
    EXPECT_TRUE(eventually([&] {
        const long n = zutest::recvWithin(b, buffer.data(), buffer.size(), 0);
        taken += n > 0 ? static_cast<size_t>(n) : 0;
        return taken == record + 24;
    }));
    EXPECT_TRUE(eventually([&] { return stream.queuedBytes() == 0 && stream.sendingBytes() == 0; }));
    clock.advance(100000);
    EXPECT_EQ(0u, stream.stalledMs());
    EXPECT_FALSE(stream.hasFailed());
    ::close(b);
}

}  // namespace

namespace {

// How a close ends by what the peer does. A peer that takes its bytes gets
// every byte and the EndOfFile, then an orderly end that no reset follows
// (which a read after the end would not tell): the close stays graceful. A
// peer that takes none (a small receive buffer it never reads)
// gets a reset once the close gives up, after what reached its buffer, and
// the kernel keeps no socket with a send queue for it: a graceful close would
// leave the unsent bytes to an orphan for as long as the window stays shut.
TEST(NetStreamClose, APeerThatTakesItsBytesEndsInOrderAndOneThatTakesNoneIsReset)
{
    enum Peer { ReadsAndAnswers, EndsFirstAndReads, ReadsNothing, EndsFirstAndReadsNothing, FailsAndReadsNothing };
    struct Case {
        const char* name;
        Peer peer;
        bool steps;  // closeStep() until done, else close()
    };
    const Case cases[] = {
        {"reads and answers our EndOfFile", ReadsAndAnswers, false},
        {"reads and answers our EndOfFile, closed in steps", ReadsAndAnswers, true},
        {"sent its EndOfFile first and reads", EndsFirstAndReads, false},
        {"sent its EndOfFile first and reads, closed in steps", EndsFirstAndReads, true},
        {"reads nothing", ReadsNothing, false},
        {"reads nothing, closed in steps", ReadsNothing, true},
        {"sent its EndOfFile first and reads nothing", EndsFirstAndReadsNothing, true},
        {"failed the stream with an over-long header and reads nothing", FailsAndReadsNothing, false},
        {"failed the stream with an over-long header and reads nothing, closed in steps", FailsAndReadsNothing, true},
    };
    const std::vector<uint8_t> endOfFile = zutest::recordHeader(zusl::TypeIds::EndOfFile, 0);
    // More than both sockets' buffers hold while the peer takes nothing.
    const uint32_t payload = 1u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool reads = c.peer == ReadsAndAnswers || c.peer == EndsFirstAndReads;
        int a, b;
        ASSERT_TRUE(zutest::tcpPair(a, b));
        const int sendBuffer = 64 << 10;
        ASSERT_EQ(0, setsockopt(a, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)));
        if (!reads) {
            const int small = 4096;
            ASSERT_EQ(0, setsockopt(b, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)));
        }
        const uint16_t ours = zutest::localPort(a);
        const uint16_t theirs = zutest::localPort(b);
        zusl::NetStreamLimits limits = shortLimits();
        // Room for a reader on a loaded machine (a reader not run for the
        // send deadline would fail the stream); a peer that reads nothing
        // makes the close wait all of it.
        limits.closeBoundMs = reads ? 20000 : 300;
        if (reads)
            limits.sendDeadlineMs = 20000;
        zusl::NetIOStream stream(a, 50, limits);
        if (c.peer == EndsFirstAndReads || c.peer == EndsFirstAndReadsNothing) {
            ASSERT_TRUE(zutest::sendAll(b, endOfFile.data(), endOfFile.size()));
        }
        stream.write(zutest::Blob(payload));
        if (!reads) {
            ASSERT_TRUE(eventually([&] { return zutest::kernelSendQueue(ours, theirs) > 0; }));
        }
        if (c.peer == FailsAndReadsNothing) {
            const std::vector<uint8_t> huge = zutest::recordHeader(zusl::TypeIds::Integer, limits.maxPayload + 1);
            ASSERT_TRUE(zutest::sendAll(b, huge.data(), huge.size()));
            ASSERT_TRUE(eventually([&] { return !stream.hasWholeRecord() && stream.hasFailed(); }));
        }

        size_t bytes = 0;
        std::vector<uint8_t> last;
        int end = -2;
        std::thread reader;
        if (reads) {
            reader = std::thread([&] {
                // Everything up to our EndOfFile, the answer, then the end.
                std::vector<uint8_t> all(payload + 16);
                if (!zutest::recvExactly(b, all.data(), payload + 16, 20000))
                    return;
                bytes = payload + 16;
                last.assign(all.end() - 8, all.end());
                if (c.peer == ReadsAndAnswers)
                    zutest::sendAll(b, endOfFile.data(), endOfFile.size());
                size_t more = 0;
                std::vector<uint8_t> after;
                end = zutest::readToEnd(b, more, after, 20000);
                bytes += more;
            });
        }
        if (c.steps)
            EXPECT_TRUE(eventually([&] { return stream.closeStep(); }));
        else
            stream.close();
        EXPECT_EQ(-1, stream.getSocket());
        if (reads) {
            reader.join();
            EXPECT_EQ(payload + 16, bytes) << "every byte, the EndOfFile last";
            EXPECT_EQ(endOfFile, last);
            EXPECT_EQ(0, end) << "an orderly end, not a reset";
            EXPECT_EQ(0, zutest::errorAfterEnd(b, 10000)) << "a reset after the end";
        } else {
            EXPECT_LE(zutest::kernelSendQueue(ours, theirs), 0) << "an orphan keeps the unsent bytes";
            end = zutest::readToEnd(b, bytes, last, 10000);
            EXPECT_EQ(ECONNRESET, end) << "after " << bytes << " bytes";
        }
        ::close(b);
    }
}

// The send pump's pause between two sends of one record, for one stream:
// it tells how far the record got and waits until released.
struct MidRecord {
    std::mutex lock;
    std::condition_variable changed;
    const zusl::NetIOStream* stream = nullptr;
    uint32_t sent = 0;  // 0 until the pump paused
    bool released = false;
};
MidRecord gMidRecord;

void pauseMidRecord(const zusl::NetIOStream& stream, uint32_t sent, uint32_t length)
{
    std::unique_lock<std::mutex> hold(gMidRecord.lock);
    if (&stream != gMidRecord.stream || sent >= length || gMidRecord.sent > 0)
        return;
    gMidRecord.sent = sent;
    gMidRecord.changed.notify_all();
    gMidRecord.changed.wait_for(hold, std::chrono::seconds(20), [] { return gMidRecord.released; });
}

// A stop (shutdown()) while the peer has taken every byte sent. Between two
// records the conversation so far is whole: an orderly end. Between two
// sends of one record the kernel holds nothing for the peer either, but an
// orderly end would pass the part of the record off as the end of the
// conversation: the peer sees a reset, right after the part.
TEST(NetStreamClose, AStopInTheMiddleOfARecordResetsAndOneBetweenRecordsEndsInOrder)
{
    struct Case {
        const char* name;
        bool midRecord;
    };
    const Case cases[] = {
        {"between two sends of one record", true},
        {"between two records", false},
    };
    // More than the stream's send buffer takes at once.
    const uint32_t payload = 1u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int a, b;
        ASSERT_TRUE(zutest::tcpPair(a, b));
        const int sendBuffer = 64 << 10;
        ASSERT_EQ(0, setsockopt(a, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)));
        zusl::NetIOStream stream(a, 50, shortLimits());
        {
            std::lock_guard<std::mutex> hold(gMidRecord.lock);
            gMidRecord.stream = &stream;
            gMidRecord.sent = 0;
            gMidRecord.released = false;
        }
        zusl::NetIOStream::setSendHook(pauseMidRecord);
        size_t sent = 12;
        if (c.midRecord) {
            stream.write(zutest::Blob(payload));
            std::unique_lock<std::mutex> hold(gMidRecord.lock);
            ASSERT_TRUE(
                gMidRecord.changed.wait_for(hold, std::chrono::seconds(20), [] { return gMidRecord.sent > 0; }));
            sent = gMidRecord.sent;
        } else {
            stream.write(zutl::Integer(7));
        }
        ASSERT_LT(sent, payload + 8);
        std::vector<uint8_t> part(sent);
        ASSERT_TRUE(zutest::recvExactly(b, part.data(), sent, 20000));
        // The peer has acknowledged every byte sent: the kernel holds none.
        ASSERT_TRUE(eventually([&] {
            int held = -1;
            return ::ioctl(a, SIOCOUTQ, &held) == 0 && held == 0;
        }));

        stream.shutdown();
        {
            std::lock_guard<std::mutex> hold(gMidRecord.lock);
            gMidRecord.released = true;
            gMidRecord.changed.notify_all();
        }
        stream.close();
        zusl::NetIOStream::setSendHook(nullptr);
        EXPECT_EQ(-1, stream.getSocket());
        size_t more = 0;
        std::vector<uint8_t> last;
        const int end = zutest::readToEnd(b, more, last, 10000);
        EXPECT_EQ(0u, more);
        if (c.midRecord) {
            EXPECT_EQ(ECONNRESET, end) << "after " << sent << " of " << payload + 8 << " bytes of the record";
        } else {
            EXPECT_EQ(0, end);
            EXPECT_EQ(0, zutest::errorAfterEnd(b, 10000)) << "a reset after the end";
        }
        ::close(b);
    }
}

}  // namespace
