// Helpers for the values that own one heap block of bytes and whose binary
// form is u32 n, then the n bytes (little-endian, packed): zutl::Buffer and
// zusl::MemIOStream. They share the size bound of such a block, its
// allocation, copying bytes into it, and the two halves of the binary form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "zusl_ByteOrder.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

namespace zusl {

// The largest block whose binary form (n + 4 bytes) fits 32 bits.
constexpr uint64_t MAX_BLOCK_LENGTH = UINT32_MAX - 4;

// A new block of n bytes; raises std::bad_alloc above MAX_BLOCK_LENGTH.
inline unsigned char* allocateBlock(uint64_t n)
{
    if (n > MAX_BLOCK_LENGTH)
        throw std::bad_alloc();
    return new unsigned char[static_cast<size_t>(n)];
}

// Copies n bytes (n > 0), which may lie in block itself, to the start of
// block. A block of fewer than n bytes is replaced by one of exactly n bytes;
// it is freed only after the copy. When that allocation raises, block and
// capacity are unchanged.
inline void copyIntoBlock(unsigned char*& block, uint32_t& capacity, const unsigned char* bytes, uint32_t n)
{
    if (n > capacity) {
        unsigned char* fresh = allocateBlock(n);
        std::memcpy(fresh, bytes, n);
        delete[] block;
        block = fresh;
        capacity = n;
    } else {
        std::memmove(block, bytes, n);
    }
}

// Writes the binary form of the n bytes: u32 n, then the bytes (none read
// for n 0); answers n + 4.
inline uint32_t putBlockForm(unsigned char* out, const unsigned char* bytes, uint32_t n)
{
    putU32(out, n);
    if (n > 0)
        std::memcpy(out + 4, bytes, n);
    return n + 4;
}

// The n of a binary form within the length bytes at data; the n bytes follow
// at data + 4. Raises "zusl::Serializable::fromBin() - Failed!" when data is
// null or the form needs more than length bytes.
inline uint32_t readBlockFormLength(const unsigned char* data, uint32_t length)
{
    if (!data || length < 4)
        throw zutl::Exception(kFromBinFailed);
    const uint32_t n = getU32(data);
    if (n > length - 4)
        throw zutl::Exception(kFromBinFailed);
    return n;
}

}  // namespace zusl
