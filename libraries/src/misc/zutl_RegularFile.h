// zutl::openRegularFile: opens a path only when it names a regular file (a
// link is followed to what it names), without ever waiting on whatever else
// the path may name: a FIFO that no one opens from the other end would hold
// a plain open for ever. The path is opened non-blocking and the open
// descriptor is then checked, so nothing can take the path's place between
// the check and the open. The descriptor returned is blocking again and is
// closed on exec; the caller closes it.
#pragma once

#include <sys/stat.h>

namespace zutl {

// flags: the access mode with O_CREAT (mode 0666 less the umask), O_APPEND
// and the like; O_TRUNC would empty a file before it is checked: truncate
// the descriptor instead. Answers the descriptor, with the file's status in
// info, or -1. After -1, notRegular (when given) tells whether the path
// named something other than a regular file (a FIFO, a device, a folder, a
// socket) rather than nothing that could be opened (missing, no permission).
int openRegularFile(const char* path, int flags, struct stat& info, bool* notRegular = nullptr);

}  // namespace zutl
