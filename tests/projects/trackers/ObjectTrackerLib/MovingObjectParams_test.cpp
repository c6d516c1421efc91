// Moving-object detector parameters: sensitivity conversions, the threshold
// levels the pipeline derives from them, and the binary and XML forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "MovingObjectParams.h"
#include "zu_image.h"
#include "zu_test_support.h"
#include "zutl_Integer.h"

namespace {

// The rows pin the mapping at its ends and bends. Sensitivity is clamped to 0..1, so -0.1 gives
// the same 0.5 as 0, and 2.0 gives the same 1.0 as 1. From 0 to 0.5 the threshold climbs 0.8 per
// unit (0.25 gives 0.7); above 0.5 it climbs 0.2 per unit (0.75 gives 0.95).
TEST(SensitivityConversions, BackgroundThresholdFromSensitivity)
{
    struct Case {
        float sensitivity;
        float threshold;
    };
    const Case cases[] = {{-0.1f, 0.5f},  {0.0f, 0.5f}, {0.25f, 0.7f}, {0.5f, 0.9f},
                          {0.75f, 0.95f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.threshold, MovingObjectParams::getBackgroundThreshold(c.sensitivity)) << c.sensitivity;
}

// The pipeline's threshold table level: L = (1 - t) * 255 in double, rounded
// by adding 0.5 and truncating, kept within 1 .. 255.
TEST(SensitivityConversions, ThresholdTableLevelsFollowTheBackgroundThreshold)
{
    struct Case {
        float sensitivity;
        uint32_t level;
    };
    // Worked through the formula below. Sensitivity 0 gives t = 0.5 and raw = 127.5, which rounds
    // to 128. Sensitivity 0.25 gives t = 0.7 and raw = 76.5, so 77. Sensitivity 0.5 gives t = 0.9
    // (as a float, a hair under), raw just over 25.5, so 26. Sensitivity 1.0 gives raw 0.
    const Case cases[] = {{0.0f, 128}, {0.25f, 77}, {0.5f, 26}, {0.75f, 13}, {1.0f, 1}};
    for (const Case& c : cases) {
        const double t = MovingObjectParams::getBackgroundThreshold(c.sensitivity);
        const double raw = (1.0 - t) * 255.0;
        // Negatives map to 1 and anything at or above 255 maps to 255; only values strictly
        // between are rounded.
        uint32_t level = raw < 0.0 ? 1u : raw >= 255.0 ? 255u : static_cast<uint32_t>(raw + 0.5);
        // Level 0 arises at sensitivity 1.0 and is lifted to 1, which also keeps table[level - 1]
        // below in bounds.
        if (level <= 1)
            level = 1;
        EXPECT_EQ(c.level, level) << c.sensitivity;
        uint8_t table[256];
        // The table must build (return 1). The two probes pin its edge: the entry just below the
        // level is 0 and the entry at the level is 255.
        ASSERT_EQ(1, zu_threshold_inittable(table, 256, level));
        EXPECT_EQ(0, table[level - 1]) << c.sensitivity;
        EXPECT_EQ(255, table[level]) << c.sensitivity;
    }
}

TEST(SensitivityConversions, InversesAndFrameDifferencing)
{
    // normalizeSensitivity undoes getBackgroundThreshold (0.9 gives 0.5, 0.7 gives 0.25, 0.95
    // gives 0.75) and clamps: 0.4, below the threshold floor of 0.5, gives 0, and 1.2 gives 1. The
    // two interior cases use a tolerance because the inverse is computed in float.
    EXPECT_FLOAT_EQ(0.5f, MovingObjectParams::normalizeSensitivity(0.9f));
    EXPECT_FLOAT_EQ(0.0f, MovingObjectParams::normalizeSensitivity(0.4f));
    EXPECT_FLOAT_EQ(1.0f, MovingObjectParams::normalizeSensitivity(1.2f));
    EXPECT_NEAR(0.25f, MovingObjectParams::normalizeSensitivity(0.7f), 1e-6);
    EXPECT_NEAR(0.75f, MovingObjectParams::normalizeSensitivity(0.95f), 1e-6);
    const MovingObjectParams p;
    // sensitivityFromThreshold maps a frame-differencing level back to a sensitivity. A level of
    // 10 gives the top (1.0), 75 and 80 give the bottom (0.0), and 42 lands near the middle at
    // about 0.508.
    EXPECT_NEAR(0.508f, p.sensitivityFromThreshold(42), 0.001f);
    EXPECT_FLOAT_EQ(1.0f, p.sensitivityFromThreshold(10));
    EXPECT_FLOAT_EQ(0.0f, p.sensitivityFromThreshold(75));
    EXPECT_FLOAT_EQ(0.0f, p.sensitivityFromThreshold(80));
}

TEST(SensitivityConversions, ImageQueueLengthFromFrameRate)
{
    struct Case {
        double fps;
        int32_t length;
    };
    // The rows cover whole rates (10, 15 and 30 fps), fractional ones (9.4 and 14.5 fps) and a
    // huge rate; negative rates and NaN must fall to the floor length of 2.
    const Case cases[] = {{14.5, 4}, {9.4, 2},          {-3.0, 2},  {10.0, 3}, {15.0, 4},
                          {30.0, 7}, {1e12, 429496730}, {-1e12, 2}, {NAN, 2}};
    for (const Case& c : cases) {
        MovingObjectParams p;
        EXPECT_EQ(c.length, p.setImageQLenFromFps(c.fps)) << c.fps;
        // The setter also stores the length, so its return value and mImageQLen must agree.
        EXPECT_EQ(c.length, p.mImageQLen);
    }
}

// The exact text a default-constructed set writes. The multiplier attribute, exclusion zones and
// shadow-removal line are absent here; the next test shows them appearing once set.
const char* const kDefaultXml =
    "<motion-sensitivity>0.5</motion-sensitivity>\n"
    "<sensitivity>0.5</sensitivity>\n"
    "<cs-thresh>-1</cs-thresh>\n"
    "<image-q-len>3</image-q-len>\n"
    "<skipped-frames>4</skipped-frames>\n"
    "<kernel type=\"Ellipse\">\n"
    "  <width>11</width>\n"
    "  <height>11</height>\n"
    "</kernel>\n"
    "<object-filter>\n"
    "  <width>11</width>\n"
    "  <height>11</height>\n"
    "</object-filter>\n"
    "<filter-noise level=\"auto\">\n"
    "  <columns>2</columns>\n"
    "  <rows>2</rows>\n"
    "</filter-noise>\n";

TEST(MovingObjectXml, DefaultSetWritesItsLines)
{
    const MovingObjectParams p;
    EXPECT_EQ(kDefaultXml, std::string(p.xmlSerialize()));
    EXPECT_EQ("MovingObjectDetector", std::string(p.type));
    EXPECT_EQ("MovingObjectDetector", std::string(p.name));
    EXPECT_TRUE(p.enabled);
    // toXML wraps the serialized lines in an element named by the type, carrying the enabled flag.
    EXPECT_EQ(std::string("<MovingObjectDetector enabled=\"true\">") + kDefaultXml + "</MovingObjectDetector>",
              p.toXML());
}

// Each changed field alters its own line. Kernel type 0 writes "Square" instead of "Ellipse", the
// multiplier becomes an attribute of object-filter, and cs-thresh is printed with six significant
// digits (0.1234567 becomes 0.123457). The zones follow object-filter, and shadow-removal comes
// before filter-noise.
TEST(MovingObjectXml, OptionalLinesAppearWhenSet)
{
    MovingObjectParams p;
    p.mKernelType = 0;
    p.mGradientMultiplier = 1.5;
    p.mShadowRemoval = true;
    p.mFilterNoiseLevel = 7;
    p.mCsThresh = 0.1234567;
    zuml::Polygon2D<float> zone;
    zone.addVertex(0.1f, 0.2f);
    zone.addVertex(0.5f, 0.2f);
    zone.addVertex(0.5f, 0.9f);
    p.mExclusionZones.push_back(zone);
    const std::string xml = p.xmlSerialize();
    EXPECT_NE(std::string::npos, xml.find("<cs-thresh>0.123457</cs-thresh>\n"));
    EXPECT_NE(std::string::npos, xml.find("<kernel type=\"Square\">\n"));
    EXPECT_NE(std::string::npos, xml.find("<object-filter gradient-multiplier=\"1.5\">\n"));
    EXPECT_NE(std::string::npos,
              xml.find("</object-filter>\n<exclusion-zones>" + zone.toXML("zone", "vertex") + "</exclusion-zones>\n"));
    EXPECT_NE(std::string::npos, xml.find("\n<shadow-removal enabled=\"true\"/>\n<filter-noise level=\"\">\n"));
}

// With the system's null XML iterator a document has no children: the reader
// clears what it always resets and keeps every other value.
TEST(MovingObjectXml, ReaderResetsZonesMultiplierNoiseAndShadow)
{
    MovingObjectParams p;
    p.mExclusionZones.push_back(zuml::Polygon2D<float>());
    p.mGradientMultiplier = 3.0;
    p.mFilterNoiseLevel = 2;
    p.mShadowRemoval = true;
    p.mImageQLen = 9;
    p.mMotionSensitivity = 0.25;
    // The text carries 3 and 0.5 for the queue length and motion sensitivity, so finding 9 and
    // 0.25 afterwards shows those elements were not read.
    EXPECT_TRUE(p.xmlUnserialize(kDefaultXml));
    EXPECT_TRUE(p.mExclusionZones.empty());
    EXPECT_EQ(1.0, p.mGradientMultiplier.getValue());
    EXPECT_EQ(0, p.mFilterNoiseLevel);
    EXPECT_FALSE(p.mShadowRemoval);
    EXPECT_EQ(9, p.mImageQLen);
    EXPECT_EQ(0.25, p.mMotionSensitivity.getValue());
}

// Compares the sixteen values the binary form carries, in stream order. The zone lists are
// compared through their XML text.
void expectSameValues(const MovingObjectParams& a, const MovingObjectParams& b)
{
    EXPECT_EQ(a.mMotionSensitivity.getValue(), b.mMotionSensitivity.getValue());
    EXPECT_EQ(a.mSensitivity.getValue(), b.mSensitivity.getValue());
    EXPECT_EQ(a.mCsThresh.getValue(), b.mCsThresh.getValue());
    EXPECT_EQ(a.mImageQLen, b.mImageQLen);
    EXPECT_EQ(a.mSkippedFrames, b.mSkippedFrames);
    EXPECT_EQ(a.mObjectFilterWidth, b.mObjectFilterWidth);
    EXPECT_EQ(a.mObjectFilterHeight, b.mObjectFilterHeight);
    EXPECT_EQ(a.mGradientMultiplier.getValue(), b.mGradientMultiplier.getValue());
    EXPECT_EQ(a.mKernelType, b.mKernelType);
    EXPECT_EQ(a.mKernelWidth, b.mKernelWidth);
    EXPECT_EQ(a.mKernelHeight, b.mKernelHeight);
    EXPECT_EQ(a.mExclusionZones.toXML("z"), b.mExclusionZones.toXML("z"));
    EXPECT_EQ(a.mShadowRemoval, b.mShadowRemoval);
    EXPECT_EQ(a.mFilterNoiseLevel, b.mFilterNoiseLevel);
    EXPECT_EQ(a.mFilterNoiseColumns, b.mFilterNoiseColumns);
    EXPECT_EQ(a.mFilterNoiseRows, b.mFilterNoiseRows);
}

// Moves the sixteen values off the defaults, giving each round trip a second set to read into and
// from.
MovingObjectParams changed()
{
    MovingObjectParams p;
    p.mMotionSensitivity = 0.8;
    p.mSensitivity = 0.3;
    p.mCsThresh = 2.5;
    p.mImageQLen = 6;
    p.mSkippedFrames = 1;
    p.mObjectFilterWidth = 20;
    p.mObjectFilterHeight = 30;
    p.mGradientMultiplier = 0.75;
    p.mKernelType = 0;
    p.mKernelWidth = 5;
    p.mKernelHeight = 7;
    zuml::Polygon2D<float> zone;
    zone.addVertex(0.0f, 0.0f);
    zone.addVertex(1.0f, 0.0f);
    zone.addVertex(0.5f, 1.0f);
    p.mExclusionZones.push_back(zone);
    p.mShadowRemoval = true;
    p.mFilterNoiseLevel = 1;
    p.mFilterNoiseColumns = 3;
    p.mFilterNoiseRows = 4;
    return p;
}

TEST(MovingObjectBinary, SixteenValuesRoundTrip)
{
    for (const MovingObjectParams& source : {MovingObjectParams(), changed()}) {
        zusl::MemIOStream stream = source.binSerialize();
        EXPECT_EQ(16u, stream.count());
        // The target starts as the other set (mImageQLen 3 marks the default source), so every
        // field must be overwritten by the read for the comparison to pass.
        MovingObjectParams target = source.mImageQLen == 3 ? changed() : MovingObjectParams();
        ASSERT_TRUE(target.binUnserialize(stream));
        expectSameValues(source, target);
        EXPECT_EQ(16u, stream.count());  // read from a copy
    }
}

// The stream is built by hand in the binary order: three Doubles, four Integers, the multiplier
// Double, three kernel Integers, the zone list, then four Integers. A kernel type of 0x10001 must
// read back as 1, and a shadow flag of 5 as true.
TEST(MovingObjectBinary, KernelTypeKeepsLow16BitsAndShadowAnyNonZero)
{
    zusl::MemIOStream stream;
    for (double d : {0.5, 0.5, -1.0})
        stream.write(zutl::Double(d));
    for (int32_t v : {3, 4, 11, 11})
        stream.write(zutl::Integer(v));
    stream.write(zutl::Double(1.0));
    for (int32_t v : {0x10001, 11, 11})  // kernel type with bits above the low 16
        stream.write(zutl::Integer(v));
    stream.write(zusl::List<zuml::Polygon2D<float>>());
    for (int32_t v : {5, 4, 2, 2})  // shadow removal 5
        stream.write(zutl::Integer(v));
    MovingObjectParams reader;
    reader.mKernelType = 0;
    ASSERT_TRUE(reader.binUnserialize(stream));
    EXPECT_EQ(1, reader.mKernelType);
    EXPECT_TRUE(reader.mShadowRemoval);
}

// An empty stream is refused. In a mistyped stream the read stops at the first wrong type and
// reports failure; the two Doubles read before it stay in place, and cs-thresh keeps its default
// of -1.
TEST(MovingObjectBinary, RefusesEmptyAndMistypedStreamsKeepingWhatWasRead)
{
    MovingObjectParams p;
    zusl::MemIOStream empty;
    EXPECT_FALSE(p.binUnserialize(empty));
    zusl::MemIOStream wrong;
    wrong.write(zutl::Double(0.7));
    wrong.write(zutl::Double(0.3));
    wrong.write(zutl::Integer(5));  // cs-thresh must be a Double
    EXPECT_FALSE(p.binUnserialize(wrong));
    EXPECT_EQ(0.7, p.mMotionSensitivity.getValue());
    EXPECT_EQ(0.3, p.mSensitivity.getValue());
    EXPECT_EQ(-1.0, p.mCsThresh.getValue());
}

// The set travels as a ProcessParams record: copy it into a plain set, write
// that, and a fresh detector set reads the same values back.
TEST(MovingObjectBinary, TravelsInsideAProcessParamsRecord)
{
    const MovingObjectParams source = changed();
    const ProcessParams plain(source);
    std::vector<unsigned char> bytes(plain.getBinLength());
    // toBin must fill exactly getBinLength bytes, and fromBin must consume all of them. The type
    // name is restored along with the values.
    ASSERT_EQ(bytes.size(), plain.toBin(bytes.data()));
    MovingObjectParams target;
    EXPECT_EQ(bytes.size(), target.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    expectSameValues(source, target);
    EXPECT_EQ("MovingObjectDetector", std::string(target.type));
}

TEST(MovingObjectBinary, DefaultRecordBytesAreStable)
{
    const MovingObjectParams p;
    std::vector<unsigned char> bytes(p.getBinLength());
    ASSERT_EQ(bytes.size(), p.toBin(bytes.data()));
    // The golden file pins the default record byte for byte, so any change in field order, count
    // or encoding fails here.
    ZU_EXPECT_GOLDEN("moving_object_params_default.bin", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace
