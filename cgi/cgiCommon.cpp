/*
 * Reads a CGI request's form fields from the query string or a POST body into Fields, and refuses
 * oversized or truncated input with a reason the caller can log. parseGet and parsePost both clear
 * the fields first and then share parseFields, which splits on '&' and '=' and url-decodes each
 * side. readContentLength checks the announced body length against kMaxRequestBytes before any
 * byte of the body is read.
 */
#include "cgiCommon.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cgiRefusal.h"
#include "zutl_Url.h"

namespace cgi {

namespace {

// Stores the reason only when the caller asked for one, and always returns false so that callers
// can return its result directly.
bool refuse(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return false;
}

}  // namespace

void parseFields(const char* text, size_t length, Fields& fields)
{
    fields.clear();
    if (!text)
        return;
    // Stops at the first NUL within length, so anything after an embedded zero byte is ignored.
    const size_t end = strnlen(text, length);
    size_t start = 0;
    while (start < end) {
        const char* amp = static_cast<const char*>(memchr(text + start, '&', end - start));
        const size_t stop = amp ? static_cast<size_t>(amp - text) : end;
        if (stop > start) {
            const std::string piece(text + start, stop - start);
            const size_t eq = piece.find('=');
            // A piece without '=' gives its whole text as both key and value: "debug" becomes key
            // "debug" with value "debug".
            std::string key = eq == std::string::npos ? piece : piece.substr(0, eq);
            const std::string value = eq == std::string::npos ? piece : piece.substr(eq + 1);
            // Keys are lower-cased before decoding, so an encoded "%41" still decodes to an
            // uppercase "A".
            for (char& c : key)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            fields.insert(zutl::url::decode(key, false), zutl::url::decode(value, false));
        }
        // Stepping past the '&' skips empty pieces such as those in "a=1&&b=2". After the last
        // piece, stop + 1 exceeds end and the loop ends.
        start = stop + 1;
    }
}

bool parseGet(Fields& fields, std::string* reason)
{
    fields.clear();
    const char* query = std::getenv("QUERY_STRING");
    if (!query)
        return true;
    // Scanning at most one byte past the cap is enough to detect an over-long query without
    // reading all of it.
    const size_t length = strnlen(query, kMaxRequestBytes + 1);
    if (length > kMaxRequestBytes)
        return refuse(reason, "the query is longer than 65536 bytes (64 KiB): send a shorter form");
    parseFields(query, length, fields);
    return true;
}

bool readContentLength(const char* text, size_t& length)
{
    length = 0;
    if (!text)
        return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    // A sign is accepted, so "-0" gives a length of 0, but any negative nonzero length is refused
    // below.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    // Digits counted without overflow: anything past the cap is refused.
    size_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<size_t>(*p - '0');
        // Checking after every digit keeps n from wrapping: "70000" is refused at its fifth digit.
        if (n > kMaxRequestBytes)
            return false;
    }
    if (negative && n > 0)
        return false;
    length = n;
    return true;
}

bool parsePost(Fields& fields, int in, std::string* reason)
{
    fields.clear();
    size_t length = 0;
    const char* announced = std::getenv("CONTENT_LENGTH");
    if (!readContentLength(announced, length)) {
        if (!announced)
            return refuse(reason, "a POST without CONTENT_LENGTH: the web server must pass the body's length");
        return refuse(reason, "CONTENT_LENGTH " + quotedForLog(announced) +
                                  " is no length from 0 to 65536 (64 KiB): send a body of at most 64 KiB");
    }
    // The extra zero byte keeps the text terminated even when the body fills the buffer.
    std::vector<char> body(length + 1, 0);
    size_t got = 0;
    // read(2), not stdio: a buffered reader would take bytes past the body.
    while (got < length) {
        const ssize_t n = read(in, body.data() + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input, or a read error other than an interruption, stops the loop; the shortfall
        // is then refused below.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < length)
        return refuse(reason, "the body ended after " + std::to_string(got) + " of the " + std::to_string(length) +
                                  " bytes of its CONTENT_LENGTH: send the whole body, or the body's own length");
    parseFields(body.data(), length, fields);
    return true;
}

}  // namespace cgi
