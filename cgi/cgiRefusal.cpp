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

}  // namespace

std::string quotedForLog(const std::string& text, size_t max)
{
    std::string out = "\"";
    const size_t n = text.size() < max ? text.size() : max;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b > 0x7E || b == '"' || b == '\\')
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
    const size_t room = kMaxRefusalLineBytes - (sizeof kCut - 1);
    std::string line;
    for (const char c : whole) {
        const unsigned char b = static_cast<unsigned char>(c);
        const size_t before = line.size();
        if (b < 0x20 || b > 0x7E)
            appendEscaped(line, b);
        else
            line += c;
        if (line.size() > room) {
            line.resize(before);
            return line + kCut;
        }
    }
    return line + "\n";
}

}  // namespace cgi
