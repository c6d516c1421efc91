/*
 * Checks the external-input event rule's identity, its XML and binary forms, its copies, the
 * events it builds and how the factory makes it. Each test builds an ExternalEventSpy, directly or
 * through EventSpyFactory, and compares what it reports with fixed values or with a base-class
 * object set up the same way. The binary test compares bytes with zutest::PlainSpy: a match shows
 * the rule writes nothing beyond the rule base. Tests that add events keep a ManualLogicClock in
 * scope while they do so.
 */
#include "ExternalEventSpy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSpyFactory.h"
#include "zu_record_test_util.h"
#include "zu_rule_test_util.h"
#include "zutl_LogicClock.h"

namespace {

// Builds a default frame whose time position takes the same number for both the stamp and the
// elapsed time, e.g. frameAt(1000) passes 1000 to both.
Frame frameAt(int64_t position)
{
    Frame frame;
    frame.setTimePosition(zutest::positionStamp(position), zutl::ElapsedTime(position));
    return frame;
}

TEST(ExternalEventSpy, Identity)
{
    // The two constructor arguments land in mName and mDescription. The alarm type is "external"
    // with or without them, as the default-constructed check at the end shows.
    const ExternalEventSpy rule("door", "contact");
    EXPECT_EQ(1022u, rule.getTypeId());
    EXPECT_EQ("ExternalEventSpy", rule.getTypeName());
    EXPECT_EQ("External Input", rule.getFriendlyName());
    EXPECT_EQ("external", rule.mAlarmType);
    EXPECT_EQ("door", rule.mName);
    EXPECT_EQ("contact", rule.mDescription);
    EXPECT_EQ("external", ExternalEventSpy().mAlarmType);
}

TEST(ExternalEventSpy, XmlIsTheBaseElementUnderTheTypeName)
{
    const ExternalEventSpy rule;
    const std::string xml = rule.toXML();
    // The element is the base EventSpy XML under an ExternalEventSpy element, with nothing added
    // between the two.
    EXPECT_EQ("<ExternalEventSpy>" + rule.EventSpy::toXML("EventSpy") + "</ExternalEventSpy>", xml);
    EXPECT_NE(std::string::npos, xml.find("<EventSpy><name/><desc/>"));
    EXPECT_NE(std::string::npos, xml.find("<alarm-type>external</alarm-type></EventSpy></ExternalEventSpy>"));
    // A null tag name yields an empty string instead of an element.
    EXPECT_EQ("", rule.toXML(nullptr));

    // The XML reader of these programs finds no children: nothing changes.
    ExternalEventSpy read("kept", "");
    // Values that differ from the XML make any overwrite by fromXML visible.
    read.mAlarmType = "bell";
    EXPECT_FALSE(read.fromXML(xml.c_str()));
    EXPECT_EQ("kept", read.mName);
    EXPECT_EQ("bell", read.mAlarmType);
}

TEST(ExternalEventSpy, BinaryFormIsTheRuleBaseAlone)
{
    ExternalEventSpy rule("door", "contact");
    rule.mPriority = 3;
    rule.setAttribute("zone", "north");
    // A base with no block of its own, set alike, writes the same bytes.
    zutest::PlainSpy plain("door");
    plain.mDescription = "contact";
    plain.mPriority = 3;
    plain.mAlarmType = "external";
    plain.setAttribute("zone", "north");
    const std::vector<uint8_t> bytes = zutest::binaryOf(rule);
    EXPECT_EQ(zutest::binaryOf(plain), bytes);

    ExternalEventSpy back;
    // mAlarmType is part of the base bytes, so reading must replace this value with the "external"
    // written by the rule.
    back.mAlarmType = "other";
    // readFrom returns the bytes consumed, and consuming all of them shows the base block is the
    // whole form.
    EXPECT_EQ(bytes.size(), zutest::readFrom(back, bytes));
    EXPECT_EQ("door", back.mName);
    EXPECT_EQ(3, back.mPriority);
    EXPECT_EQ("north", back.getAttribute("zone"));
    EXPECT_EQ("external", back.mAlarmType);
}

TEST(ExternalEventSpy, CopiesKeepTheAlarmTypeButNoEvents)
{
    zutl::ManualLogicClock clock(0, 1000000);
    ExternalEventSpy rule("door", "");
    rule.mAlarmType = "bell";
    // This event must not reach the assigned or cloned rules: the loop below finds their event
    // lists empty.
    rule.addEventFrame(0, frameAt(1000), 1.0f, nullptr, nullptr);
    const ExternalEventSpy copy(rule);
    EXPECT_EQ("bell", copy.mAlarmType);
    ExternalEventSpy assigned;
    assigned = rule;
    EXPECT_EQ("bell", assigned.mAlarmType);
    std::unique_ptr<EventSpy> cloned(rule.clone());
    EXPECT_EQ("bell", cloned->mAlarmType);
    for (EventSpy* spy : {static_cast<EventSpy*>(&assigned), cloned.get()}) {
        zusl::List<Event> none;
        // getEvents reports true even when it has nothing to hand out.
        EXPECT_TRUE(spy->getEvents(none));
        EXPECT_TRUE(none.empty());
    }
}

TEST(ExternalEventSpy, EventsTakeTheRulesTypeOnlyWhenItBuildsThem)
{
    zutl::ManualLogicClock clock(0, 1000000);
    ExternalEventSpy rule("door", "");
    const Event::TimePosition at(zutest::positionStamp(500), zutl::ElapsedTime(500));
    // An event added whole keeps its own type. Only the frame event the rule builds itself gets
    // "external" and the spy attributes.
    rule.addEvent(Event(at, at, "tamper", 0, 100), nullptr, false);
    rule.addEventFrame(0, frameAt(1000), 1.0f, nullptr, "opened");
    zusl::List<Event> events;
    ASSERT_TRUE(rule.getEvents(events));
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("tamper", events.front().mType);
    EXPECT_EQ("external", events.back().mType);
    EXPECT_EQ("ExternalEventSpy", events.back().getAttribute("spy-type"));
    EXPECT_EQ("door", events.back().getSpyName());
    // Nothing to reset: the events stay.
    rule.reset();
    // Adding with an existing uid returns that uid, which shows the event outlived reset.
    EXPECT_EQ(events.back().mUid, rule.addEventFrame(events.back().mUid, frameAt(1100), 1.0f, nullptr, nullptr));
}

TEST(ExternalEventSpy, HolderCarriesIt)
{
    // Type id 1022 yields an ExternalEventSpy with the default alarm type.
    std::unique_ptr<EventSpy> made(EventSpyFactory::newEventSpy(1022));
    ASSERT_NE(nullptr, dynamic_cast<ExternalEventSpy*>(made.get()));
    EXPECT_EQ("external", made->mAlarmType);
    // No preset.
    EXPECT_EQ(nullptr, EventSpyFactory(static_cast<unsigned short>(1022)).getSpy());
    EXPECT_EQ(nullptr, EventSpyFactory("ExternalEventSpy").getSpy());
    EXPECT_EQ(0u, EventSpyFactory::getAllEventSpies().count("ExternalEventSpy"));
}

}  // namespace
