// Little-endian field access for binary forms: byte by byte, independent of
// the host's byte order and alignment. Callers check the bytes left first.
#pragma once

#include <cstdint>
#include <cstring>

namespace zusl {

// Each put writes the lowest byte first, and each get rebuilds the value from bytes in that order,
// so a form written on any host reads back the same on any other. Floats travel as their bit
// patterns, and signed values travel as their unsigned bits.
inline void putU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void putU64(unsigned char* p, uint64_t v)
{
    // Low 32 bits first, at p, then the high ones at p + 4.
    putU32(p, static_cast<uint32_t>(v));
    putU32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline void putI32(unsigned char* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }
inline void putI64(unsigned char* p, int64_t v) { putU64(p, static_cast<uint64_t>(v)); }

inline void putF64(unsigned char* p, double v)
{
    // memcpy moves the bit pattern without a numeric conversion or an aliasing cast.
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    putU64(p, bits);
}

inline void putF32(unsigned char* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    putU32(p, bits);
}

inline uint16_t getU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t getU32(const unsigned char* p)
{
    // Each byte is widened to 32 bits before shifting, so the top byte never shifts into an int's
    // sign bit; bytes 01 02 03 04 give 0x04030201.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t getU64(const unsigned char* p)
{
    return static_cast<uint64_t>(getU32(p)) | (static_cast<uint64_t>(getU32(p + 4)) << 32);
}

inline int32_t getI32(const unsigned char* p) { return static_cast<int32_t>(getU32(p)); }
inline int64_t getI64(const unsigned char* p) { return static_cast<int64_t>(getU64(p)); }

inline double getF64(const unsigned char* p)
{
    const uint64_t bits = getU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

inline float getF32(const unsigned char* p)
{
    const uint32_t bits = getU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

}  // namespace zusl
