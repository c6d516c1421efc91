// zutl::WholeFile: the one reader of a file, behind the fromFile of String
// and Buffer, MemIOStream::load and the programs' settings file, which read
// it whole, and a record's fromFile, which reads it in parts (its header
// first, then only its payload). open()
// refuses anything but a regular file (a FIFO or a device would block or
// never end) without blocking on it, and a size above the caller's bound,
// before the caller allocates anything; readInto() then reads exactly that
// many bytes. The object owns its descriptor and closes it when it goes. One
// thread uses an object.
#pragma once

#include <cstdint>

namespace zutl {

class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile();

    // True when path names a regular file of at most maxLength bytes; its
    // size is then size().
    bool open(const char* path, uint64_t maxLength);
    // After open() answered false: true when the path was a regular file
    // refused for its size alone.
    bool tooLarge() const { return mTooLarge; }
    uint32_t size() const { return mSize; }
    // Reads the whole file into dest, which holds at least size() bytes;
    // false when the file could not be read or ended early.
    bool readInto(unsigned char* dest);
    // Reads the next count bytes into dest (a file read in parts); false
    // when the file could not be read or ended first (it may have shrunk
    // since it was opened).
    bool readNext(unsigned char* dest, uint32_t count);

private:
    int mFd = -1;
    uint32_t mSize = 0;
    bool mTooLarge = false;
};

}  // namespace zutl
