// Helpers of the record tests: binary forms as byte vectors, reading from
// exact-size copies (so that an over-read shows under the sanitizer) and,
// through zu_raised_text.h, the text of a raised exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zu_raised_text.h"
#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"

namespace zutest {

inline std::vector<uint8_t> binaryOf(const zusl::Serializable& object)
{
    std::vector<uint8_t> out(object.getBinLength());
    out.resize(object.toBin(out.data()));
    return out;
}

// Reads the first length bytes of bytes from a copy of exactly that size.
inline uint32_t readFrom(zusl::Serializable& object, const std::vector<uint8_t>& bytes, size_t length)
{
    std::vector<uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    return object.fromBin(input.empty() ? nullptr : input.data(), static_cast<uint32_t>(input.size()));
}

inline uint32_t readFrom(zusl::Serializable& object, const std::vector<uint8_t>& bytes)
{
    return readFrom(object, bytes, bytes.size());
}

// A record stream's binary form (u32 count of bytes, then whole records; a
// rule's form is one) with its record number gap (from 0) left out.
inline std::vector<uint8_t> withoutRecord(const std::vector<uint8_t>& form, size_t gap)
{
    zusl::MemIOStream stream;
    readFrom(stream, form);
    std::vector<uint8_t> kept;
    for (size_t i = 0; !stream.isEmpty(); ++i) {
        const unsigned char* data = nullptr;
        uint32_t unread = 0;
        stream.getBuffer(data, unread);
        const uint32_t record = stream.skip();
        if (i != gap)
            kept.insert(kept.end(), data, data + record);
    }
    const zusl::MemIOStream rest(kept.data(), static_cast<uint32_t>(kept.size()));
    return binaryOf(rest);
}

}  // namespace zutest
