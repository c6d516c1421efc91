// Offered sizes and the choice of a frame size.
#include <utility>

#include "csdk_test_support.h"

namespace {

using csdktest::KitTest;
using csdktest::setKitVar;
using Size = std::pair<int, int>;

// Walks csdk_next_resolution until it answers nonzero. The cap of 101 entries stops an endless
// walk from hanging the test.
std::vector<Size> offeredSizes()
{
    std::vector<Size> sizes;
    int w = 0, h = 0;
    while (csdk_next_resolution(csdk.video, &w, &h) == 0) {
        sizes.emplace_back(w, h);
        if (sizes.size() > 100)
            break;
    }
    return sizes;
}

TEST_F(KitTest, OffersDefaultSizesInKitOrderWithTheDuplicate)
{
    start();
    // 320x240 comes twice, and the kit keeps the duplicate.
    const std::vector<Size> want = {{320, 240}, {160, 120}, {640, 480}, {176, 144}, {320, 240}};
    EXPECT_EQ(want, offeredSizes());
    // The walk starts over once it has answered "no more".
    EXPECT_EQ(want, offeredSizes());
}

TEST_F(KitTest, OffersConfiguredSizesAndAnEmptyList)
{
    struct Case {
        const char* list;
        std::vector<Size> want;
    };
    const Case cases[] = {
        {"640x480, 320x180,320x240", {{640, 480}, {320, 180}, {320, 240}}},
        {"", {}},
        {"-320x200", {{-320, 200}}},  // handed on as given, for testing callers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        setKitVar("RESOLUTIONS", c.list);
        start();
        EXPECT_EQ(c.want, offeredSizes());
        stop();
    }
}

TEST_F(KitTest, RefusesMalformedSizeList)
{
    setKitVar("RESOLUTIONS", "320x240,big");
    const int rc = csdk_init();
    EXPECT_EQ(CSDK_ERR_CONFIG, rc);
    EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), "CSDK_SIM_RESOLUTIONS"));
}

TEST_F(KitTest, RefusesSizesNotPositiveOrBeyond4096)
{
    start();
    // Zero, negative and 4097 in either direction are refused with a negative result.
    const Size refused[] = {{0, 0}, {0, 240}, {320, 0}, {-320, 240}, {320, -1}, {4097, 240}, {320, 4097}};
    for (const Size& s : refused)
        EXPECT_LT(csdk_set_resolution(csdk.video, s.first, s.second), 0) << s.first << "x" << s.second;
    // Both bounds are inclusive: 1 and 4096 are accepted.
    const Size accepted[] = {{1, 1}, {4096, 4096}, {333, 17}};  // any size within range, offered or not
    for (const Size& s : accepted)
        EXPECT_EQ(0, csdk_set_resolution(csdk.video, s.first, s.second)) << s.first << "x" << s.second;
}

TEST_F(KitTest, OnlyOfferedSwitchRefusesOtherSizes)
{
    setKitVar("ONLY_OFFERED", "1");
    start();
    // 176x144 is in the default offered list; 352x288 is not, and is refused only because of
    // ONLY_OFFERED.
    EXPECT_EQ(0, csdk_set_resolution(csdk.video, 176, 144));
    EXPECT_LT(csdk_set_resolution(csdk.video, 352, 288), 0);
    EXPECT_LT(csdk_set_resolution(csdk.video, 4097, 4097), 0);
}

TEST_F(KitTest, EndlessSwitchRepeatsTheOfferedSizesWithoutEverAnsweringNoMore)
{
    setKitVar("RESOLUTIONS", "640x480,320x240");
    setKitVar("ENDLESS_RESOLUTIONS", "1");
    start();
    int w = 0, h = 0;
    // 1000 calls alternate between the two sizes, and none answers nonzero.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(0, csdk_next_resolution(csdk.video, &w, &h)) << "call " << i;
        EXPECT_EQ(i % 2 == 0 ? Size(640, 480) : Size(320, 240), Size(w, h)) << "call " << i;
    }
    stop();
    // Switched off (or left out), the walk ends as usual.
    setKitVar("ENDLESS_RESOLUTIONS", "0");
    start();
    const std::vector<Size> want = {{640, 480}, {320, 240}};
    // With "0", the walk ends after the two listed sizes.
    EXPECT_EQ(want, offeredSizes());
}

TEST_F(KitTest, EndlessSwitchRefusesBadValuesAndAnEmptyList)
{
    struct Case {
        const char* endless;
        const char* list;
    };
    // Values other than 0 or 1 are refused, and so is an endless walk over an empty list.
    const Case cases[] = {{"yes", "320x240"}, {"2", "320x240"}, {"1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.endless) + " / " + c.list);
        setKitVar("ENDLESS_RESOLUTIONS", c.endless);
        setKitVar("RESOLUTIONS", c.list);
        const int rc = csdk_init();
        // deinit runs before the ASSERT, so a wrong success does not leave the kit started.
        if (rc == 0)
            csdk_deinit();
        ASSERT_EQ(CSDK_ERR_CONFIG, rc);
        EXPECT_NE(nullptr, std::strstr(csdk_strerr(rc), "CSDK_SIM_ENDLESS_RESOLUTIONS"));
    }
}

}  // namespace
