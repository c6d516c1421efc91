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
}

}  // namespace
