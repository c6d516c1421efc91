#include "zutl_FileLogger.h"

#include <stdio.h>
#include <sys/stat.h>

namespace zutl {

const char* const FileLogger::TIME_FORMAT = "%H:%M:%S.%s %m-%d-%y";

FileLogger::FileLogger(const String& fileName, int sizeLimit)
    : Logger(TIME_FORMAT), mFileName(fileName), mSizeLimit(sizeLimit)
{
}

FileLogger::FileLogger() : Logger(TIME_FORMAT), mFileName(), mSizeLimit(1048576) {}

FileLogger::FileLogger(const FileLogger& other) : Logger(TIME_FORMAT)
{
    std::lock_guard<std::mutex> guard(other.mSettingsLock);
    mFileName = other.mFileName;
    mSizeLimit = other.mSizeLimit;
}

FileLogger& FileLogger::operator=(const FileLogger& other)
{
    if (this == &other) {
        return *this;
    }
    String fileName;
    int32_t sizeLimit;
    {
        std::lock_guard<std::mutex> guard(other.mSettingsLock);
        fileName = other.mFileName;
        sizeLimit = other.mSizeLimit;
    }
    std::lock_guard<std::mutex> guard(mSettingsLock);
    mFileName = fileName;
    mSizeLimit = sizeLimit;
    return *this;
}

FileLogger::~FileLogger()
{
    // output() belongs to this class: write out the queue while it exists.
    stop(ElapsedTime(static_cast<int64_t>(15000)));
}

bool FileLogger::output(const LogType&, const String& line)
{
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);

    String fileName;
    int32_t sizeLimit;
    {
        std::lock_guard<std::mutex> guard(mSettingsLock);
        fileName = mFileName;
        sizeLimit = mSizeLimit;
    }
    if (fileName.empty()) {
        return true;
    }
    struct stat info;
    int64_t size = stat(fileName.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    // At the limit the file starts again: "w" empties it.
    FILE* file = fopen(fileName.c_str(), size < sizeLimit ? "a" : "w");
    if (file) {
        fwrite(line.data(), 1, line.size(), file);
        fflush(file);
        fclose(file);
    }
    return true;
}

}  // namespace zutl
