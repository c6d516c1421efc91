/*
 * Tests the event detector's parameter record: its default identity and binary payload, which
 * holds the rule list followed by the interval. binUnserialize accepts only that layout and
 * otherwise leaves the record untouched. Every Activity setting must survive a slicing copy into a
 * plain ProcessParams and back. The XML text and the rename and remove helpers, which act on rule
 * names, are also covered. Payload bytes are pinned to golden files, and for one refused case they
 * are patched at a computed offset.
 */
#include "EventDetectorParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Activity.h"
#include "zu_motion_warden_rule.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zutl_Exception.h"

namespace {

TEST(EventDetectorParams, DefaultRecord)
{
    EventDetectorParams params;
    EXPECT_TRUE(params.enabled);
    EXPECT_EQ("", params.mode);
    EXPECT_EQ("EventDetector", params.type);
    EXPECT_EQ("EventDetector", params.name);
    // 37 is the record's own type id; the payload written below holds two records, the rule list
    // and the interval.
    EXPECT_EQ(37u, params.getTypeId());
    EXPECT_EQ(200, params.mProcessingInterval.mMilliseconds);
    EXPECT_TRUE(params.mSpies.empty());

    const zusl::MemIOStream payload = params.binSerialize();
    EXPECT_EQ(2u, payload.count());
    ZU_EXPECT_GOLDEN("EventDetectorParams_default_payload.bin", zutest::binaryOf(payload));

    // The record is read into one whose interval is 5 ms, so the 200 that comes back can only have
    // come from the payload.
    EventDetectorParams other(zutl::ElapsedTime(5));
    zusl::MemIOStream copy(payload);
    EXPECT_TRUE(other.binUnserialize(copy));
    EXPECT_EQ(200, other.mProcessingInterval.mMilliseconds);
    EXPECT_TRUE(other.mSpies.empty());
    // The caller's stream is not consumed.
    EXPECT_EQ(2u, copy.count());
}

TEST(EventDetectorParams, AnEmptyPayloadChangesNothing)
{
    EventDetectorParams params(zutl::ElapsedTime(40));
    const Activity rule("a", "", Activity::Delta, 1, 1);
    params.mSpies.push_back(EventSpyFactory(&rule));
    zusl::MemIOStream empty;
    // An empty stream is refused with false, and the one rule and the 40 ms interval stay as they
    // were.
    EXPECT_FALSE(params.binUnserialize(empty));
    EXPECT_EQ(1u, params.mSpies.size());
    EXPECT_EQ(40, params.mProcessingInterval.mMilliseconds);
}

TEST(EventDetectorParams, BrokenPayloadsAreRefused)
{
    EventDetectorParams params(zutl::ElapsedTime(0));
    const Activity rule("a", "", Activity::Delta, 1, 1);
    params.mSpies.push_back(EventSpyFactory(&rule));
    // onlyList lacks the interval and swapped puts the interval first; neither matches the
    // rule-list-then-interval order that the reader takes.
    zusl::MemIOStream onlyList;
    onlyList << params.mSpies;
    zusl::MemIOStream swapped;
    swapped << params.mProcessingInterval << params.mSpies;
    // A holder whose rule id no class is registered for: stream count (4),
    // list record header (8), list count (4), element-type and count records
    // (2 x 12), holder record header (8), holder count (4), Integer header (8).
    zusl::MemIOStream good;
    good << params.mSpies << params.mProcessingInterval;
    std::vector<uint8_t> bytes = zutest::binaryOf(good);
    // 4 + 8 + 4 + 24 + 8 + 4 + 8 = 60, the offset of the Integer value that carries the rule's
    // type id; the assert checks that it reads 1009, the Activity id, before it is changed.
    const size_t at = 4 + 8 + 4 + 24 + 8 + 4 + 8;
    ASSERT_EQ(1009u, zusl::getU32(bytes.data() + at));
    zusl::putU32(bytes.data() + at, 1007);
    zusl::MemIOStream unknownRule;
    zutest::readFrom(unknownRule, bytes);
    // Each malformed stream is refused and left non-empty.
    for (zusl::MemIOStream* stream : {&onlyList, &swapped, &unknownRule}) {
        EventDetectorParams read;
        EXPECT_FALSE(read.binUnserialize(*stream));
        EXPECT_FALSE(stream->isEmpty());
    }
}

TEST(EventDetectorParams, RulesSurviveAPlainProcessParamsCopy)
{
    struct Case {
        const char* what;
        std::function<void(Activity&)> change;
        std::function<bool(const Activity&)> holds;
    };
    const Case cases[] = {
        {"type", [](Activity& a) { a.mType = Activity::NewObject; },
         [](const Activity& a) { return a.mType == Activity::NewObject; }},
        {"max-activity", [](Activity& a) { a.mMaxActivity = 0; },
         [](const Activity& a) { return a.mMaxActivity.getValue() == 0; }},
        {"min-distance", [](Activity& a) { a.mMinDistance = 37; },
         [](const Activity& a) { return a.mMinDistance == 37; }},
        {"min-age", [](Activity& a) { a.mMinAge = zutl::ElapsedTime(2500); },
         [](const Activity& a) { return a.mMinAge.mMilliseconds == 2500; }},
        {"max width", [](Activity& a) { a.mMaxWidth = 0.35f; }, [](const Activity& a) { return a.mMaxWidth == 0.35f; }},
        {"max height", [](Activity& a) { a.mMaxHeight = 0.6f; },
         [](const Activity& a) { return a.mMaxHeight == 0.6f; }},
        {"zones",
         [](Activity& a) {
             a.mZones.push_back(zutest::polygon({{0.1f, 0.2f}, {0.9f, 0.2f}, {0.9f, 0.95f}}));
             a.mZones.push_back(zutest::polygon({{10.f, 20.f}, {300.f, 20.f}, {300.f, 200.f}, {10.f, 200.f}}));
         },
         [](const Activity& a) {
             return a.mZones.size() == 2 && a.mZones.front().size() == 3 && a.mZones.front()[2].y == 0.95f &&
                    a.mZones.back().size() == 4 && a.mZones.back()[1].x == 300.f;
         }},
        {"name", [](Activity& a) { a.mName = "Spy 0"; }, [](const Activity& a) { return a.mName == "Spy 0"; }},
        {"classes",
         [](Activity& a) {
             a.mClasses.push_back("person");
             a.mClasses.push_back("vehicle");
         },
         [](const Activity& a) {
             return a.mClasses.size() == 2 && a.mClasses.front() == "person" && a.mClasses.back() == "vehicle";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A Delta rule with max activity 3 and min distance 0; each case changes one setting away
        // from these values.
        Activity rule("", "", Activity::Delta, 3, 0);
        c.change(rule);
        EventDetectorParams params(zutl::ElapsedTime(0));
        params.mSpies.push_back(EventSpyFactory(&rule));
        // Slicing to the base type keeps only what ProcessParams holds, so the Activity must come
        // back from read.payload alone.
        const ProcessParams plain(params);

        EventDetectorParams read;
        read = plain;
        ASSERT_TRUE(read.binUnserialize(read.payload));
        ASSERT_EQ(1u, read.mSpies.size());
        EXPECT_EQ(0, read.mProcessingInterval.mMilliseconds);
        // The rule must come back as an Activity, and its whole binary form must equal the
        // original's, not only the changed field.
        const Activity* back = dynamic_cast<const Activity*>(read.mSpies.front().getSpy());
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(c.holds(*back));
        EXPECT_EQ(zutest::binaryOf(rule), zutest::binaryOf(*back));
    }

    // The whole MotionWarden rule, through the record's own binary form too.
    EventDetectorParams params(zutl::ElapsedTime(0));
    const Activity rule = zutest::motionWardenRule();
    params.mSpies.push_back(EventSpyFactory(&rule));
    // The whole record, not just the payload, is written and read back, and readFrom must consume
    // every byte.
    const std::vector<uint8_t> bytes = zutest::binaryOf(ProcessParams(params));
    ZU_EXPECT_GOLDEN("EventDetectorParams_motion_warden.bin", bytes);
    EventDetectorParams read;
    ASSERT_EQ(bytes.size(), zutest::readFrom(read, bytes));
    ASSERT_EQ(1u, read.mSpies.size());
    EXPECT_EQ(zutest::binaryOf(rule), zutest::binaryOf(*read.mSpies.front().getSpy()));
}

TEST(EventDetectorParams, EmptyHoldersAreLeftOutOfThePayload)
{
    EventDetectorParams params(zutl::ElapsedTime(0));
    const Activity rule("a", "", Activity::Delta, 1, 1);
    params.mSpies.push_back(EventSpyFactory());
    params.mSpies.push_back(EventSpyFactory(&rule));
    ProcessParams plain;
    // Converting to ProcessParams must not throw when the list has an empty holder; that holder is
    // not written, so one rule comes back.
    ASSERT_NO_THROW(plain = params);
    EventDetectorParams read;
    read = plain;
    ASSERT_TRUE(read.binUnserialize(read.payload));
    ASSERT_EQ(1u, read.mSpies.size());
    EXPECT_EQ("a", read.mSpies.front().getSpy()->mName);
}

TEST(EventDetectorParams, XmlText)
{
    EventDetectorParams params(zutl::ElapsedTime(2000));
    const Activity rule("a", "", Activity::Delta, 1, 1);
    params.mSpies.push_back(EventSpyFactory(&rule));
    params.mSpies.push_back(EventSpyFactory(&rule));
    // xmlSerialize writes the interval element and then each holder's XML followed by a newline,
    // with no enclosing root; toXML wraps this in an EventDetector element that carries enabled.
    const std::string xml = params.xmlSerialize();
    const std::string holder = EventSpyFactory(&rule).toXML();
    EXPECT_EQ(zutl::ElapsedTime(2000).toXML("processing-interval") + holder + "\n" + holder + "\n", xml);
    EXPECT_EQ(0u, params.toXML().find("<EventDetector enabled=\"true\"><processing-interval"));

    // The XML reader of these programs reads no child: no rules, 200 ms.
    EXPECT_TRUE(params.xmlUnserialize(xml));
    // Reading resets the record to its defaults rather than keeping the 2000 ms and two rules set
    // above.
    EXPECT_TRUE(params.mSpies.empty());
    EXPECT_EQ(200, params.mProcessingInterval.mMilliseconds);
}

TEST(EventDetectorParams, RenameAndRemoveByExactName)
{
    EventDetectorParams params;
    const Activity a("a", "", Activity::Delta, 1, 1);
    const Activity b("b", "", Activity::Delta, 1, 1);
    params.mSpies.push_back(EventSpyFactory(&a));
    params.mSpies.push_back(EventSpyFactory());
    params.mSpies.push_back(EventSpyFactory(&b));
    params.mSpies.push_back(EventSpyFactory(&a));

    // Names match exactly and with case: renaming "a" to itself succeeds, while "A" and "" match
    // nothing.
    EXPECT_TRUE(params.renameSpy("a", "a"));
    EXPECT_FALSE(params.renameSpy("A", "c"));
    EXPECT_FALSE(params.renameSpy("", "c"));
    // Renaming b to a leaves three rules named a plus the empty holder, still four entries.
    EXPECT_TRUE(params.renameSpy("b", "a"));
    EXPECT_EQ(4u, params.mSpies.size());
    EXPECT_FALSE(params.removeSpy("b"));
    // removeSpy drops every rule of the name: the three named a go, leaving only the empty holder,
    // whose getSpy is null.
    EXPECT_TRUE(params.removeSpy("a"));
    EXPECT_EQ(1u, params.mSpies.size());
    EXPECT_EQ(nullptr, params.mSpies.front().getSpy());
}

}  // namespace
