/*
 * Checks zusl::Set's binary, XML, tokenize and join forms. The binary form is a 32-bit length of
 * what follows, an Integer record holding the element type id, an Integer record holding the
 * count, then one record per element in ascending order. Each record has an 8-byte header, a
 * 32-bit id and a 32-bit length, followed by its payload. List writes the same form, so bytes made
 * by a List are read into a Set and back. The readFrom, binaryOf and valuesOf helpers move between
 * containers and bytes.
 */
#include "zusl_Set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zusl_List.h"
#include "zusl_TestRecords.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

using zutest::binaryOf;
using zutest::kFromBinFailedText;
using zutest::raisedText;
using zutest::readFrom;
using zutest::valuesOf;

// Copies the elements in the set's iteration order, which is ascending, into plain strings for
// comparison.
std::vector<std::string> textsOf(const zusl::Set<zutl::String>& set)
{
    return std::vector<std::string>(set.begin(), set.end());
}

TEST(SetTest, TypeIdsAndNamesFollowTheElementType)
{
    EXPECT_EQ(10501u, zusl::Set<zutl::String>().getTypeId());
    EXPECT_EQ("zutl_StringSet", zusl::Set<zutl::String>().getTypeName());
    // 10504 is 10000 plus Integer's own id 504.
    EXPECT_EQ(10504u, zusl::Set<zutl::Integer>().getTypeId());
    EXPECT_EQ(zutl::String("IntegerSet"), zusl::Set<zutl::Integer>().internalTypeName());
}

TEST(SetTest, WritesItsElementsInAscendingOrder)
{
    zusl::Set<zutl::Integer> set;
    set.insert(7);
    set.insert(2);
    // The second 7 is not stored, so the size is 2.
    set.insert(7);
    EXPECT_EQ(2u, set.size());
    const std::vector<uint8_t> bytes = binaryOf(set);
    // The length 48 counts the four 12-byte records after it; getBinLength adds the 4-byte length
    // field, giving 52.
    const std::vector<uint8_t> expected = {
        0x30, 0,    0, 0,                                // length 48
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 0xF8, 0x01, 0, 0,  // element type 504
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0,  // count 2
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0,  // 2
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 7,    0,    0, 0,  // 7
    };
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(52u, set.getBinLength());
    ZU_EXPECT_GOLDEN("zusl_Set_integer_2_7.bin", bytes);
}

TEST(SetTest, DropsDuplicatesWhileReading)
{
    zusl::List<zutl::Integer> list;
    list.push_back(5);
    list.push_back(5);
    list.push_back(9);
    const std::vector<uint8_t> bytes = binaryOf(list);
    zusl::Set<zutl::Integer> set;
    set.insert(1);
    // Reading replaces the earlier 1 and stores the list's repeated 5 once, yet every byte is
    // consumed.
    EXPECT_EQ(bytes.size(), readFrom(set, bytes));
    EXPECT_EQ((std::vector<int>{5, 9}), valuesOf(set));
}

TEST(SetTest, ReadsAListsFormInItsOwnOrder)
{
    zusl::List<zutl::String> list;
    list.push_back("b");
    list.push_back("a");
    zusl::Set<zutl::String> set;
    // The set sorts b, a into a, b; writing the set and reading it into a List keeps that order.
    readFrom(set, binaryOf(list));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), textsOf(set));

    zusl::List<zutl::String> back;
    readFrom(back, binaryOf(set));
    EXPECT_EQ("a", back.front());
}

TEST(SetTest, BrokenFormsFail)
{
    zusl::Set<zutl::Integer> source;
    source.insert(1);
    source.insert(2);
    std::vector<uint8_t> countTooHigh = binaryOf(source);
    // Offset 24 is the count's payload (4-byte length + 12-byte type record + 8-byte header); 3
    // promises an element that is not there.
    zusl::putI32(countTooHigh.data() + 24, 3);
    std::vector<uint8_t> lengthTooLong = binaryOf(source);
    // 49 claims one byte more than the 48 that follow.
    zusl::putU32(lengthTooLong.data(), 49);

    zusl::Set<zutl::Integer> set;
    EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(set, countTooHigh); }));
    // The set was empty before: the two elements read before the missing third remain after the
    // failure.
    EXPECT_EQ((std::vector<int>{1, 2}), valuesOf(set));

    set.clear();
    set.insert(8);
    EXPECT_THROW(readFrom(set, lengthTooLong), zutl::Exception);
    // A length beyond the data fails before any element is read, so 8 is neither cleared nor
    // joined.
    EXPECT_EQ(std::vector<int>{8}, valuesOf(set));
}

TEST(SetTest, EachElementIsReadIntoAFreshValue)
{
    // Element records: Sticky 42, then a Sticky whose reader sets nothing.
    const std::vector<uint8_t> bytes = {
        0x2E, 0,    0, 0,                                   // length 46
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 0x85, 0x03, 0, 0,     // element type 901
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0,     // count 2
        0x85, 0x03, 0, 0, 5, 0, 0, 0, 1,    42,   0, 0, 0,  // 42
        0x85, 0x03, 0, 0, 1, 0, 0, 0, 0,                    // default
    };
    zusl::Set<zutest::Sticky> set;
    EXPECT_EQ(bytes.size(), readFrom(set, bytes));
    ASSERT_EQ(2u, set.size());
    // Id 901 is 0x0385. The second record leaves its value at the default -1 rather than the 42
    // read just before, which shows a fresh value per element; -1 orders first.
    EXPECT_EQ(-1, set.begin()->mValue);
    EXPECT_EQ(42, set.rbegin()->mValue);
}

TEST(SetTest, XmlForms)
{
    zusl::Set<zutl::String> set;
    // With an item tag, the empty root ends in a newline; with only a root tag, the item tag is
    // the element's type name and no newline follows.
    EXPECT_EQ("<t></t>\n", set.toXML("t", "i"));
    EXPECT_EQ("<zutl_StringSet></zutl_StringSet>", set.toXML());
    set.insert("b");
    set.insert("a<");
    EXPECT_EQ("<t><i>a&lt;</i><i>b</i></t>\n", set.toXML("t", "i"));
    EXPECT_EQ("<t><zutl_String>a&lt;</zutl_String><zutl_String>b</zutl_String></t>", set.toXML("t"));
    // A null root tag gives the empty string in both forms.
    EXPECT_EQ("", set.toXML(nullptr, "i"));
    EXPECT_EQ("", set.toXML(nullptr));
    // The null XML layer gives a childless root: nothing changes.
    EXPECT_FALSE(set.fromXML("<t><i>c</i></t>"));
    EXPECT_EQ(2u, set.size());
}

TEST(SetTest, TokenizeFillsSetsWithoutDuplicates)
{
    zusl::Set<zutl::String> strings;
    // Empty fields, between commas and at the end, are dropped, and the repeated b is stored once.
    zutl::String::tokenize("b,a,,b,", ",", strings);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), textsOf(strings));

    zusl::Set<zutl::String> quoted;
    // The quote character keeps "a,b" as one token, quotes included; the quote sorts before x.
    zutl::String::tokenize("x,\"a,b\",x", ",", quoted, "\"");
    EXPECT_EQ((std::vector<std::string>{"\"a,b\"", "x"}), textsOf(quoted));

    struct Case {
        const char* text;
        std::vector<int> values;
    };
    // A token that is no number reads as 0 (x gives 0), and values beyond the int32 range clamp to
    // its limits.
    const Case cases[] = {
        {"3, 1,3", {1, 3}},
        {"-2;x", {-2, 0}},
        {"99999999999,-99999999999", {-2147483647 - 1, 2147483647}},
        {"", {}},
    };
    for (const Case& c : cases) {
        zusl::Set<zutl::Integer> ints;
        zutl::String::tokenize(c.text, ",;", ints);
        EXPECT_EQ(c.values, valuesOf(ints)) << c.text;
    }
}

TEST(SetTest, JoinsInAscendingOrder)
{
    zusl::Set<zutl::String> strings;
    // An empty set joins to the empty string.
    EXPECT_EQ("", zutl::String::join(strings, ","));
    strings.insert("b");
    strings.insert("a");
    EXPECT_EQ("a,b", zutl::String::join(strings, ","));

    zusl::Set<zutl::Integer> ints;
    ints.insert(3);
    ints.insert(-1);
    ints.insert(20);
    // Integers join in numeric order (-1, 3, 20), not in text order.
    EXPECT_EQ("-1;3;20", zutl::String::join(ints, ";"));
}

}  // namespace
