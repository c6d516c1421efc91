#include "zusl_Serializable.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "zusl_ByteOrder.h"
#include "zutl_ReplaceFile.h"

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
        if (!path)
            return false;
        std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path, "rb"), fclose);
        if (!file)
            return false;
        unsigned char header[kHeaderLength];
        if (fread(header, 1, kHeaderLength, file.get()) != kHeaderLength)
            return false;
        if (getU16(header) != getTypeId())
            return false;
        const uint32_t n = getU32(header + 2);
        // Never allocate more than the file holds.
        const off_t payloadStart = ftello(file.get());
        if (payloadStart < 0 || fseeko(file.get(), 0, SEEK_END) != 0)
            return false;
        const off_t fileEnd = ftello(file.get());
        if (fileEnd < payloadStart || fseeko(file.get(), payloadStart, SEEK_SET) != 0)
            return false;
        if (static_cast<uint64_t>(n) > static_cast<uint64_t>(fileEnd - payloadStart))
            return false;
        std::vector<unsigned char> payload(n);
        if (n > 0 && fread(payload.data(), 1, n, file.get()) != n)
            return false;
        return fromBin(payload.data(), n) == n;
    } catch (...) {
        return false;
    }
}

}  // namespace zusl
