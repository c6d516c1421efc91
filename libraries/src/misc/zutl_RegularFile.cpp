#include "zutl_RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zutl {

int openRegularFile(const char* path, int flags, struct stat& info, bool* notRegular)
{
    if (notRegular)
        *notRegular = false;
    if (!path)
        return -1;
    // Non-blocking, so that a FIFO cannot hang the open before fstat has told
    // what the path is; never a controlling terminal.
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // What a non-blocking open answers for a FIFO without a reader, a
        // socket, a device without its driver, or a folder opened to write.
        if (notRegular)
            *notRegular = errno == ENXIO || errno == ENODEV || errno == EISDIR;
        return -1;
    }
    if (fstat(fd, &info) != 0) {
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        if (notRegular)
            *notRegular = true;
        close(fd);
        return -1;
    }
    // A regular file: plain reads and writes from here on (a kernel with
    // mandatory locks could otherwise answer EAGAIN).
    const int blocking = fcntl(fd, F_GETFL);
    if (blocking < 0 || fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace zutl
