// The heartbeat record: its form with and without attributes (golden, with
// a frozen clock and TZ=UTC0), attribute order, the XML form, and readers
// that refuse short forms.
#include <gtest/gtest.h>

#include <vector>

#include "Heartbeat.h"
#include "zu_test_support.h"
#include "zusl_MemIOStream.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"
#include "zutl_LogicClock.h"

namespace {

std::vector<uint8_t> bytesOf(const zusl::Serializable& value)
{
    // The buffer is sized by getBinLength and toBin must report writing exactly that many bytes,
    // so the two cannot drift apart.
    std::vector<uint8_t> out(value.getBinLength());
    EXPECT_EQ(out.size(), value.toBin(out.data()));
    return out;
}

TEST(HeartbeatTest, FormWithoutAttributes)
{
    zutl::ManualLogicClock clock(0, 1700000000123LL);
    const Heartbeat h(zutl::TimeStamp::systemTime());
    EXPECT_EQ(zusl::TypeIds::Heartbeat, h.getTypeId());
    EXPECT_EQ("Heartbeat", h.getTypeName());
    EXPECT_EQ(17u, h.getBinLength());
    zusl::MemIOStream s;
    s << h;
    // Streaming adds 8 bytes to the 17-byte form, 25 in all.
    EXPECT_EQ(25u, s.size());
    ZU_EXPECT_GOLDEN("Heartbeat_plain.bin", bytesOf(h));
    // toXML begins with the attributes element, and the timestamp element comes before the
    // version.
    EXPECT_EQ(0, h.toXML().find("<Heartbeat><attributes"));
    EXPECT_LT(h.toXML().find("<timestamp"), h.toXML().find("<version"));
}

TEST(HeartbeatTest, AttributesGoInNameOrder)
{
    zutl::ManualLogicClock clock(0, 1700000000123LL);
    Heartbeat a(zutl::TimeStamp::systemTime());
    a.setAttribute("video-position", "12 seconds");
    a.setAttribute("video-loss", "false");
    a.setAttribute("video-finished", "false");
    Heartbeat b(zutl::TimeStamp::systemTime());
    b.setAttribute("video-finished", "false");
    b.setAttribute("video-loss", "false");
    b.setAttribute("video-position", "12 seconds");
    EXPECT_EQ(bytesOf(a), bytesOf(b));
    ZU_EXPECT_GOLDEN("Heartbeat_attributes.bin", bytesOf(a));

    Heartbeat back;
    const std::vector<uint8_t> form = bytesOf(a);
    EXPECT_EQ(form.size(), back.fromBin(form.data(), static_cast<uint32_t>(form.size())));
    EXPECT_EQ("12 seconds", back.getAttribute("video-position"));
    EXPECT_EQ(Heartbeat::VERSION, back.mVersion.getValue());
    // Every prefix must throw zutl::Exception; the empty one passes nullptr with length 0.
    for (size_t n = 0; n < form.size(); ++n) {
        std::vector<uint8_t> cut(form.begin(), form.begin() + n);
        Heartbeat x;
        EXPECT_THROW(x.fromBin(cut.empty() ? nullptr : cut.data(), static_cast<uint32_t>(n)), zutl::Exception) << n;
    }
}

TEST(HeartbeatTest, TwoHeartbeatsDifferOnlyInTimeAndAttributes)
{
    zutl::ManualLogicClock clock(0, 1700000000000LL);
    const Heartbeat a(zutl::TimeStamp::systemTime());
    clock.advance(1500);
    const Heartbeat b(zutl::TimeStamp::systemTime());
    const std::vector<uint8_t> x = bytesOf(a), y = bytesOf(b);
    EXPECT_NE(x, y);
    // Made 1500 ms apart, the two heartbeats differ only within the first 9 bytes.
    EXPECT_EQ(std::vector<uint8_t>(x.begin() + 9, x.end()), std::vector<uint8_t>(y.begin() + 9, y.end()));
    Heartbeat c(a);
    // fromXML answers false for a heartbeat holding only a version.
    EXPECT_FALSE(c.fromXML("<Heartbeat><version>3</version></Heartbeat>"));
}

}  // namespace
