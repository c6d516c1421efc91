// The target of applyConfig's redirect: the page that sent the form, as its
// Referer names it, with the query parameter "success" set to the outcome.
//
// The page's address is kept as the browser sent it: its other query
// parameters byte for byte and in their order (a parameter without "=" and
// escapes such as %3D included), its fragment at the end. Only the
// parameters named "success" (the name read as a page reads it, %73 for "s"
// and all) change: the first takes the new value in its place, the others
// are left out, and without one "success=<word>" ends the query. Empty
// pieces of the query ("&&") are left out. Every byte that is no visible
// ASCII character (control bytes, CR and LF among them, blanks and bytes
// above 127) is sent as "%" and two upper-case hexadecimal digits, so that
// no referrer can end the Location header or add one.
#pragma once

#include <string>

namespace cgi {

std::string redirectTarget(const std::string& referrer, const std::string& word);

}  // namespace cgi
