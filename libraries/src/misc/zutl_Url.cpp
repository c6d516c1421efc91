/*
 * Splits a URL text into scheme, user, password, host, port, path and query parameters, and builds
 * the text back from those fields. parse reads every part through decode. Query parts also turn
 * '+' into a blank. operator String escapes each part with encode, using the characters that parse
 * treats as delimiters at that position. A port of -1 marks "no port". Any text that parse cannot
 * place gives back a default url with every field empty.
 */
#include "zutl_Url.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zutl {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of an escape: its two characters read as a hexadecimal number up
// to the first character that is not a digit (none gives 0).
char escapedByte(char c1, char c2)
{
    // Example: "%4G" gives byte 4, "%G1" gives byte 0, and "%41" gives 'A'.
    const int high = hexValue(c1);
    if (high < 0)
        return 0;
    const int low = hexValue(c2);
    if (low < 0)
        return static_cast<char>(high);
    return static_cast<char>(high * 16 + low);
}

void appendLiteral(String& out, const String& text, size_t from, size_t to, bool plus)
{
    for (size_t i = from; i < to; ++i) {
        const char c = text[i];
        out.push_back(plus && c == '+' ? ' ' : c);
    }
}

// The port as a 32-bit strtol reads it (base 10, leading blanks and a sign,
// up to the first non-digit, 0 without digits), clamped like the camera's
// 32-bit long so that both targets agree.
int32_t readPort(const std::string& raw)
{
    // Reading as 64 bits lets out-of-range values be clamped; "99999999999" gives INT32_MAX,
    // "8080x" gives 8080, and "" gives 0.
    const long long value = strtoll(raw.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// A port of -1 is never written back, because operator String adds the port only when it is 0 or
// more.
url::url() : port(-1) {}

url::url(const String& text) : url(parse(text)) {}

url::url(const url& other) = default;

url& url::operator=(const url& other) = default;

url::~url() {}

url url::parse(const String& text)
{
    url u;
    if (text.empty())
        return u;

    size_t pos = 0;
    // The first colon anywhere ends the scheme; "//host:80" gets the scheme "//host", then "80"
    // matches no case below and the result is an empty url.
    const size_t colon = text.find(':');
    if (colon != String::npos) {
        u.scheme = decode(text.substr(0, colon), false);
        pos = colon + 1;
    }

    if (text.compare(pos, 2, "//") == 0) {
        const size_t start = pos + 2;
        size_t end = text.find_first_of("/?", start);
        if (end == String::npos)
            end = text.size();
        size_t hostStart = start;
        const size_t at = text.find('@', start);
        if (at != String::npos && at < end) {
            const size_t userColon = text.find(':', start);
            if (userColon != String::npos && userColon < at) {
                u.user = decode(text.substr(start, userColon - start), false);
                u.password = decode(text.substr(userColon + 1, at - userColon - 1), false);
            } else {
                u.user = decode(text.substr(start, at - start), false);
            }
            hostStart = at + 1;
        }
        const size_t portColon = text.find(':', hostStart);
        if (portColon != String::npos && portColon < end) {
            u.host = decode(text.substr(hostStart, portColon - hostStart), false);
            u.port = readPort(text.substr(portColon + 1, end - portColon - 1));
        } else {
            u.host = decode(text.substr(hostStart, end - hostStart), false);
        }
        if (end == text.size())
            return u;
        pos = end;
    }

    // A text such as "mailto:" has nothing after the scheme and yields an empty url.
    if (pos >= text.size())
        return url();  // nothing after the scheme's colon
    // The path is stored without its leading '/' and is decoded without the '+' rule.
    if (text[pos] == '/') {
        const size_t question = text.find('?', pos + 1);
        if (question == String::npos) {
            u.path = decode(text.substr(pos + 1), false);
            return u;
        }
        u.path = decode(text.substr(pos + 1, question - pos - 1), false);
        pos = question;
    } else if (text[pos] != '?') {
        return url();
    }

    // Pieces split on '&'; a piece without '=' is skipped, only its first '=' splits key from
    // value, and a repeated key keeps the last value; "a=1&b&a=2" gives {a: "2"}.
    size_t start = pos + 1;
    for (;;) {
        const size_t amp = text.find('&', start);
        const size_t pieceEnd = amp == String::npos ? text.size() : amp;
        const size_t eq = text.find('=', start);
        if (eq != String::npos && eq < pieceEnd) {
            const String key = decode(text.substr(start, eq - start), true);
            u.parameters[key] = decode(text.substr(eq + 1, pieceEnd - eq - 1), true);
        }
        if (amp == String::npos)
            break;
        start = amp + 1;
    }
    return u;
}

String url::decode(const String& text, bool plus)
{
    // A text shorter than three characters cannot hold a complete escape and is returned as it is.
    if (text.size() < 3)
        return text;
    String out;
    out.reserve(text.size());
    size_t p = 0;
    for (;;) {
        const size_t percent = text.find('%', p);
        // A '%' with fewer than two characters after it is copied literally; "%41%" decodes to
        // "A%".
        if (percent == String::npos || percent + 2 >= text.size()) {
            appendLiteral(out, text, p, text.size(), plus);
            return out;
        }
        appendLiteral(out, text, p, percent, plus);
        // Escaped bytes skip appendLiteral, so "%2B" stays '+' even when plus is true.
        out.push_back(escapedByte(text[percent + 1], text[percent + 2]));
        p = percent + 3;
    }
}

String url::encode(const String& text, const char* reserved)
{
    static const char kHex[] = "0123456789ABCDEF";
    // With a null reserved set, only control bytes, DEL and '%' are escaped; bytes from 0x80 up
    // and blanks pass unchanged.
    const char* set = reserved ? reserved : "";
    String out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Two digits always: a single digit would merge a following
        // hexadecimal character into the escape.
        if (b < 0x20 || b == 0x7F || c == '%' || strchr(set, c) != nullptr) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

String url::query() const
{
    String out;
    bool first = true;
    for (const auto& entry : parameters) {
        if (!first)
            out += "&";
        first = false;
        // '+' is escaped because parse turns a literal '+' in query parts into a blank;
        // encode("a+b", "&+") gives "a%2Bb".
        out += encode(entry.first, "=&+");
        out += "=";
        out += encode(entry.second, "&+");
    }
    return out;
}

url::operator String() const
{
    String out;
    if (!scheme.empty()) {
        // Escaping ':' keeps parse's first-colon split at the real end of the scheme.
        out += encode(scheme, ":");
        out += ":";
    }
    String authority;
    if (!user.empty()) {
        authority += encode(user, "@:/");
        // The password is written only together with a non-empty user, because parse only reads it
        // before an '@'.
        if (!password.empty()) {
            authority += ":";
            authority += encode(password, "@:/");
        }
        authority += "@";
    }
    // The host escapes the characters that parse uses to end the host or find the userinfo.
    authority += encode(host, "@:/?");
    if (port.getValue() >= 0)
        authority += String::fromFormat(":%d", static_cast<int>(port.getValue()));
    // "//" is added for any non-empty authority, so a port alone also produces one.
    if (!authority.empty()) {
        out += "//";
        out += authority;
    }
    if (!path.empty()) {
        out += "/";
        // A '/' inside the path stays literal, while '?' is escaped so that parse still finds the
        // query at the right place.
        out += encode(path, "?");
    }
    if (!parameters.empty()) {
        out += "?";
        out += query();
    }
    return out;
}

}  // namespace zutl
