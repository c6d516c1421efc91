/*
 * Quotes outside text for log lines and builds applyConfig's one-line messages. quotedForLog and
 * programLine write unsafe bytes through appendEscaped as a backslash, x and two hex digits.
 * quotedWithin measures escaped widths to choose how many bytes quotedForLog keeps. refusalLine
 * prefixes "success=false: " and hands the text to programLine.
 */
#include "cgiRefusal.h"

namespace cgi {

namespace {

void appendEscaped(std::string& out, unsigned char b)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

bool escaped(unsigned char b) { return b < 0x20 || b > 0x7E || b == '"' || b == '\\'; }

}  // namespace

std::string quotedWithin(const std::string& text, size_t room)
{
    static const size_t kQuotes = 2, kCut = 3;
    size_t whole = kQuotes;
    size_t kept = 0;  // bytes that fit with "..." after them
    for (size_t i = 0; i < text.size(); ++i) {
        // An escaped byte costs four output bytes and any other byte one. whole is the full quoted
        // length; kept is the longest prefix that still leaves room for the three dots. For
        // example, with room 10 and "abcdefghi", whole reaches 11, and kept stops at 5, giving
        // "abcde" quoted plus dots in 10 bytes.
        whole += escaped(static_cast<unsigned char>(text[i])) ? 4 : 1;
        if (whole + kCut <= room)
            kept = i + 1;
    }
    return quotedForLog(text, whole <= room ? text.size() : kept);
}

std::string quotedForLog(const std::string& text, size_t max)
{
    std::string out = "\"";
    const size_t n = text.size() < max ? text.size() : max;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (escaped(b))
            appendEscaped(out, b);
        else
            out += static_cast<char>(b);
    }
    out += '"';
    if (text.size() > max)
        out += "...";
    return out;
}

std::string refusalLine(const std::string& program, const std::string& reason)
{
    return programLine(program, "success=false: " + reason);
}

std::string programLine(const std::string& program, const std::string& text)
{
    const std::string whole = "applyConfig: " + (program.empty() ? std::string("no program") : program) + ": " + text;
    static const char kCut[] = "...\n";
    // room is the limit less the four bytes of the dots and line feed. cut records the last length
    // within it, so a cut line never passes kMaxRefusalLineBytes even though an escape adds four
    // bytes at once.
    const size_t room = kMaxRefusalLineBytes - (sizeof kCut - 1);
    std::string line;
    size_t cut = 0;  // bytes of line that leave room for kCut
    for (const char c : whole) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E)
            appendEscaped(line, b);
        else
            line += c;
        if (line.size() <= room)
            cut = line.size();
        // A line that fits whole, its line feed included, is kept whole.
        if (line.size() + 1 > kMaxRefusalLineBytes) {
            line.resize(cut);
            return line + kCut;
        }
    }
    return line + "\n";
}

}  // namespace cgi
