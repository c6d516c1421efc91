// The frame push's memory for clients of distinct image selections whose
// peers read nothing (their queues stay full, and each push drops their
// oldest record): the push reuses the buffers of dropped records, the
// service keeps no more record bytes than the clients' queues may hold,
// and none once the clients have left. Counting allocations replaces the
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

TEST(CameraInterfaceAllocation, DistinctSelectionsReuseRecordBuffersWithinTheQueueBound)
{
    Frame frame;
    zuil::FlatImage<1> image;
    for (size_t i = 0; i < kImageCount; ++i) {
        image.resize(160, 120, static_cast<uint8_t>(20 + 30 * i));
        frame.setImage(*kImages[i], image, zuil::MultiImage::FlatGray);
    }
    const uint32_t kImageBytes = 160 * 120;
    // Room for two records of every selection and some of a third, as the
    // service's 4 MiB holds at 640x480.
    zusl::NetStreamLimits limits = camtest::serverLimits(3600 * 1000);
    limits.maxQueuedBytes = 5 * kImageCount * kImageBytes / 2;

    // All seven images, then each of the seven left out in turn.
    TestInterface iface;
    std::vector<int> peers;
    for (size_t left = 0; left <= kImageCount; ++left) {
        int a = -1, b = -1;
        ASSERT_TRUE(zutest::tcpPair(a, b));
        setBuffer(a, SO_SNDBUF, 16 * 1024);  // the queues fill after a few frames
        setBuffer(b, SO_RCVBUF, 16 * 1024);
        peers.push_back(b);
        CameraInterface::Listener l(zutl::SmartPtr<zusl::IOStream>(new zusl::NetIOStream(a, 50, limits)));
        l.active = true;
        l.setRate(2000);  // every frame is due
        for (size_t i = 0; i < kImageCount; ++i) {
            if (i + 1 != left)
                l.imageTypes.insert(*kImages[i]);
        }
        iface.addRecord(l);
    }

    for (int i = 0; i < 30; ++i)
        iface.updateFrameListeners(frame);
    const uint64_t before = zutest::threadHeapBytes();
    const uint64_t mappingsBefore = zusl::RecordBuffer::mappings();
    const int kPushes = 30;
    for (int i = 0; i < kPushes; ++i)
        iface.updateFrameListeners(frame);
    // Half a record: a push that encoded even one record anew would pass it.
    const uint64_t perPush = (zutest::threadHeapBytes() - before) / kPushes;
    EXPECT_LT(perPush, kImageCount * kImageBytes / 2) << "a push allocated " << perPush << " bytes";
    // The pool's buffers are mapped from the system: none was.
    EXPECT_EQ(mappingsBefore, zusl::RecordBuffer::mappings()) << "pushes mapped new record buffers";

    // Each client's queue cap and the record being sent, and one record
    // more, in record bytes (records of a frame of seven images, their
    // header and the frame's fields): the pool adds its buffers' room, 1/32
    // and a page for each record alive and the next one, and holds no more;
    // for records of 128 KiB and more that is within 1/16 more.
    const uint64_t record = kImageCount * kImageBytes + 4096;
    const uint64_t held = peers.size() * (std::max<uint64_t>(limits.maxQueuedBytes, record) + record) + record;
    EXPECT_LE(iface.getRecordPoolBytes(), zusl::RecordPool::allowance(held, iface.getRecordPoolRecords() + 1));
    EXPECT_LE(iface.getRecordPoolBytes(), held + held / 16);
    EXPECT_GT(iface.getRecordPoolBytes(), 0u);
    EXPECT_EQ(peers.size(), iface.getListenerCount()) << "nobody was dropped";

    for (int peer : peers)
        ::close(peer);
    iface.clearListeners();
    EXPECT_TRUE(eventually([&] {
        iface.updateFrameListeners(frame);
        return iface.getRecordPoolBytes() == 0;
    })) << iface.getRecordPoolBytes()
        << " bytes kept without clients";
}
