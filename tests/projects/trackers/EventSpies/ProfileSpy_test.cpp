/*
 * Tests ProfileSpy: how it picks the best recognition result from an object's "Recognition Types"
 * list and its per-kind attributes, how the events it hands out carry the chosen identity in
 * "profile-guids", and its names, defaults, XML, clone and preset holder bytes. The recognise
 * helper writes only the attributes each case needs onto a bare Object. computeConfidence is
 * checked through both overloads against one expectation. The scene test runs the rule through the
 * walker helpers, which feed it frames and collect the events it hands out.
 */
#include "ProfileSpy.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_holder_test_util.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zu_test_support.h"
#include "zu_walker_scene.h"

namespace {

using zutest::box;
using zutest::walk;
using zutest::walkPosition;
using zutest::Walker;

// One kind's result, written by recognise as up to two attributes; a null member leaves that
// attribute out, so a case can test a missing value as well as a bad one.
struct Recognition {
    const char* kind;
    const char* conf;        // null: no "Recognition Conf"
    const char* identified;  // null: no "Recognition"
};

// Sets "Recognition Types" only when types is non-null, then for each result writes
// "<kind>:Recognition Conf" and "<kind>:Recognition" unless that member is null. For example, kind
// "a" with conf "0.7" gives the attribute "a:Recognition Conf" = "0.7". A kind that appears in
// results but not in types still gets its attributes written.
void recognise(Object& object, const char* types, const std::vector<Recognition>& results)
{
    if (types)
        object.setAttribute("Recognition Types", types);
    for (const Recognition& r : results) {
        if (r.conf)
            object.setAttribute(std::string(r.kind) + ":Recognition Conf", r.conf);
        if (r.identified)
            object.setAttribute(std::string(r.kind) + ":Recognition", r.identified);
    }
}

TEST(ProfileSpy, TheBestRecognitionGivesConfidenceAndIdentity)
{
    struct Case {
        const char* what;
        const char* types;
        std::vector<Recognition> results;
        float confidence;
        const char* identified;  // "-" when the text stays as it was
    };
    // In the cases, "high" counts 0 and "0.25 or so" counts 0.25, so kind b wins with 0.25. A text
    // of 1e39 is above the float range and is expected to come back as FLT_MAX.
    const Case cases[] = {
        {"the higher of two kinds", "a|b", {{"a", "0.7", "X"}, {"b", "0.9", "Y"}}, 0.9f, "Y"},
        {"equal confidences: the first kind by name", "b|a", {{"a", "0.9", "X"}, {"b", "0.9", "Y"}}, 0.9f, "X"},
        {"no recognition at all", nullptr, {}, 0.0f, "-"},
        {"a kind without confidence counts 0", "a", {{"a", nullptr, "X"}}, 0.0f, "-"},
        {"a confidence that is no number counts 0", "a|b", {{"a", "high", "X"}, {"b", "0.25 or so", "Y"}}, 0.25f, "Y"},
        {"negative confidences never count", "a", {{"a", "-0.5", "X"}}, 0.0f, "-"},
        {"a best kind without identity leaves the text", "a|b", {{"a", "0.3", "X"}, {"b", "0.8", nullptr}}, 0.8f, "X"},
        {"beyond the float range", "a", {{"a", "1e39", "X"}}, FLT_MAX, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object object;
        recognise(object, c.types, c.results);
        ProfileSpy rule;
        // The text starts as "-" so a case can tell a text left untouched from one the rule wrote.
        zutl::String identified("-");
        EXPECT_EQ(c.confidence, rule.computeConfidence(object, identified));
        EXPECT_EQ(c.identified, identified);
        // The one-argument overload must give the same confidence as the overload that also
        // reports the identity.
        EXPECT_EQ(c.confidence, rule.computeConfidence(object));
    }
}

TEST(ProfileSpy, EventsNameWhatWasRecognised)
{
    struct Case {
        const char* what;
        double minConf;
        bool recognised;
        size_t events;
        const char* guids;
    };
    const Case cases[] = {
        {"recognised", 0.5, true, 1, "Y"},
        {"nothing recognised, min-conf 0.5", 0.5, false, 0, ""},
        {"nothing recognised, min-conf 0", 0.0, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rule for each case, so no track or event state carries over between cases; only
        // the minimum confidence differs.
        ProfileSpy rule("p", 0.5f, zutl::ElapsedTime(300));
        rule.mMinConf = c.minConf;
        Walker w{4, [](int) { return box(10, 10, 20, 10); }, 0, 6};
        if (c.recognised)
            w.dress = [](int, Object& object) { recognise(object, "a|b", {{"a", "0.7", "X"}, {"b", "0.9", "Y"}}); };
        // The scene runs 8 frames, beyond the walker's last frame, so the rule sees the object
        // leave and finishes its event.
        const std::vector<zutest::Handed> handed = walk(rule, {w}, 8);
        // With min-conf 0, even an object with no recognition gets an event, with empty guids; at
        // 0.5 it gets none.
        ASSERT_EQ(c.events, handed.size());
        if (handed.empty())
            continue;
        // Finished at the first frame without the object.
        EXPECT_EQ(walkPosition(6), handed.front().at);
        const Event& event = handed.front().event;
        EXPECT_EQ("profile-guids", event.getAttribute("replace-description"));
        EXPECT_EQ(c.guids, event.getAttribute("profile-guids"));
        EXPECT_EQ("6", event.getAttribute("valid-frames"));
    }
}

TEST(ProfileSpy, AnEventWhoseObjectIsNotInItsFrameGetsNoIdentity)
{
    // onNewEvent must still fill in both attributes when the event's object 4 is missing from the
    // frame, and must fill in the description field name even for an event with no objects.
    ProfileSpy rule;
    Event event;
    event.addObject(4u, rule.defaultOrigin());
    Frame frame;
    rule.onNewEvent(event, frame);
    EXPECT_EQ("profile-guids", event.getAttribute("replace-description"));
    EXPECT_EQ("", event.getAttribute("profile-guids"));

    Event noObjects;
    rule.onNewEvent(noObjects, frame);
    EXPECT_EQ("profile-guids", noObjects.getAttribute("replace-description"));
}

TEST(ProfileSpy, NamesSettingsAndForms)
{
    ProfileSpy rule;
    // The default constructor gives a 2000 ms maximum invalid time; the three-argument constructor
    // below gives 1 ms.
    EXPECT_EQ(1026u, rule.getTypeId());
    EXPECT_EQ("ProfileSpy", rule.getTypeName());
    EXPECT_EQ("Profile Spy", rule.getFriendlyName());
    EXPECT_EQ(0, rule.getFilterMask());
    EXPECT_TRUE(rule.mNonContiguous);
    EXPECT_EQ(0.5, rule.mMinConf.getValue());
    EXPECT_EQ(2000, rule.mMaxInvalidTime.mMilliseconds);

    const ProfileSpy made("n", 0.25f, zutl::ElapsedTime(700));
    EXPECT_EQ("n", made.mName);
    EXPECT_EQ("", made.mDescription);
    EXPECT_EQ(0.25, made.mMinConf.getValue());
    EXPECT_EQ(700, made.mMinValidTime.mMilliseconds);
    EXPECT_EQ(1, made.mMaxInvalidTime.mMilliseconds);
    EXPECT_TRUE(made.mNonContiguous);

    // The rule writes exactly the ObjectSpy form under the tag ProfileSpy. fromXML is expected to
    // fail on that same text, so XML is not a round trip for this rule.
    const std::string xml = made.toXML();
    EXPECT_EQ(0u, xml.find("<ProfileSpy><EventSpy>"));
    EXPECT_NE(std::string::npos, xml.find("<non-contiguous/></ProfileSpy>"));
    EXPECT_EQ(made.ObjectSpy::toXML("ProfileSpy"), xml);
    ProfileSpy read;
    EXPECT_FALSE(read.fromXML(xml.c_str()));

    // The clone must match in its whole binary form, not only in the fields checked above.
    std::unique_ptr<EventSpy> copy(made.clone());
    const ProfileSpy* c = dynamic_cast<const ProfileSpy*>(copy.get());
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->mNonContiguous);
    EXPECT_EQ(1, c->mMaxInvalidTime.mMilliseconds);
    EXPECT_EQ(zutest::binaryOf(made), zutest::binaryOf(*c));
}

TEST(ProfileSpy, PresetAndItsHolderBytes)
{
    // A holder built from the type id carries the preset: min-conf 0.5, 1000 ms valid time, 1 ms
    // invalid time, and an empty name and description.
    const EventSpyFactory holder(static_cast<unsigned short>(1026));
    const ProfileSpy* preset = dynamic_cast<const ProfileSpy*>(holder.getSpy());
    ASSERT_NE(nullptr, preset);
    EXPECT_EQ(0.5, preset->mMinConf.getValue());
    EXPECT_EQ(1000, preset->mMinValidTime.mMilliseconds);
    EXPECT_EQ(1, preset->mMaxInvalidTime.mMilliseconds);
    EXPECT_TRUE(preset->mNonContiguous);
    EXPECT_NE(std::string::npos, preset->toXML().find("<name/><desc/>"));

    // The holder's bytes are compared with a stored file, so any change to the preset or to the
    // binary layout shows up here.
    zutest::expectHolderBytes("EventSpyFactory_profile.bin", holder);
}

}  // namespace
