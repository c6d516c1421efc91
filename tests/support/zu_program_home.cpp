/*
 * Builds a throwaway program home for tests: a temporary root holding <name>/html and events, plus
 * the path of a trace file inside the root. The constructor makes the folders and keeps every path
 * empty if any step fails. The destructor removes the root unless ZU_KEEP_TEMP is exactly "1".
 * writeSettings merges changes into a full default key set and writes it as tagged text into the
 * html folder. environment() gives a child the entries that point it at these paths. The remaining
 * readers return trace lines, sorted event file names, numbered event files and html files.
 */
#include "zu_program_home.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zu_test_support.h"

namespace zutest {

// Reads in binary mode, so NUL and carriage-return bytes are kept. It fails only when the file
// cannot be opened, and text is then left untouched.
bool readTextFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// close flushes the buffer, so a failed open, write or flush all show up in the returned state.
bool writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

// Errors, including a path that does not exist, are ignored.
void removeTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

ProgramHome::ProgramHome(const std::string& name)
{
    const std::string root = makeTempDir();
    if (root.empty())
        return;
    const std::string home = root + "/" + name;
    const std::string html = home + "/html";
    const std::string events = root + "/events";
    // Stops at the first mkdir that fails and removes the root. The members then stay empty.
    if (mkdir(home.c_str(), 0755) != 0 || mkdir(html.c_str(), 0755) != 0 || mkdir(events.c_str(), 0755) != 0) {
        removeTree(root);
        return;
    }
    mRoot = root;
    mHome = home;
    mHtml = html;
    mEvents = events;
    // Only the trace path is stored here; this code does not create the file.
    mTrace = root + "/kit.trace";
}

ProgramHome::~ProgramHome()
{
    const char* keep = std::getenv("ZU_KEEP_TEMP");
    if (!mRoot.empty() && !(keep && std::strcmp(keep, "1") == 0))
        removeTree(mRoot);
}

std::map<std::string, std::string> ProgramHome::completeSettings()
{
    return {
        {"video_resolution", "320x240"},
        {"max_width", "100"},
        {"max_height", "100"},
        {"min_width", "5"},
        {"min_height", "11"},
        {"min_distance", "0"},
        {"min_age", "0"},
        {"min_age_unit", "seconds"},
        {"alarm_interval", "0"},
        {"alarm_interval_unit", "seconds"},
        {"sensitivity", "50"},
        {"light_sensitivity", "50"},
    };
}

// std::map iterates in key order, so the elements come out sorted by name. Example: {"a","1"}
// gives "<Settings>\n  <a>1</a>\n</Settings>\n".
std::string ProgramHome::settingsText(const std::map<std::string, std::string>& keys)
{
    std::string text = "<Settings>\n";
    for (const auto& kv : keys)
        text += "  <" + kv.first + ">" + kv.second + "</" + kv.first + ">\n";
    return text + "</Settings>\n";
}

// Changes are applied before drops, so a key named in both ends up removed. Changes may also add
// keys that are not in the defaults.
bool ProgramHome::writeSettings(const std::map<std::string, std::string>& changes,
                                const std::vector<std::string>& drop) const
{
    std::map<std::string, std::string> keys = completeSettings();
    for (const auto& kv : changes)
        keys[kv.first] = kv.second;
    for (const std::string& k : drop)
        keys.erase(k);
    return writeHtmlFile("settings_xml.txt", settingsText(keys));
}

bool ProgramHome::writeHtmlFile(const std::string& name, const std::string& text) const
{
    return ok() && writeTextFile(mHtml + "/" + name, text);
}

std::vector<std::string> ProgramHome::environment(const std::vector<std::string>& extra) const
{
    // A session name of its own makes the kit start its clock and counters
    // afresh even in a process that ran the kit before.
    static std::atomic<int> sessions{0};
    std::vector<std::string> env = {
        "CS_APP_HOME=" + mHome,
        "TZ=UTC0",
        "CSDK_SIM_TRACE=" + mTrace,
        "CSDK_SIM_EVENT_DIR=" + mEvents,
        "CSDK_SIM_SESSION=" + mRoot + "#" + std::to_string(++sessions),
    };
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Splits at line feeds. A trace file that is missing or unreadable gives an empty list.
std::vector<std::string> ProgramHome::traceLines() const
{
    std::vector<std::string> lines;
    std::string text;
    if (!readTextFile(mTrace, text))
        return lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// compare(0, size, prefix) matches lines that begin with prefix. An empty prefix matches every
// line.
std::vector<std::string> ProgramHome::traceLinesStarting(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& l : traceLines())
        if (l.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(l);
    return lines;
}

// Sorting by name puts the zero-padded event files in numeric order. A missing folder gives an
// empty list.
std::vector<std::string> ProgramHome::eventFiles() const
{
    std::vector<std::string> names;
    DIR* d = opendir(mEvents.c_str());
    if (!d)
        return names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool ProgramHome::readEvent(int n, std::string& text) const
{
    char name[32];
    // For example, n = 7 gives "event_000007.txt". Numbers wider than six digits just produce
    // longer names.
    std::snprintf(name, sizeof name, "event_%06d.txt", n);
    return readTextFile(mEvents + "/" + name, text);
}

bool ProgramHome::readEventTime(std::string& text) const { return readHtmlFile("event_time.json", text); }

bool ProgramHome::readHtmlFile(const std::string& name, std::string& text) const
{
    return readTextFile(mHtml + "/" + name, text);
}

}  // namespace zutest
