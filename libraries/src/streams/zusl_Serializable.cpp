#include "zusl_Serializable.h"

#include <vector>

#include "zusl_ByteOrder.h"
#include "zutl_ReplaceFile.h"
#include "zutl_WholeFile.h"

namespace zusl {

const char* const kFromBinFailed = "zusl::Serializable::fromBin() - Failed!";

namespace {
const uint32_t kHeaderLength = 6;  // u16 type id, u32 payload length
}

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
        // The whole file, never more: the stated length is then bounded by
        // the bytes it holds.
        zutl::WholeFile file;
        if (!file.open(path, UINT32_MAX))
            return false;
        const uint32_t size = file.size();
        if (size < kHeaderLength)
            return false;
        std::vector<unsigned char> bytes(size);
        if (!file.readInto(bytes.data()))
            return false;
        if (getU16(bytes.data()) != getTypeId())
            return false;
        const uint32_t n = getU32(bytes.data() + 2);
        if (n > size - kHeaderLength)
            return false;
        return fromBin(bytes.data() + kHeaderLength, n) == n;
    } catch (...) {
        return false;
    }
}

}  // namespace zusl
