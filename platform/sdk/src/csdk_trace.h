// Optional trace of the kit's calls: one line per call, appended to a file
// and flushed at once, so the lines survive a signal that ends the program.
// Safe to use from the kit's callback thread and the caller's thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace csdksim {

class Trace {
public:
    // Opens path for appending (an empty path closes the trace). Reopens only
    // when the path changes. False when the file cannot be opened.
    bool open(const std::string& path);
    bool enabled() const { return mFile != nullptr; }
    // Writes one line made from a format of the kit's own (never outside text;
    // pass that as an argument through quoted()).
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Outside text in double quotes with anything unprintable escaped, or
    // (null) for a null pointer.
    static std::string quoted(const char* text);

private:
    std::mutex mMutex;
    std::FILE* mFile = nullptr;
    std::string mPath;
};

}  // namespace csdksim
