// Bounded reading of a binary form that is made of parts one after another:
// each read is checked against the bytes left at its position before any
// byte is touched, and a short or broken form raises zutl::Exception with
// kFromBinFailed. Positions and lengths are compared, never added to the data
// pointer first, so a huge value cannot wrap a 32-bit pointer.
#pragma once

#include <cstdint>

#include "zusl_Serializable.h"
#include "zutl_Exception.h"

namespace zusl {

// Reads one part at pos within length and answers the bytes it used; a part
// must use at least one byte and no more than are left.
inline uint32_t readPart(Serializable& part, const unsigned char* data, uint32_t length, uint32_t pos)
{
    if (pos >= length)
        throw zutl::Exception(kFromBinFailed);
    const uint32_t used = part.fromBin(data + pos, length - pos);
    if (used == 0 || used > length - pos)
        throw zutl::Exception(kFromBinFailed);
    return used;
}

// Raises unless at least bytes bytes are left at pos within length.
inline void needBytes(uint32_t length, uint32_t pos, uint32_t bytes)
{
    if (pos > length || length - pos < bytes)
        throw zutl::Exception(kFromBinFailed);
}

}  // namespace zusl
