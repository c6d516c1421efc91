// Detection and tracking on moving scenes, driven frame by frame the way the
// camera pipeline drives them in its frame-differencing phase (the first 5 s
// of mode 4): frame differencing on the grey frame (exclusion zone blanked),
// closing and opening of the foreground, connected components with the 5x5
// kernel, the 5x11 size filter, confidence from the differencing result,
// then the tracking stage with the programs' parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ObjectTracker.h"
#include "ObjectTrackerParams.h"
#include "ProcessFrame.h"
#include "zu_alloc.h"
#include "zu_conncomp.h"
#include "zu_detection.h"
#include "zu_image.h"
#include "zu_tracker_stage_test_util.h"
#include "zuil_FlatImage.h"
#include "zuil_MaskImage.h"
#include "zuml_BoundingBox.h"
#include "zuml_Polygon2d.h"
#include "zutl_TimeStamp.h"

#include "zu_detection_pipeline.h"
#include "zu_test_support.h"
#include "zu_y4m.h"

namespace {

typedef ObjectTrackerParams::ZoneList ZoneList;
using zutest::DetectionPipeline;

// The states every id had, frame by frame, with checks of the parameters
// the programs set: state 3 on the third frame an object is seen, and a
// single frame of coasting (defer time 0).
class StateLog {
public:
    void record(int frameIndex, const ObjectMap& objects)
    {
        for (const auto& entry : objects) {
            const Object& o = entry.second;
            mStates[o.mId][frameIndex] = o.mState;
        }
    }
    // First, second and third frame of every id seen three frames in a row.
    void expectTrackedOnThirdFrame() const
    {
        for (const auto& id : mStates) {
            const std::map<int, int32_t>& s = id.second;
            const int first = s.begin()->first;
            if (s.count(first + 2) == 0)
                continue;
            EXPECT_EQ(s.at(first), 1) << "id " << id.first;
            EXPECT_EQ(s.at(first + 1), 1) << "id " << id.first;
            EXPECT_EQ(s.at(first + 2), 3) << "id " << id.first << " on its third frame";
        }
    }
    // No id coasts two frames in a row; answers how many coasting frames
    // were seen.
    int expectSingleCoastingFrames() const
    {
        int coasting = 0;
        for (const auto& id : mStates) {
            for (const auto& f : id.second) {
                if (f.second != 5)
                    continue;
                ++coasting;
                auto next = id.second.find(f.first + 1);
                EXPECT_TRUE(next == id.second.end() || next->second != 5)
                    << "id " << id.first << " coasts at frames " << f.first << " and " << f.first + 1;
            }
        }
        return coasting;
    }
    const std::map<uint32_t, std::map<int, int32_t>>& states() const { return mStates; }

private:
    std::map<uint32_t, std::map<int, int32_t>> mStates;
};

bool overlaps(const zuml::BoundingBox<int>& a, int x, int y, int w, int h)
{
    return a.x < x + w && x < a.x + a.width && a.y < y + h && y < a.y + a.height;
}

// ---------------------------------------------------------------------------
// Synthetic scene: a textured floor with +-2 noise per frame.

class SyntheticScene {
public:
    static const uint32_t kWidth = 240;
    static const uint32_t kHeight = 160;
    static const int kObjectWidth = 24;
    static const int kObjectHeight = 32;

    SyntheticScene() : mPixels(kWidth * kHeight), mSeed(12345) {}

    // The floor with fresh noise; then the object at (x, y) when given.
    const uint8_t* render(bool withObject, int x, int y)
    {
        for (uint32_t r = 0; r < kHeight; ++r)
            for (uint32_t c = 0; c < kWidth; ++c) {
                const int floor = 100 + 20 * static_cast<int>(((c / 8) + (r / 8)) % 2) + (r % 5) - 2;
                mPixels[r * kWidth + c] = static_cast<uint8_t>(floor + noise());
            }
        if (withObject) {
            for (int r = 0; r < kObjectHeight; ++r)
                for (int c = 0; c < kObjectWidth; ++c) {
                    const int px = x + c;
                    const int py = y + r;
                    if (px < 0 || py < 0 || px >= static_cast<int>(kWidth) || py >= static_cast<int>(kHeight))
                        continue;
                    // Cells of 30 and 200: 70 or more from the floor's 98..122.
                    const int level = ((c / 4) + (r / 4)) % 2 != 0 ? 200 : 30;
                    mPixels[py * kWidth + px] = static_cast<uint8_t>(level + noise());
                }
        }
        return mPixels.data();
    }

private:
    // -2 .. 2 from a fixed linear congruential sequence (the same on every
    // platform).
    int noise()
    {
        mSeed = mSeed * 1103515245u + 12345u;
        return static_cast<int>((mSeed >> 16) % 5u) - 2;
    }

    std::vector<uint8_t> mPixels;
    uint32_t mSeed;
};

TEST(DetectionAcceptance, NoiseAloneNeverGivesATrackedObject)
{
    SyntheticScene scene;
    DetectionPipeline pipeline(SyntheticScene::kWidth, SyntheticScene::kHeight, ZoneList());
    for (int n = 0; n < 60; ++n) {
        ASSERT_TRUE(pipeline.step(scene.render(false, 0, 0), n * 100)) << "frame " << n;
        for (const auto& entry : pipeline.objects())
            EXPECT_NE(entry.second.mState, 3) << "frame " << n << " id " << entry.second.mId;
    }
}

TEST(DetectionAcceptance, TexturedObjectKeepsOneIdAcrossTheScene)
{
    SyntheticScene scene;
    DetectionPipeline pipeline(SyntheticScene::kWidth, SyntheticScene::kHeight, ZoneList());
    StateLog log;
    const int y = 64;
    const int w = SyntheticScene::kObjectWidth;
    const int h = SyntheticScene::kObjectHeight;
    const int width = static_cast<int>(SyntheticScene::kWidth);
    int insideFrame = -1;  // first frame with the box more than 7 px inside every border
    int trackedFrame = -1;
    uint32_t id = 0;
    std::set<uint32_t> trackedIds;
    int lastChecked = -1;
    for (int n = 0;; ++n) {
        // Enters after frame 10 from the left, 3 px per frame.
        const bool present = n > 10;
        const int x = -w + 3 * (n - 10);
        if (present && x >= width)
            break;
        ASSERT_TRUE(pipeline.step(scene.render(present, x, y), n * 100)) << "frame " << n;
        log.record(n, pipeline.objects());
        for (const auto& entry : pipeline.objects()) {
            const Object& o = entry.second;
            zuml::BoundingBox<int> b;
            if (o.mState == 3 && o.newest(b)) {
                EXPECT_TRUE(present) << "frame " << n << ": tracked object before the object entered";
                EXPECT_TRUE(overlaps(b, x, y, w, h)) << "frame " << n << ": tracked object off the object";
                trackedIds.insert(o.mId);
            }
        }
        if (!present)
            continue;
        const bool inside = x > 7 && x + w < width - 7;
        if (inside && insideFrame < 0)
            insideFrame = n;
        if (trackedFrame < 0) {
            for (const auto& entry : pipeline.objects()) {
                zuml::BoundingBox<int> b;
                if (entry.second.mState == 3 && entry.second.newest(b) && overlaps(b, x, y, w, h)) {
                    trackedFrame = n;
                    id = entry.second.mId;
                }
            }
        }
        // From then on the same id follows the object until it comes within
        // 7 px of the far border.
        if (trackedFrame >= 0 && x + w < width - 7) {
            const Object* o = pipeline.objects().findObject(id);
            ASSERT_NE(o, nullptr) << "frame " << n << ": id " << id << " lost";
            EXPECT_EQ(o->mState, 3) << "frame " << n;
            zuml::BoundingBox<int> b;
            ASSERT_TRUE(o->newest(b));
            EXPECT_TRUE(overlaps(b, x, y, w, h)) << "frame " << n;
            lastChecked = n;
        }
    }
    ASSERT_GE(insideFrame, 0);
    ASSERT_GE(trackedFrame, 0) << "the object was never tracked";
    EXPECT_LE(trackedFrame, insideFrame + 5) << "tracked " << trackedFrame - insideFrame << " frames after entering";
    EXPECT_EQ(trackedIds.size(), 1u) << "one id for one object";
    EXPECT_GT(lastChecked, insideFrame + 50);
    log.expectTrackedOnThirdFrame();
    log.expectSingleCoastingFrames();
    std::printf("synthetic: inside at frame %d, tracked at frame %d, ids created %zu\n", insideFrame, trackedFrame,
                log.states().size());
}

TEST(DetectionAcceptance, ObjectThatStopsCoastsForOneFrame)
{
    SyntheticScene scene;
    DetectionPipeline pipeline(SyntheticScene::kWidth, SyntheticScene::kHeight, ZoneList());
    StateLog log;
    const int y = 64;
    int n = 0;
    // Drives in from the right to the middle and stays there.
    int x = static_cast<int>(SyntheticScene::kWidth);
    for (; n < 90; ++n) {
        if (n > 10 && x > 100)
            x -= 3;
        ASSERT_TRUE(pipeline.step(scene.render(n > 10, x, y), n * 100)) << "frame " << n;
        log.record(n, pipeline.objects());
    }
    EXPECT_GE(log.expectSingleCoastingFrames(), 1) << "the stopped object coasts";
    log.expectTrackedOnThirdFrame();
    EXPECT_TRUE(pipeline.objects().empty()) << "and is dropped after one coasting frame";
}

// ---------------------------------------------------------------------------
// The recorded highway clip.

// How a labelled vehicle fares at its frame: held (the criterion), or why
// not: no detection handed to the tracker contains its centre; every
// detection that contains it is more than four times its area; or a
// detection fits but no object in state 3 holds it.
enum Outcome { kHeld, kNoDetection, kDetectionTooLarge, kNotTracked };
const char* const kOutcomes[] = {"held", "no detection holds its centre",
                                 "every detection holding its centre is more than 4x its area",
                                 "a detection fits but no object in state 3 holds it"};

// A labelled vehicle at one frame: its box as seen by eye, and how the
// pipeline fares there.
struct Label {
    int vehicle;
    int frame;
    int x, y, w, h;
    Outcome outcome;
};

// Six vehicles in the lower half, each at three frames 0.4 s apart, boxed by
// eye on the frames. The misses lie in the detection the pipeline specifies,
// not in the tracking:
// - The foreground of a frame is the union of its last four differences,
//   each against the frame two before, so it covers the vehicle's path over
//   the last five frames of motion. A body of even grey does not change
//   against itself, so the union marks the leading strip and the road the
//   vehicle uncovered behind it, and its box trails the vehicle.
// - The dark vehicles (2 and 4) lie only 15 to 35 grey levels below the road
//   (median of the label box against the median of its surround), under the
//   differencing threshold of 42 (sensitivity 0.5): 3 to 21 % of their label
//   box is marked in the differencing result, against 18 to 74 % for the
//   bright ones, and no detection ever holds their centre.
// - Vehicle 6 at 283 and 287: its trail joins the trail of the car ahead
//   into one blob of 7.6 and 5.9 times its area.
// - Vehicle 5 at 221: the one miss left to the tracker. Its object's box
//   reaches the bottom border, so it is scored by colour alone, which a grey
//   frame lacks (score 0); a nascent object takes the blob (4.0 times the
//   label's area) in the first pass, and the object at the border, unmatched,
//   is dropped without coasting.
// The test prints these figures for every miss and checks that each miss
// keeps its cause.
const Label kLabels[] = {
    {1, 8, 181, 158, 43, 32, kHeld},
    {1, 12, 210, 131, 35, 28, kHeld},
    {1, 16, 230, 110, 28, 24, kHeld},
    {2, 37, 141, 179, 56, 48, kNoDetection},
    {2, 41, 178, 141, 43, 40, kNoDetection},
    {2, 45, 205, 115, 37, 31, kNoDetection},
    {3, 72, 173, 165, 46, 41, kHeld},
    {3, 76, 205, 131, 41, 34, kHeld},
    {3, 80, 227, 109, 35, 27, kHeld},
    {4, 150, 157, 190, 53, 39, kNoDetection},
    {4, 154, 191, 152, 43, 33, kNoDetection},
    {4, 158, 213, 124, 36, 28, kNoDetection},
    {5, 217, 152, 189, 56, 46, kHeld},
    {5, 221, 184, 152, 47, 38, kNotTracked},
    {5, 225, 206, 129, 34, 31, kHeld},
    {6, 279, 157, 169, 57, 57, kHeld},
    {6, 283, 191, 136, 49, 44, kDetectionTooLarge},
    {6, 287, 214, 111, 37, 39, kDetectionTooLarge},
};
const char* const kVehicles[] = {"", "white car", "dark SUV", "silver car", "dark car", "silver car", "white van"};

// The trees and the clock-and-counter overlay at the top left, in pixels of
// the 320x240 clip: (0,0), (160,0), (160,20), (0,70).
zuml::Polygon2D<float> exclusionZone()
{
    zuml::Polygon2D<float> zone;
    zone.addVertex(0.f, 0.f);
    zone.addVertex(0.5f, 0.f);
    zone.addVertex(0.5f, 20.f / 240.f);
    zone.addVertex(0.f, 70.f / 240.f);
    return zone;
}

TEST(DetectionAcceptance, HighwayVehiclesAreTracked)
{
    const std::string path = zutest::sharedDataFile("highway.y4m");
    if (path.empty())
        GTEST_SKIP() << "highway.y4m is not available";
    zutest::LumaClip clip;
    std::string error;
    ASSERT_TRUE(zutest::readLumaClip(path, clip, 0, &error)) << error;
    ASSERT_EQ(clip.width, 320u);
    ASSERT_EQ(clip.height, 240u);

    ZoneList zones;
    zones.push_back(exclusionZone());
    zuml::Polygon2D<float> zonePixels;
    zonePixels.addVertex(0.f, 0.f);
    zonePixels.addVertex(160.f, 0.f);
    zonePixels.addVertex(160.f, 20.f);
    zonePixels.addVertex(0.f, 70.f);

    DetectionPipeline pipeline(clip.width, clip.height, zones);
    StateLog log;
    std::map<int, std::set<uint32_t>> vehicleIds;
    int labelsHeld = 0;
    for (size_t n = 0; n < clip.frames.size(); ++n) {
        const int frame = static_cast<int>(n);
        ASSERT_TRUE(pipeline.step(clip.frames[n].data(), frame * 100)) << "frame " << n;
        log.record(frame, pipeline.objects());
        for (const auto& entry : pipeline.objects()) {
            const Object& o = entry.second;
            zuml::BoundingBox<int> b;
            if (o.mState != 3 || !o.newest(b))
                continue;
            const float cx = static_cast<float>(b.x) + static_cast<float>(b.width) / 2.f;
            const float cy = static_cast<float>(b.y) + static_cast<float>(b.height) / 2.f;
            EXPECT_FALSE(zonePixels.contains(cx, cy))
                << "frame " << n << ": tracked object " << o.mId << " centred in the exclusion zone";
        }
        for (const Label& label : kLabels) {
            if (label.frame != frame)
                continue;
            const int cx = label.x + label.w / 2;
            const int cy = label.y + label.h / 2;
            const double area = static_cast<double>(label.w) * label.h;
            auto holdsCentre = [cx, cy](const zuml::BoundingBox<int>& b) {
                return cx >= b.x && cx < b.x + b.width && cy >= b.y && cy < b.y + b.height;
            };
            bool held = false;
            std::string objectsSeen;  // every object over the label box
            for (const auto& entry : pipeline.objects()) {
                const Object& o = entry.second;
                zuml::BoundingBox<int> b;
                if (!o.newest(b) || !overlaps(b, label.x, label.y, label.w, label.h))
                    continue;
                const double ratio = static_cast<double>(b.width) * b.height / area;
                char text[128];
                std::snprintf(text, sizeof text, " [id %u state %d box %d,%d %dx%d area x%.2f%s]", o.mId, o.mState, b.x,
                              b.y, b.width, b.height, ratio, holdsCentre(b) ? " centre" : "");
                objectsSeen += text;
                if (o.mState == 3 && holdsCentre(b) && ratio <= 4.0) {
                    held = true;
                    vehicleIds[label.vehicle].insert(o.mId);
                }
            }
            // Without a holder: what the tracker was given there.
            Outcome outcome = kHeld;
            std::string detectionsSeen;
            if (!held) {
                bool anyHolds = false;
                bool anyFits = false;
                for (const zuml::BoundingBox<int>& d : pipeline.detections()) {
                    if (!holdsCentre(d))
                        continue;
                    const double ratio = static_cast<double>(d.width) * d.height / area;
                    anyHolds = true;
                    anyFits = anyFits || ratio <= 4.0;
                    char text[96];
                    std::snprintf(text, sizeof text, " [%d,%d %dx%d area x%.2f]", d.x, d.y, d.width, d.height, ratio);
                    detectionsSeen += text;
                }
                outcome = !anyHolds ? kNoDetection : !anyFits ? kDetectionTooLarge : kNotTracked;
            }
            labelsHeld += held ? 1 : 0;
            const char* none = " none";
            if (detectionsSeen.empty())
                detectionsSeen = none;
            if (objectsSeen.empty())
                objectsSeen = none;
            if (label.outcome == kHeld) {
                EXPECT_TRUE(held) << "vehicle " << label.vehicle << " at frame " << label.frame
                                  << " has no tracked box around its centre within 4x its area: " << kOutcomes[outcome]
                                  << "; detections holding its centre:" << detectionsSeen
                                  << "; objects over it:" << objectsSeen;
            } else if (held) {
                std::printf("highway: vehicle %d (%s) at frame %d is held now; mark it held\n", label.vehicle,
                            kVehicles[label.vehicle], label.frame);
            } else {
                EXPECT_EQ(kOutcomes[outcome], std::string(kOutcomes[label.outcome]))
                    << "vehicle " << label.vehicle << " at frame " << label.frame << " is missed for another cause";
                // How much of the label box the differencing marked.
                const zu_bbox box = {static_cast<uint32_t>(label.x), static_cast<uint32_t>(label.y),
                                     static_cast<uint32_t>(label.w), static_cast<uint32_t>(label.h)};
                uint32_t marked = 0;
                const float inDifference = zu_image_count(&box, &pipeline.difference(), 1, &marked);
                const float inForeground = zu_image_count(&box, &pipeline.foreground(), 1, &marked);
                std::printf(
                    "highway: vehicle %d (%s) at frame %d, box %d,%d %dx%d, is missed: %s; marked in its box: "
                    "%.0f %% of the differencing result, %.0f %% of the foreground; detections holding its "
                    "centre:%s; objects over it:%s\n",
                    label.vehicle, kVehicles[label.vehicle], label.frame, label.x, label.y, label.w, label.h,
                    kOutcomes[outcome], 100.0 * inDifference, 100.0 * inForeground, detectionsSeen.c_str(),
                    objectsSeen.c_str());
            }
        }
    }
    log.expectTrackedOnThirdFrame();
    EXPECT_GE(log.expectSingleCoastingFrames(), 1);

    // Figures for the record.
    std::vector<int> lifetimes;
    for (const auto& id : log.states()) {
        bool tracked = false;
        for (const auto& f : id.second)
            tracked = tracked || f.second == 3;
        if (tracked)
            lifetimes.push_back(id.second.rbegin()->first - id.second.begin()->first + 1);
    }
    std::sort(lifetimes.begin(), lifetimes.end());
    std::printf("highway: %zu frames, %zu ids tracked, lifetime median %d longest %d frames, %d of %zu labels held\n",
                clip.frames.size(), lifetimes.size(), lifetimes.empty() ? 0 : lifetimes[lifetimes.size() / 2],
                lifetimes.empty() ? 0 : lifetimes.back(), labelsHeld, sizeof kLabels / sizeof kLabels[0]);
    for (int v = 1; v <= 6; ++v)
        std::printf("highway: vehicle %d (%s): %zu distinct ids over its labels\n", v, kVehicles[v],
                    vehicleIds[v].size());
}

}  // namespace
