/*
 * Tests StringMap and IntMap, std::map-style containers keyed by string or by signed integer,
 * through their type ids, binary form, XML form and file round trip. The binary form is a 32-bit
 * count read as signed, followed by each entry's key and value in key order; a StringMap key is a
 * u32 length, the bytes and a NUL. Reading first empties the map, then adds entries until the
 * count is reached or a fault raises, which keeps the entries read so far. Only StringMap has an
 * XML form.
 */
#include "zusl_Map.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zusl_TestRecords.h"
#include "zutl_Double.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace {

using zutest::binaryOf;
using zutest::kFromBinFailedText;
using zutest::raisedText;
using zutest::readFrom;

// Prefix of the source path that begins the exception texts checked below.
const std::string kMapPath = "../../../../../libraries/src/streams/zusl_Map";

TEST(MapTest, TypeIdsAndNamesFollowTheValueType)
{
    struct Case {
        uint32_t id;
        std::string name;
        uint32_t expectedId;
        const char* expectedName;
    };
    const Case cases[] = {
        {zusl::StringMap<zutl::String>().getTypeId(), zusl::StringMap<zutl::String>().getTypeName(), 15501,
         "zutl_StringStringMap"},
        {zusl::StringMap<zutl::Integer>().getTypeId(), zusl::StringMap<zutl::Integer>().getTypeName(), 15504,
         "IntegerStringMap"},
        {zusl::StringMap<zutl::Double>().getTypeId(), zusl::StringMap<zutl::Double>().getTypeName(), 15505,
         "DoubleStringMap"},
        {zusl::IntMap<zutl::String>().getTypeId(), zusl::IntMap<zutl::String>().getTypeName(), 20501,
         "zutl_StringIntMap"},
        {zusl::IntMap<zutl::ElapsedTime>().getTypeId(), zusl::IntMap<zutl::ElapsedTime>().getTypeName(), 20503,
         "zutl_ElapsedTimeIntMap"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expectedId, c.id) << c.expectedName;
        EXPECT_EQ(c.expectedName, c.name);
    }
    EXPECT_EQ(zutl::String("zutl_StringStringMap"), zusl::StringMap<zutl::String>().internalTypeName());
}

TEST(MapTest, BinaryFormsMatchTheLayout)
{
    zusl::StringMap<zutl::String> strings;
    strings["a"] = "xy";
    const std::vector<uint8_t> stringBytes = binaryOf(strings);
    // Count 1, key length 1, "a" with its NUL, value length 2, "xy" with its NUL: 4 + 4 + 2 + 4 +
    // 3 = 17 bytes.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 2, 0, 0, 0, 0x78, 0x79, 0}), stringBytes);
    EXPECT_EQ(17u, strings.getBinLength());
    ZU_EXPECT_GOLDEN("zusl_StringMap_a_xy.bin", stringBytes);

    zusl::IntMap<zutl::String> ints;
    ints[7] = "a";
    const std::vector<uint8_t> intBytes = binaryOf(ints);
    // An IntMap key is a plain 4-byte little-endian integer with no length and no NUL, so this
    // form has 14 bytes.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0x61, 0}), intBytes);
    ZU_EXPECT_GOLDEN("zusl_IntMap_7_a.bin", intBytes);

    // An empty map is only its count.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), binaryOf(zusl::StringMap<zutl::Integer>()));
    EXPECT_EQ(4u, zusl::IntMap<zutl::Double>().getBinLength());
}

TEST(MapTest, ReadsBackWhatItWrote)
{
    zusl::StringMap<zutl::Double> doubles;
    doubles["pi"] = 3.25;
    doubles["e"] = -2.5;
    zusl::StringMap<zutl::Double> back;
    back["old"] = 1.0;
    EXPECT_EQ(doubles.getBinLength(), readFrom(back, binaryOf(doubles)));
    EXPECT_EQ(doubles, back);

    zusl::IntMap<zutl::ElapsedTime> times;
    times[3] = zutl::ElapsedTime(1500);
    times[-1] = zutl::ElapsedTime(-7);
    zusl::IntMap<zutl::ElapsedTime> timesBack;
    EXPECT_EQ(times.getBinLength(), readFrom(timesBack, binaryOf(times)));
    ASSERT_EQ(2u, timesBack.size());
    EXPECT_EQ(1500, timesBack[3].mMilliseconds);
    EXPECT_EQ(-7, timesBack[-1].mMilliseconds);
}

TEST(MapTest, KeysAreOrderedByteWiseAndBySignedValue)
{
    zusl::StringMap<zutl::Integer> strings;
    strings["ab"] = 3;
    strings["a"] = 2;
    strings["B"] = 1;
    std::vector<std::string> order;
    for (const auto& entry : strings)
        order.push_back(entry.first);
    // Byte order puts the upper-case "B" before "a", and a key before the longer keys that start
    // with it.
    EXPECT_EQ((std::vector<std::string>{"B", "a", "ab"}), order);
    zusl::StringMap<zutl::Integer> back;
    readFrom(back, binaryOf(strings));
    // Writing the map that was read back gives the same bytes, so the order survives the round
    // trip.
    EXPECT_EQ(binaryOf(strings), binaryOf(back));

    zusl::IntMap<zutl::String> ints;
    ints[3] = "c";
    ints[-1] = "a";
    ints[0] = "b";
    std::vector<int> keys;
    for (const auto& entry : ints)
        keys.push_back(entry.first);
    EXPECT_EQ((std::vector<int>{-1, 0, 3}), keys);
    const std::vector<uint8_t> bytes = binaryOf(ints);
    // Byte 4, right after the count, is the low byte of the first key.
    EXPECT_EQ(0xFF, bytes[4]);  // -1 comes first
}

TEST(MapTest, CountOfZeroOrBelowEmptiesTheMap)
{
    // Count 0, count -1, and the most negative count followed by bytes that stay unread; each form
    // reads exactly its 4 count bytes.
    const std::vector<uint8_t> forms[] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80, 1, 2, 3}};
    for (const auto& form : forms) {
        zusl::StringMap<zutl::String> m;
        m["k"] = "v";
        EXPECT_EQ(4u, readFrom(m, form));
        EXPECT_TRUE(m.empty());
    }
}

TEST(MapTest, DuplicateKeyKeepsTheFirstValueAndCountsBothEntries)
{
    const std::vector<uint8_t> form = {2, 0, 0, 0,                        // count
                                       1, 0, 0, 0, 0x6B, 0, 1, 0, 0, 0,   // "k": 1
                                       1, 0, 0, 0, 0x6B, 0, 2, 0, 0, 0};  // "k": 2
    zusl::StringMap<zutl::Integer> m;
    // Both entries count as read, but the second insert finds "k" taken and keeps the first value.
    EXPECT_EQ(form.size(), readFrom(m, form));
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(1, m["k"].getValue());
}

TEST(MapTest, RejectsHostileForms)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {{}, "no bytes"},
        {{1, 0, 0}, "short count"},
        {{1, 0, 0, 0}, "count without entries"},
        {{0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0x61, 0, 1, 0, 0, 0}, "huge count"},
        {{1, 0, 0, 0, 9, 0, 0, 0, 0x61, 0}, "key length beyond the bytes"},
        {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0}, "key length that wraps"},
        {{1, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0x61, 0}, "key length that wraps with the header"},
        {{1, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 1, 0}, "value cut short"},
        {{1, 0, 0, 0, 1, 0, 0, 0, 0x61}, "key without its NUL"},
    };
    for (const Case& c : cases) {
        zusl::StringMap<zutl::Integer> m;
        m["old"] = 1;
        EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(m, c.bytes); })) << c.why;
        // Emptied first, whatever follows; the huge count keeps its one entry.
        EXPECT_LE(m.size(), 1u) << c.why;
        EXPECT_EQ(0u, m.count("old")) << c.why;
    }
}

TEST(MapTest, EntriesReadBeforeAFailureStay)
{
    // Count 2; key 5 with value "a" is read whole, then key 6 is cut to two bytes, so the read
    // fails with entry 5 kept.
    const std::vector<uint8_t> form = {2, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 6, 0};
    zusl::IntMap<zutl::String> m;
    EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(m, form); }));
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("a", m[5]);
}

TEST(MapTest, AReaderThatConsumesNothingFailsTheMap)
{
    // A huge count and one key, 1; the value reader consumes nothing, and the map stays empty
    // rather than gaining entry 1.
    const std::vector<uint8_t> form = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 9, 9};
    zusl::IntMap<zutest::ZeroReader> m;
    EXPECT_EQ(kFromBinFailedText, raisedText([&] { readFrom(m, form); }));
    EXPECT_TRUE(m.empty());
}

TEST(MapTest, EachEntryIsReadIntoAFreshValue)
{
    // Entry 1 sets 42; entry 2's reader leaves its value alone.
    const std::vector<uint8_t> form = {2, 0, 0, 0, 1, 0, 0, 0, 1, 42, 0, 0, 0, 2, 0, 0, 0, 0};
    zusl::IntMap<zutest::Sticky> m;
    EXPECT_EQ(form.size(), readFrom(m, form));
    ASSERT_EQ(2u, m.size());
    // Entry 2 holds -1, not 42, so it was not read into entry 1's value object.
    EXPECT_EQ(42, m[1].mValue);
    EXPECT_EQ(-1, m[2].mValue);
}

TEST(MapTest, StringMapXmlCarriesTheKeysAsDisplayNames)
{
    const std::string ns = " xmlns:zu=\"http://settings.invalid/SettingsSchema\"";
    zusl::StringMap<zutl::String> m;
    // The root carries the namespace declaration, and the output ends with a newline.
    EXPECT_EQ("<zutl_StringStringMap" + ns + "></zutl_StringStringMap>\n", m.toXML());
    m["k"] = "a<b";
    m["e"] = "";
    m["q\"<"] = "v";
    // Items come in key order, an empty value gives a self-closing item, and the "<" in a value is
    // escaped.
    EXPECT_EQ("<m" + ns + "><item zu:displayName=\"e\"/><item zu:displayName=\"k\">a&lt;b</item>" +
                  "<item zu:displayName=\"q\"<\">v</item></m>\n",
              m.toXML("m"));
    // A null tag name gives an empty string.
    EXPECT_EQ("", m.toXML(nullptr));

    zusl::StringMap<zutl::Integer> ints;
    ints["n"] = -3;
    EXPECT_EQ("<i" + ns + "><item zu:displayName=\"n\">-3</item></i>\n", ints.toXML("i"));
}

TEST(MapTest, StringMapFromXmlOfAnEmptyDocumentKeepsTheEntries)
{
    zusl::StringMap<zutl::String> m;
    m["k"] = "v";
    // The parse yields no document, so fromXML answers false and leaves the old entry alone.
    EXPECT_FALSE(m.fromXML("<m><item zu:displayName=\"x\">y</item></m>"));
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("v", m["k"]);
}

TEST(MapTest, IntMapHasNoXmlForm)
{
    zusl::IntMap<zutl::String> m;
    // The message names the map's type name and is matched whole, path prefix included.
    EXPECT_EQ(kMapPath + " (286): zutl_StringIntMap::toXML - not defined for this type of map.",
              raisedText([&] { m.toXML(); }));
    EXPECT_EQ(kMapPath + " (286): zutl_StringIntMap::toXML - not defined for this type of map.",
              raisedText([&] { m.toXML("t"); }));
    m[1] = "a";
    EXPECT_EQ(kMapPath + " (297): zutl_StringIntMap::fromXML - not defined for this type of map.",
              raisedText([&] { m.fromXML("<t/>"); }));
    // The failed fromXML leaves the entry in place.
    EXPECT_EQ(1u, m.size());
}

TEST(MapTest, ConstAccessRaisesForAnAbsentKey)
{
    zusl::StringMap<zutl::String> m;
    m["a"] = "1";
    const zusl::StringMap<zutl::String>& view = m;
    EXPECT_EQ("1", view["a"]);
    // Const access raises for an absent key instead of inserting it, so the size stays 1.
    EXPECT_EQ(kMapPath + " (423): zutl_StringStringMap::operator[] - no such key in the map.",
              raisedText([&] { view["b"]; }));
    EXPECT_EQ(1u, m.size());
    EXPECT_EQ("", m["b"]);  // the inserting access creates a default value
    EXPECT_EQ(2u, m.size());
}

TEST(MapTest, PeekInsertAndErase)
{
    zusl::IntMap<zutl::String> m;
    // insert returns a std::map-style pair: the flag is false for a taken key, and the iterator
    // points at the entry that was kept.
    EXPECT_TRUE(m.insert(zutl::Integer(1), zutl::String("one")).second);
    const auto again = m.insert(zutl::Integer(1), zutl::String("uno"));
    EXPECT_FALSE(again.second);
    EXPECT_EQ("one", again.first->second);
    m[2] = "two";
    m[3] = "three";

    zutl::String out("unchanged");
    // For a missing key, peek returns out as it was; for a found key, it copies the value into out
    // and returns it.
    EXPECT_EQ("unchanged", m.peek(9, out));
    EXPECT_EQ("two", m.peek(2, out));
    EXPECT_EQ("two", out);

    // erase returns the entry after the erased one, or end() after the last.
    auto next = m.erase(m.find(2));
    ASSERT_NE(m.end(), next);
    EXPECT_EQ(3, next->first);
    EXPECT_EQ(m.end(), m.erase(m.find(3)));
    EXPECT_EQ(1u, m.size());
}

TEST(MapTest, CopiesAreIndependentAndSurviveAFileRoundTrip)
{
    zusl::StringMap<zutl::String> m;
    m["a"] = "1";
    zusl::StringMap<zutl::String> copy(m);
    copy["b"] = "2";
    EXPECT_EQ(1u, m.size());
    m = copy;
    zusl::StringMap<zutl::String>& self = m;  // self-assignment, through a name the compiler does not flag
    m = self;
    // The self-assignment left both entries in place.
    EXPECT_EQ(2u, m.size());

    const std::string dir = zutest::makeTempDir();
    const std::string path = dir + "/map.bin";
    // toFile and fromFile carry the binary form through a file in a folder from makeTempDir.
    ASSERT_TRUE(m.toFile(path.c_str()));
    zusl::StringMap<zutl::String> back;
    EXPECT_TRUE(back.fromFile(path.c_str()));
    EXPECT_EQ(m, back);
    zusl::StringMap<zutl::Integer> other;
    // A file written by a map of String values is refused by a map of Integer values.
    EXPECT_FALSE(other.fromFile(path.c_str()));
    remove(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
