/*
 * Tests a crowd-density rule that turns its crowd regions into a pixel mask at the frame size.
 * Within that mask it counts the pixels above 200 in the processed or stationary-object image.
 * When the busy share stays above the maximum density for the wait time, it raises one event and
 * then extends it. referenceMask builds a mask pixel by pixel for comparison, countBusy is checked
 * against a plain loop, and run drives a script of Step frames through spy and records each
 * frame's outcome as a letter. Further cases cover resizing, assignment, the density range, and
 * the XML and binary forms.
 */
#include "CrowdDensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::polygon;

// The mask as the plain definition gives it: every pixel tested against every
// region of three points or more.
std::vector<uint8_t> referenceMask(const FrameEventSpy::ZoneList& regions, int width, int height)
{
    // The pixel count is taken in size_t, so width times height is not multiplied in int.
    std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
    for (const zuml::Polygon2D<float>& region : regions) {
        // Regions of fewer than three points add nothing, matching what the rule is expected to do
        // with them.
        if (region.size() < 3)
            continue;
        // pixelShape places the region in pixels at this frame size; every pixel it contains
        // becomes 255, and pixels covered by overlapping regions are simply set again.
        const zuml::Polygon2D<int> pixels = FrameEventSpy::pixelShape(region, width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels.contains(x, y))
                    mask[static_cast<size_t>(y) * width + x] = 255;
    }
    return mask;
}

std::vector<uint8_t> maskOf(const CrowdDensity& rule)
{
    // The mask bytes are copied out so masks taken at different times can be compared after the
    // rule changes.
    const zu_image& m = rule.getCrowdMask().mImage;
    return std::vector<uint8_t>(m.data, m.data + m.size);
}

void sizeTo(CrowdDensity& rule, int width, int height)
{
    ProcessFrame frame;
    // A frame at position 0 with no images, so spy only sizes the rule and builds its mask.
    zutest::startFrame(frame, 0, width, height);
    rule.spy(frame);
}

TEST(CrowdDensity, MaskCoversTheRegionsInPixels)
{
    struct Case {
        const char* what;
        FrameEventSpy::ZoneList regions;
        int width;
        int height;
        size_t covered;
    };
    const zuml::Polygon2D<float> square(zuml::BoundingBox<float>(0.25f, 0.25f, 0.5f, 0.5f));
    const Case cases[] = {
        {"no regions", {}, 32, 24, 0},
        // Columns 8..24 and rows 6..17: the right edge counts, the bottom
        // one does not.
        {"the central square, normalised", {square}, 32, 24, 17 * 12},
        {"a pixel triangle partly outside the frame", {polygon({{-10, -10}, {40, 5}, {5, 40}})}, 32, 24, 0},
        {"a region normalised only in part is taken as pixels", {polygon({{0, 0}, {0.5f, 0}, {20, 10}})}, 32, 24, 0},
        {"overlapping regions", {square, polygon({{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}})}, 32, 24, 0},
        {"a region of fewer than three points covers nothing; the others still count",
         {polygon({{0, 0}, {1, 1}}), square, polygon({})},
         32,
         24,
         17 * 12},
        {"far-away vertices", {polygon({{-2e9f, -2e9f}, {2e9f, -2e9f}, {0, 2e9f}})}, 32, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdDensity rule;
        rule.mCrowdRegions = c.regions;
        sizeTo(rule, c.width, c.height);
        ASSERT_EQ(static_cast<uint32_t>(c.width), rule.getCrowdMask().getWidth());
        ASSERT_EQ(static_cast<uint32_t>(c.height), rule.getCrowdMask().getHeight());
        const std::vector<uint8_t> mask = maskOf(rule);
        // The rule's mask must match the brute-force one byte for byte. The covered count is
        // checked only in the cases that give one, and 0 means unchecked.
        EXPECT_EQ(referenceMask(c.regions, c.width, c.height), mask);
        if (c.covered != 0) {
            size_t covered = 0;
            for (uint8_t m : mask)
                covered += m == 255;
            EXPECT_EQ(c.covered, covered);
        }
    }
}

TEST(CrowdDensity, AZeroSideKeepsTheMask)
{
    CrowdDensity rule;
    rule.mCrowdRegions.push_back(polygon({{0, 0}, {1, 0}, {1, 1}}));
    sizeTo(rule, 8, 6);
    const std::vector<uint8_t> before = maskOf(rule);
    // A frame with a zero width leaves the mask built at 8 x 6 unchanged.
    sizeTo(rule, 0, 6);
    EXPECT_EQ(before, maskOf(rule));
    // A new rule has no mask and evaluates nothing.
    EXPECT_TRUE(CrowdDensity().getCrowdMask().empty());
}

TEST(CrowdDensity, CountsMatchThePlainLoop)
{
    // A fixed seed keeps the random mask and images the same on every run; 1013 is an odd length.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const uint32_t n = 1013;
    std::vector<uint8_t> mask(n);
    std::vector<uint8_t> p(n);
    std::vector<uint8_t> s(n);
    for (uint32_t i = 0; i < n; ++i) {
        // About half the mask is 0. The rest are odd values, so every one is nonzero and counts as
        // covered, whatever its value.
        mask[i] = byte(random) < 128 ? 0 : static_cast<uint8_t>(byte(random) | 1);
        p[i] = static_cast<uint8_t>(byte(random));
        s[i] = static_cast<uint8_t>(byte(random));
    }
    // These pin the threshold: 200 is not busy and 201 is, both under a covered mask pixel.
    p[0] = 200;
    p[1] = 201;
    mask[0] = mask[1] = 255;
    // Three passes cover both images, the processed one alone and the stationary one alone; a null
    // pointer stands for an absent image.
    for (const auto& images :
         {std::make_pair(p.data(), s.data()), std::make_pair(p.data(), static_cast<uint8_t*>(nullptr)),
          std::make_pair(static_cast<uint8_t*>(nullptr), s.data())}) {
        uint32_t total = 0;
        uint32_t busy = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (mask[i] == 0)
                continue;
            ++total;
            // A covered pixel is busy when either present image is above 200 there.
            if ((images.first && images.first[i] > 200) || (images.second && images.second[i] > 200))
                ++busy;
        }
        uint32_t gotTotal = 0;
        uint32_t gotBusy = 0;
        CrowdDensity::countBusy(mask.data(), images.first, images.second, n, gotTotal, gotBusy);
        EXPECT_EQ(total, gotTotal);
        EXPECT_EQ(busy, gotBusy);
    }
}

// One frame of a crowd script on a 10 x 10 frame whose whole area is the
// crowd region (100 mask pixels). The processed image has its first
// `processed` pixels at `level`, the stationary one its last `stationary`
// pixels; -1 leaves the image out. otherSize: 1 the processed, 2 the
// stationary image is 12 x 12.
struct Step {
    int64_t position;
    int processed;
    int stationary = -1;
    uint8_t level = 255;
    int otherSize = 0;
};

void putGrey(ProcessFrame& frame, const char* name, int lit, bool fromEnd, uint8_t level, int side)
{
    zuil::FlatImage<1> grey;
    ASSERT_TRUE(grey.resize(side, side, 0));
    // lit is capped at side times side, so a count above the image size lights every pixel and no
    // more.
    for (int i = 0; i < lit && i < side * side; ++i)
        grey.mImage.data[fromEnd ? side * side - 1 - i : i] = level;
    frame.setImage(name, grey.mImage, 2);
}

// Per step: '-' nothing handed out, 'N' a new event, 'E' the previous event
// extended.
std::string run(CrowdDensity& rule, const std::vector<Step>& steps)
{
    std::string seen;
    // Tracks the uid of the last event seen, so the next event shows as an extension when it
    // carries the same uid.
    uint32_t last = 0;
    for (const Step& step : steps) {
        ProcessFrame frame;
        zutest::startFrame(frame, step.position, 10, 10);
        if (step.processed >= 0)
            putGrey(frame, "Processed Image", step.processed, false, step.level, step.otherSize & 1 ? 12 : 10);
        if (step.stationary >= 0)
            putGrey(frame, "Stationary Object Processed", step.stationary, true, step.level,
                    step.otherSize & 2 ? 12 : 10);
        rule.spy(frame);
        zusl::List<Event> events;
        rule.getEvents(events);
        if (events.empty()) {
            seen += '-';
            continue;
        }
        EXPECT_EQ(1u, events.size());
        const Event& e = events.front();
        seen += e.mUid == last ? 'E' : 'N';
        last = e.mUid;
        // Every event handed out has confidence 100, stops at the frame's position and names no
        // objects.
        EXPECT_EQ(100, e.mConfidence);
        EXPECT_EQ(step.position, e.mStop.second.mMilliseconds);
        EXPECT_TRUE(e.mObjects.empty());
    }
    return seen;
}

CrowdDensity wholeFrame(float density, int64_t waitMs)
{
    // The name, an empty second string, the density and the wait time; the region then covers the
    // whole 10 x 10 frame in pixels, 100 mask pixels.
    CrowdDensity rule("crowd", "", density, zutl::ElapsedTime(waitMs));
    rule.mCrowdRegions.push_back(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    return rule;
}

TEST(CrowdDensity, EpisodesRaiseOneEventAfterTheWaitTime)
{
    zutl::ManualLogicClock clock(0, 1000000);
    struct Case {
        const char* what;
        float density;
        int64_t waitMs;
        std::vector<Step> steps;
        std::string seen;
    };
    // At density 0.35 over 100 mask pixels, 35 busy pixels give a share of 0.35, which is not
    // above it; 36 give 0.36, which is crowded.
    const Case cases[] = {
        {"the default wait: raised 10 s after the first crowded frame, then extended",
         0.35f,
         10000,
         {{0, 50}, {5000, 50}, {9999, 50}, {10000, 50}, {11000, 50}},
         "---NE"},
        {"a share equal to the density is not crowded", 0.35f, 1000, {{0, 35}, {1000, 35}, {2000, 35}}, "---"},
        {"one pixel more is", 0.35f, 1000, {{0, 36}, {1000, 36}}, "-N"},
        {"a short gap keeps the episode; a long one ends it; the next waits its own time",
         0.35f,
         1000,
         {{0, 50}, {1000, 50}, {1500, 0}, {1999, 0}, {2100, 50}, {3100, 0}, {3200, 50}, {4100, 50}, {4200, 50}},
         "-N--E---N"},
        {"the stationary image alone", 0.35f, 1000, {{0, -1, 50}, {1000, -1, 50}}, "-N"},
        {"a pixel is busy where either image is", 0.35f, 1000, {{0, 20, 20}, {1000, 20, 20}}, "-N"},
        {"200 is not busy", 0.35f, 1000, {{0, 100, -1, 200}, {1000, 100, -1, 200}}, "--"},
        {"201 is", 0.35f, 1000, {{0, 100, -1, 201}, {1000, 100, -1, 201}}, "-N"},
        {"frames without the images change nothing", 0.35f, 1000, {{0, 50}, {1500, -1}, {2600, 50}}, "--N"},
        {"images of another size change nothing",
         0.35f,
         1000,
         {{0, 50}, {1500, 0, -1, 255, 1}, {1600, 0, 0, 255, 3}, {2600, 50}},
         "---N"},
        {"one image of another size is enough to skip the frame",
         0.35f,
         1000,
         {{0, 50}, {1500, 0, 0, 255, 2}, {2600, 50}},
         "--N"},
        {"evaluated, the same frame would have ended the episode",
         0.35f,
         1000,
         {{0, 50}, {1500, 0, 0}, {2600, 50}},
         "---"},
        {"a density above 1 is never exceeded", 1.5f, 0, {{0, 100}, {1000, 100}}, "--"},
        {"below 0 any covered mask is crowded", -0.1f, 1000, {{0, 0}, {1000, 0}}, "-N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdDensity rule = wholeFrame(c.density, c.waitMs);
        EXPECT_EQ(c.seen, run(rule, c.steps));
    }
}

TEST(CrowdDensity, RegionsThatCoverNothingNeverCrowd)
{
    zutl::ManualLogicClock clock(0, 1000000);
    for (const FrameEventSpy::ZoneList& regions :
         {FrameEventSpy::ZoneList(), FrameEventSpy::ZoneList{polygon({{0, 0}, {10, 10}})}}) {
        CrowdDensity rule("crowd", "", 0.0f, zutl::ElapsedTime(0));
        rule.mCrowdRegions = regions;
        // The density is 0 and every pixel is lit, yet no event comes, because these regions put
        // no pixel in the mask.
        EXPECT_EQ("---", run(rule, {{0, 100}, {1000, 100}, {2000, 100}}));
    }
}

TEST(CrowdDensity, ASizeChangeOrAnAssignmentEndsTheEpisode)
{
    zutl::ManualLogicClock clock(0, 1000000);
    CrowdDensity rule = wholeFrame(0.35f, 1000);
    EXPECT_EQ("-N", run(rule, {{0, 50}, {1000, 50}}));
    // getAboveSince gives the position of the first crowded frame of the episode; -1 means no
    // episode is open.
    EXPECT_EQ(0, rule.getAboveSince().mMilliseconds);
    // Another frame size: the rule is sized again (its mask too).
    ProcessFrame bigger;
    // A 20 x 10 frame with no images resizes the rule and clears its episode and event.
    zutest::startFrame(bigger, 1100, 20, 10);
    rule.spy(bigger);
    EXPECT_EQ(20u, rule.getCrowdMask().getWidth());
    EXPECT_EQ(-1, rule.getAboveSince().mMilliseconds);
    EXPECT_EQ(0u, rule.getEventId());
    // Back to 10 x 10: a new episode, a new event after its own wait.
    EXPECT_EQ("--N", run(rule, {{1200, 50}, {2000, 50}, {2200, 50}}));

    CrowdDensity other = wholeFrame(0.5f, 1000);
    // Assignment takes the mask and the settings but no episode or event id.
    other = rule;
    EXPECT_EQ(-1, other.getAboveSince().mMilliseconds);
    EXPECT_EQ(0u, other.getEventId());
    EXPECT_EQ(maskOf(rule), maskOf(other));
    const CrowdDensity copy(rule);
    EXPECT_EQ(maskOf(rule), maskOf(copy));
    // mMaxDensity holds a double, so it is compared with 0.35f widened, not with the literal 0.35.
    EXPECT_EQ(static_cast<double>(0.35f), copy.mMaxDensity.getValue());
    EXPECT_EQ(1u, copy.mCrowdRegions.size());
    EXPECT_EQ(-1, copy.getAboveSince().mMilliseconds);
}

TEST(CrowdDensity, SetMaxDensityChecksTheRange)
{
    const struct {
        float value;
        bool taken;
    } cases[] = {
        {1.5f, false}, {1.0f, true}, {0.0f, true}, {-0.01f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        CrowdDensity rule;
        EXPECT_EQ(c.taken, rule.setMaxDensity(c.value)) << c.value;
        EXPECT_EQ(c.taken ? static_cast<double>(c.value) : 0.35, rule.mMaxDensity.getValue()) << c.value;
    }
}

TEST(CrowdDensity, IdentityAndForms)
{
    CrowdDensity rule;
    EXPECT_EQ(1018u, rule.getTypeId());
    EXPECT_EQ("CrowdDensitySpy", rule.getTypeName());
    EXPECT_EQ("Crowd Density", rule.getFriendlyName());
    EXPECT_EQ(0, rule.getFilterMask());
    EXPECT_EQ(10000, rule.mWaitTime.mMilliseconds);

    zusl::StringMap<zutl::Integer> types;
    types["Processed Image"] = zutl::Integer(1);
    types["Native Image"] = zutl::Integer(1);
    rule.getRequiredImageTypes(types);
    // The processed image's 1 is raised to 2, the stationary image is added at 2, and the native
    // image the rule does not use keeps its 1.
    EXPECT_EQ(2, types["Processed Image"].getValue());
    EXPECT_EQ(2, types["Stationary Object Processed"].getValue());
    EXPECT_EQ(1, types["Native Image"].getValue());

    rule.mCrowdRegions.push_back(polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.9f}}));
    const std::string xml = rule.toXML();
    EXPECT_EQ("<CrowdDensitySpy>" + rule.FrameEventSpy::toXML("EventSpy") + rule.mMaxDensity.toXML("max-density") +
                  rule.mWaitTime.toXML("wait-time") + "<crowd-regions>" +
                  rule.mCrowdRegions.front().toXML("region", "vertex") + "</crowd-regions></CrowdDensitySpy>",
              xml);
    EXPECT_EQ("", rule.toXML(nullptr));
    // Reading the rule's own XML back returns false, and the region list keeps its one region.
    EXPECT_FALSE(rule.fromXML(xml.c_str()));
    EXPECT_EQ(1u, rule.mCrowdRegions.size());

    // Reading the binary form does not rebuild the mask; the next sizing does.
    sizeTo(rule, 10, 10);
    CrowdDensity other;
    sizeTo(other, 10, 10);
    const std::vector<uint8_t> before = maskOf(other);
    EXPECT_EQ(zutest::binaryOf(rule).size(), zutest::readFrom(other, zutest::binaryOf(rule)));
    // After the binary read, other still has its own mask from before.
    EXPECT_EQ(before, maskOf(other));
    // Sizing to 12 x 12 and back to 10 x 10 rebuilds the mask from the regions just read, which
    // then matches the rule's.
    sizeTo(other, 12, 12);
    sizeTo(other, 10, 10);
    EXPECT_EQ(maskOf(rule), maskOf(other));
}

}  // namespace
