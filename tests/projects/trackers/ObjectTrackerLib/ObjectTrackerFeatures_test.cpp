// Colour and uniformity features of the tracked objects.
#include <gtest/gtest.h>

#include <string>

#include "ObjectTracker.h"
#include "zu_tracker_stage_test_util.h"

namespace {

struct Bgr {
    uint8_t b, g, r;
};

// With 512 histogram cells, 8 per channel and 32 values wide (the #101010 "centre of cell 0"
// expectation shows this), 30 falls in cell 0 with centre 16 (0x10) and 200 falls in cell 6 with
// centre 208 (0xd0), so kRed reads back as #d01010 and kBlue as #1010d0.
const Bgr kRed = {30, 30, 200};
const Bgr kBlue = {200, 30, 30};
// Every channel stays below 32, so every pixel lands in cell 0, and the first test shows that such
// dark pixels are not counted.
const Bgr kBlack = {10, 16, 5};

class FeaturesTest : public testing::Test {
protected:
    // The 40 x 30 colour and grey images start black and the mask starts fully set; the object
    // gets one track node with box (5, 5, 20, 10), which is 200 pixels, id 7 and no merged ids.
    void SetUp() override
    {
        colour.resize(40, 30, 0);
        mask.resize(40, 30, 255);
        grey.resize(40, 30, 0);
        object.mId = 7;
        object.insert(zuml::BoundingBox<int>(5, 5, 20, 10), zusl::List<zutl::Integer>(), zutl::TimeStamp(100, 0));
    }
    // Paints columns [x0, x1) of rows [y0, y1) of the colour image.
    void paint(int x0, int x1, int y0, int y1, Bgr c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // A row is 40 pixels of 4 bytes, so pixel (x, y) starts at byte (y * 40 + x) * 4;
                // there is no bounds check, so callers stay within 40 x 30.
                uint8_t* p = colour.mImage.data + (static_cast<size_t>(y) * 40 + x) * 4;
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = 255;
            }
    }
    // The defaults are the SetUp box; getAdvancedColors writes the attributes and mHistogram into
    // the shared object.
    void colours(int x = 5, int y = 5, int w = 20, int h = 10)
    {
        tracker.getAdvancedColors(colour, mask, zuml::BoundingBox<int>(x, y, w, h), object);
    }
    std::string attr(const char* name) const { return object.getAttribute(name); }
    // An absent attribute reads as an empty string, so emptiness stands for absence.
    bool has(const std::string& name) const { return !object.getAttribute(name).empty(); }

    ObjectTracker tracker;
    zuil::FlatImage<4> colour;
    zuil::FlatImage<1> mask;
    zuil::FlatImage<1> grey;
    Object object;
};

TEST_F(FeaturesTest, DarkOrMaskedBoxLeavesTheHistogramsEmpty)
{
    paint(0, 40, 0, 30, kBlack);
    colours();
    // All pixels are skipped as dark, yet the histogram keeps its 512 cells and the overall colour
    // falls back to cell 0 with a zero share.
    EXPECT_EQ(object.mHistogram.getTotal(), 0u);
    EXPECT_EQ(object.mHistogram.getBinCount(), 512u);
    EXPECT_EQ(attr("Overall Color"), "#101010") << "the centre of cell 0";
    EXPECT_EQ(attr("Overall Color Percentage"), "0.000000");
    EXPECT_FALSE(has("Overall Color (Secondary)"));

    paint(0, 40, 0, 30, kRed);
    // A zero mask excludes every pixel even though they are red; the new id keeps the stored state
    // of id 7 out of this check.
    mask.setAll(0);
    object.mId = 8;
    colours();
    EXPECT_EQ(object.mHistogram.getTotal(), 0u);
}

TEST_F(FeaturesTest, SingleColourIsDominantWithTheWholeShare)
{
    paint(0, 40, 0, 30, kRed);
    colours();
    // A 20 x 10 box holds 200 red pixels.
    EXPECT_EQ(object.mHistogram.getTotal(), 200u);
    const char* names[] = {"Upper Color", "Lower Color", "Right Color", "Left Color", "Overall Color"};
    for (const char* name : names) {
        EXPECT_EQ(attr(name), "#d01010") << name;
        EXPECT_EQ(attr((std::string(name) + " Percentage").c_str()), "1.000000") << name;
        EXPECT_FALSE(has(std::string(name) + " (Secondary)")) << name;
        EXPECT_FALSE(has(std::string(name) + " (Secondary) Percentage")) << name;
    }
    EXPECT_EQ(attr("Color Palette").substr(0, 7), "#d01010");
}

TEST_F(FeaturesTest, SecondColourNeedsAThirdOfTheDominantCount)
{
    struct Case {
        int redColumns;  // of the box's 20; the rest blue
        bool secondary;
    };
    // With r red columns the counts are 10 * r red against 10 * (20 - r) blue. For r = 14 that is
    // 140 against 60; for r = 15 it is 150 against 50, exactly a third and still accepted; for r =
    // 16 it is 160 against 40, below a third, so there is no secondary colour.
    const Case cases[] = {{14, true}, {15, true}, {16, false}};
    for (const Case& c : cases) {
        paint(5, 5 + c.redColumns, 5, 15, kRed);
        paint(5 + c.redColumns, 25, 5, 15, kBlue);
        object.mId = 100 + c.redColumns;  // a fresh entry each time
        colours();
        EXPECT_EQ(attr("Overall Color"), "#d01010") << c.redColumns;
        EXPECT_EQ(has("Overall Color (Secondary)"), c.secondary) << c.redColumns;
        if (c.secondary) {
            EXPECT_EQ(attr("Overall Color (Secondary)"), "#1010d0");
            EXPECT_EQ(attr("Overall Color (Secondary) Percentage"),
                      zutl::String::fromFloat((20 - c.redColumns) / 20.0f, 6));
        }
        // The right half (columns above 10) is blue for 14 red columns.
        if (c.redColumns == 14) {
            // For r = 14, box columns 10 to 19 hold 4 red and 6 blue columns; r = 15 ties there,
            // so it is not checked.
            EXPECT_EQ(attr("Right Color"), "#1010d0");
        }
        EXPECT_EQ(attr("Left Color"), "#d01010");
    }
}

TEST_F(FeaturesTest, StoredHistogramsBlendAtAQuarterUnlessMerged)
{
    paint(0, 40, 0, 30, kRed);
    colours();
    paint(0, 40, 0, 30, kBlue);
    // The blue frame enters id 7's stored histogram at a quarter, so red keeps 0.75 and blue takes
    // 0.25, while mHistogram holds only this frame's 200 pixels.
    colours();
    EXPECT_EQ(attr("Overall Color"), "#d01010");
    EXPECT_EQ(attr("Overall Color Percentage"), "0.750000");
    EXPECT_EQ(attr("Overall Color (Secondary)"), "#1010d0");
    EXPECT_EQ(object.mHistogram.getTotal(), 200u);

    // A node shared with another object freezes the stored histograms.
    zusl::List<zutl::Integer> merged;
    merged.push_back(zutl::Integer(3));
    // The node lists merged id 3, so the next call leaves the stored histogram alone; blending
    // blue again would have dropped red to 0.75 * 0.75 = 0.5625.
    object.insert(zuml::BoundingBox<int>(5, 5, 20, 10), merged, zutl::TimeStamp(101, 0));
    colours();
    EXPECT_EQ(attr("Overall Color Percentage"), "0.750000");
}

TEST_F(FeaturesTest, BoxesReachingOutsideTheImagesAreClipped)
{
    paint(0, 40, 0, 30, kRed);
    // The 40 x 30 image keeps only columns 30 to 39 and rows 25 to 29 of this box.
    colours(30, 25, 20, 10);  // 10 x 5 pixels inside
    EXPECT_EQ(object.mHistogram.getTotal(), 50u);
    object.mId = 9;
    colours(-5, -5, 10, 10);  // 5 x 5 inside
    EXPECT_EQ(object.mHistogram.getTotal(), 25u);
    object.mId = 10;
    // A box wholly outside the image counts nothing and does not fail.
    colours(50, 50, 10, 10);
    EXPECT_EQ(object.mHistogram.getTotal(), 0u);

    // A mask smaller than the colour image bounds the box too.
    zuil::FlatImage<1> small;
    small.resize(10, 10, 255);
    object.mId = 11;
    // The mask holds only pixels 5 to 9 of the box in each direction, giving 5 x 5 = 25 even
    // though the colour image is larger.
    tracker.getAdvancedColors(colour, small, zuml::BoundingBox<int>(5, 5, 20, 20), object);
    EXPECT_EQ(object.mHistogram.getTotal(), 25u);

    object.mId = 12;
    // Uniformity reads the grey image over the clipped box; an all-black patch has no spread and
    // scores (255 - 0) / 255.
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(35, 25, 30, 30), object);
    EXPECT_EQ(attr("Object Uniformity"), "1.000000");
    object.mId = 13;
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(-100, -100, 5, 5), object);
    EXPECT_EQ(attr("Object Uniformity"), "1.000000") << "no pixel: a spread of 0";
}

TEST_F(FeaturesTest, UniformityStartsFromTheFirstSpreadWhenAlone)
{
    // Half the box at 0, half at 100: mean 50, spread 50.
    for (int y = 5; y < 15; ++y)
        for (int x = 15; x < 25; ++x)
            grey.mImage.data[y * 40 + x] = 100;
    // Uniformity is (255 - spread) / 255, so the first call, which takes the spread of 50 as it
    // is, gives 205 / 255 = 0.803922.
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(5, 5, 20, 10), object);
    EXPECT_EQ(attr("Object Uniformity"), "0.803922");
    // Blending the same spread of 50 with itself leaves the value unchanged.
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(5, 5, 20, 10), object);
    EXPECT_EQ(attr("Object Uniformity"), "0.803922");
    // A flat box now: 0.85 x 50.
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(0, 20, 10, 10), object);
    // The blended spread is 42.5, so uniformity is 212.5 / 255, about 0.833.
    EXPECT_EQ(attr("Object Uniformity"), zutl::Double((255.0 - 42.5f) / 255.0).toString(6));
}

TEST_F(FeaturesTest, UniformityAfterColoursStartsFromZero)
{
    for (int y = 5; y < 15; ++y)
        for (int x = 15; x < 25; ++x)
            grey.mImage.data[y * 40 + x] = 100;
    paint(0, 40, 0, 30, kRed);
    // Computing colours first leaves a stored entry for id 7 whose spread starts at 0, so the
    // spread of 50 enters at 0.15: 7.5.
    colours();
    tracker.getAdvancedObjectFeatures(grey, zuml::BoundingBox<int>(5, 5, 20, 10), object);
    EXPECT_EQ(attr("Object Uniformity"), zutl::Double((255.0 - 7.5f) / 255.0).toString(6));
}

TEST(ObjectTrackerFeatures, StageDescribesObjectsWhenTheAnalysesAreOn)
{
    ObjectTracker tracker;
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    // Both analyses are off in programDefaults and must be switched on here.
    p.advancedHistograms = 1;
    p.advancedObjectFeatures = 1;
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));

    zu_image bgry{};
    zu_resize_image(&bgry, 320, 240, 4, 0);
    // Each pixel is blue 40, green 40, red 200, fourth byte 90; 40 lies in cell 1 with centre 48
    // (0x30), giving #d03030, and since every channel is constant, uniformity is 1.
    for (uint32_t i = 0; i < 320 * 240; ++i) {
        uint8_t* px = bgry.data + i * 4;
        px[0] = 40;
        px[1] = 40;
        px[2] = 200;
        px[3] = 90;
    }
    zu_image foreground{};
    zu_resize_image(&foreground, 320, 240, 1, 255);

    zutest::SceneFrame scene;
    // Only the frame at 100 ms carries images; the frame at 0 starts the track without them.
    for (int64_t t = 0; t <= 100; t += 100) {
        scene.begin(t);
        if (t == 100) {
            scene.frame.setBGRY("Native Image", bgry);
            scene.frame.setImage("Processed Image", foreground, 2);
        }
        scene.detect(100, 100, 30, 40);
        ASSERT_TRUE(tracker.processFrame(scene.frame));
    }
    const Object* object = scene.frame.getObjects().findObject(1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getAttribute("Overall Color"), "#d03030");
    EXPECT_EQ(object->getAttribute("Overall Color Percentage"), "1.000000");
    EXPECT_EQ(object->getAttribute("Object Uniformity"), "1.000000");
    // The 30 x 40 box gives 1200 pixels, all counted because the foreground image is 255
    // everywhere.
    EXPECT_EQ(object->mHistogram.getTotal(), 1200u);
    zu_free_image(&bgry);
    zu_free_image(&foreground);
}

TEST(ObjectTrackerFeatures, ColoursNeedTheForegroundImage)
{
    ObjectTracker tracker;
    ObjectTrackerParams p = ObjectTrackerParams::programDefaults();
    p.advancedHistograms = 1;
    ASSERT_TRUE(tracker.setParameters(ProcessParams(p)));
    zu_image bgry{};
    zu_resize_image(&bgry, 320, 240, 4, 200);
    zutest::SceneFrame scene;
    scene.begin(0);
    // Only the native image is set; without "Processed Image" no colour attribute is written.
    scene.frame.setBGRY("Native Image", bgry);
    scene.detect(100, 100, 30, 40);
    ASSERT_TRUE(tracker.processFrame(scene.frame));
    const Object* object = scene.frame.getObjects().findObject(1);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->getAttribute("Overall Color").empty());
    zu_free_image(&bgry);
}

}  // namespace
