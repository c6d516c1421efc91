// zutl::Buffer: a growable byte array that is a zusl::Serializable (type id
// 506, "zutl_Buffer"), so binary content (the bytes of a compressed image, a
// model) can travel in records and in XML.
//
// The buffer owns one heap block; the first length bytes are the content.
// Whenever more room is needed the block is replaced by one of exactly the
// needed size (no growth factor) and it never shrinks. Sizes beyond the
// 32-bit binary form (length + 4 must fit) raise std::bad_alloc, as does an
// allocation that fails; the buffer is then unchanged.
//
// Binary form: u32 n, then the n content bytes (little-endian, packed).
// XML form: "<tag encoding=\"base64\">" base64 of the content "</tag>".
// File form (toFile/fromFile): the content bytes alone.
// A plain value: no lock.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"
#include "zutl_String.h"

namespace zutl {

class Buffer : public zusl::Serializable {
public:
    // Empty, without a block.
    Buffer();
    // Empty, with a block of capacity bytes (none for 0).
    explicit Buffer(uint32_t capacity);
    // A copy of n bytes.
    Buffer(const unsigned char* bytes, uint32_t n);
    // A copy of the content, capacity equal to its length.
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    ~Buffer() override;

    // The content and its size.
    const unsigned char* getData() const { return mData; }
    unsigned char* getData() { return mData; }
    uint32_t getLength() const { return mLength; }
    uint32_t getCapacity() const { return mCapacity; }

    // Room for count bytes at offset (capacity at least offset + count);
    // answers the address of the byte at offset. The length is unchanged.
    unsigned char* reserve(uint32_t count, uint32_t offset);
    // Length n; new bytes are not initialised.
    void resize(uint32_t n);
    // Length n with all n bytes set to fill.
    void resize(uint32_t n, unsigned char fill);
    // The content becomes a copy of n bytes (which may lie in this buffer);
    // answers n.
    uint32_t set(const unsigned char* bytes, uint32_t n);
    // Adds n bytes after the content; answers the new length.
    uint32_t append(const unsigned char* bytes, uint32_t n);
    // Copies the content to out; answers the length.
    uint32_t copy(unsigned char* out) const;

    // The content as base64 text; empty for an empty buffer.
    String toString() const;
    // An empty text empties the buffer and answers true. Otherwise the
    // content becomes the decoded text and the answer is true; text that is
    // not valid base64 answers false and leaves the buffer unchanged.
    bool fromString(const String& text);
    // The content as a String of the same bytes.
    String rawString() const;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // Empty for a null tag.
    std::string toXML(const char* tag) const override;
    // encoding="base64": the answer of fromString() with the element's value;
    // another encoding: false, unchanged; none: the value's bytes, true.
    // With the null XML layer the buffer becomes empty and the answer is true.
    bool fromXML(const char* xml) override;
    // length + 4.
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Reads n and the n bytes behind it; answers n + 4. Fewer than n + 4
    // bytes raise "zusl::Serializable::fromBin() - Failed!" before anything
    // is reserved, and leave the buffer unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    // Replaces the file with the content (through a temporary file in the
    // same folder); false on any failure, the old file then untouched.
    bool toFile(const char* path) const override;
    // The whole file becomes the content. False when it cannot be opened
    // (unchanged) or read (length 0).
    bool fromFile(const char* path) override;

private:
    // Makes capacity at least needed bytes, keeping the content.
    void grow(uint64_t needed);

    unsigned char* mData;
    uint32_t mLength;
    uint32_t mCapacity;
};

}  // namespace zutl
