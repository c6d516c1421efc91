// The form fields of one CGI request as a map: parseGet reads the query text
// (QUERY_STRING), parsePost the request body on standard input (its length in
// CONTENT_LENGTH). Both empty the map first, split the text at "&" (empty
// pieces dropped), take the key before the first "=" and the value after it
// (a piece without "=" is both key and value), lower-case the key's ASCII
// letters and then percent-decode key and value ("+" stays "+"), and keep
// the first value of a repeated key. Keys are ordered byte by byte.
//
// Requests are bounded: a query or body beyond kMaxRequestBytes, a negative
// length, or a body that ends before its announced length is refused, and
// so is a body whose length is missing or holds no digits (a stored form
// that the request never carried would replace the settings with nothing).
// A refused request answers false with the map empty and reads nothing more;
// when a reason is asked for, it says in the user's words what was refused
// (outside text in it bounded and quoted by quotedForLog). No state is kept
// between calls.
#pragma once

#include <cstddef>
#include <string>

#include "zusl_Map.h"
#include "zutl_String.h"

namespace cgi {

const size_t kMaxRequestBytes = 64 * 1024;

typedef zusl::StringMap<zutl::String> Fields;

// Splits text (up to its first zero byte) into fields by the rules above.
void parseFields(const char* text, size_t length, Fields& fields);

// From QUERY_STRING (unset: empty). False when it is refused.
bool parseGet(Fields& fields, std::string* reason = nullptr);

// From the body on the file descriptor in (standard input), of
// CONTENT_LENGTH bytes; never reads beyond them. False when it is refused.
bool parsePost(Fields& fields, int in = 0, std::string* reason = nullptr);

// ASCII letters, digits, "_" and "-": the bytes of a settings key and of a
// program name that the web programs pass on.
inline bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// CONTENT_LENGTH's text read as the C library's strtol reads it (leading
// blanks, a sign, digits up to the first other character). False when it is
// missing (null) or holds no digits, for a negative length and for one
// beyond kMaxRequestBytes.
bool readContentLength(const char* text, size_t& length);

}  // namespace cgi
