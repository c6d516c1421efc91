// A started logger that keeps every line it writes, for tests that check what
// a stage or a rule logged. Header-only: it needs the toolkit's logger, which
// every test program that uses it links.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "zutl_ElapsedTime.h"
#include "zutl_Logger.h"
#include "zutl_String.h"

namespace zutest {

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
    // The lines written since the last take (or the start), after the
    // queue was written out; they are no longer kept.
    std::vector<std::string> take()
    {
        pumpNow(5000);
        std::lock_guard<std::mutex> guard(mLock);
        std::vector<std::string> taken;
        taken.swap(mLines);
        return taken;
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
