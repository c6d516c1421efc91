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

void (*gCreatedHook)(const char* temporaryPath) = nullptr;

// The folder, open for its lock, or -1 when it cannot be opened (a folder
// this user may not read, which the clean-up cannot scan either).
int openFolder(const char* folder) { return open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool lockFolder(int folderFd, int operation)
{
    while (flock(folderFd, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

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

    // The folder's shared lock is held from before the temporary file has a
    // name until the file is locked, so a clean-up (which takes the folder's
    // lock exclusively) never finds the file unlocked while its writer lives.
    const int folderFd = openFolder(folder.c_str());
    const bool folderLocked = folderFd >= 0 && lockFolder(folderFd, LOCK_SH);
    const int fd = mkstemp(name.data());
    if (fd >= 0 && gCreatedHook)
        gCreatedHook(name.data());
    // Held until the descriptor is closed, after the rename: the lock tells
    // removeStaleTemporaries that this file's writer is alive.
    bool ok = fd >= 0 && flock(fd, LOCK_EX) == 0;
    if (folderLocked)
        flock(folderFd, LOCK_UN);
    if (folderFd >= 0)
        close(folderFd);
    if (fd < 0)
        return false;
    ok = ok && fchmod(fd, 0644) == 0 && writeAll(fd, static_cast<const unsigned char*>(data), length) && fsync(fd) == 0;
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
    // Exclusively, without waiting: while a writer is between creating its
    // file and locking it, this clean-up is left to a later run.
    const int folderFd = openFolder(folder);
    if (folderFd < 0)
        return 0;
    if (!lockFolder(folderFd, LOCK_EX | LOCK_NB)) {
        close(folderFd);
        return 0;
    }
    DIR* dir = fdopendir(folderFd);
    if (!dir) {
        close(folderFd);
        return 0;
    }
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
    // Closing the folder's descriptor releases its lock.
    closedir(dir);
    return removed;
}

void setReplaceFileCreatedHook(void (*hook)(const char* temporaryPath)) { gCreatedHook = hook; }

}  // namespace zutl
