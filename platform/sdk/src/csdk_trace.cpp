/*
 * Appends trace lines to a file under a mutex, flushing each line, and quotes outside text for
 * those lines.
 */
#include "csdk_trace.h"

#include <cstdarg>

namespace csdksim {

bool Trace::open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // No reopen for an unchanged open path or when closing an already closed trace. A failed open
    // clears mPath, so the same path is retried later.
    if (path == mPath && (mFile != nullptr || path.empty()))
        return true;
    if (mFile)
        std::fclose(mFile);
    mFile = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    mPath = mFile ? path : std::string();
    return mFile != nullptr || path.empty();
}

void Trace::line(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mFile)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(mFile, format, args);
    va_end(args);
    std::fputc('\n', mFile);
    std::fflush(mFile);
}

std::string Trace::quoted(const char* text)
{
    if (!text)
        return "(null)";
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Control bytes, bytes 0x7f and up, quote and backslash become \xNN; a tab becomes \x09.
        if (*p < 0x20 || *p >= 0x7f || *p == '"' || *p == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", *p);
            out += esc;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

}  // namespace csdksim
