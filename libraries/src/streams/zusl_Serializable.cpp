#include "zusl_Serializable.h"

#include <vector>

#include "zusl_ByteOrder.h"
#include "zutl_ReplaceFile.h"
#include "zutl_WholeFile.h"

namespace zusl {

const char* const kFromBinFailed = "zusl::Serializable::fromBin() - Failed!";

namespace {
const uint32_t kHeaderLength = 6;  // u16 type id, u32 payload length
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
        zutl::WholeFile file;
        if (!file.open(path, UINT32_MAX) || file.size() < kHeaderLength)
            return false;
        unsigned char header[kHeaderLength];
        if (!file.readNext(header, 2) || getU16(header) != getTypeId())
            return false;
        if (!file.readNext(header + 2, 4))
            return false;
        const uint32_t n = getU32(header + 2);
        // Bounded by what the file held when opened, before anything is
        // allocated; one that shrinks meanwhile ends the read early.
        if (n > file.size() - kHeaderLength)
            return false;
        // One byte at least, so that an empty payload has an address too.
        std::vector<unsigned char> payload(n > 0 ? n : 1);
        if (!file.readNext(payload.data(), n))
            return false;
        return fromBin(payload.data(), n) == n;
    } catch (...) {
        return false;
    }
}

}  // namespace zusl
