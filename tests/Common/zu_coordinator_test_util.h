// In-process Coordinator tests against the stand-in kit: a program home with
// its kit environment set in this process (and taken back at the end), and
// a started Coordinator on it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "Coordinator.h"
#include "KitStart.h"
#include "zu_memory_logger.h"
#include "zu_program_home.h"

namespace zutest {

// Sets the home's kit variables (and CS_APP_HOME) in this process for the
// life of the object. Made before any logger thread starts, since setenv is
// not safe while other threads read the environment.
class KitEnvironment {
public:
    explicit KitEnvironment(const ProgramHome& home, const std::vector<std::string>& extra = {})
    {
        for (const std::string& entry : home.environment(extra)) {
            const size_t eq = entry.find('=');
            const std::string name = entry.substr(0, eq);
            setenv(name.c_str(), entry.substr(eq + 1).c_str(), 1);
            mNames.push_back(name);
        }
        fillProgramKitSettings("MotionWarden", "/dev/null");
        Coordinator::clearRequests();
    }
    ~KitEnvironment()
    {
        for (const std::string& name : mNames)
            unsetenv(name.c_str());
        Coordinator::clearRequests();
    }
    KitEnvironment(const KitEnvironment&) = delete;
    KitEnvironment& operator=(const KitEnvironment&) = delete;

private:
    std::vector<std::string> mNames;
};

// Lines of the logger that hold the text.
inline std::vector<std::string> linesWith(MemoryLogger& logger, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : logger.lines())
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    return out;
}

}  // namespace zutest
