/*
 * Pins down a DomIterator over an XML layer that parses nothing. parse returns a root that is not
 * at its end, yet it has no name, value, attributes or children, so every query answers empty or
 * zero. Child walks end at once and the root has no siblings. The helpers for doctypes, DTDs and
 * tags return empty strings.
 */
#include "zuxml_DomIterator.h"

#include <gtest/gtest.h>

namespace {

using zuxml::DomIterator;

TEST(DomIteratorTest, ParseGivesEmptyRootThatIsNotAtEnd)
{
    const DomIterator root = DomIterator::parse("<a x='1'><b>2</b></a>");
    EXPECT_FALSE(root.atEnd());
    EXPECT_EQ("", root.getName());
    EXPECT_EQ("", root.getValue());
    EXPECT_EQ("", root.getAttribute("x"));
    EXPECT_EQ("", root.toXML());
    EXPECT_FALSE(root.hasChildren());
    EXPECT_FALSE(root.hasValue());
    EXPECT_FALSE(root.hasAttributes());
    EXPECT_FALSE(root.hasAttribute("x"));
    EXPECT_TRUE(root.attributes().empty());
    EXPECT_EQ(0u, root.numChildren());
    EXPECT_EQ(0u, root.numChildren("b"));
    EXPECT_TRUE(root.childrenBegin().atEnd());
    EXPECT_TRUE(root.findChild("b").atEnd());
    EXPECT_TRUE(root.searchChild("b").atEnd());
    // Even input that is not XML gives a root that is not at its end.
    EXPECT_FALSE(DomIterator::parse("a", "b").atEnd());
    // Only a default-constructed iterator starts at its end.
    EXPECT_TRUE(DomIterator().atEnd());
}

TEST(DomIteratorTest, ChildWalksRunZeroTimes)
{
    const DomIterator root = DomIterator::parse("<a><b/><b/></a>");
    int bodies = 0;
    for (DomIterator child = root.childrenBegin(); !child.atEnd(); child.nextSibling())
        ++bodies;
    // childrenBegin is already at its end and so equals childrenEnd, which stops this loop before
    // its body as well.
    for (DomIterator child = root.childrenBegin(); !child.isEqual(root.childrenEnd()); child.nextSibling())
        ++bodies;
    EXPECT_EQ(0, bodies);
}

TEST(DomIteratorTest, RootHasNoSiblings)
{
    DomIterator root = DomIterator::parse("<a/>");
    EXPECT_TRUE(root.nextSibling().atEnd());
    DomIterator other = DomIterator::parse("<a/>");
    EXPECT_TRUE(other.previousSibling().atEnd());
    // Neither of two unrelated roots orders before the other.
    EXPECT_FALSE(root < other);
}

TEST(DomIteratorTest, CopiesAnswerLikeTheirSource)
{
    const DomIterator root = DomIterator::parse("<a/>");
    DomIterator copy(root);
    EXPECT_FALSE(copy.atEnd());
    DomIterator assigned;
    assigned = root;
    EXPECT_FALSE(assigned.atEnd());
    EXPECT_FALSE(root.isEqual(copy));  // only two iterators at their end are equal
    assigned = root.childrenEnd();
    EXPECT_TRUE(assigned.atEnd());
}

TEST(DomIteratorTest, GetNameLeavesOutputArgumentUntouched)
{
    zutl::String name("kept");
    EXPECT_EQ("", DomIterator::parse("<a/>").getName(name));
    EXPECT_EQ("kept", name);
}

TEST(DomIteratorTest, TextFunctionsAnswerEmpty)
{
    // initialize and uninitialize bracket the calls to the free functions, in that order.
    zuxml::initialize();
    EXPECT_EQ("", DomIterator::removeDoctype("<!DOCTYPE x><x/>"));
    EXPECT_EQ("", DomIterator::addDTD("<x/>", "dtd"));
    EXPECT_EQ("", zuxml::open("x"));
    EXPECT_EQ("", zuxml::close("x"));
    zuxml::uninitialize();
}

}  // namespace
