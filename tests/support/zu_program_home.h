// A program's world for an end-to-end test: a temporary folder holding
//   <root>/<name>/           the program's home (CS_APP_HOME)
//   <root>/<name>/html/      its html folder (settings, event_time.json)
//   <root>/events/           the kit's event folder, outside html/
//   <root>/kit.trace         the kit's trace file
// with a settings writer, the environment that points a program and the
// stand-in kit at it, and readers for what the program and the kit leave
// there. The folder is removed when the object goes (ZU_KEEP_TEMP=1 keeps it
// for a look after a failure).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zutest {

class ProgramHome {
public:
    // name: the folder that holds html/, which the CGI programs take for the
    // analytics program's name.
    explicit ProgramHome(const std::string& name = "MotionWarden");
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    bool ok() const { return !mRoot.empty(); }
    const std::string& root() const { return mRoot; }
    const std::string& home() const { return mHome; }
    const std::string& html() const { return mHtml; }
    const std::string& eventDir() const { return mEvents; }
    const std::string& tracePath() const { return mTrace; }

    // Settings that every analytics program needs to judge objects: a missing
    // size limit reads as 0 and then the rule ignores every object.
    static std::map<std::string, std::string> completeSettings();

    // The settings file text as the web page's settings program writes it:
    // "<Settings>", one "  <key>value</key>" line per key in key order,
    // "</Settings>", each line ending in a line feed. Values are not escaped.
    static std::string settingsText(const std::map<std::string, std::string>& keys);

    // Writes html/settings_xml.txt from completeSettings() with `changes`
    // applied (an empty value stays as an empty key; a key in `drop` is left
    // out). False when the file cannot be written.
    bool writeSettings(const std::map<std::string, std::string>& changes = {},
                       const std::vector<std::string>& drop = {}) const;
    // Writes a file in html/ (any name, for example default_settings_xml.txt).
    bool writeHtmlFile(const std::string& name, const std::string& text) const;

    // "NAME=value" entries: CS_APP_HOME, TZ=UTC0, CSDK_SIM_TRACE,
    // CSDK_SIM_EVENT_DIR and a kit session of this home's own; then `extra`
    // (CSDK_SIM_SOURCE, CSDK_SIM_PACE, ...).
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // The kit's trace, one entry per line (empty before the first call).
    std::vector<std::string> traceLines() const;
    // Trace lines that start with `prefix`.
    std::vector<std::string> traceLinesStarting(const std::string& prefix) const;
    // Names of the kit's event payload files, sorted (event_000001.txt, ...).
    std::vector<std::string> eventFiles() const;
    // The payload of event file n (from 1); false when it is not there.
    bool readEvent(int n, std::string& text) const;
    // html/event_time.json; false when it is not there.
    bool readEventTime(std::string& text) const;
    // Any file of html/; false when it is not there.
    bool readHtmlFile(const std::string& name, std::string& text) const;

private:
    std::string mRoot, mHome, mHtml, mEvents, mTrace;
};

// A whole file as text; false when it cannot be read.
bool readTextFile(const std::string& path, std::string& text);
// Writes a whole file; false on failure.
bool writeTextFile(const std::string& path, const std::string& text);
// Removes a folder and everything in it.
void removeTree(const std::string& path);

}  // namespace zutest
