// The settings form of the camera's web page as applyConfig stores it: the
// text of the settings file (and of its JSON form), the check that keeps a
// form from writing a file the analytics programs would read differently,
// and the judge of whether the program could run from it.
//
// The file holds every field raw, unescaped ("<Settings>", one
// "  <key>value</key>" line per field in key order, "</Settings>"): the zone
// and line values are XML fragments. Nothing can be escaped, since the
// programs' reader decodes nothing, so a form is refused unless
//   - it has at least one field (the file is replaced whole) and at most
//     kMaxFormFields fields;
//   - every key is 1..kMaxKeyBytes of the ASCII bytes of an XML name
//     (letters, digits, "_", "-", "." and ":");
//   - no value holds a zero byte;
//   - a value other than zones and line holds no "<" and at most
//     kMaxPlainValueBytes bytes;
//   - the programs' own reader reads the file text back to the same fields
//     (a value of only bytes up to 0x20 counting as empty).
// Whether a zones or line value is geometry is left to the program's own
// steps (acceptSettingsForm): a program that never reads the key stores it
// as it is.
// Plain functions; no state.
#pragma once

#include <cstddef>
#include <string>

#include "ProgramPass.h"
#include "SettingsFile.h"
#include "cgiCommon.h"

namespace cgi {

const size_t kMaxFormFields = 64;
const size_t kMaxKeyBytes = 60;
const size_t kMaxPlainValueBytes = 255;

// The settings file's text for the fields.
zutl::String settingsText(const Fields& fields);

// The JSON form: "{", a line feed, one item per field joined by "," and a
// line feed, then "}" and a line feed. An item is the quoted key, ": " and
// the value: a value in braces or brackets raw and followed by a line feed,
// any other quoted. Backslashes and double quotes in quoted texts escaped.
zutl::String settingsJson(const Fields& fields);

// True when the file may carry the form; else false with the reason in the
// user's words (applyConfig logs it): what to change in the form. The
// file's text is read back with the programs' reader; readBack, when given,
// receives what that reader makes of it.
bool checkSettingsForm(const Fields& fields, std::string* reason = nullptr, SettingsMap* readBack = nullptr);

// What applyConfig stores: a form that checkSettingsForm lets through and
// from which the named analytics program would start and run its first
// frame with no WARN or ERR line about one of its values, as the program's
// own start-up steps judge it (analyticsProgramRefusal, with the folder above the working
// folder as its home, whose html folder's classifier models it loads as
// MotionWarden does). Else false with the reason in the user's words: the
// key and the value it was sent with (or the model file, by its name in the
// html folder) and what to change, then the program's own line. A form
// that would stop the program is refused
// rather than stored and signalled, since the program would then stay down
// until the file is mended by hand. A check of the frame's pixels (an
// AssetRemoved zone's area) is made at the size the program will run at,
// from the sizes that offeredSizes answers (applyConfig's main asks the
// camera kit, and only when such a check needs them); when they cannot be
// had (offeredSizes empty, answering false or no size), at the form's
// video_resolution.
bool acceptSettingsForm(const Fields& fields, const std::string& program, const OfferedSizes& offeredSizes,
                        std::string* reason = nullptr);

}  // namespace cgi
