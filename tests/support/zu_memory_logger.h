// A logger for tests that keeps every line it writes, so that a test can
// look for the lines the code under test logged. Header-only: link zu_core.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"

namespace zutest {

// A started logger that keeps every line it writes.
class MemoryLogger : public zutl::Logger {
public:
    MemoryLogger() : zutl::Logger("") { start(); }
    ~MemoryLogger() override { stop(zutl::ElapsedTime(15000)); }

    bool output(const zutl::LogType&, const zutl::String& line) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLines.push_back(line);
        return true;
    }
    // The lines written so far, after the queue was written out.
    std::vector<std::string> lines()
    {
        pumpNow(5000);
        std::lock_guard<std::mutex> guard(mLock);
        return mLines;
    }
    // How many lines hold the text.
    size_t count(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& line : lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex mLock;
    std::vector<std::string> mLines;
};

}  // namespace zutest
