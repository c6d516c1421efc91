#include "zutl_ReplaceFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zutl {

namespace {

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
    if (!path || !*path || (length > 0 && !data))
        return false;
    const std::string target(path);
    if (target[target.size() - 1] == '/')
        return false;
    const std::string::size_type slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    // A short name of its own, so that a long target name cannot push it past
    // the name limit.
    std::string pattern = folder + (slash == std::string::npos ? "/" : "") + ".zu_tmp_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, static_cast<const unsigned char*>(data), length) &&
              fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(name.data(), path) != 0)
        ok = false;
    if (!ok)
        unlink(name.data());
    return ok;
}

}  // namespace zutl
