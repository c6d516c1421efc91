/*
 * Checks zutl::String, a text type with a binary serialized form, an XML form, tokenizing,
 * joining, number and bool parsing, formatting, HTML escaping, element replacement, and whole-file
 * reading and writing. binOf sizes a buffer from getBinLength and checks that toBin fills it
 * exactly. fromBinMessage checks that a failing fromBin leaves the old text in place and returns
 * the error text. StringFileTest gives each file test a fresh temporary folder and removes the
 * target file and the folder afterwards.
 */
#include "zutl_String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zu_bounded_call.h"
#include "zu_test_support.h"
#include "zutl_Exception.h"
#include "zutl_Integer.h"

namespace {

using zutl::String;

// The buffer is sized by getBinLength, and toBin must report writing exactly that many bytes.
std::vector<uint8_t> binOf(const zusl::Serializable& s)
{
    std::vector<uint8_t> out(s.getBinLength());
    EXPECT_EQ(out.size(), s.toBin(out.data()));
    return out;
}

// Starting from "keep" lets a failed fromBin be checked for leaving the old text. The function
// returns the exception text, or a marker when nothing was raised.
std::string fromBinMessage(const std::vector<uint8_t>& bytes, uint32_t length)
{
    String s("keep");
    try {
        s.fromBin(bytes.data(), length);
    } catch (const zutl::Exception& e) {
        EXPECT_EQ("keep", s);
        return e.what();
    }
    return "(no exception)";
}

// The binary form is a 4-byte little-endian length (3), the three characters and a NUL, so 4 + 3 +
// 1 = 8 bytes, and fromBin reports consuming all 8.
TEST(StringTest, BinaryFormIsLengthTextAndNul)
{
    const String abc("abc");
    EXPECT_EQ(8u, abc.getBinLength());
    const std::vector<uint8_t> bytes = binOf(abc);
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00}), bytes);
    ZU_EXPECT_GOLDEN("zutl_String_abc.bin", bytes);

    String back;
    EXPECT_EQ(8u, back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ("abc", back);
    EXPECT_EQ(501u, back.getTypeId());
    EXPECT_EQ("zutl_String", back.getTypeName());
}

// The length word 3 takes 'a', NUL and 'c' as text, and the NUL at offset 7 ends it. The trailing
// 0x77 is not consumed, so fromBin returns 8.
TEST(StringTest, FromBinTakesLengthWordAndKeepsEmbeddedNul)
{
    const std::vector<uint8_t> bytes = {0x03, 0, 0, 0, 'a', 0, 'c', 0, 0x77};
    String s;
    EXPECT_EQ(8u, s.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(std::string("a\0c", 3), s);
}

TEST(StringTest, FromBinRejectsShortOrUnterminatedInput)
{
    // Cut-off lengths: 3 is too short for the length word, 4 has the word but no text, and 7 lacks
    // the NUL. The length word 0xFFFFFFFF exceeds the 6 bytes given, and noNul has 'd' where the
    // NUL belongs.
    const std::vector<uint8_t> abc = {0x03, 0, 0, 0, 'a', 'b', 'c', 0};
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    const std::vector<uint8_t> noNul = {0x03, 0, 0, 0, 'a', 'b', 'c', 'd'};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        uint32_t length;
    } const cases[] = {
        {"no length word", &abc, 3},       {"length word only", &abc, 4},     {"text cut short", &abc, 7},
        {"length beyond input", &huge, 6}, {"no terminating NUL", &noNul, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ("zusl::Serializable::fromBin() - Failed!", fromBinMessage(*c.bytes, c.length)) << c.name;
}

// "<" becomes "&lt;". Empty text gives a self-closed element, a null name gives empty output, and
// with no name the type name is used.
TEST(StringTest, XmlFormEscapesTextAndUsesEmptyElement)
{
    EXPECT_EQ("<name>a&lt;b</name>", String("a<b").toXML("name"));
    EXPECT_EQ("<name/>", String().toXML("name"));
    EXPECT_EQ("", String("x").toXML(nullptr));
    EXPECT_EQ("<zutl_String>x</zutl_String>", String("x").toXML());
}

// With only the text given, fromXML returns true and empties the string instead of reading "text".
TEST(StringTest, FromXmlWithNullIteratorGivesEmptyTextAndTrue)
{
    String s("before");
    EXPECT_TRUE(s.fromXML("<a>text</a>"));
    EXPECT_EQ("", s);
}

// The cases show that empty pieces at edges or between delimiters are dropped and that an empty
// delimiter set keeps the whole text. A quoted run keeps its delimiters and quotes, a
// backslash-escaped quote does not close the run, and an unclosed quote runs to the end. Each
// character of " -" splits, and a piece is cut at an embedded NUL, so "a\0b" yields "a".
TEST(StringTest, TokenizeDropsEmptyPiecesAndKeepsQuotedRuns)
{
    struct Case {
        std::string text;
        const char* delimiters;
        const char* quotes;
        std::vector<String> tokens;
    } const cases[] = {
        {",a,,b,", ",", "", {"a", "b"}},
        {"a", ",", "", {"a"}},
        {"", ",", "", {}},
        {"a,b", "", "", {"a,b"}},
        {"x,\"a,b\",y", ",", "\"", {"x", "\"a,b\"", "y"}},
        {"x,\"a\\\",b\",y", ",", "\"", {"x", "\"a\\\",b\"", "y"}},
        {"x,\"open,run", ",", "\"", {"x", "\"open,run"}},
        {"-c 8.000000 -b 1", " -", "", {"c", "8.000000", "b", "1"}},
        {std::string("a\0b,c", 5), ",", "", {"a", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tokens, String(c.text).tokenize(c.delimiters, c.quotes)) << c.text;
        // The static overload appends to the vector it is given, so "first" stays in front.
        std::vector<String> appended{"first"};
        String::tokenize(String(c.text), c.delimiters, appended, c.quotes);
        std::vector<String> want{"first"};
        want.insert(want.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(want, appended) << c.text;
    }
}

TEST(StringTest, FindAllSkipsDelimitersInsideQuotes)
{
    // The commas at 1 and 7 lie outside quotes; the one at 4 lies inside "a,b".
    EXPECT_EQ((std::vector<size_t>{1, 7}), String("x,\"a,b\",y").findAll(",", "\""));
    // A delimiter that is also a quote character opens a run.
    EXPECT_EQ((std::vector<size_t>{}), String("'a'b").findAll("'", "'"));
}

TEST(StringTest, BackslashNearEndOfQuotedRunRaisesOutOfRange)
{
    EXPECT_THROW(String("\"a\\,").tokenize(",", "\""), std::out_of_range);
    EXPECT_THROW(String("x,\"a\\,").tokenize(",", "\""), std::out_of_range);
    // With no delimiter after it the run is never looked at.
    EXPECT_EQ(std::vector<String>{"x,\"a\\"}, String("x,\"a\\").tokenize(";", "\""));
}

TEST(StringTest, JoinWritesElementsWithSeparator)
{
    // join writes any element type the container holds. The set orders "a" before "b", uint32_t's
    // maximum prints unsigned, and zutl::Integer keeps its sign.
    EXPECT_EQ("a, b, c", String::join(std::vector<String>{"a", "b", "c"}, ", "));
    EXPECT_EQ("", String::join(std::vector<String>{}, ","));
    EXPECT_EQ("solo", String::join(std::list<String>{"solo"}, ","));
    EXPECT_EQ("a;b", String::join(std::set<String>{"b", "a"}, ";"));
    EXPECT_EQ("1-4294967295", String::join(std::list<uint32_t>{1u, 4294967295u}, "-"));
    EXPECT_EQ("-3,7", String::join(std::vector<zutl::Integer>{-3, 7}, ","));
}

TEST(StringTest, ToBoolAcceptsWordsAndNonZeroNumbers)
{
    // Any non-zero number counts as true, including a leading blank, a negative value or one past
    // the int range. Words match without regard to case, while unknown words and the empty text
    // give false.
    for (const char* yes : {"Yes", "ON", "t", "7", " 1", "TRUE", "y", "-3", "99999999999"})
        EXPECT_TRUE(String(yes).toBool()) << yes;
    for (const char* no : {"false", "no", "off", "0", "", "abc", "n"})
        EXPECT_FALSE(String(no).toBool()) << no;
}

// toInt reads leading digits after blanks and a sign and saturates at the 32-bit limits, for
// example 9999999999 → 2147483647. toUnsignedInt gives 0 for negatives and caps at the same
// 2147483647.
TEST(StringTest, NumbersReadAsOnThe32BitCamera)
{
    struct Case {
        const char* text;
        int asInt;
        unsigned int asUnsigned;
    } const cases[] = {
        {"-5", -5, 0u},
        {"42abc", 42, 42u},
        {"9999999999", 2147483647, 2147483647u},
        {"-9999999999", -2147483647 - 1, 0u},
        {"  +17", 17, 17u},
        {"abc", 0, 0u},
        {"", 0, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.asInt, String(c.text).toInt()) << c.text;
        EXPECT_EQ(c.asUnsigned, String(c.text).toUnsignedInt()) << c.text;
    }
}

TEST(StringTest, DerivedTexts)
{
    // abbreviate(5) keeps 2 characters plus "..." to make 5 in all. Below 3 there is no room for
    // "...", so the result is empty, and a limit at or above the size keeps the whole text.
    EXPECT_EQ("ab...", String("abcdefgh").abbreviate(5));
    EXPECT_EQ("", String("abcdefgh").abbreviate(2));
    EXPECT_EQ("abcdefgh", String("abcdefgh").abbreviate(8));
    EXPECT_EQ("abcdefgh", String("abcdefgh").abbreviate(static_cast<size_t>(-1)));
    EXPECT_EQ("...", String("abcdefgh").abbreviate(3));
    // padEnd fills up to the width but never cuts a longer text.
    EXPECT_EQ("ab...", String("ab").padEnd(5, '.'));
    EXPECT_EQ("abcdef", String("abcdef").padEnd(5, '.'));
    // extract takes the text from the first "[" up to the next "]", and gives "" when either mark
    // is missing.
    EXPECT_EQ("yz", String("x[yz]w]").extract("[", "]"));
    EXPECT_EQ("", String("xyz").extract("[", "]"));
    EXPECT_EQ("", String("x[yz").extract("[", "]"));
    EXPECT_EQ("a b", String(" \t\r\na b\n ").trim());
    EXPECT_EQ("", String(" \t\r\n").trim());
    EXPECT_EQ("abc-1", String("aBC-1").toLower());
    EXPECT_EQ("ABC-1", String("aBc-1").toUpper());
    // toLower stops at the embedded NUL, so "Ab\0C" becomes "ab".
    EXPECT_EQ("ab", String(std::string("Ab\0C", 4)).toLower());
    // sanitize keeps only the characters in the allowed set, and a null set keeps none.
    EXPECT_EQ("a1 b", String::sanitize(" a!1 b?", "ab1 "));
    EXPECT_EQ("", String::sanitize("xyz", nullptr));
    EXPECT_TRUE(String("prefix-rest").hasPrefix("prefix"));
    EXPECT_TRUE(String("x").hasPrefix(""));
    EXPECT_FALSE(String("pre").hasPrefix("prefix"));
}

TEST(StringTest, CaseInsensitiveComparison)
{
    EXPECT_EQ(0, String("Hello").iCompare("hELLO"));
    EXPECT_LT(String("apple").iCompare("Banana"), 0);
    EXPECT_GT(String("b").iCompare("A"), 0);
}

TEST(StringTest, HtmlEscapingRoundTripsAndNeverRescans)
{
    // encodeHtml does not recognise existing entities: "&lt;" is escaped again to "&amp;lt;".
    EXPECT_EQ("&amp;lt; &lt;&gt;&apos;&quot;", String::encodeHtml("&lt; <>'\""));
    EXPECT_EQ("a<b>&'\"", String::decodeHtml(String::encodeHtml("a<b>&'\"")));
    // A replacement goes on after the text it inserted: "&amp;amp;" loses
    // one level only.
    EXPECT_EQ("&amp;", String::decodeHtml("&amp;amp;"));
    EXPECT_EQ("&amp;amp;", String::encodeHtml("&amp;"));
}

// A nested run of same-named elements is replaced as one, from the outer opening to its matching
// close. A self-closed element is replaced, the longer name "bb" is left alone, and attributes or
// a newline before "/>" are allowed. An unmatched opening stays while a complete element after it
// is replaced, and an unterminated tag is kept.
TEST(StringTest, ReplaceElementCountsNestingAndSkipsLongerNames)
{
    struct Case {
        const char* text;
        const char* want;
    } const cases[] = {
        {"a<b>1<b>2</b></b>c<b/>d<bb>e", "aXcXd<bb>e"},
        {"", ""},
        {"<b x='1'>in</b>", "X"},
        {"<b x='1'/>tail", "Xtail"},
        {"<b\n/>", "X"},
        {"<b>open<b/>", "<b>openX"},
        {"<b>open <b>in</b>", "<b>open X"},
        {"<b attr", "<b attr"},
        {"no tags", "no tags"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, String(c.text).replaceElement("b", "X")) << c.text;
}

TEST(StringTest, ReplaceElementHandlesManyUnbalancedOpeningsWithoutRecursion)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "<b>";
    // None of the 5000 openings has a close, so the text comes back unchanged, and the call must
    // finish at this depth.
    EXPECT_EQ(text, String(text).replaceElement("b", "X"));
}

TEST(StringTest, IsNumericFollowsBlanksSignsAndOnePoint)
{
    struct Case {
        const char* text;
        bool numeric;
        bool integer;
    } const cases[] = {
        {" -12 ", true, true}, {"3.5", true, false}, {"-", true, true},       {".", true, false}, {"1 2", false, true},
        {"1e5", false, true},  {"+-1", false, true}, {"1.2.3", false, false}, {"", false, true},  {"  ", false, true},
    };
    for (const Case& c : cases) {
        // integer starts as the opposite of the expected value, so the check proves that isNumeric
        // set it. It is checked only when the text is numeric.
        bool integer = !c.integer;
        EXPECT_EQ(c.numeric, String(c.text).isNumeric(integer)) << c.text;
        if (c.numeric) {
            EXPECT_EQ(c.integer, integer) << c.text;
        }
    }
}

TEST(StringTest, FormattingConstructors)
{
    // fromFormat follows printf formatting, and the 5000-character result shows the output is not
    // held to a fixed size.
    EXPECT_EQ("7-x-2.50", String::fromFormat("%d-%s-%.2f", 7, "x", 2.5));
    EXPECT_EQ("-12", String::fromInteger(-12));
    EXPECT_EQ("2.500", String::fromFloat(2.5f, 3));
    const std::string longText(5000, 'q');
    EXPECT_EQ(longText, String::fromFormat("%s", longText.c_str()));
    // The text ends at its first NUL, as the C string it is formatted as.
    const String cut = String::fromFormat("a%cb", 0);
    EXPECT_EQ(1u, cut.size());
    EXPECT_EQ("a", cut);
    EXPECT_EQ(0u, String::fromFormat("%s", "").size());
}

TEST(StringTest, FormattingAroundTheStackBuffer)
{
    // 63 characters fit the first pass, 64 and more take the second.
    for (size_t length : {size_t(62), size_t(63), size_t(64), size_t(65), size_t(200)}) {
        const std::string text(length, 'w');
        EXPECT_EQ(text + "7", String::fromFormat("%s%d", text.c_str(), 7)) << length;
        // A NUL ends the text on either path.
        EXPECT_EQ(text, String::fromFormat("%s%cz", text.c_str(), 0)) << length;
    }
}

// fromFloat writes what printf writes for the float's value, for every
// decimal count 0 to 9, whichever way it gets there.
TEST(StringTest, FloatDecimalsMatchPrintf)
{
    // Reference text comes from snprintf on the float widened to double. 512 bytes hold the
    // longest case, FLT_MAX with 12 decimals.
    auto printed = [](float value, int decimals) {
        char text[512];
        snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        return std::string(text);
    };
    // The memcpy reinterprets a 32-bit pattern as a float, so subnormal and other exact bit
    // patterns can be built.
    auto fromBits = [](uint32_t bits) {
        float value;
        memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.5f, 2.5f, -2.5f, 0.25f, 0.125f, 0.0625f, 0.3f, 0.1f,
                                 30.0f, 12.5f,
                                 // Halves at the sixth decimal (ties) and their neighbours.
                                 0.0000005f, 0.0000015f, 0.0000025f, 1.0000005f, 0.4999995f,
                                 // Where the exact path ends (2^31) and beyond.
                                 2147483520.0f, 2147483648.0f, -2147483648.0f, 4294967296.0f, 3.4028235e38f,
                                 // Subnormal and smallest normal values.
                                 fromBits(1), fromBits(0x007FFFFFu), fromBits(0x00800000u), fromBits(0x80000001u),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Every exponent with pseudo-random significands, the same on every target.
    uint32_t state = 99;
    for (uint32_t biased = 0; biased < 256; ++biased)
        for (int k = 0; k < 200; ++k) {
            // A fixed-seed linear congruential step makes the same sequence on every run. The mask
            // keeps the sign and significand bits, and biased << 23 sets the 8 exponent bits.
            state = state * 1664525u + 1013904223u;
            values.push_back(fromBits((state & 0x807FFFFFu) | (biased << 23)));
        }
    // Values of k / 2^m near ties for few decimals.
    for (uint32_t k = 0; k < 4096; ++k)
        values.push_back(static_cast<float>(k) / 1024.0f);
    for (float v : values)
        for (int decimals = 0; decimals <= 9; ++decimals)
            ASSERT_EQ(printed(v, decimals), String::fromFloat(v, decimals)) << std::hexfloat << v << " " << decimals;
    // Decimal counts outside 0 to 9 go to printf as they are.
    EXPECT_EQ(printed(1.0f / 3.0f, 12), String::fromFloat(1.0f / 3.0f, 12));
    EXPECT_EQ(printed(2.5f, -1), String::fromFloat(2.5f, -1));
}

TEST(StringTest, EnvironmentLookup)
{
    unsetenv("ZU_STRING_TEST_UNSET");
    // An unset variable gives the empty text, and a set one gives its value.
    EXPECT_EQ("", String::fromEnvVarible("ZU_STRING_TEST_UNSET"));
    setenv("ZU_STRING_TEST_SET", "/opt/app", 1);
    EXPECT_EQ("/opt/app", String::fromEnvVarible("ZU_STRING_TEST_SET"));
}

TEST(StringTest, CopyStringCutsAndTerminates)
{
    char buffer[8];
    // Filling the buffer with 'z' first means the STREQ checks prove that copyString wrote the
    // terminating NUL. It copies at most the count given and returns how many characters it
    // copied.
    memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(3u, String("abcdef").copyString(buffer, 3));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(2u, String("ab").copyString(buffer, 7));
    EXPECT_STREQ("ab", buffer);
}

TEST(StringTest, ConversionsAndConcatenation)
{
    const String s("hi");
    // The conversion to SmartArray<char> includes the terminating NUL, so "hi" gives 3 elements.
    zutl::SmartArray<char> chars = s;
    ASSERT_EQ(3u, chars.size());
    EXPECT_STREQ("hi", chars.get());
    EXPECT_EQ("hi!", s + "!");
    EXPECT_EQ("hi-hi", s + "-" + s);
    EXPECT_EQ("hiho", s + std::string("ho"));
    // A null C string, in construction or in assignment, gives the empty text.
    EXPECT_EQ("", String(static_cast<const char*>(nullptr)));
    String assigned("x");
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ("", assigned);
}

class StringFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = zutest::makeTempDir();
        ASSERT_FALSE(mDir.empty());
        mPath = mDir + "/settings.txt";
    }
    void TearDown() override
    {
        unlink(mPath.c_str());
        rmdir(mDir.c_str());
    }
    std::string mDir;
    std::string mPath;
};

TEST_F(StringFileTest, WritesBareTextAndReadsItBack)
{
    // The text has an embedded NUL at byte 9. The file must hold exactly these 18 bytes, with no
    // length header, and carry mode 0644.
    const String text(std::string("line one\nline\0two\n", 18));
    ASSERT_TRUE(text.toFile(mPath.c_str()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(zutest::readFile(mPath, bytes));
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), bytes);
    struct stat info;
    ASSERT_EQ(0, stat(mPath.c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777u);

    String back("old");
    EXPECT_TRUE(back.fromFile(mPath.c_str()));
    EXPECT_EQ(text, back);

    // Writing a shorter text afterwards replaces the whole file, so nothing of the longer text is
    // left behind.
    ASSERT_TRUE(String("short").toFile(mPath.c_str()));
    EXPECT_TRUE(back.fromFile(mPath.c_str()));
    EXPECT_EQ("short", back);
}

TEST_F(StringFileTest, MissingFileGivesFalseAndEmptyText)
{
    // A failing fromFile returns false and also empties the string.
    String s("old");
    EXPECT_FALSE(s.fromFile((mDir + "/missing").c_str()));
    EXPECT_EQ("", s);
    EXPECT_FALSE(s.fromFile(mDir.c_str()));  // a folder is no file
    EXPECT_EQ("", s);
}

// A FIFO that no one writes held the reader in its open for ever; a device
// is no file to read whole either (/dev/null read as an empty text).
TEST_F(StringFileTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = mDir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Both a FIFO and a device must be refused quickly, with false and an emptied string.
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        String s("old");
        bool read = true;
        EXPECT_TRUE(zutest::endsWithin(10000, {fifo}, [&] { read = s.fromFile(path.c_str()); })) << path;
        EXPECT_FALSE(read) << path;
        EXPECT_EQ("", s) << path;
    }
    unlink(fifo.c_str());
}

TEST_F(StringFileTest, FailedWriteLeavesOldFileAndNoTemporary)
{
    ASSERT_TRUE(String("old").toFile(mPath.c_str()));
    // A missing parent folder makes toFile fail without touching the existing file.
    EXPECT_FALSE(String("new").toFile((mDir + "/no-such-folder/file").c_str()));
    // A folder in the way of the target cannot be replaced by a file.
    const std::string folder = mDir + "/sub";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    EXPECT_FALSE(String("new").toFile(folder.c_str()));
    rmdir(folder.c_str());
    String back;
    EXPECT_TRUE(back.fromFile(mPath.c_str()));
    EXPECT_EQ("old", back);
    // Only the target is left in the folder. (The 64-bit listing: a 32-bit
    // readdir under the emulator fails on the host's 64-bit offsets.)
    std::vector<std::string> names;
    if (DIR* d = opendir(mDir.c_str())) {
        while (dirent64* e = readdir64(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // After the failed writes the folder holds only the target, with no temporary file left over.
    EXPECT_EQ(std::vector<std::string>{"settings.txt"}, names);
}

}  // namespace
