/*
 * Checks the reference-counted array holder SmartArray and its read-only form ConstSmartArray.
 * Copies and views share one array, and the last holder to go destroys its elements. Index and
 * dereference misuse raises exceptions whose text ends in the operator's name and cause. Element
 * and Cell count live instances in statics, so a test can see exactly when elements are built and
 * destroyed. Cell also nests holders, to check an assignment whose source lives inside the array
 * being dropped.
 */
#include "zutl_SmartArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zu_raised_text.h"

namespace {

// Counts live instances; tests set alive to 0 before they rely on it, because the static keeps its
// value across tests.
struct Element {
    static int alive;
    Element() { ++alive; }
    ~Element() { --alive; }
    int value = 0;
};
int Element::alive = 0;

// The size check runs first so that text.size() - tail.size() cannot wrap around; for example "ab"
// against "abc" gives false without calling compare.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SmartArrayTest, DefaultIsEmpty)
{
    zutl::SmartArray<char> a;
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(0u, a.size());
    zutl::SmartArray<char> copy(a);
    EXPECT_TRUE(copy.isNull());
}

// Index 3 on a 3-element array is one past the end. The mutable and the read-only operator[] must
// both raise with the same message.
TEST(SmartArrayTest, IndexAtCountRaisesAndLastIndexAnswers)
{
    zutl::SmartArray<int> a(3);
    for (unsigned int i = 0; i < 3; ++i)
        a[i] = static_cast<int>(10 * i);
    EXPECT_EQ(20, a[2]);
    // Only the tail of the raised text is compared, so any location prefix in front of the message
    // does not matter.
    const std::string what = zutest::raisedText([&] { (void)a[3]; });
    EXPECT_TRUE(endsWith(what, "zutl::SmartArray::operator[]() - index out of range!")) << what;
    // c reads the same array through the read-only holder type, so the const overloads are the
    // ones exercised.
    const zutl::ConstSmartArray<int>& c = a;
    EXPECT_EQ(20, c[2]);
    EXPECT_TRUE(
        endsWith(zutest::raisedText([&] { (void)c[3]; }), "zutl::SmartArray::operator[]() - index out of range!"));
}

TEST(SmartArrayTest, EmptyHolderAccessRaisesLocatedMessages)
{
    zutl::SmartArray<int> a;
    const zutl::ConstSmartArray<int> c;
    EXPECT_TRUE(endsWith(zutest::raisedText([&] { (void)*a; }), "zutl::SmartArray::operator*() - pointer is NULL!"));
    EXPECT_TRUE(endsWith(zutest::raisedText([&] { (void)*c; }), "zutl::SmartArray::operator*() - pointer is NULL!"));
    EXPECT_TRUE(endsWith(zutest::raisedText([&] { (void)a[0]; }), "zutl::SmartArray::operator[]() - pointer is NULL!"));
    EXPECT_TRUE(endsWith(zutest::raisedText([&] { (void)c[0]; }), "zutl::SmartArray::operator[]() - pointer is NULL!"));
}

// The four elements are built once. The copy and the view add no constructions, and alive drops to
// 0 only when a, the last holder, leaves its scope.
TEST(SmartArrayTest, CopiesShareAndLastOneFrees)
{
    Element::alive = 0;
    {
        zutl::SmartArray<Element> a(4);
        EXPECT_EQ(4, Element::alive);
        {
            zutl::SmartArray<Element> copy(a);  // counts like an assignment
            zutl::ConstSmartArray<Element> view;
            view = copy;
            a[1].value = 7;
            EXPECT_EQ(7, view[1].value);
            EXPECT_EQ(4u, view.size());
            // Both holders share one array, so their operator* results compare equal.
            EXPECT_EQ(*a, *view);
        }
        EXPECT_EQ(4, Element::alive);
    }
    EXPECT_EQ(0, Element::alive);
}

// Assigning a holder to itself through an alias must not release the array before re-reading it.
TEST(SmartArrayTest, SelfAssignmentKeepsArray)
{
    zutl::SmartArray<int> a(2);
    a[0] = 5;
    zutl::SmartArray<int>& alias = a;
    a = alias;
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(2u, a.size());
    EXPECT_EQ(5, a[0]);
}

// A cell whose member array may hold further cells.
struct Cell {
    static int alive;
    zutl::SmartArray<Cell> inner;
    Cell() { ++alive; }
    ~Cell() { --alive; }
};
int Cell::alive = 0;

TEST(SmartArrayTest, AssignFromHolderInsideReleasedArrayIsSafe)
{
    Cell::alive = 0;
    {
        zutl::SmartArray<Cell> outer(2);
        outer[0].inner = zutl::SmartArray<Cell>(3);
        outer[0].inner[2].inner = zutl::SmartArray<Cell>(1);
        // Two outer cells, three in cell 0's array and one in that array's cell 2: 2 + 3 + 1 = 6.
        EXPECT_EQ(6, Cell::alive);
        // The source is a member of an element of the array that the
        // assignment drops: it must be read before the array goes.
        outer = outer[0].inner;
        EXPECT_EQ(3u, outer.size());
        // The old outer array's 2 cells are gone; the 3-cell array and its nested 1-cell array
        // remain: 3 + 1 = 4.
        EXPECT_EQ(4, Cell::alive);
        // The same through a read-only holder that is the array's last one.
        zutl::ConstSmartArray<Cell> view(outer);
        // After this call view is the only holder of the 3-cell array, so the next assignment
        // frees it.
        outer.removeReference();
        view = view[2].inner;
        EXPECT_EQ(1u, view.size());
        // Only the 1-cell array taken from view[2].inner is left alive.
        EXPECT_EQ(1, Cell::alive);
    }
    EXPECT_EQ(0, Cell::alive);
}

// removeReference empties only this holder; b keeps the 2-element array.
TEST(SmartArrayTest, RemoveReferenceEmptiesHolder)
{
    zutl::SmartArray<int> a(2);
    zutl::SmartArray<int> b(a);
    a.removeReference();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(2u, b.size());
    // Assigning an empty holder to an already empty one leaves it null.
    a = zutl::SmartArray<int>();
    EXPECT_TRUE(a.isNull());
}

}  // namespace
