// zutl::FileLogger: the logger that writes every line to standard output and
// to a log file of limited size. Each line is appended to the file, which is
// opened and closed for every line; when the file has reached the size limit
// before a line, it is emptied and the line becomes its first. The file may
// thus grow past the limit by one line. A file that cannot be opened or
// written loses the line there only; standard output still gets it. The
// path is written only while it names a regular file, and never waited on:
// a FIFO, a device, a folder or a socket (or a link to one) gets nothing,
// which one WARN line on standard output says, the first time.
//
// Line form: "%H:%M:%S.%s %m-%d-%y" (milliseconds for %s), a space, the level
// padded to four characters, a space and the message with its line feed.
//
// The destructor writes out the queue and stops the thread within 15 s.
#pragma once

#include <cstdint>
#include <mutex>

#include "zutl_Logger.h"

namespace zutl {

class FileLogger : public Logger {
public:
    // fileName empty: standard output only. sizeLimit in bytes.
    FileLogger(const String& fileName, int sizeLimit);
    // No file and a limit of 1048576 bytes.
    FileLogger();
    // A new logger (own thread, not started; own empty queue) with the same
    // file name and size limit.
    FileLogger(const FileLogger& other);
    // Copies the file name and the size limit.
    FileLogger& operator=(const FileLogger& other);
    ~FileLogger() override;

    // Writes one line; always true.
    bool output(const LogType& level, const String& line) override;

private:
    static const char* const TIME_FORMAT;

    mutable std::mutex mSettingsLock;  // file name and limit may be assigned while the thread writes
    String mFileName;
    int32_t mSizeLimit;
    bool mNotRegularShown = false;  // the logger thread's alone
};

}  // namespace zutl
