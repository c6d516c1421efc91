#include "zutl_ReplaceFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zutl {

const char* const kTemporaryPrefix = ".zu_tmp_";

namespace {

// mkstemp's six characters.
const size_t kUniqueChars = 6;

bool writeAll(int fd, const unsigned char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool replaceFile(const char* path, const void* data, size_t length)
{
    return replaceFile(path, data, length, kTemporaryPrefix);
}

bool replaceFile(const char* path, const void* data, size_t length, const char* tempPrefix)
{
    if (!path || !*path || (length > 0 && !data) || !tempPrefix || std::strchr(tempPrefix, '/'))
        return false;
    const std::string target(path);
    if (target[target.size() - 1] == '/')
        return false;
    const std::string::size_type slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    // A short name of its own, so that a long target name cannot push it past
    // the name limit.
    std::string pattern = folder + (slash == std::string::npos ? "/" : "") + tempPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // Held until the descriptor is closed, after the rename: the lock tells
    // removeStaleTemporaries that this file's writer is alive.
    bool ok = flock(fd, LOCK_EX) == 0 && fchmod(fd, 0644) == 0 &&
              writeAll(fd, static_cast<const unsigned char*>(data), length) && fsync(fd) == 0;
    if (ok && rename(name.data(), path) != 0)
        ok = false;
    if (!ok)
        unlink(name.data());
    // The bytes reached the disk (fsync) before the rename.
    close(fd);
    return ok;
}

size_t removeStaleTemporaries(const char* folder, const char* tempPrefix)
{
    if (!folder || !tempPrefix || !*tempPrefix)
        return 0;
    DIR* dir = opendir(folder);
    if (!dir)
        return 0;
    const int dirFd = dirfd(dir);
    const size_t prefixLength = std::strlen(tempPrefix);
    size_t removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, tempPrefix, prefixLength) != 0 || std::strlen(name) != prefixLength + kUniqueChars)
            continue;
        bool unique = true;
        for (size_t i = prefixLength; i < prefixLength + kUniqueChars; ++i)
            unique = unique && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        if (!unique)
            continue;
        // Without blocking on a FIFO, and never through a link.
        const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        // The lock is free only when no writer holds the file; the name must
        // still lead to the file that was checked.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && unlinkat(dirFd, name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

}  // namespace zutl
