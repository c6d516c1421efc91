// The analytics programs' settings file: a small XML document whose root's
// child elements are the keys. readSettingsText turns such a text into a map
// of key to value text; readSettingsFile finds the file under a home folder
// (the user's "/html/settings_xml.txt", else the shipped
// "/html/default_settings_xml.txt"), reads it and logs what happened.
//
// Values: a key without child elements has its text exactly as written (a
// text of only blanks and control characters reads as empty); a key with
// child elements (zones, a line) has the raw inner XML between the first
// "<key>" of the whole text and the first "</key>" after it. A later key of
// the same name replaces an earlier value. Keys the document lacks stay as
// they were in the map, which is never cleared here.
//
// Bounds: a file above kSettingsFileMaxBytes is refused before it is read;
// the tree parser's limits hold for the document (xml2Tree.h). Plain
// functions; the caller owns the map and the logger (may be null). Any thread,
// one map per call.
#pragma once

#include <cstdint>

#include "zusl_Map.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

typedef zusl::StringMap<zutl::String> SettingsMap;

struct xmlFault;

enum { kSettingsFileMaxBytes = 1024 * 1024 };

// True for a text of only bytes up to 0x20 (blanks, line breaks, control
// characters), which the reader takes as an empty value.
bool readsAsEmpty(const zutl::String& text);

// Parses a settings text into the map. False when the text is not a document
// the tree parser accepts, or holds no element, or has a self-closing root;
// the map is then unchanged. fault, when given, receives the tree parser's
// reason (xml2Tree.h: which bound, in which key), kXmlFaultNone for a
// document it read.
bool readSettingsText(const zutl::String& text, SettingsMap& settings, xmlFault* fault = nullptr);

// Reads home + "/html/settings_xml.txt", or when that cannot be read or is
// empty, home + "/html/default_settings_xml.txt" (logging INFO "No custom
// settings, loading default xml."). A path that is no regular file (a FIFO,
// a folder, a device) counts as missing and is never waited on. Logs ERR "No
// default settings available." when neither holds a byte, ERR "Failed to
// parse xml into a tree." when the chosen file is too large or does not
// parse, and answers false then.
bool readSettingsFile(zutl::Logger* logger, const zutl::String& home, SettingsMap& settings);
