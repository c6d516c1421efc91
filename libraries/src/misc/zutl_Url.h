// zutl::url: a parsed URL (scheme, user, password, host, port, path and query
// parameters) with its percent decoding and encoding.
//
// All texts are held decoded; the path has no leading "/"; port is -1 when
// the text names none; parameters map each query key to one value (a later
// duplicate wins). Parsing never fails: a text that does not fit gives the
// empty url or drops the offending query piece. The text form escapes the
// reserved characters of each part, "%" and every control byte (below 0x20,
// and 0x7F) as "%" and two upper-case hexadecimal digits, so it never holds a
// raw control byte and parses back to the same bytes. Copies are member-wise
// and independent; no locking.
#pragma once

#include "zusl_Map.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

namespace zutl {

class url {
public:
    url();
    // The url that parse(text) gives.
    url(const String& text);
    url(const url& other);
    url& operator=(const url& other);
    virtual ~url();

    static url parse(const String& text);

    // Percent decoding: each "%" with two characters after it becomes one
    // byte (from the hexadecimal digits that follow it; none gives 0). With
    // plus, a "+" outside the escapes becomes a blank. Texts shorter than 3
    // characters come back unchanged.
    static String decode(const String& text, bool plus);

    // Percent encoding of the characters of reserved, of "%" and of control
    // bytes, each as "%" and two upper-case hexadecimal digits.
    static String encode(const String& text, const char* reserved);

    // The text form of parameters: key=value items joined by "&".
    String query() const;

    // The text form of the whole url; the empty url gives the empty text.
    operator String() const;

    String scheme;
    String host;
    String user;
    String password;
    Integer port;
    String path;
    zusl::StringMap<String> parameters;
};

}  // namespace zutl
