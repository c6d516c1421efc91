// The line applyConfig writes to its standard error (which the web server
// hands on to its own standard error or a file of its own) for every request
// it answers with success=false: the program and what to change; and the
// line of a note on the way (the camera kit could not be asked). Outside text (a value, a
// field name, a file name, CONTENT_LENGTH, the working folder) reaches the
// line only through quotedForLog, bounded and with every byte that is not
// visible ASCII escaped, so that one refusal is one line whatever the form
// held. Plain functions; no state.
#pragma once

#include <cstddef>
#include <string>

namespace cgi {

// Bytes of outside text that quotedForLog keeps (before escaping).
const size_t kMaxQuotedBytes = 60;
// Bytes of a whole line, its line feed included.
const size_t kMaxRefusalLineBytes = 1024;

// text between double quotes: at most max of its bytes, "..." after the
// quote when it held more; a byte below 0x20 or above 0x7E, a double quote
// and a backslash written as "\x" and two hexadecimal digits.
std::string quotedForLog(const std::string& text, size_t max = kMaxQuotedBytes);

// text quoted as quotedForLog writes it, with as many of its bytes as keep
// the result (quotes and "..." included) within room bytes, for a text that
// is kept whole where the line has room for it. At least the two quotes.
std::string quotedWithin(const std::string& text, size_t room);

// "applyConfig: " program (or "no program" when empty) ": " text and a line
// feed. Any byte of either that is not visible ASCII or a blank is escaped
// as quotedForLog does; a line that would pass kMaxRefusalLineBytes is cut
// and ends in "...".
std::string programLine(const std::string& program, const std::string& text);

// programLine with "success=false: " and the reason.
std::string refusalLine(const std::string& program, const std::string& reason);

}  // namespace cgi
