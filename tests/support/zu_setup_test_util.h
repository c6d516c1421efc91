// Helpers for the tests of the analytics programs' own start-up parts: the
// settings map that loading a settings file leaves (the complete test
// settings with changes), and the lines a setup would log. Header-only: the
// start-up code comes from the application core, which only those tests link.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ProgramSetup.h"
#include "SettingsFile.h"
#include "zu_program_home.h"

namespace zutest {

// ProgramHome::completeSettings() with changes applied and the keys of drop
// left out.
inline SettingsMap settingsMap(const std::map<std::string, std::string>& changes = {},
                               const std::vector<std::string>& drop = {})
{
    std::map<std::string, std::string> keys = ProgramHome::completeSettings();
    for (const auto& kv : changes)
        keys[kv.first] = kv.second;
    for (const std::string& k : drop)
        keys.erase(k);
    SettingsMap settings;
    for (const auto& kv : keys)
        settings[kv.first] = kv.second;
    return settings;
}

// The texts of the setup's lines of one level, in order.
inline std::vector<std::string> linesOf(const ProgramSetup& setup, zutl::LogType level)
{
    std::vector<std::string> out;
    for (const auto& line : setup.lines)
        if (line.first == level)
            out.push_back(line.second);
    return out;
}

// The value of the first INFO line whose label is label ("" when none).
inline std::string echoValue(const ProgramSetup& setup, const std::string& label)
{
    for (const std::string& line : linesOf(setup, zutl::LOG_INFO))
        if (line.size() > 27 && line.compare(0, label.size(), label) == 0 && line[label.size()] == ' ')
            return line.substr(27);
    return std::string();
}

}  // namespace zutest
