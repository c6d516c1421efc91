// Runs an analytics program's own part of one start-up pass in process, as
// the shared start-up loop does (readGeometry, then configure, in one
// context), with a logger that keeps the lines, for the tests of each
// program's pass. Header-only: only tests that link the application core
// include it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProgramPass.h"
#include "SettingsFile.h"
#include "zu_memory_logger.h"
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

template <class Pass>
struct ConfiguredPass {
    explicit ConfiguredPass(SettingsMap s) : settings(std::move(s))
    {
        PassContext context(&logger, settings, "");
        geometryError = pass.readGeometry(context);
        if (geometryError != nullptr)
            return;
        configureError = pass.configure(context);
        params = context.params;
        grace = context.gracePeriod;
    }

    // The messages of the lines logged at one level, in order.
    std::vector<std::string> lines(const char* level = "INFO")
    {
        // The logger writes the level padded to four characters and a blank.
        std::string tag = level;
        tag.resize(4, ' ');
        tag += ' ';
        std::vector<std::string> out;
        for (std::string line : logger.lines()) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (line.compare(0, tag.size(), tag) == 0)
                out.push_back(line.substr(tag.size()));
        }
        return out;
    }
    // The value of the first echo line with this label ("" when none).
    std::string echo(const std::string& label)
    {
        for (const std::string& line : lines())
            if (line.size() > 27 && line.compare(0, label.size(), label) == 0 && line[label.size()] == ' ')
                return line.substr(27);
        return std::string();
    }
    // The rule of spies entry n, as its holder keeps it.
    template <class Rule>
    const Rule& rule(size_t n = 0) const
    {
        auto at = params.spies.begin();
        std::advance(at, static_cast<std::ptrdiff_t>(n));
        return dynamic_cast<const Rule&>(*at->getSpy());
    }

    SettingsMap settings;
    MemoryLogger logger;
    Pass pass;
    const char* geometryError = nullptr;
    const char* configureError = nullptr;
    PipelineParams params;
    zutl::ElapsedTime grace;
};

}  // namespace zutest
