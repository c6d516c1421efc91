/*
 * Opens a regular file, checks its size against the caller's bound and against 32 bits, and keeps
 * the descriptor for reading the bytes whole or in consecutive parts.
 */
#include "zutl_WholeFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "zutl_RegularFile.h"

namespace zutl {

WholeFile::~WholeFile()
{
    if (mFd >= 0)
        close(mFd);
}

bool WholeFile::open(const char* path, uint64_t maxLength)
{
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
    // Reset here so that size() and tooLarge() describe only this call.
    mSize = 0;
    mTooLarge = false;
    if (!path)
        return false;
    struct stat info;
    const int fd = openRegularFile(path, O_RDONLY, info);
    if (fd < 0)
        return false;
    if (info.st_size < 0) {
        close(fd);
        return false;
    }
    // mSize is 32 bits wide, so sizes above UINT32_MAX are refused as well.
    if (static_cast<uint64_t>(info.st_size) > maxLength || static_cast<uint64_t>(info.st_size) > UINT32_MAX) {
        close(fd);
        mTooLarge = true;
        return false;
    }
    mFd = fd;
    mSize = static_cast<uint32_t>(info.st_size);
    return true;
}

bool WholeFile::readInto(unsigned char* dest) { return readNext(dest, mSize); }

bool WholeFile::readNext(unsigned char* dest, uint32_t count)
{
    if (mFd < 0)
        return false;
    // No read asks for more than a 32-bit ssize_t can answer.
    const uint32_t kMaxRead = 1u << 30;
    uint32_t done = 0;
    // Short reads continue from done; end of file (0) or an error other than EINTR answers false.
    while (done < count) {
        const ssize_t n = read(mFd, dest + done, count - done < kMaxRead ? count - done : kMaxRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

}  // namespace zutl
