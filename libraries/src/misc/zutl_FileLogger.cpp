#include "zutl_FileLogger.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zutl_RegularFile.h"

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
    // Only a regular file, opened without blocking: a FIFO that no one reads
    // would otherwise hold this thread, and with it every stop, for ever.
    struct stat info;
    bool notRegular = false;
    const int fd = openRegularFile(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND, info, &notRegular);
    if (fd < 0) {
        if (notRegular && !mNotRegularShown) {
            mNotRegularShown = true;
            const String notice = format(
                LOG_WARN, String::fromFormat("Log file %s is not a regular file: logging to standard output only.\n",
                                             fileName.c_str()));
            fwrite(notice.data(), 1, notice.size(), stdout);
            fflush(stdout);
        }
        return true;
    }
    // At the limit the file starts again: emptied only now that it is known
    // to be a regular file, and the line becomes its first.
    if (static_cast<int64_t>(info.st_size) >= sizeLimit && ftruncate(fd, 0) != 0) {
        close(fd);
        return true;
    }
    FILE* file = fdopen(fd, "a");
    if (!file) {
        close(fd);
        return true;
    }
    fwrite(line.data(), 1, line.size(), file);
    fflush(file);
    fclose(file);
    return true;
}

}  // namespace zutl
