// The frame push's memory for clients of distinct image selections whose
// peers read nothing (their queues stay full, and each push drops their
// oldest record): the push reuses the buffers of dropped records, also
// for selections that change, the service keeps no more record bytes than
// the clients' queues may hold, and none once the clients have left. Counting allocations replaces the
// global operator new: a program of its own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CameraInterfaceTestUtil.h"
#include "Frame.h"
#include "FrameNames.h"
#include "zu_heap_counter.h"
#include "zu_raw_peer.h"
#include "zuil_FlatImage.h"
#include "zuil_MultiImage.h"
#include "zusl_NetIOStream.h"
#include "zusl_RecordBuffer.h"
#include "zusl_RecordPool.h"

using camtest::TestInterface;
using camtest::eventually;

namespace {

const zutl::String* const kImages[] = {&FrameImage::Native,       &FrameImage::Processed, &FrameImage::Background,
                                       &FrameImage::Foreground,   &FrameImage::Activity,  &FrameImage::Peripheral,
                                       &FrameImage::ExclusionMask};
const size_t kImageCount = sizeof(kImages) / sizeof(kImages[0]);

void setBuffer(int socket, int option, int bytes) { ::setsockopt(socket, SOL_SOCKET, option, &bytes, sizeof bytes); }

}  // namespace

// 8 clients of distinct selections over loopback, all seven images of a
// 160x120 frame and then each of the seven left out in turn, every frame
// due; their peers read nothing.
class DistinctClients : public ::testing::Test {
protected:
    static const uint32_t kImageBytes = 160 * 120;

    void SetUp() override
    {
        zuil::FlatImage<1> image;
        for (size_t i = 0; i < kImageCount; ++i) {
            image.resize(160, 120, static_cast<uint8_t>(20 + 30 * i));
            mFrame.setImage(*kImages[i], image, zuil::MultiImage::FlatGray);
        }
        mLimits = camtest::serverLimits(3600 * 1000);
        mLimits.maxQueuedBytes = mQueuedBytes;
        for (size_t left = 0; left <= kImageCount; ++left) {
            int a = -1, b = -1;
            ASSERT_TRUE(zutest::tcpPair(a, b));
            setBuffer(a, SO_SNDBUF, 16 * 1024);  // the queues fill after a few frames
            setBuffer(b, SO_RCVBUF, 16 * 1024);
            mPeers.push_back(b);
            CameraInterface::Listener l(zutl::SmartPtr<zusl::IOStream>(new zusl::NetIOStream(a, 50, mLimits)));
            l.active = true;
            l.setRate(2000);  // every frame is due
            for (size_t i = 0; i < kImageCount; ++i) {
                if (i + 1 != left)
                    l.imageTypes.insert(*kImages[i]);
            }
            mIface.addRecord(l);
        }
    }
    void TearDown() override
    {
        for (int peer : mPeers)
            ::close(peer);
        mIface.clearListeners();
    }

    void push(int frames)
    {
        for (int i = 0; i < frames; ++i)
            mIface.updateFrameListeners(mFrame);
    }
    // The queues' cap: room for two records of every selection and some of
    // a third, as the service's 4 MiB holds at 640x480.
    uint32_t mQueuedBytes = 5 * kImageCount * kImageBytes / 2;
    Frame mFrame;
    zusl::NetStreamLimits mLimits;
    TestInterface mIface;
    std::vector<int> mPeers;
};

TEST_F(DistinctClients, ReuseRecordBuffersWithinTheQueueBound)
{
    push(30);
    const uint64_t before = zutest::threadHeapBytes();
    const uint64_t mappingsBefore = zusl::RecordBuffer::mappings();
    const uint64_t pagesBefore = mIface.getRecordPoolPagesTaken();
    const int kPushes = 30;
    push(kPushes);
    // Half a record: a push that encoded even one record anew would pass it.
    const uint64_t perPush = (zutest::threadHeapBytes() - before) / kPushes;
    EXPECT_LT(perPush, kImageCount * kImageBytes / 2) << "a push allocated " << perPush << " bytes";
    // The pool's buffers are mapped from the system: none was, and none
    // was grown.
    EXPECT_EQ(mappingsBefore, zusl::RecordBuffer::mappings()) << "pushes mapped new record buffers";
    EXPECT_EQ(pagesBefore, mIface.getRecordPoolPagesTaken()) << "pushes took new pages";

    // Each client's queue cap and the record being sent, and one record
    // more, in record bytes (records of a frame of seven images, their
    // header and the frame's fields): the pool adds its buffers' room, 1/32
    // and a page for each record alive and the next one, and holds no more;
    // for records of 128 KiB and more that is within 1/16 more.
    const uint64_t record = kImageCount * kImageBytes + 4096;
    const uint64_t held = mPeers.size() * (std::max<uint64_t>(mLimits.maxQueuedBytes, record) + record) + record;
    EXPECT_LE(mIface.getRecordPoolBytes(), zusl::RecordPool::allowance(held, mIface.getRecordPoolRecords() + 1));
    EXPECT_LE(mIface.getRecordPoolBytes(), held + held / 16);
    EXPECT_GT(mIface.getRecordPoolBytes(), 0u);
    EXPECT_EQ(mPeers.size(), mIface.getListenerCount()) << "nobody was dropped";

    for (int peer : mPeers)
        ::close(peer);
    mPeers.clear();
    mIface.clearListeners();
    EXPECT_TRUE(eventually([&] {
        mIface.updateFrameListeners(mFrame);
        return mIface.getRecordPoolBytes() == 0;
    })) << mIface.getRecordPoolBytes()
        << " bytes kept without clients";
}

// Queues that hold two records of two images (not three), or one larger
// record alone.
class SwitchingClients : public DistinctClients {
protected:
    SwitchingClients() { mQueuedBytes = 9 * kImageBytes / 2; }

    // Client i asks from now on for two of the seven images, i and i + 1
    // (modulo seven), the last with objects (else it would share the
    // first's record).
    void selectTwo(size_t i)
    {
        zust::VaultSafePointer<CameraInterface::ListenerList> list = mIface.listeners().getWritePtr(1000);
        CameraInterface::Listener& listener = (*list)[i];
        listener.imageTypes.clear();
        listener.imageTypes.insert(*kImages[i % kImageCount]);
        listener.imageTypes.insert(*kImages[(i + 1) % kImageCount]);
        listener.tracks = i + 1 == mPeers.size();
    }
};

// The clients ask for two images, one after the other, as clients that
// change their selections do. Their records being sent stay the larger
// ones of before (the peers read nothing) and count among what the queues
// hold, so the service keeps the buffers that come back: these serve the
// new sizes, resized, and once every client has changed, pushes take no
// pages from the system.
TEST_F(SwitchingClients, ChangedSelectionsTakeFewPagesAndThenNone)
{
    push(30);
    const uint64_t before = mIface.getRecordPoolPagesTaken();
    for (size_t i = 0; i < mPeers.size(); ++i) {
        selectTwo(i);
        push(3);
    }
    push(10);
    // Fewer than new buffers for the two records of each queue and the one
    // sent meanwhile would take.
    const uint64_t twoImages = zusl::RecordPool::roomFor(2 * kImageBytes + 4096);
    EXPECT_LT((mIface.getRecordPoolPagesTaken() - before) * ::getpagesize(), mPeers.size() * 3 * twoImages);
    const uint64_t settled = mIface.getRecordPoolPagesTaken();
    const uint64_t mappings = zusl::RecordBuffer::mappings();
    push(30);
    EXPECT_EQ(settled, mIface.getRecordPoolPagesTaken());
    EXPECT_EQ(mappings, zusl::RecordBuffer::mappings());
    EXPECT_EQ(mPeers.size(), mIface.getListenerCount()) << "nobody was dropped";
}
