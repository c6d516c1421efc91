// The line applyConfig logs for a false answer: one line whatever the outside
// text held, bounded, every byte that is not visible ASCII escaped.
#include <gtest/gtest.h>

#include <string>

#include "cgiRefusal.h"

namespace {

TEST(QuotedForLogTest, EscapesAndBoundsOutsideText)
{
    struct Case {
        std::string text;
        size_t max;
        std::string quoted;
    };
    const Case cases[] = {
        {"320x240", 60, "\"320x240\""},
        {"", 60, "\"\""},
        {"a\r\nb\tc", 60, "\"a\\x0D\\x0Ab\\x09c\""},
        {std::string("x\0y", 3), 60, "\"x\\x00y\""},
        {"say \"hi\" \\ %s", 60, "\"say \\x22hi\\x22 \\x5C %s\""},
        {"caf\xc3\xa9\x7f", 60, "\"caf\\xC3\\xA9\\x7F\""},
        {"abcdef", 3, "\"abc\"..."},
        {"abc", 3, "\"abc\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.quoted, cgi::quotedForLog(c.text, c.max)) << c.text;
}

// A text kept whole where the line has room: as many bytes as fit, escapes
// counted at their width, never split.
TEST(QuotedForLogTest, QuotedWithinKeepsWhatFitsTheRoom)
{
    struct Case {
        std::string text;
        size_t room;
        std::string quoted;
    };
    const Case cases[] = {
        {"cannot open /nonexistent.y4m", 100, "\"cannot open /nonexistent.y4m\""},
        {"abcdef", 8, "\"abcdef\""},  // exactly the room
        {"abcdefg", 8, "\"abc\"..."},
        {"ab\ncd", 10, "\"ab\\x0Acd\""},
        {"ab\ncd", 9, "\"ab\"..."},  // the escape does not fit with "..."
        {"ab\ncdefgh", 12, "\"ab\\x0Ac\"..."},
        {"", 2, "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.quoted, cgi::quotedWithin(c.text, c.room)) << c.text << " in " << c.room;
    const std::string reason = std::string(900, 'r') + " /nonexistent.y4m";
    EXPECT_EQ("\"" + reason + "\"", cgi::quotedWithin(reason, 1000)) << "longer than quotedForLog keeps";
}

TEST(RefusalLineTest, OneBoundedLineOfVisibleAscii)
{
    struct Case {
        std::string program;
        std::string reason;
        std::string line;
    };
    const Case cases[] = {
        {"MotionWarden", "the reason", "applyConfig: MotionWarden: success=false: the reason\n"},
        {"", "x", "applyConfig: no program: success=false: x\n"},
        // A reason that held a raw line feed or escape byte stays one line.
        {"P", "a\nb\x1b[2J", "applyConfig: P: success=false: a\\x0Ab\\x1B[2J\n"},
        // Nor does a byte above 0x7E reach the line as it is.
        {"P", "caf\xC3\xA9 \x7F~", "applyConfig: P: success=false: caf\\xC3\\xA9 \\x7F~\n"},
        {"\xFFP", "\x80", "applyConfig: \\xFFP: success=false: \\x80\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, cgi::refusalLine(c.program, c.reason)) << c.reason;

    const std::string line = cgi::refusalLine("P", std::string(5000, '\n'));
    EXPECT_LE(line.size(), cgi::kMaxRefusalLineBytes);
    EXPECT_GT(line.size(), cgi::kMaxRefusalLineBytes - 8);
    EXPECT_EQ("...\n", line.substr(line.size() - 4));
    EXPECT_EQ(line.size() - 1, line.find('\n'));
    // A cut never splits an escape.
    EXPECT_EQ("\\x0A...\n", line.substr(line.size() - 8));

    // A line that fits, its line feed included, is not cut: 1024 bytes are.
    const std::string head = "applyConfig: P: success=false: ";
    const std::string full = cgi::refusalLine("P", std::string(cgi::kMaxRefusalLineBytes - 1 - head.size(), 'r'));
    EXPECT_EQ(cgi::kMaxRefusalLineBytes, full.size());
    EXPECT_EQ("rrrr\n", full.substr(full.size() - 5));
    const std::string over = cgi::refusalLine("P", std::string(cgi::kMaxRefusalLineBytes - head.size(), 'r'));
    EXPECT_EQ(cgi::kMaxRefusalLineBytes, over.size());
    EXPECT_EQ("r...\n", over.substr(over.size() - 5));
}

}  // namespace
