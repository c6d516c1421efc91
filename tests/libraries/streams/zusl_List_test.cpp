/*
 * Tests the binary, stream and XML forms of zusl::List. The sequence form is a u32 byte length
 * followed by records with 8-byte headers: the element type id as an Integer, the count as an
 * Integer, then one record per element. Reading replaces the old content. Length faults are caught
 * before the list is touched, while a broken record found later raises and keeps the elements read
 * so far. Form builds such input by hand so that malformed cases can be made.
 */
#include "zusl_List.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zusl_ByteOrder.h"
#include "zusl_TestRecords.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

using zutest::binaryOf;
using zutest::kFromBinFailedText;
using zutest::raisedText;
using zutest::readFrom;
using zutest::valuesOf;

// Builds a sequence form from raw records: u32 length, then the records.
struct Form {
    // Records written so far, without the leading length that bytes() adds.
    std::vector<uint8_t> records;

    // Header of u16 type, u16 zero and u32 payload length, then the payload itself.
    Form& record(uint16_t type, const std::vector<uint8_t>& payload)
    {
        uint8_t header[8];
        zusl::putU16(header, type);
        zusl::putU16(header + 2, 0);
        zusl::putU32(header + 4, static_cast<uint32_t>(payload.size()));
        records.insert(records.end(), header, header + 8);
        records.insert(records.end(), payload.begin(), payload.end());
        return *this;
    }
    Form& integer(int32_t value)
    {
        uint8_t v[4];
        zusl::putI32(v, value);
        // Record type 504 carries a 4-byte signed value; it is the type the List writes for every
        // record in the expected layout below.
        return record(504, std::vector<uint8_t>(v, v + 4));
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(4);
        // The length counts only the records, not its own 4 bytes.
        zusl::putU32(out.data(), static_cast<uint32_t>(records.size()));
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }
};

TEST(ListTest, TypeIdsAndNamesFollowTheElementType)
{
    EXPECT_EQ(5501u, zusl::List<zutl::String>().getTypeId());
    EXPECT_EQ("zutl_StringList", zusl::List<zutl::String>().getTypeName());
    EXPECT_EQ(zutl::String("zutl_StringList"), zusl::List<zutl::String>().internalTypeName());
    EXPECT_EQ(5504u, zusl::List<zutl::Integer>().getTypeId());
    EXPECT_EQ("IntegerList", zusl::List<zutl::Integer>().getTypeName());
}

TEST(ListTest, SequenceFormsMatchTheLayout)
{
    zusl::List<zutl::Integer> list;
    list.push_back(7);
    list.push_back(2);
    const std::vector<uint8_t> bytes = binaryOf(list);
    const std::vector<uint8_t> expected = {
        0x30, 0,    0, 0,                                // length 48
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 0xF8, 0x01, 0, 0,  // element type 504
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0,  // count 2
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 7,    0,    0, 0,  // 7
        0xF8, 0x01, 0, 0, 4, 0, 0, 0, 2,    0,    0, 0,  // 2
    };
    EXPECT_EQ(expected, bytes);
    // Four records of 12 bytes give the stated length of 48, and the 4-byte length field brings
    // the total to 52.
    EXPECT_EQ(52u, list.getBinLength());
    ZU_EXPECT_GOLDEN("zusl_List_integer_7_2.bin", bytes);

    const std::vector<uint8_t> empty = binaryOf(zusl::List<zutl::String>());
    // Two records of 12 bytes give length 0x18, that is 24, and 28 bytes in all; only the first
    // record's payload differs from the Integer list's.
    EXPECT_EQ((std::vector<uint8_t>{0x18, 0, 0,    0,    0xF8, 0x01, 0, 0, 4, 0, 0, 0, 0xF5, 0x01,
                                    0,    0, 0xF8, 0x01, 0,    0,    4, 0, 0, 0, 0, 0, 0,    0}),
              empty);
    ZU_EXPECT_GOLDEN("zusl_List_string_empty.bin", empty);
}

TEST(ListTest, ReadsBackWhatItWrote)
{
    zusl::List<zutl::String> list;
    list.push_back("b");
    list.push_back("");
    list.push_back("a");
    zusl::List<zutl::String> back;
    back.push_back("old");
    // readFrom reports the whole form as consumed, and the earlier "old" element is gone.
    EXPECT_EQ(list.getBinLength(), readFrom(back, binaryOf(list)));
    EXPECT_EQ(list, back);

    zusl::List<zutl::String> empty;
    EXPECT_EQ(28u, readFrom(back, binaryOf(empty)));
    EXPECT_TRUE(back.empty());
}

TEST(ListTest, CountsAndTrailingRecords)
{
    struct Case {
        Form form;
        std::vector<int> values;
        const char* why;
    };
    const Case cases[] = {
        {Form().integer(504).integer(0), {}, "count 0"},
        {Form().integer(504).integer(-3).integer(5), {}, "negative count"},
        {Form().integer(504).integer(1).integer(5).integer(6), {5}, "records beyond the count"},
    };
    for (const Case& c : cases) {
        zusl::List<zutl::Integer> list;
        list.push_back(99);
        const std::vector<uint8_t> bytes = c.form.bytes();
        // The whole form counts as read even when the count stops early; zero and negative counts
        // leave the list empty.
        EXPECT_EQ(bytes.size(), readFrom(list, bytes)) << c.why;
        EXPECT_EQ(c.values, valuesOf(list)) << c.why;
    }
    // Bytes after the form are neither read nor counted.
    zusl::List<zutl::Integer> list;
    std::vector<uint8_t> padded = Form().integer(504).integer(1).integer(8).bytes();
    const uint32_t formLength = static_cast<uint32_t>(padded.size());
    padded.insert(padded.end(), {1, 2, 3});
    // Only the length field says where the form ends, so the three trailing bytes stay unread.
    EXPECT_EQ(formLength, readFrom(list, padded));
    EXPECT_EQ(std::vector<int>{8}, valuesOf(list));
}

TEST(ListTest, BrokenRecordsFailAndKeepWhatWasRead)
{
    struct Case {
        Form form;
        std::vector<int> kept;
        const char* why;
    };
    const Case cases[] = {
        {Form(), {}, "no records at all"},
        {Form().record(501, {0, 0, 0, 0, 0}), {}, "first record not an Integer"},
        {Form().integer(504), {}, "no count record"},
        {Form().integer(504).integer(3).integer(1).integer(2), {1, 2}, "count one above the records"},
        {Form().integer(504).integer(0x7FFFFFFF).integer(1), {1}, "huge count"},
        {Form().integer(504).integer(2).integer(1).record(505, {0, 0, 0, 0, 0, 0, 0, 0}),
         {1},
         "element record of another type"},
        {Form().integer(504).integer(1).record(504, {1, 2}), {}, "element payload too short"},
    };
    for (const Case& c : cases) {
        zusl::List<zutl::Integer> list;
        list.push_back(99);
        // Every broken record raises the same text; the 99 is gone and only the elements read
        // before the fault remain.
        EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(list, c.form.bytes()); })) << c.why;
        EXPECT_EQ(c.kept, valuesOf(list)) << c.why;
    }
}

TEST(ListTest, RejectsLengthsBeyondTheInputAndKeepsTheOldContent)
{
    const std::vector<uint8_t> good = Form().integer(504).integer(0).bytes();
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    std::vector<uint8_t> tooLong = good;
    // The good form has 24 bytes of records, so a length of 25 asks for one byte too many.
    zusl::putU32(tooLong.data(), 25);
    std::vector<uint8_t> wraps = good;
    // Adding the 4-byte length field to this value wraps past 32 bits.
    zusl::putU32(wraps.data(), 0xFFFFFFFC);
    std::vector<uint8_t> recordTooLong = good;
    // Offset 8 is the payload length of the first record, after the 4-byte form length and the
    // record's two 2-byte type fields.
    zusl::putU32(recordTooLong.data() + 8, 0x7FFFFFFF);
    std::vector<uint8_t> shortByOne = good;
    // With one byte short, the last record no longer fits inside the length.
    zusl::putU32(shortByOne.data(), 23);
    const Case cases[] = {
        {{}, "no bytes"},
        {{0x18, 0, 0}, "short length field"},
        {tooLong, "length beyond the bytes"},
        {wraps, "length that wraps"},
        {recordTooLong, "record length beyond the records"},
        {shortByOne, "records not filling the length"},
    };
    for (const Case& c : cases) {
        zusl::List<zutl::Integer> list;
        list.push_back(99);
        EXPECT_THROW(readFrom(list, c.bytes), zutl::Exception) << c.why;
        // These faults are found before the list is emptied, so the 99 survives, unlike with the
        // broken records above.
        EXPECT_EQ(std::vector<int>{99}, valuesOf(list)) << c.why;
    }
}

TEST(ListTest, AnElementReaderThatConsumesNothingFailsTheList)
{
    zusl::List<zutest::ZeroReader> list;
    const std::vector<uint8_t> bytes = Form().integer(902).integer(2).record(902, {}).record(902, {}).bytes();
    // An element reader that consumes no bytes is treated as a failure, and the list is left
    // empty.
    EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(list, bytes); }));
    EXPECT_TRUE(list.empty());
}

TEST(ListTest, EachElementIsReadIntoAFreshValue)
{
    zusl::List<zutest::Sticky> list;
    const std::vector<uint8_t> bytes =
        Form().integer(901).integer(2).record(901, {1, 42, 0, 0, 0}).record(901, {0}).bytes();
    EXPECT_EQ(bytes.size(), readFrom(list, bytes));
    ASSERT_EQ(2u, list.size());
    // The second element holds -1, not 42, so it was not read into the value left by the first.
    EXPECT_EQ(42, list.front().mValue);
    EXPECT_EQ(-1, list.back().mValue);
}

TEST(ListTest, SerializeAppendsRecordsWithoutALengthField)
{
    zusl::List<zutl::Integer> list;
    list.push_back(7);
    zusl::MemIOStream stream;
    stream.close();
    EXPECT_TRUE(list.serialize(stream));
    EXPECT_EQ(4u, stream.count());
    EXPECT_TRUE(stream.isEOF());
    stream.skip();
    zutl::Integer id, count, first;
    // With no length field in front, the records read straight back as the element type id, the
    // count and the element.
    stream >> id >> count >> first;
    EXPECT_EQ(504, id.getValue());
    EXPECT_EQ(1, count.getValue());
    EXPECT_EQ(7, first.getValue());
}

TEST(ListTest, TravelsAsOneRecordOfAStream)
{
    zusl::List<zutl::String> list;
    list.push_back("a");
    zusl::MemIOStream stream;
    stream << list;
    // The whole list travels as one record of the list's own type id, 5501 for strings.
    EXPECT_EQ(5501, stream.getNextType());
    zusl::List<zutl::String> back;
    stream >> back;
    EXPECT_EQ(list, back);
}

TEST(ListTest, XmlForms)
{
    zusl::List<zutl::Integer> list;
    // Without a tag name the type name becomes the root element; with nullptr the result is empty.
    EXPECT_EQ("<IntegerList></IntegerList>", list.toXML());
    list.push_back(7);
    list.push_back(-2);
    EXPECT_EQ("<l><Integer>7</Integer><Integer>-2</Integer></l>", list.toXML("l"));
    EXPECT_EQ("", list.toXML(nullptr));
    // The null XML layer gives an empty root: the list empties and answers true.
    EXPECT_TRUE(list.fromXML("<l><Integer>1</Integer></l>"));
    EXPECT_TRUE(list.empty());
}

TEST(ListTest, JoinsStrings)
{
    zusl::List<zutl::String> list;
    // An empty list joins to an empty string, and duplicates keep their places.
    EXPECT_EQ("", zutl::String::join(list, ","));
    list.push_back("b");
    list.push_back("a");
    list.push_back("b");
    EXPECT_EQ("b, a, b", zutl::String::join(list, ", "));
}

}  // namespace
