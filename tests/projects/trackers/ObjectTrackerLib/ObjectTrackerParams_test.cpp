/*
 * Checks ObjectTrackerParams: its defaults and the pipeline's programDefaults, and a binary
 * payload of twelve typed records. It also covers that payload's round trip through a plain
 * ProcessParams and that record's own byte form, and refusal of empty or ill-typed payloads. The
 * remaining tests cover the XML text the params write and read, and generateOcclusions, which
 * turns zone polygons into pixel segments. The helpers zone and programValues build inputs;
 * programValues moves every field away from its default, so a lost or swapped value shows up in
 * expectSameValues.
 */
#include "ObjectTrackerParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Vertices are added in the order given; an empty list gives a polygon with no vertices.
zuml::Polygon2D<float> zone(std::initializer_list<std::pair<float, float>> points)
{
    zuml::Polygon2D<float> p;
    for (const auto& xy : points)
        p.addVertex(xy.first, xy.second);
    return p;
}

// Every value differs from the defaults checked in DefaultsAndTypeName and all four flags are set,
// so round trips exercise each field; the zone is one normalised triangle.
ObjectTrackerParams programValues()
{
    ObjectTrackerParams p;
    p.invalidWindow = zutl::ElapsedTime(15000);
    p.deferTime = zutl::ElapsedTime(0);
    p.alwaysUpdateHistograms = 1;
    p.minTrackLength = 2;
    p.maxTrackMerges = 5;
    p.resurrectionWindow = zutl::ElapsedTime(10000);
    p.resurrectionDistance = 31;
    p.resurrectionConfidence = 0.25;
    p.removeFalseObjects = 1;
    p.advancedHistograms = 1;
    p.advancedObjectFeatures = 1;
    p.occlusionZones.push_back(zone({{0.f, 0.f}, {0.5f, 0.f}, {0.f, 0.25f}}));
    return p;
}

// Compares every field the payload carries, then the zones vertex by vertex; a zone count mismatch
// stops the test before the paired walk, which needs equal sizes.
void expectSameValues(const ObjectTrackerParams& a, const ObjectTrackerParams& b)
{
    EXPECT_EQ(a.resurrectionWindow, b.resurrectionWindow);
    EXPECT_EQ(a.resurrectionDistance.mValue, b.resurrectionDistance.mValue);
    EXPECT_EQ(a.resurrectionConfidence.mValue, b.resurrectionConfidence.mValue);
    EXPECT_EQ(a.removeFalseObjects.mValue, b.removeFalseObjects.mValue);
    EXPECT_EQ(a.advancedHistograms.mValue, b.advancedHistograms.mValue);
    EXPECT_EQ(a.advancedObjectFeatures.mValue, b.advancedObjectFeatures.mValue);
    EXPECT_EQ(a.invalidWindow, b.invalidWindow);
    EXPECT_EQ(a.deferTime, b.deferTime);
    EXPECT_EQ(a.alwaysUpdateHistograms.mValue, b.alwaysUpdateHistograms.mValue);
    EXPECT_EQ(a.minTrackLength.mValue, b.minTrackLength.mValue);
    EXPECT_EQ(a.maxTrackMerges.mValue, b.maxTrackMerges.mValue);
    ASSERT_EQ(a.occlusionZones.size(), b.occlusionZones.size());
    auto ia = a.occlusionZones.begin();
    for (auto ib = b.occlusionZones.begin(); ib != b.occlusionZones.end(); ++ia, ++ib) {
        ASSERT_EQ(ia->size(), ib->size());
        for (size_t i = 0; i < ia->size(); ++i) {
            EXPECT_EQ((*ia)[i].x, (*ib)[i].x);
            EXPECT_EQ((*ia)[i].y, (*ib)[i].y);
        }
    }
}

TEST(ObjectTrackerParams, DefaultsAndTypeName)
{
    ObjectTrackerParams p;
    EXPECT_EQ(p.type, "ObjectTracker");
    EXPECT_EQ(p.name, "ObjectTracker");
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.resurrectionWindow.mMilliseconds, -15000);
    EXPECT_EQ(p.resurrectionDistance.mValue, 25);
    EXPECT_DOUBLE_EQ(p.resurrectionConfidence.mValue, 0.6);
    EXPECT_EQ(p.invalidWindow.mMilliseconds, 10000);
    EXPECT_EQ(p.deferTime.mMilliseconds, 1000);
    EXPECT_EQ(p.minTrackLength.mValue, 5);
    EXPECT_EQ(p.maxTrackMerges.mValue, 5);
    // OR-ing the four flags checks in one assertion that all of them are 0.
    EXPECT_EQ(p.removeFalseObjects.mValue | p.advancedHistograms.mValue | p.advancedObjectFeatures.mValue |
                  p.alwaysUpdateHistograms.mValue,
              0);
    EXPECT_TRUE(p.occlusionZones.empty());
    EXPECT_EQ(p.getTypeId(), 37u);
}

TEST(ObjectTrackerParams, BinaryPayloadRoundTripsEveryValue)
{
    for (const ObjectTrackerParams& source : {ObjectTrackerParams(), programValues()}) {
        zusl::MemIOStream payload = source.binSerialize();
        // Both the default and the fully set values give exactly twelve records.
        EXPECT_EQ(payload.count(), 12u);
        ObjectTrackerParams read;
        // This stale zone must vanish: binUnserialize replaces the list, or expectSameValues would
        // see 1 zone against 0 for the default source.
        read.occlusionZones.push_back(zone({{9.f, 9.f}, {10.f, 9.f}, {9.f, 10.f}}));
        ASSERT_TRUE(read.binUnserialize(payload));
        expectSameValues(source, read);
        EXPECT_EQ(payload.count(), 12u) << "the caller's stream is read through a copy";
    }
}

TEST(ObjectTrackerParams, PayloadRecordOrderPutsObjectFeaturesAfterZones)
{
    const zusl::MemIOStream payload = programValues().binSerialize();
    zusl::MemIOStream in(payload);
    // These are the type tags of the records in write order; getNextType and skip walk them one at
    // a time, so a reordering or type change in binSerialize fails here, and isEmpty confirms
    // there is no thirteenth record.
    const uint32_t expected[] = {503, 504, 505, 504, 504, 503, 503, 5603, 504, 504, 504, 504};
    for (uint32_t type : expected) {
        EXPECT_EQ(in.getNextType(), type);
        in.skip();
    }
    EXPECT_TRUE(in.isEmpty());
}

TEST(ObjectTrackerParams, PayloadSurvivesCopyIntoPlainProcessParams)
{
    const ObjectTrackerParams source = programValues();
    // Copying into the base type keeps the payload stream; assigning it back fills
    // rebuilt.payload, which is then decoded in place.
    const ProcessParams plain(source);
    ObjectTrackerParams rebuilt;
    rebuilt = plain;
    ASSERT_TRUE(rebuilt.binUnserialize(rebuilt.payload));
    expectSameValues(source, rebuilt);

    // Through the record's own binary form too.
    std::vector<unsigned char> bytes(plain.getBinLength());
    // toBin fills exactly getBinLength bytes and fromBin consumes the same count, so the payload
    // also survives a byte-level transfer.
    ASSERT_EQ(plain.toBin(bytes.data()), bytes.size());
    ProcessParams received;
    ASSERT_EQ(received.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    ObjectTrackerParams again;
    again = received;
    ASSERT_TRUE(again.binUnserialize(again.payload));
    expectSameValues(source, again);
}

TEST(ObjectTrackerParams, RefusesEmptyOrForeignPayload)
{
    ObjectTrackerParams p;
    zusl::MemIOStream empty;
    // An empty stream fails at the first record.
    EXPECT_FALSE(p.binUnserialize(empty));

    // Two good records, then a String where the confidence belongs.
    zusl::MemIOStream broken;
    // The window and distance decode, then a String sits where a Double is read.
    broken << zutl::ElapsedTime(4000) << zutl::Integer(12) << zutl::String("0.9");
    EXPECT_FALSE(p.binUnserialize(broken));
    EXPECT_EQ(p.resurrectionWindow.mMilliseconds, 4000) << "values read before the bad record stay";
    EXPECT_EQ(p.resurrectionDistance.mValue, 12);
    // The confidence, never read, keeps its default of 0.6.
    EXPECT_DOUBLE_EQ(p.resurrectionConfidence.mValue, 0.6);

    // A payload that ends early.
    ObjectTrackerParams q;
    zusl::MemIOStream shortPayload;
    // Three well-typed records, then the stream ends where the fourth is expected.
    shortPayload << zutl::ElapsedTime(1) << zutl::Integer(2) << zutl::Double(0.5);
    EXPECT_FALSE(q.binUnserialize(shortPayload));
}

TEST(ObjectTrackerParams, DefaultXmlLines)
{
    // invalid-window is written in seconds (10000 ms gives 10) while the other times use
    // milliseconds; zero flags write no line, and an empty zone list is a self-closing tag.
    const std::string expected =
        "<resurrection-window unit=\"millisecond\">-15000</resurrection-window>\n"
        "<resurrection-distance>25</resurrection-distance>\n"
        "<resurrection-confidence>0.6</resurrection-confidence>\n"
        "<invalid-window unit=\"second\">10</invalid-window>\n"
        "<defer-time unit=\"millisecond\">1000</defer-time>\n"
        "<min-track-length>5</min-track-length>\n"
        "<max-track-merges>5</max-track-merges>\n"
        "<occlusion-zones/>\n";
    EXPECT_EQ(std::string(ObjectTrackerParams().xmlSerialize()), expected);
}

// The set the analytics pipeline hands the stage, every value as its text
// shows it: resurrection stays off, histograms are updated on every frame,
// tracks count from 2 frames, nothing is deferred.
TEST(ObjectTrackerParams, ProgramDefaultsDifferFromTheDefaultsWhereThePipelineSetsThem)
{
    // Only invalid-window, defer-time, always-update-histograms and min-track-length differ from
    // DefaultXmlLines.
    const std::string expected =
        "<resurrection-window unit=\"millisecond\">-15000</resurrection-window>\n"
        "<resurrection-distance>25</resurrection-distance>\n"
        "<resurrection-confidence>0.6</resurrection-confidence>\n"
        "<invalid-window unit=\"second\">15</invalid-window>\n"
        "<defer-time unit=\"millisecond\">0</defer-time>\n"
        "<always-update-histograms/>\n"
        "<min-track-length>2</min-track-length>\n"
        "<max-track-merges>5</max-track-merges>\n"
        "<occlusion-zones/>\n";
    const ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    EXPECT_EQ(std::string(p.xmlSerialize()), expected);
    EXPECT_EQ(p.name, "ObjectTracker");
    EXPECT_TRUE(p.enabled);
}

TEST(ObjectTrackerParams, XmlWritesFlagsOnlyWhenSetAndZonesOnOneLine)
{
    ObjectTrackerParams p;
    p.alwaysUpdateHistograms = 1;
    const std::string withFlag = p.xmlSerialize();
    // A set flag is a bare self-closing tag on its own line; an unset flag such as
    // remove-false-objects writes nothing.
    EXPECT_NE(withFlag.find("\n<always-update-histograms/>\n"), std::string::npos);
    EXPECT_EQ(withFlag.find("<remove-false-objects/>"), std::string::npos);
    p.alwaysUpdateHistograms = 0;
    EXPECT_EQ(std::string(p.xmlSerialize()).find("always-update-histograms"), std::string::npos);

    const std::string all = programValues().xmlSerialize();
    // The three flags come in this order, all before invalid-window.
    const size_t remove = all.find("<remove-false-objects/>\n");
    const size_t histograms = all.find("<advanced-histograms/>\n");
    const size_t features = all.find("<advanced-object-features/>\n");
    const size_t invalid = all.find("<invalid-window");
    ASSERT_NE(remove, std::string::npos);
    EXPECT_LT(remove, histograms);
    EXPECT_LT(histograms, features);
    EXPECT_LT(features, invalid);
    const size_t zones = all.find("<occlusion-zones><zone>");
    ASSERT_NE(zones, std::string::npos);
    // 19 is the length of "</occlusion-zones>\n", so the zone list ends the text.
    EXPECT_EQ(all.substr(all.size() - 19), "</occlusion-zones>\n");
    // The first newline after the zones' opening tag is the last character, so the whole list,
    // vertices included, sits on one line.
    EXPECT_EQ(all.find('\n', zones), all.size() - 1) << "the zones stay on one line";
    EXPECT_NE(all.find("<vertex"), std::string::npos);
}

TEST(ObjectTrackerParams, XmlReaderWithNullIteratorClearsZonesAndFlagsOnly)
{
    // Reading its own XML back with no iterator clears the zones and all four flags; the numbers
    // checked still equal programValues, not the defaults of 5, 1000 and 25.
    ObjectTrackerParams p = programValues();
    EXPECT_TRUE(p.xmlUnserialize(p.xmlSerialize()));
    EXPECT_TRUE(p.occlusionZones.empty());
    EXPECT_EQ(p.removeFalseObjects.mValue, 0);
    EXPECT_EQ(p.advancedHistograms.mValue, 0);
    EXPECT_EQ(p.advancedObjectFeatures.mValue, 0);
    EXPECT_EQ(p.alwaysUpdateHistograms.mValue, 0);
    EXPECT_EQ(p.minTrackLength.mValue, 2);
    EXPECT_EQ(p.deferTime.mMilliseconds, 0);
    EXPECT_EQ(p.resurrectionDistance.mValue, 31);
}

// One polygon given as points, and the segments generateOcclusions must produce for a 320 x 240
// frame at scale 1.
struct OcclusionCase {
    const char* name;
    std::vector<std::pair<float, float>> points;
    std::vector<zu_segment> expected;
};

TEST(ObjectTrackerParams, GeneratesZoneEdgesInPixels)
{
    // A polygon whose coordinates all lie in [0, 1] is scaled by the frame: 0.1 * 320 = 32 and 0.9
    // * 240 = 216. One coordinate outside that range makes the whole polygon pixels, rounded with
    // halves going up: 1.5 gives 2, 10.4 gives 10, 10.5 gives 11, and 0.5 gives 1 rather than 160
    // or 120. Each polygon yields one edge per vertex, the last closing back to the first.
    const OcclusionCase cases[] = {
        {"normalised triangle",
         {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}},
         {{32, 24, 288, 24}, {288, 24, 288, 216}, {288, 216, 32, 24}}},
        {"touching 1.0 is still normalised",
         {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}},
         {{0, 0, 320, 0}, {320, 0, 320, 240}, {320, 240, 0, 0}}},
        {"a coordinate above 1 means pixels",
         {{1.5f, 0.5f}, {10.4f, 0.5f}, {10.5f, 20.f}},
         {{2, 1, 10, 1}, {10, 1, 11, 20}, {11, 20, 2, 1}}},
        {"negative coordinates are pixels too",
         {{-2.f, 0.5f}, {0.5f, 0.5f}, {0.5f, 3.f}},
         {{-2, 1, 1, 1}, {1, 1, 1, 3}, {1, 3, -2, 1}}},
    };
    for (const OcclusionCase& c : cases) {
        ObjectTrackerParams::ZoneList zones;
        zuml::Polygon2D<float> z;
        for (const auto& xy : c.points)
            z.addVertex(xy.first, xy.second);
        zones.push_back(z);
        std::vector<zu_segment> segments;
        ASSERT_TRUE(ObjectTrackerParams::generateOcclusions(320, 240, 1.0, zones, segments)) << c.name;
        ASSERT_EQ(segments.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].x1, c.expected[i].x1) << c.name << " edge " << i;
            EXPECT_EQ(segments[i].y1, c.expected[i].y1) << c.name << " edge " << i;
            EXPECT_EQ(segments[i].x2, c.expected[i].x2) << c.name << " edge " << i;
            EXPECT_EQ(segments[i].y2, c.expected[i].y2) << c.name << " edge " << i;
        }
    }
}

TEST(ObjectTrackerParams, ScaleEnlargesNormalisedZones)
{
    ObjectTrackerParams::ZoneList zones;
    zones.push_back(zone({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.5f, 0.75f}}));
    std::vector<zu_segment> segments;
    // Normalised coordinates are multiplied by size and scale: 0.25 * 160 * 2 = 80, 0.25 * 120 * 2
    // = 60, and the third vertex (0.5, 0.75) gives (160, 180).
    ASSERT_TRUE(ObjectTrackerParams::generateOcclusions(160, 120, 2.0, zones, segments));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].x1, 80);
    EXPECT_EQ(segments[0].y1, 60);
    EXPECT_EQ(segments[1].x2, 160);
    EXPECT_EQ(segments[1].y2, 180);
}

TEST(ObjectTrackerParams, NoZonesOrZeroSize)
{
    // The segments are prefilled so the test can see whether each call clears them or keeps them.
    std::vector<zu_segment> segments(2, zu_segment{1, 2, 3, 4});
    ObjectTrackerParams::ZoneList zones;
    // With no zones the call succeeds and clears the output.
    EXPECT_TRUE(ObjectTrackerParams::generateOcclusions(320, 240, 1.0, zones, segments));
    EXPECT_TRUE(segments.empty());

    zones.push_back(zone({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
    segments.assign(2, zu_segment{1, 2, 3, 4});
    // A zero width or height fails before the output is touched.
    EXPECT_FALSE(ObjectTrackerParams::generateOcclusions(0, 240, 1.0, zones, segments));
    EXPECT_FALSE(ObjectTrackerParams::generateOcclusions(320, 0, 1.0, zones, segments));
    ASSERT_EQ(segments.size(), 2u) << "a zero size leaves the previous segments";
    EXPECT_EQ(segments[1].y2, 4);
}

TEST(ObjectTrackerParams, SkipsZonesOfFewerThanThreePointsAndCountsThem)
{
    ObjectTrackerParams::ZoneList zones;
    // One two-point zone and one empty zone come before a valid triangle.
    zones.push_back(zone({{0.1f, 0.1f}, {0.9f, 0.1f}}));
    zones.push_back(zone({}));
    zones.push_back(zone({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
    std::vector<zu_segment> segments;
    uint32_t skipped = 0;
    ASSERT_TRUE(ObjectTrackerParams::generateOcclusions(320, 240, 1.0, zones, segments, &skipped));
    // Both short zones are skipped and counted, and the triangle's three edges still come out, the
    // first starting at 0.1 * 320 = 32.
    EXPECT_EQ(skipped, 2u);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].x1, 32);
    // The counter pointer is optional; without it the call still skips without throwing.
    EXPECT_NO_THROW(ObjectTrackerParams::generateOcclusions(320, 240, 1.0, zones, segments));

    // The predicate that the web page's settings program asks names the
    // zones skipped here.
    uint32_t named = 0;
    // skipsZone, applied zone by zone, must name the same two zones that the generator counted.
    for (const zuml::Polygon2D<float>& z : zones)
        named += ObjectTrackerParams::skipsZone(z) ? 1u : 0u;
    EXPECT_EQ(skipped, named);
    EXPECT_TRUE(ObjectTrackerParams::skipsAnyZone(zones));
    // Removing the two short zones leaves only the triangle, and an empty list has nothing to
    // skip.
    zones.pop_front();
    zones.pop_front();
    EXPECT_FALSE(ObjectTrackerParams::skipsAnyZone(zones));
    EXPECT_FALSE(ObjectTrackerParams::skipsAnyZone(ObjectTrackerParams::ZoneList()));
}

TEST(ObjectTrackerParams, NonPositiveScaleThrowsForNormalisedZones)
{
    ObjectTrackerParams::ZoneList zones;
    zones.push_back(zone({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}));
    std::vector<zu_segment> segments;
    // A scale of 0 with a normalised zone throws zutl::Exception rather than returning false.
    EXPECT_THROW(ObjectTrackerParams::generateOcclusions(320, 240, 0.0, zones, segments), zutl::Exception);
}

}  // namespace
