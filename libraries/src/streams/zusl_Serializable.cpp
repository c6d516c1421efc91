#include "zusl_Serializable.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "zusl_ByteOrder.h"
#include "zutl_RegularFile.h"
#include "zutl_ReplaceFile.h"

namespace zusl {

const char* const kFromBinFailed = "zusl::Serializable::fromBin() - Failed!";

namespace {

const uint32_t kHeaderLength = 6;  // u16 type id, u32 payload length
// The most one read asks for: far below what a 32-bit ssize_t answers.
const uint32_t kMaxReadBytes = 1u << 30;

class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (mFd >= 0)
            close(mFd);
    }
    int get() const { return mFd; }

private:
    int mFd;
};

// Reads the next count bytes; false when the file ends first (it may have
// shrunk since it was opened) or cannot be read.
bool readExactly(int fd, unsigned char* dest, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        const uint32_t ask = count - done < kMaxReadBytes ? count - done : kMaxReadBytes;
        const ssize_t n = read(fd, dest + done, ask);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

}  // namespace

Serializable::~Serializable() = default;

bool Serializable::toFile(const char* path) const
{
    try {
        const uint32_t n = getBinLength();
        if (n > UINT32_MAX - kHeaderLength)
            return false;
        std::vector<unsigned char> record(static_cast<size_t>(kHeaderLength) + n);
        if (toBin(record.data() + kHeaderLength) != n)
            return false;
        putU16(record.data(), static_cast<uint16_t>(getTypeId()));
        putU32(record.data() + 2, n);
        return zutl::replaceFile(path, record.data(), record.size());
    } catch (...) {
        return false;
    }
}

bool Serializable::fromFile(const char* path)
{
    try {
        // The header is read first and the payload only when it is ours: a
        // large file of another kind (a firmware image beside the models)
        // costs six bytes, never its size in memory.
        struct stat info;
        const Descriptor file(zutl::openRegularFile(path, O_RDONLY, info));
        if (file.get() < 0 || info.st_size < static_cast<off_t>(kHeaderLength))
            return false;
        unsigned char header[kHeaderLength];
        if (!readExactly(file.get(), header, 2) || getU16(header) != getTypeId())
            return false;
        if (!readExactly(file.get(), header + 2, 4))
            return false;
        const uint32_t n = getU32(header + 2);
        // Bounded by what the file held when opened, before anything is
        // allocated; one that shrinks meanwhile ends the read early.
        if (n > static_cast<uint64_t>(info.st_size) - kHeaderLength)
            return false;
        // One byte at least, so that an empty payload has an address too.
        std::vector<unsigned char> payload(n > 0 ? n : 1);
        if (!readExactly(file.get(), payload.data(), n))
            return false;
        return fromBin(payload.data(), n) == n;
    } catch (...) {
        return false;
    }
}

}  // namespace zusl
