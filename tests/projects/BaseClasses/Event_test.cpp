/*
 * Tests the Event record. The binary form is checked against golden files and round trips, and the
 * constructor and setters are checked to stamp the last update from the logic clock. Other tests
 * cover the per-origin object id lists, the evidence frame list with its five-frame cap, origin
 * rekeying, updating from another event with the same uid, and merging frames from several events.
 * The XML form, status and priority texts, and display, spy and camera lookups are covered too.
 * Truncated or mistyped binary input must be refused and leave the target untouched.
 */
#include "Event.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zu_scene_test_util.h"
#include "zu_test_support.h"
#include "zuil_FlatImage.h"
#include "zutl_LogicClock.h"

namespace {

using zutest::stamp;
using zutl::String;

// Two rule origins under different camera parts ("front" and "back"). Most tests key object lists
// by kRule and use kOtherRule to check rekeying and separate lists.
const zutl::url kRule("scopara://m1.localsite/front/Zone 1");
const zutl::url kOtherRule("scopara://m1.localsite/back/Line");

// Stamps the frame at the given seconds, with an elapsed time of the same span in milliseconds (5
// s gives 5000 ms). By default the frame is tagged with the "front" camera origin.
Frame frameAt(int32_t seconds, const char* origin = "scopara://m1.localsite/front")
{
    Frame f;
    f.setTimePosition(stamp(seconds), zutl::ElapsedTime(seconds * 1000));
    f.setOrigin(zutl::url(origin));
    return f;
}

// Lists the seconds of each evidence frame in stored order, so tests can see which frames were
// kept, dropped or reordered.
std::vector<int32_t> frameSeconds(const Event& e)
{
    std::vector<int32_t> out;
    for (const Frame& f : e.mFrames)
        out.push_back(f.getTimeStamp().getSeconds());
    return out;
}

// Reads the ids stored for one origin through getObjectIDs and returns them as plain ints in set
// order.
std::vector<int> idsOf(const Event& e, const zutl::url& origin)
{
    zusl::Set<zutl::Integer> ids;
    e.getObjectIDs(origin, ids);
    std::vector<int> out;
    for (const zutl::Integer& id : ids)
        out.push_back(id.getValue());
    return out;
}

// An event with every part of the binary form filled.
Event fullEvent()
{
    // Start is 1000 s plus 1 ms and stop is 1002 s plus 500 ms, with type "motion", priority 2 and
    // confidence 80. The round-trip test reads each of these back.
    Event e(Event::TimePosition(stamp(1000, 1), zutl::ElapsedTime(10)),
            Event::TimePosition(stamp(1002, 500), zutl::ElapsedTime(2510)), "motion", 2, 80);
    e.mLastUpdate = stamp(1003);
    e.mUid = 77;
    e.mSubtitle = "North gate";
    e.setOrigin(kRule, false);
    e.addObject(4u, kRule);
    Frame f = frameAt(1001);
    // The object carries a track over seconds 1000 and 1001, which must survive the round trip as
    // the evidence frame's full track.
    f.getObjects()[zutl::Integer(4)] = zutest::trackedObject(4, {1000, 1001});
    e.addFrame(f, kRule, false);
    e.setDescription("Person in zone");
    e.mStatus = Event::Flagged;
    return e;
}

TEST(EventTest, DefaultValuesAndFormMatchGolden)
{
    const Event e;
    EXPECT_EQ("alarm", e.mType);
    EXPECT_EQ(Event::New, e.mStatus);
    EXPECT_EQ(1001u, e.getTypeId());
    EXPECT_EQ("Event", e.getTypeName());
    const std::vector<uint8_t> bytes = zutest::binaryOf(e);
    EXPECT_EQ(e.getBinLength(), bytes.size());
    // Origin, 5 times, type "alarm", subtitle, objects, 12 fixed bytes, the
    // empty frame list, attributes.
    EXPECT_EQ(5u + 9 + 8 + 9 + 8 + 9 + 10 + 5 + 4 + 12 + 28 + 4, bytes.size());
    ZU_EXPECT_GOLDEN("Event_default.bin", bytes);
    // Reading the default form into a fully filled event must overwrite every field, so writing it
    // again gives the default bytes.
    Event back = fullEvent();
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(bytes, zutest::binaryOf(back));
}

TEST(EventTest, FullFormMatchesGoldenAndRestoresEveryField)
{
    const Event e = fullEvent();
    const std::vector<uint8_t> bytes = zutest::binaryOf(e);
    EXPECT_EQ(e.getBinLength(), bytes.size());
    ZU_EXPECT_GOLDEN("Event_full.bin", bytes);
    Event back;
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ(String(kRule), back.mOrigin);
    EXPECT_EQ(1000, back.mStart.first.getSeconds());
    EXPECT_EQ(1, back.mStart.first.getMilliseconds());
    EXPECT_EQ(10, back.mStart.second.mMilliseconds);
    EXPECT_EQ(500, back.mStop.first.getMilliseconds());
    EXPECT_EQ(2510, back.mStop.second.mMilliseconds);
    EXPECT_EQ(1003, back.mLastUpdate.getSeconds());
    EXPECT_EQ("motion", back.mType);
    EXPECT_EQ("North gate", back.mSubtitle);
    EXPECT_EQ(std::vector<int>({4}), idsOf(back, kRule));
    EXPECT_EQ(Event::Flagged, back.mStatus);
    EXPECT_EQ(2, back.mPriority);
    EXPECT_EQ(77u, back.mUid);
    EXPECT_EQ(80, back.mConfidence);
    EXPECT_EQ("Person in zone", back.getDescription());
    ASSERT_EQ(1u, back.mFrames.size());
    // The evidence frame carries its objects with their whole tracks.
    const Object* object = back.mFrames.front().getObject(4);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(std::vector<int32_t>({1000, 1001}), zutest::trackSeconds(*object));
    EXPECT_EQ(bytes, zutest::binaryOf(back));
}

TEST(EventTest, ConstructorWithTimesStampsTheLastUpdate)
{
    // The manual clock is fixed at 1234567 ms, so the constructor stamps the last update at 1234 s
    // and 567 ms.
    zutl::ManualLogicClock clock(0, 1234567);
    const Event e(Event::TimePosition(stamp(1), zutl::ElapsedTime(1)),
                  Event::TimePosition(stamp(2), zutl::ElapsedTime(2)), "loiter", 3, 250);
    EXPECT_EQ(1234, e.mLastUpdate.getSeconds());
    EXPECT_EQ(567, e.mLastUpdate.getMilliseconds());
    EXPECT_EQ(250, e.mConfidence);  // stored unchecked
    EXPECT_EQ(0u, e.mUid);
    Event copy;
    // Advancing by 1000 ms brings the clock to 1235 s, and setStop restamps the last update from
    // it.
    clock.advance(1000);
    copy.setStop(Event::TimePosition(stamp(9), zutl::ElapsedTime(9)));
    EXPECT_EQ(1235, copy.mLastUpdate.getSeconds());
    // setConfidence refuses 101 and accepts 100, while the constructor above stored 250 without a
    // check.
    EXPECT_FALSE(copy.setConfidence(101));
    EXPECT_TRUE(copy.setConfidence(100));
    EXPECT_EQ(100, copy.mConfidence);
}

TEST(EventTest, ObjectIdListsPerOrigin)
{
    struct Case {
        std::vector<unsigned> ids;
        bool asSet;
        const char* stored;
        std::vector<int> read;
    };
    // A set {0,4,7} is stored as "4,7", and a lone 0 is stored as "0" yet reads back as no ids.
    // The list 7,0,4 is stored in its given order but reads back sorted as {4,7}, while the list
    // 0,4 is stored as "4".
    const Case cases[] = {
        {{0, 4, 7}, true, "4,7", {4, 7}},    {{0}, true, "0", {}},      {{0, 4}, true, "4", {4}}, {{}, true, "", {}},
        {{7, 0, 4}, false, "7,0,4", {4, 7}}, {{0, 4}, false, "4", {4}},
    };
    for (const Case& c : cases) {
        Event e;
        if (c.asSet) {
            zusl::Set<zutl::Integer> ids;
            for (unsigned id : c.ids)
                ids.insert(zutl::Integer(static_cast<int32_t>(id)));
            EXPECT_TRUE(e.setObjects(ids, kRule));
        } else {
            EXPECT_TRUE(e.setObjects(std::list<unsigned>(c.ids.begin(), c.ids.end()), kRule));
        }
        EXPECT_EQ(c.stored, e.objectsString(kRule)) << c.stored;
        zusl::Set<zutl::Integer> read;
        EXPECT_TRUE(e.getObjectIDs(kRule, read));
        EXPECT_EQ(c.read, idsOf(e, kRule)) << c.stored;
    }
}

TEST(EventTest, AddObjectAnswersWhetherTheIdWasListed)
{
    Event e;
    // addObject returns true only when the id was already listed for that origin, so the first add
    // of 5 gives false and the repeat gives true.
    EXPECT_FALSE(e.addObject(5u, kRule));
    EXPECT_TRUE(e.addObject(5u, kRule));
    EXPECT_FALSE(e.addObject(2u, kRule));
    EXPECT_EQ("2,5", e.objectsString(kRule));
    zusl::Set<zutl::Integer> more;
    more.insert(9);
    more.insert(2);
    // The set holds the already listed 2, so the call returns true, and the new 9 joins the sorted
    // list.
    EXPECT_TRUE(e.addObjects(more, kRule));
    EXPECT_EQ("2,5,9", e.objectsString(kRule));

    zusl::Set<zutl::Integer> ids;
    // Every call below refuses an origin without a scheme, and the object map keeps its single
    // entry.
    const zutl::url noScheme("front/Zone 1");
    EXPECT_FALSE(e.addObject(5u, noScheme));
    EXPECT_FALSE(e.setObjects(more, noScheme));
    EXPECT_FALSE(e.addObjects(more, noScheme));
    EXPECT_FALSE(e.addComponentOrigin(noScheme));
    EXPECT_FALSE(e.getObjectIDs(noScheme, ids));
    EXPECT_FALSE(e.setOrigin(noScheme, true));
    EXPECT_EQ(1u, e.mObjects.size());
    // A well-formed origin that has no list yet also reads as false.
    EXPECT_FALSE(e.getObjectIDs(kOtherRule, ids));

    // A new component origin gets the placeholder list "0", which reads back as an empty id set.
    // Registering an origin that already has ids leaves them as they are.
    EXPECT_TRUE(e.addComponentOrigin(kOtherRule));
    EXPECT_EQ("0", e.objectsString(kOtherRule));
    EXPECT_TRUE(e.getObjectIDs(kOtherRule, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(e.addComponentOrigin(kRule));
    EXPECT_EQ("2,5,9", e.objectsString(kRule));
}

TEST(EventTest, AddFrameKeepsFiveAndReplacesTheNewest)
{
    Event e;
    e.mStatus = Event::Reviewed;
    // Six plain adds leave five frames: the first four stay and each later frame replaces the
    // newest, so 6 replaces 5. A plain add also resets the status to New.
    for (int32_t s = 1; s <= 6; ++s)
        e.addFrame(frameAt(s), kRule, false);
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3, 4, 6}), frameSeconds(e));
    EXPECT_EQ(Event::New, e.mStatus);

    e.mStatus = Event::Reviewed;
    // With keepAll set, frames are kept beyond five and the Reviewed status stays.
    e.addFrame(frameAt(7), kRule, true);
    e.addFrame(frameAt(8), kRule, true);
    EXPECT_EQ(7u, e.mFrames.size());
    EXPECT_EQ(Event::Reviewed, e.mStatus);
    // Added one by one again, the list is cut back: it cannot grow for ever.
    e.addFrame(frameAt(9), kRule, false);
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3, 4, 9}), frameSeconds(e));
}

TEST(EventTest, AddedFrameDropsImagesAndCarriesObjectsWithFullTracks)
{
    Frame f = frameAt(3, "scopara://x.localsite/cam");
    zuil::FlatImage<1> grey;
    grey.resize(2, 2, 1);
    f.setImage("Native Image", grey, 2);
    f.getObjects()[zutl::Integer(1)] = zutest::trackedObject(1, {1, 2});
    Event e;
    e.addFrame(f, kRule, false);
    // The event's copy has no image data but still lists the image name, and it takes the rule as
    // its origin. It sends its objects, each marked as carrying its full track, while the caller's
    // frame is left as it was.
    const Frame& kept = e.mFrames.back();
    EXPECT_FALSE(kept.isImageSet("Native Image", 2));
    EXPECT_EQ(String(kRule), kept.getOrigin());
    EXPECT_EQ(zusl::Set<zutl::String>({"Native Image"}), kept.mImageNames);
    EXPECT_TRUE(kept.mSendObjects);
    EXPECT_TRUE(kept.getObject(1)->mFullTrack);
    EXPECT_FALSE(f.getObject(1)->mFullTrack);
}

TEST(EventTest, AddObjectWithFrameSkipsAnEqualFrame)
{
    Event e;
    EXPECT_TRUE(e.addObject(1u, frameAt(5, "scopara://m1.localsite/front/Zone 1"), kRule));
    // An id that is already listed adds nothing, not even a frame at a new time.
    EXPECT_FALSE(e.addObject(1u, frameAt(6, "scopara://m1.localsite/front/Zone 1"), kRule));  // id listed
    // Equal to the kept frame (same time and origin after tagging): id only.
    EXPECT_FALSE(e.addObject(2u, frameAt(5, "scopara://m1.localsite/front/Zone 1"), kRule));
    EXPECT_EQ(1u, e.mFrames.size());
    EXPECT_EQ("1,2", e.objectsString(kRule));
    // A new id with a frame at a new time adds both, and only then does the call return true.
    EXPECT_TRUE(e.addObject(3u, frameAt(6, "scopara://m1.localsite/front/Zone 1"), kRule));
    EXPECT_EQ(2u, e.mFrames.size());
}

TEST(EventTest, SetOriginRekeysObjectsAndFramesOnRequest)
{
    Event e;
    e.setOrigin(kRule, false);
    e.addObject(4u, kRule);
    e.addFrame(frameAt(1), kRule, false);
    // Without rekeying only mOrigin changes: the ids and the frame's origin stay under kRule.
    EXPECT_TRUE(e.setOrigin(kOtherRule, false));
    EXPECT_EQ("4", e.objectsString(kRule));
    EXPECT_EQ(String(kRule), e.mFrames.front().getOrigin());

    e.setOrigin(kRule, false);
    // With rekeying the ids move from kRule to kOtherRule, and the frame's origin follows.
    EXPECT_TRUE(e.setOrigin(kOtherRule, true));
    EXPECT_EQ("", e.objectsString(kRule));
    EXPECT_EQ("4", e.objectsString(kOtherRule));
    EXPECT_EQ(String(kOtherRule), e.mFrames.front().getOrigin());
    EXPECT_EQ(String(kOtherRule), e.mOrigin);
}

TEST(EventTest, UpdateDataNeedsTheSameUid)
{
    Event e = fullEvent();
    Event other;
    other.mUid = 78;
    // Different uids raise an exception whose whole text is matched, and the event keeps its one
    // frame.
    EXPECT_EQ("../../../../../projects/src/BaseClasses/Event (103): Event::updateData()::Events do not match.",
              zutest::raisedText([&] { e.updateData(other, true); }));
    EXPECT_EQ(1u, e.mFrames.size());

    other.mUid = 77;
    other.mStop = Event::TimePosition(stamp(2000), zutl::ElapsedTime(5));
    other.mType = "loiter";
    other.mSubtitle = "ignored";
    other.mPriority = 4;
    other.mConfidence = 10;
    other.setObjects(std::list<unsigned>{9}, kOtherRule);
    other.setSpyType("Zone");
    other.addFrame(frameAt(1500), kOtherRule, false);
    other.mStatus = Event::Deleted;
    zutl::ManualLogicClock clock(0, 5000000);
    // With frames off, the stop, type, priority, confidence, status, object lists and spy type
    // come from the other event. Subtitle, origin and start stay, and the description is cleared.
    // The object lists are replaced, so kRule's list empties, and the last update takes the
    // clock's 5000 s.
    e.updateData(other, false);
    EXPECT_EQ(2000, e.mStop.first.getSeconds());
    EXPECT_EQ("loiter", e.mType);
    EXPECT_EQ("North gate", e.mSubtitle);
    EXPECT_EQ(String(kRule), e.mOrigin);
    EXPECT_EQ(1000, e.mStart.first.getSeconds());
    EXPECT_EQ(4, e.mPriority);
    EXPECT_EQ(10, e.mConfidence);
    EXPECT_EQ(Event::Deleted, e.mStatus);
    EXPECT_EQ("", e.objectsString(kRule));
    EXPECT_EQ("9", e.objectsString(kOtherRule));
    EXPECT_EQ("Zone", e.getSpyType());
    EXPECT_EQ("", e.getDescription());
    EXPECT_EQ(5000, e.mLastUpdate.getSeconds());
    EXPECT_EQ(1u, e.mFrames.size());
    // With frames on, the other event's frame at 1500 is appended after the existing 1001.
    e.updateData(other, true);
    EXPECT_EQ(std::vector<int32_t>({1001, 1500}), frameSeconds(e));
    // Updating an event from itself ends with four frames, its two copied once, rather than
    // growing without end.
    e.updateData(e, true);  // its own frames once more, not for ever
    EXPECT_EQ(4u, e.mFrames.size());
}

TEST(EventTest, XmlFormWritesStatusWordsAndEmptyElements)
{
    Event e;
    e.mStatus = Event::Flagged;
    e.mUid = 12;
    e.mPriority = 3;
    const std::string xml = e.toXML();
    // The XML opens with type, an empty subtitle element, priority and uid in this order, and the
    // whole text ends with the closing Event tag.
    EXPECT_EQ(0u, xml.find("<Event><type>alarm</type><subtitle/><priority>3</priority><uid>12</uid><start ")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<length unit=\"millisecond\">0</length><origin/><status>flagged</status>"
                                          "<confidence>0</confidence><attributes "))
        << xml;
    EXPECT_EQ(xml.size() - 8, xml.rfind("</Event>"));
    e.mStatus = Event::Deleted;
    // A different element name still carries the status word, and a null name yields an empty
    // string.
    EXPECT_NE(std::string::npos, e.toXML("E").find("<status>deleted</status>"));
    EXPECT_EQ("", e.toXML(nullptr));

    e.setObjects(std::list<unsigned>{3, 4}, kRule);
    EXPECT_NE(std::string::npos,
              e.toXML().find("<objects origin=\"scopara://m1.localsite/front/Zone 1\">3,4</objects>"));
    // fromXML refuses the very text toXML wrote, and the status stays Deleted.
    EXPECT_FALSE(e.fromXML(e.toXML().c_str()));
    EXPECT_EQ(Event::Deleted, e.mStatus);
}

TEST(EventTest, StatusAndPriorityTexts)
{
    Event::Status status = Event::New;
    // Status words match regardless of case but must be whole. A refused or null text leaves the
    // status as it was.
    EXPECT_TRUE(Event::statusFromString("FLAGGED", status));
    EXPECT_EQ(Event::Flagged, status);
    EXPECT_FALSE(Event::statusFromString("flag", status));
    EXPECT_FALSE(Event::statusFromString(nullptr, status));
    EXPECT_EQ(Event::Flagged, status);
    EXPECT_EQ("Reviewed", Event::stringFromStatus(Event::Reviewed));
    EXPECT_EQ("", Event::stringFromStatus(static_cast<Event::Status>(9)));

    const Event e;
    // Priority texts are case-sensitive: "Major" gives -1 and an empty text gives 0. An unknown
    // number gives an empty text, and the default map has six entries.
    EXPECT_EQ(2, e.stringToPriority("major"));
    EXPECT_EQ(-1, e.stringToPriority("Major"));
    EXPECT_EQ(0, e.stringToPriority(""));
    EXPECT_EQ("critical", e.priorityToString(1));
    EXPECT_EQ("", e.priorityToString(9));
    EXPECT_EQ(6u, Event::getDefaultPriorityMap().size());
}

TEST(EventTest, ReviewedEventDropsItsFrames)
{
    Event e = fullEvent();
    e.setFrameAttributes("video-uri", "rtsp://cam/1");
    EXPECT_EQ("rtsp://cam/1", e.mFrames.front().getAttribute("video-uri"));
    // Clearing the reviewed flag sets New and keeps the frames, while setting it sets Reviewed and
    // drops every frame.
    e.setReviewed(false);
    EXPECT_EQ(Event::New, e.mStatus);
    EXPECT_EQ(1u, e.mFrames.size());
    e.setReviewed(true);
    EXPECT_EQ(Event::Reviewed, e.mStatus);
    EXPECT_TRUE(e.mFrames.empty());
}

TEST(EventTest, DisplayNameFromTheOrigin)
{
    struct Case {
        const char* origin;
        const char* subtitle;
        const char* display;
        const char* spy;
    };
    const Case cases[] = {
        {"scopara://m1.localsite/front/Zone 1", "", "Zone 1", "Zone 1"},
        {"scopara://m1.localsite/front/Zone 1", "car", "Zone 1:car", "Zone 1"},
        {"scopara://m1.localsite/*/*", "", "[All Events]", "*"},
        {"scopara://m1.localsite/front", "x", "front:x", ""},
        {"scopara://zu-webserver.localsite/*", "", "[Input Triggers]", ""},
        {"scopara://m1.localsite", "", "m1", ""},
        {"scopara://localsite", "only", "only", ""},
        {"", "only", "only", ""},
    };
    for (const Case& c : cases) {
        Event e;
        e.mOrigin = c.origin;
        e.mSubtitle = c.subtitle;
        EXPECT_EQ(c.display, e.getDisplayName()) << c.origin;
        EXPECT_EQ(c.spy, e.getSpyName()) << c.origin;
    }
}

TEST(EventTest, MergeFramesAddsEachFrameOnceAndTakesTheOrigins)
{
    Event a;
    a.addFrame(frameAt(5), kRule, false);
    a.addFrame(frameAt(2), kRule, false);
    a.addObject(1u, kRule);
    Event b;
    b.addFrame(frameAt(5), kRule, false);  // the same frame as a's
    b.addFrame(frameAt(3), kOtherRule, false);
    b.addComponentOrigin(kOtherRule);
    b.addObject(7u, kRule);
    Event external;
    external.mType = "external";
    external.setOrigin(zutl::url("scopara://io.localsite/*/input"), false);
    zusl::List<Event> events;
    events.push_back(a);
    events.push_back(b);
    events.push_back(external);

    Event merged;
    merged.mStatus = Event::Reviewed;
    // Frames equal in time and origin are added once and come out ordered by time (2, 3, 5). Ids
    // are united per origin, and each event's origin, the external one included, gets the
    // placeholder "0". Frames are added with keepAll, so Reviewed stays.
    merged.mergeFrames(events);
    EXPECT_EQ(std::vector<int32_t>({2, 3, 5}), frameSeconds(merged));
    EXPECT_EQ(std::vector<int>({1, 7}), idsOf(merged, kRule));
    EXPECT_EQ("0", merged.objectsString(kOtherRule));
    EXPECT_EQ("0", merged.objectsString(zutl::url("scopara://io.localsite/*/input")));
    EXPECT_EQ(Event::Reviewed, merged.mStatus);  // frames added with keepAll
}

TEST(EventTest, CameraObjectsCollectEveryOriginOfTheCamera)
{
    Event e;
    e.setObjects(std::list<unsigned>{1, 2}, kRule);
    e.setObjects(std::list<unsigned>{3}, zutl::url("scopara://m2.localsite/front/Other"));
    e.setObjects(std::list<unsigned>{9}, kOtherRule);
    zusl::Set<zutl::Integer> ids;
    // Ids are gathered from every origin whose camera part is "front", across hosts, so 1, 2 and 3
    // count but not 9. An unknown camera, or an origin without a camera part, returns false and
    // adds nothing.
    EXPECT_TRUE(e.getCameraObjects(zutl::url("scopara://any.localsite/front"), ids));
    EXPECT_EQ(3u, ids.size());
    zusl::Set<zutl::Integer> none;
    EXPECT_FALSE(e.getCameraObjects(zutl::url("scopara://any.localsite/side"), none));
    EXPECT_FALSE(e.getCameraObjects(zutl::url("scopara://any.localsite"), none));
    EXPECT_TRUE(none.empty());
}

TEST(EventTest, AlarmingObjectsNeedAGuid)
{
    Event e;
    Frame f = frameAt(4);
    Object tagged = zutest::trackedObject(1, {4});
    tagged.setAttribute("GUID", "g-1");
    f.getObjects()[zutl::Integer(1)] = tagged;
    f.getObjects()[zutl::Integer(2)] = zutest::trackedObject(2, {4});
    e.addFrame(f, kRule, false);
    e.setObjects(std::list<unsigned>{1, 2, 3}, kRule);
    zusl::StringMap<Object> out;
    out["stale"] = Object();
    // Only ids that are listed for the origin, present as frame objects and carrying a GUID
    // attribute come out, keyed by that GUID. Id 2 lacks a GUID, id 3 has no frame object, and the
    // stale entry is gone.
    e.getAlarmingObjects(out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1u, out["g-1"].mId);
    EXPECT_EQ("", out["g-1"].getAttribute("native-resolution"));
}

TEST(EventTest, VideoUrisByCameraOptionallySanitized)
{
    Event e;
    Frame f = frameAt(4, "scopara://m1.localsite/front/Zone 1");
    f.setAttribute("video-uri", "rtsp://cam/stream?zu-user=a&zoom=2&xzu-a=1");
    e.mFrames.push_back(f);
    Frame g = frameAt(5, "scopara://m1.localsite/*/Rule");
    g.setAttribute("video-uri", "rtsp://all/stream");
    e.mFrames.push_back(g);
    e.mFrames.push_back(frameAt(6));
    zusl::StringMap<zutl::String> out;
    // URIs are keyed by the camera part of each frame's origin, with "[Compound Events]" for a "*"
    // camera, and a frame without a video-uri is skipped. Query parameters come out sorted by
    // name. Sanitizing drops the one named "zu-user", while "xzu-a" stays.
    e.getVideoURIs(out, false);
    EXPECT_EQ(2u, out.size());
    EXPECT_EQ("rtsp://cam/stream?xzu-a=1&zoom=2&zu-user=a", out["front"]);
    e.getVideoURIs(out, true);
    EXPECT_EQ("rtsp://cam/stream?xzu-a=1&zoom=2", out["front"]);
    EXPECT_EQ("rtsp://all/stream", out["[Compound Events]"]);
}

TEST(EventTest, ReaderRefusesEveryTruncationAndLeavesTheEvent)
{
    const std::vector<uint8_t> bytes = zutest::binaryOf(fullEvent());
    // Each cut length from zero up to one byte short of the whole form must throw. Every field of
    // the target must stay as set, so nothing read before the failure may reach the event.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Event target;
        target.mUid = 5;
        target.mSubtitle = "kept";
        EXPECT_THROW(zutest::readFrom(target, bytes, n), std::exception) << n;
        EXPECT_EQ(5u, target.mUid);
        EXPECT_EQ("kept", target.mSubtitle);
        EXPECT_TRUE(target.mFrames.empty());
    }
}

TEST(EventTest, ReaderRefusesAFrameListOfAnotherElementType)
{
    std::vector<uint8_t> bytes = zutest::binaryOf(fullEvent());
    Event probe = fullEvent();
    // listAt counts back from the end past the frame list record and the parts written after it,
    // landing on the start of the frame list.
    const size_t listAt = bytes.size() - probe.mFrames.getBinLength() - (4 + 16 + 19);
    // The element-type record of the list: 3 (Frame) becomes 4 (Object).
    ASSERT_EQ(3, bytes[listAt + 4 + 8]);
    // A frame list whose element type is Object must throw zutl::Exception and leave the uid
    // untouched.
    bytes[listAt + 4 + 8] = 4;
    Event target;
    target.mUid = 5;
    EXPECT_THROW(zutest::readFrom(target, bytes), zutl::Exception);
    EXPECT_EQ(5u, target.mUid);
}

}  // namespace
