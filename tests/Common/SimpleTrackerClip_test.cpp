// The pipeline on the recorded highway clip, with the programs' parameters
// and one rule raising an event for each new object in a zone. Frame n is
// the clip's luma plane at n x 100 ms, with the logic clocks at that time.
// The digests pin what the whole run makes; what each step computes is held
// against its plain reference by the tests of the detection core and of the
// image library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Activity.h"
#include "EventSpyFactory.h"
#include "SimpleTracker.h"
#include "zu_memory_logger.h"
#include "zu_pipeline_test_util.h"
#include "zu_test_support.h"
#include "zu_y4m.h"
#include "zutl_LogicClock.h"
#include "zutl_Url.h"

namespace {

// Lists the corners of an axis-aligned rectangle in the callers' fractional coordinates, going
// round in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1) so the edges never cross.
zuml::Polygon2D<float> box(float x0, float y0, float x1, float y1)
{
    zuml::Polygon2D<float> p;
    p.addVertex(x0, y0);
    p.addVertex(x1, y0);
    p.addVertex(x1, y1);
    p.addVertex(x0, y1);
    return p;
}

// Builds the NewObject rule the clip tests use. runClip calls it twice, once for the tracker's spy
// and once for its own zone check, so both copies carry the same zone and limits. The rule is left
// unnamed, and mMinAge of ElapsedTime(1000) is ten frames at the clip's 100 ms spacing.
Activity newObjectRule(const zuml::Polygon2D<float>& zone)
{
    Activity rule("", "", Activity::NewObject, 1, 10);
    rule.mZones.push_back(zone);
    rule.mMinAge = zutl::ElapsedTime(1000);
    rule.mMaxWidth = 1.0f;
    rule.mMaxHeight = 1.0f;
    return rule;
}

// Merges the ids named by every entry of mObjects into one sorted set, so an id listed under
// several keys appears once. Each key is read back as a url for getObjectIDs, and ids are narrowed
// to uint32_t.
std::set<uint32_t> objectIds(const Event& e)
{
    std::set<uint32_t> out;
    for (const auto& entry : e.mObjects) {
        zusl::Set<zutl::Integer> ids;
        e.getObjectIDs(zutl::url(entry.first), ids);
        for (const zutl::Integer& id : ids)
            out.insert(static_cast<uint32_t>(id.getValue()));
    }
    return out;
}

// The run of one rule over the whole clip.
struct ClipRun {
    // One event as runClip saw it: the index of the frame it came on, its uid and the ids of the
    // objects it names.
    struct Raised {
        int frame;
        uint32_t uid;
        std::set<uint32_t> objects;
    };
    std::vector<Raised> events;
    // Indices of frames whose scene-change attribute read "true" after processing.
    std::vector<int> lightingFrames;
    // Digest of everything the pipeline made up to frames 49, 99, ... and
    // the last: foreground, difference, detections, objects and events.
    std::vector<uint64_t> digests;
};

// FNV-1a over bytes.
class Digest {
public:
    // Each byte is XORed in and the value multiplied, so the digest depends on the order of the
    // bytes as well as on their values; n of zero leaves it unchanged.
    void add(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            mValue = (mValue ^ p[i]) * 1099511628211ull;
    }
    // Splits v into eight bytes, least significant first, by shifting rather than copying memory,
    // so the digest is the same whatever the host's byte order. For example, v = 1 gives 01 00 00
    // 00 00 00 00 00, and a negative v goes in as its two's-complement bit pattern.
    void add(int64_t v)
    {
        uint8_t b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
        add(b, 8);
    }
    uint64_t value() const { return mValue; }

private:
    uint64_t mValue = 14695981039346656037ull;
};

// Runs the clip.
void runClip(const zutest::LumaClip& clip, const zuml::Polygon2D<float>& zone, ClipRun& run)
{
    // Both logic clocks start at zero and are set to each frame's position before it is processed,
    // so any timing the tracker reads agrees with the frame's time stamp.
    zutl::ManualLogicClock clock(0, 0);
    zutest::MemoryLogger logger;
    SimpleTracker tracker(&logger, 0, false);
    SimpleTracker::Params params;
    params.mode = ZU_BLOBS_MODE_BOTH;
    const Activity rule = newObjectRule(zone);
    // The factory is given the address of rule, which stays in scope for the whole run.
    params.spies.push_back(EventSpyFactory(&rule));
    // ASSERT_TRUE returns only from runClip, so every caller checks HasFatalFailure before reading
    // run.
    ASSERT_TRUE(tracker.setParameters(params)) << tracker.mLastError;

    // The rule's own zone test, at the clip's size.
    Activity zoneTest = newObjectRule(zone);
    // Sizing this copy to the clip lets inZones below take the pixel centre of an object's box.
    zoneTest.onFrameResize(clip.width, clip.height);

    ProcessFrame frame;
    std::set<uint32_t> seen;  // event uids raised so far
    Digest digest;
    // Maps each event uid to the order in which it first appeared in this run.
    std::map<uint32_t, int64_t> uidOrder;
    zu_image luma{};
    // One luma image at the clip's size is reused for every frame and freed after the loop.
    zu_init_image(&luma, clip.width, clip.height, 1);
    for (size_t n = 0; n < clip.frames.size(); ++n) {
        // Frame n sits at n x 100 ms; frame 49, for example, sits at 4900 ms.
        const uint32_t position = static_cast<uint32_t>(n * 100);
        clock.setTick(position);
        clock.setWallMilliseconds(position);
        // Each stored frame must hold at least luma.size bytes.
        std::memcpy(luma.data, clip.frames[n].data(), luma.size);
        // Clearing drops the images, attributes and time of the previous frame, so each frame is
        // processed from only what is set below.
        frame.clear();
        frame.mResolution = zuvl::Resolution(static_cast<int32_t>(clip.width), static_cast<int32_t>(clip.height));
        frame.setImage("Native Image", luma, 2);
        frame.setTimePosition(zutl::TimeStamp::fromElapsedTime(zutl::ElapsedTime(position)),
                              zutl::ElapsedTime(position));
        zusl::List<Event> events;
        ASSERT_TRUE(tracker.process(frame, false, events)) << "frame " << n << ": " << tracker.mLastError;
        // A missing attribute reads as no lighting change.
        const bool lighting = frame.getAttribute("scene-change") == "true";
        if (lighting)
            run.lightingFrames.push_back(static_cast<int>(n));

        const zu_image& fg = SimpleTrackerProbe::foreground(tracker);
        const zu_image& diff = SimpleTrackerProbe::difference(tracker);
        digest.add(fg.data, fg.size);
        digest.add(diff.data, diff.size);
        uint32_t count = 0;
        // Walks the linked list of the frame's untracked Moving detections. Confidence is scaled
        // by 1000 and truncated so the float is hashed as an integer: 0.5 becomes 500.
        for (const zu_vertex* v = frame.getUntracked("Moving", count); v != nullptr; v = v->next) {
            for (int64_t field : {v->x, v->y, v->width, v->height})
                digest.add(field);
            digest.add(static_cast<int64_t>(v->confidence * 1000.0f));
        }
        // Each tracked object adds its id, its state and its newest box.
        for (const auto& entry : frame.getObjects()) {
            zuml::BoundingBox<int> b;
            entry.second.newest(b);
            for (int64_t field : {static_cast<int64_t>(entry.second.mId), static_cast<int64_t>(entry.second.mState),
                                  static_cast<int64_t>(b.x), static_cast<int64_t>(b.y), static_cast<int64_t>(b.width),
                                  static_cast<int64_t>(b.height)})
                digest.add(field);
        }
        for (const Event& e : events) {
            // Rules number events process-wide: the digest takes each uid's
            // order of appearance in this run.
            const auto order = uidOrder.insert(std::make_pair(e.mUid, static_cast<int64_t>(uidOrder.size())));
            digest.add(order.first->second);
            for (uint32_t id : objectIds(e))
                digest.add(static_cast<int64_t>(id));
        }
        // On the 299-frame synthetic clip this snapshots after frames 49, 99, 149, 199, 249 and
        // 298, which makes six digests. A last frame that is itself 49 modulo 50 is pushed only
        // once.
        if (n % 50 == 49 || n + 1 == clip.frames.size())
            run.digests.push_back(digest.value());

        for (const Event& e : events) {
            ClipRun::Raised raised{static_cast<int>(n), e.mUid, objectIds(e)};
            // No event may come on a frame flagged as a lighting change.
            EXPECT_FALSE(lighting) << "event on frame " << n << " during a lighting change";
            // True only on the first event with this uid, and only then is the zone checked below.
            const bool first = seen.insert(e.mUid).second;
            for (uint32_t id : raised.objects) {
                // Every object an event names must be in this frame's object map, with a state of
                // at least 3.
                const Object* object = frame.getObjects().findObject(id);
                ASSERT_NE(nullptr, object) << "frame " << n << " object " << id;
                EXPECT_GE(object->mState, 3) << "frame " << n << " object " << id;
                zuml::BoundingBox<int> b;
                ASSERT_TRUE(object->newest(b));
                if (first) {
                    EXPECT_TRUE(zoneTest.inZones(FrameEventSpy::centreOf(b)))
                        << "frame " << n << ": object " << id << " centred outside the rule's zone";
                }
            }
            run.events.push_back(raised);
        }
    }
    zu_free_image(&luma);
}

class HighwayClip : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body too, so the clip tests pass without the recording.
    // The size checks hold the clip to 320 x 240, the size the pinned digests were made at.
    void SetUp() override
    {
        const std::string path = zutest::sharedDataFile("highway.y4m");
        if (path.empty())
            GTEST_SKIP() << "highway.y4m is not available";
        std::string error;
        ASSERT_TRUE(zutest::readLumaClip(path, clip, 0, &error)) << error;
        ASSERT_EQ(320u, clip.width);
        ASSERT_EQ(240u, clip.height);
    }
    zutest::LumaClip clip;
};

TEST_F(HighwayClip, NearCarriagewayRaisesEventsForTrackedObjectsInTheZone)
{
    ClipRun run;
    runClip(clip, box(0.45f, 0.45f, 0.95f, 0.95f), run);
    if (HasFatalFailure())
        return;
    int early = 0;
    std::map<int, std::pair<int, std::set<uint32_t>>> windows;  // 5 s window: events, uids
    for (const ClipRun::Raised& r : run.events) {
        // Counts events from frames 0 to 50; frame 50 sits at exactly 5000 ms and still counts.
        early += r.frame * 100 <= 5000 ? 1 : 0;
        // Windows are 50 frames, or 5 s: an event on frame 123 goes into window 2, printed as
        // 10-15 s.
        auto& w = windows[r.frame / 50];
        ++w.first;
        w.second.insert(r.uid);
    }
    EXPECT_GE(early, 1) << "no event in the first 5 s";
    for (const auto& w : windows)
        printf("window %d-%d s: %d events, %zu distinct uids\n", w.first * 5, w.first * 5 + 5, w.second.first,
               w.second.second.size());
    printf("frames during a lighting change: %zu; events: %zu\n", run.lightingFrames.size(), run.events.size());
    std::set<uint32_t> firsts;
    for (const ClipRun::Raised& r : run.events)
        if (firsts.insert(r.uid).second)
            printf("event uid %u first on frame %d\n", r.uid, r.frame);
}

TEST_F(HighwayClip, RightVergeRaisesNothing)
{
    ClipRun run;
    runClip(clip, box(0.9f, 0.5f, 1.0f, 1.0f), run);
    if (HasFatalFailure())
        return;
    // The message is built only when the expectation fails, that is, when there is at least one
    // event, so front() has an element to read.
    EXPECT_TRUE(run.events.empty()) << run.events.size() << " events, the first on frame " << run.events.front().frame;
}

// A clip-sized scene for when the recording is absent: a textured road with
// vehicles of several brightnesses crossing at several speeds, and sensor
// noise, all from a fixed seed.
zutest::LumaClip syntheticClip()
{
    zutest::LumaClip clip;
    clip.width = 320;
    clip.height = 240;
    uint32_t seed = 12345;
    // Returns the top eight bits of a 32-bit linear congruential step, 0 to 255. The unsigned
    // arithmetic wraps modulo 2^32, and the fixed seed makes every run draw the same values.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (uint32_t n = 0; n < 299; ++n) {
        std::vector<uint8_t> f(320 * 240);
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x)
                f[y * 320 + x] = static_cast<uint8_t>(90 + (x * 7 + y * 3) % 23 + next() % 5);
        struct Vehicle {
            uint32_t start, lane, speed, w, h;
            uint8_t level;
        };
        // The fields are the first frame, top row, pixels moved per frame, width, height and grey
        // level. Levels above and below the road's give both bright and dark vehicles.
        const Vehicle vehicles[] = {{0, 130, 6, 30, 16, 220},   {20, 170, 9, 36, 18, 40},  {60, 150, 4, 24, 14, 200},
                                    {110, 190, 7, 40, 20, 230}, {170, 140, 5, 28, 16, 30}, {220, 180, 8, 34, 18, 210}};
        for (const Vehicle& v : vehicles) {
            if (n < v.start)
                continue;
            // x0 grows without bound while the loops stop at the frame's edges, so a vehicle
            // slides out on the right and then draws nothing. The first vehicle, at 6 pixels per
            // frame, is gone from frame 54 (x0 = 324). Vehicles drawn later cover earlier ones
            // where they overlap.
            const uint32_t x0 = (n - v.start) * v.speed;
            for (uint32_t y = v.lane; y < v.lane + v.h && y < 240; ++y)
                for (uint32_t x = x0; x < x0 + v.w && x < 320; ++x)
                    f[y * 320 + x] = v.level;
        }
        clip.frames.push_back(f);
    }
    return clip;
}

// The digests pin what the pipeline makes, so that faster code can show it
// makes the same, on both architectures: on the recording when it is there,
// and always on the synthetic scene.
std::string shown(const std::vector<uint64_t>& digests)
{
    // Formats each digest as a C++ literal followed by a comma, so a failure's message can be
    // pasted into the expected list.
    std::string out;
    for (uint64_t d : digests)
        out += zutl::String::fromFormat("0x%016llxull, ", static_cast<unsigned long long>(d));
    return out;
}

TEST_F(HighwayClip, RunIsPinned)
{
    ClipRun run;
    runClip(clip, box(0.45f, 0.45f, 0.95f, 0.95f), run);
    if (HasFatalFailure())
        return;
    const std::vector<uint64_t> expected = {0x307dbbe2eecc2c20ull, 0x8aed361e7b1a70c0ull, 0x2ddc6581f9ad1e46ull,
                                            0x0376b45bac67bf9eull, 0x243c17d42e2f6116ull, 0x86be8e3c9d1b86e4ull};
    EXPECT_EQ(expected, run.digests) << shown(run.digests);
}

TEST(SimpleTrackerDigest, SyntheticRunIsPinned)
{
    ClipRun run;
    runClip(syntheticClip(), box(0.45f, 0.45f, 0.95f, 0.95f), run);
    if (HasFatalFailure())
        return;
    const std::vector<uint64_t> expected = {0x1b4aaa2ffaea8cffull, 0x5b08c087ac21f25aull, 0x832515b1c9f0b39bull,
                                            0x02f6e44d4a2cdedcull, 0x567820d04bfd04c2ull, 0xe1b7eacb96ee8661ull};
    EXPECT_EQ(expected, run.digests) << shown(run.digests);
    // The synthetic scene must also raise at least one event.
    EXPECT_FALSE(run.events.empty());
}

}  // namespace
