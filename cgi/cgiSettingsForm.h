// The settings form of the camera's web page as applyConfig stores it: the
// text of the settings file (and of its JSON form), and the check that keeps
// a form from writing a file the analytics programs would read differently.
//
// The file holds every field raw, unescaped ("<Settings>", one
// "  <key>value</key>" line per field in key order, "</Settings>"): the zone
// and line values are XML fragments. Nothing can be escaped, since the
// programs' reader decodes nothing, so a form is refused unless
//   - it has at least one field (the file is replaced whole) and at most
//     kMaxFormFields fields;
//   - every key is 1..kMaxKeyBytes ASCII letters, digits, "_" or "-";
//   - no key or value holds a zero byte;
//   - a value other than zones and line holds no "<" and at most
//     kMaxPlainValueBytes bytes;
//   - a non-empty zones or line value is a fragment the programs accept;
//   - the programs' own reader reads the file text back to the same fields
//     (a value of only bytes up to 0x20 counting as empty).
// Plain functions; no state.
#pragma once

#include <cstddef>
#include <string>

#include "SettingsFile.h"
#include "cgiCommon.h"

namespace cgi {

const size_t kMaxFormFields = 64;
const size_t kMaxKeyBytes = 60;
const size_t kMaxPlainValueBytes = 255;

// True for a value of bytes up to 0x20 only, which the programs' reader
// takes as empty.
bool readsAsEmpty(const zutl::String& text);

// The settings file's text for the fields.
zutl::String settingsText(const Fields& fields);

// The JSON form: "{", a line feed, one item per field joined by "," and a
// line feed, then "}" and a line feed. An item is the quoted key, ": " and
// the value: a value in braces or brackets raw and followed by a line feed,
// any other quoted. Backslashes and double quotes in quoted texts escaped.
zutl::String settingsJson(const Fields& fields);

// True when the form may be stored; else false with a short reason. The
// file's text is read back with the programs' reader; readBack, when given,
// receives what that reader makes of it, for checkProgramCanStart.
bool checkSettingsForm(const Fields& fields, std::string* reason = nullptr, SettingsMap* readBack = nullptr);

// True when the named analytics program could start from settings, the form
// as checkSettingsForm read it back: held to the keys its start-up cannot do
// without (video_resolution, and its zones or line: SettingsStart.h). Else
// false with the key that would stop it. A form that would stop the program
// is refused rather than stored and signalled, since the program would then
// stay down until the file is mended by hand.
bool checkProgramCanStart(const SettingsMap& settings, const std::string& program, std::string* reason = nullptr);

}  // namespace cgi
