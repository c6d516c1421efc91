// Request parsing: the field rules, the query and the bounded body.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "cgiCommon.h"

namespace {

// Ordinary map type, so that parse results compare against brace-initialised expectations and
// print readably when EXPECT_EQ fails.
typedef std::map<std::string, std::string> Plain;

// Copies every key and value out of cgi::Fields into a Plain map, converting each key and value to
// std::string on the way.
Plain plain(const cgi::Fields& f)
{
    Plain p;
    for (const auto& kv : f)
        p[kv.first] = kv.second;
    return p;
}

// Parses text into a map that already holds a stale entry. No expectation lists that entry, so
// every case also checks that parsing clears earlier content.
Plain parsed(const std::string& text)
{
    cgi::Fields f;
    f.insert(zutl::String("stale"), zutl::String("entry"));  // every parse empties the map first
    cgi::parseFields(text.data(), text.size(), f);
    return plain(f);
}

TEST(CgiFieldsTest, SplitsDecodesAndKeepsTheFirstOfAKey)
{
    struct Case {
        std::string text;
        Plain want;
    };
    // Worked examples: keys are lower-cased, so "A=2" becomes a second "a" and loses to the first,
    // giving a=1. "+" stays a plus and is not turned into a space. A bare "flag" becomes both key
    // and value. A cut-short escape such as "%4" is kept literally. Empty pieces between
    // ampersands are skipped.
    const Case cases[] = {
        {"a=1&A=2", {{"a", "1"}}},
        {"name=John+Smith", {{"name", "John+Smith"}}},
        {"x=%41%42", {{"x", "AB"}}},
        {"%4Eame=v", {{"Name", "v"}}},  // lower-cased before decoding
        {"&&a=1&", {{"a", "1"}}},
        {"flag", {{"flag", "flag"}}},
        {"=x", {{"", "x"}}},
        {"a=", {{"a", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a=%4", {{"a", "%4"}}},
        {"a=ab%4", {{"a", "ab%4"}}},
        {"a=%zz", {{"a", std::string(1, '\0')}}},  // not hexadecimal: a zero byte, refused later
        {"&&&", {}},
        {"", {}},
        {"b=2&a=1&a=3", {{"a", "1"}, {"b", "2"}}},
        {std::string("a=1\0b=2", 7), {{"a", "1"}}},  // a zero byte ends the text
    };
    // SCOPED_TRACE adds the input text to any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.want, parsed(c.text));
    }
}

// Worked trace: "B=4" lower-cases to a duplicate "b" and is dropped. "%42" decodes after
// lower-casing, so it yields "B", which is 0x42 and sorts before every lower-case key. "a" sorts
// before "ab" because it is a prefix of it.
TEST(CgiFieldsTest, KeysAreOrderedByteWise)
{
    cgi::Fields f;
    const std::string text = "b=1&ab=2&a=3&B=4&%42=5";
    cgi::parseFields(text.data(), text.size(), f);
    std::string order;
    for (const auto& kv : f)
        order += static_cast<const std::string&>(kv.first) + ",";
    EXPECT_EQ("B,a,ab,b,", order);  // "B" from %42 stays a capital
}

// The check runs against an exact byte count. "a=" plus kMaxRequestBytes - 2 letters is exactly
// kMaxRequestBytes long and is accepted, while one more byte is refused.
TEST(CgiQueryTest, ReadsQueryAndRefusesOneBeyondTheLimit)
{
    cgi::Fields f;
    // The query is unset first, so that a value from the environment cannot leak into the first
    // case.
    unsetenv("QUERY_STRING");
    EXPECT_TRUE(cgi::parseGet(f));
    EXPECT_TRUE(f.empty());
    setenv("QUERY_STRING", "a=1&b=2", 1);
    EXPECT_TRUE(cgi::parseGet(f));
    EXPECT_EQ((Plain{{"a", "1"}, {"b", "2"}}), plain(f));
    const std::string atLimit = "a=" + std::string(cgi::kMaxRequestBytes - 2, 'x');
    setenv("QUERY_STRING", atLimit.c_str(), 1);
    EXPECT_TRUE(cgi::parseGet(f));
    EXPECT_EQ(cgi::kMaxRequestBytes - 2, f["a"].size());
    setenv("QUERY_STRING", (atLimit + "y").c_str(), 1);
    // The refusal also empties the fields left over from the accepted parse just above.
    EXPECT_FALSE(cgi::parseGet(f));
    EXPECT_TRUE(f.empty());
    // The query is unset again, so that later tests start without it.
    unsetenv("QUERY_STRING");
}

TEST(CgiBodyTest, ContentLengthReadsLikeStrtolWithinTheLimit)
{
    struct Case {
        const char* text;  // null: unset
        bool ok;
        size_t length;
    };
    // Worked examples: leading whitespace and a sign are skipped, as in strtol, and digits stop at
    // the first other byte, so "12abc" gives 12. Any negative value except zero is refused. 65536
    // passes and 65537 fails. A value too large for strtol is refused.
    const Case cases[] = {
        // No length, or no digits: no valid length.
        {nullptr, false, 0},    {"", false, 0},      {"abc", false, 0},
        {"  ", false, 0},       {"+", false, 0},     {"-x5", false, 0},
        {"0", true, 0},         {"  12", true, 12},  {"+12", true, 12},
        {"12abc", true, 12},    {"-0", true, 0},     {"-5", false, 0},
        {"65536", true, 65536}, {"65537", false, 0}, {"99999999999999999999999", false, 0},
        {"\t\n7", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        // The length is seeded with 99, so a success that never writes the length shows up, as in
        // "0" expecting 0.
        size_t length = 99;
        EXPECT_EQ(c.ok, cgi::readContentLength(c.text, length));
        if (c.ok) {
            EXPECT_EQ(c.length, length);
        }
    }
}

// Each test gets a fresh pipe. A closed end is set to -1, so TearDown closes only the ends still
// open and never closes one twice. TearDown also unsets CONTENT_LENGTH, so tests stay independent.
class CgiBodyPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, pipe(mPipe)); }
    void TearDown() override
    {
        for (int fd : mPipe)
            if (fd >= 0)
                close(fd);
        unsetenv("CONTENT_LENGTH");
    }
    // Writes the body and, when closeAfter, ends the input.
    void send(const std::string& body, bool closeAfter = true)
    {
        // The whole body must go in one write call, or the assertion fails.
        ASSERT_EQ(static_cast<ssize_t>(body.size()), write(mPipe[1], body.data(), body.size()));
        // Closing the write end lets readers see end of input. Without it, rest() would block.
        if (closeAfter) {
            close(mPipe[1]);
            mPipe[1] = -1;
        }
    }
    // Reads until read returns 0 or an error, so the write end must already be closed.
    std::string rest()
    {
        std::string r;
        char buf[256];
        ssize_t n;
        while ((n = read(mPipe[0], buf, sizeof buf)) > 0)
            r.append(buf, static_cast<size_t>(n));
        return r;
    }
    int mPipe[2] = {-1, -1};
};

// The announced length of 3 covers only "a=1". The remaining bytes show that parsePost reads no
// further.
TEST_F(CgiBodyPipeTest, ReadsExactlyTheAnnouncedLength)
{
    setenv("CONTENT_LENGTH", "3", 1);
    send("a=1&b=2");
    cgi::Fields f;
    EXPECT_TRUE(cgi::parsePost(f, mPipe[0]));
    EXPECT_EQ((Plain{{"a", "1"}}), plain(f));
    EXPECT_EQ("&b=2", rest());  // the rest stays unread
}

TEST_F(CgiBodyPipeTest, ReadsABodyThatArrivesInPieces)
{
    // Seven bytes are announced, spanning both writes, so the body only parses whole if the reader
    // joins them.
    setenv("CONTENT_LENGTH", "7", 1);
    send("a=1", false);
    send("&b=2");
    cgi::Fields f;
    EXPECT_TRUE(cgi::parsePost(f, mPipe[0]));
    EXPECT_EQ((Plain{{"a", "1"}, {"b", "2"}}), plain(f));
}

TEST_F(CgiBodyPipeTest, RefusesAShortBodyAndBadLengths)
{
    // Three refusals: 10 is longer than the 3 bytes sent before input ends, -1 is negative, and
    // 70000 is over the limit.
    const char* lengths[] = {"10", "-1", "70000"};
    for (const char* l : lengths) {
        SCOPED_TRACE(l);
        setenv("CONTENT_LENGTH", l, 1);
        // Each length gets its own pipe, because a refused attempt may already have read the body.
        int p[2];
        ASSERT_EQ(0, pipe(p));
        ASSERT_EQ(3, write(p[1], "a=1", 3));
        close(p[1]);
        cgi::Fields f;
        f.insert(zutl::String("old"), zutl::String("1"));
        EXPECT_FALSE(cgi::parsePost(f, p[0]));
        EXPECT_TRUE(f.empty());
        close(p[0]);
    }
}

// A body whose length is missing or not a number is refused unread.
TEST_F(CgiBodyPipeTest, LengthMissingOrWithoutDigitsIsRefused)
{
    send("a=1");
    // The cast gives the initializer list one element type, const char*, so that nullptr can sit
    // beside the strings.
    for (const char* length : {"many", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(length ? length : "(unset)");
        if (length)
            setenv("CONTENT_LENGTH", length, 1);
        else
            unsetenv("CONTENT_LENGTH");
        cgi::Fields f;
        f.insert(zutl::String("old"), zutl::String("1"));
        EXPECT_FALSE(cgi::parsePost(f, mPipe[0]));
        EXPECT_TRUE(f.empty());
    }
    // All three bytes are still in the pipe, which proves that no refusal read from it.
    EXPECT_EQ("a=1", rest());
}

}  // namespace
