// zutl::UUID: a 16-byte universally unique identifier, in the byte order that
// libuuid produces and the text form shows. New values come from libuuid
// (random, or time and node based); the nil UUID (all bytes 0) is the only
// invalid value. Text form: 36 characters, lower-case hexadecimal in groups of
// 8-4-4-4-12. A zusl::Serializable (type id 507, "UUID"); binary form: the 16
// bytes as they are. A plain value without a lock.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"
#include "zutl_String.h"

namespace zutl {

class UUID : public zusl::Serializable {
public:
    // generate false (the default): the nil UUID; true: a new identifier,
    // random (uuid_generate) or time and node based (uuid_generate_time).
    explicit UUID(bool generate = false, bool random = false);
    UUID(const UUID& other);
    UUID& operator=(const UUID& other);
    ~UUID() override;

    // Replaces the bytes with a new identifier.
    void generate(bool random = true);
    // False only for the nil UUID.
    bool isValid() const;
    // The 16 bytes.
    const unsigned char* toBuffer() const { return mBytes; }

    bool operator==(const UUID& other) const;
    bool operator!=(const UUID& other) const;
    // Bytes compared as unsigned numbers, byte 0 first (the text's order).
    bool operator<(const UUID& other) const;
    bool operator>(const UUID& other) const;

    String toString() const;
    // Reads the 8-4-4-4-12 form (either case; characters after it are
    // ignored). True when the whole pattern was read; on false the UUID is
    // unchanged.
    bool fromString(const String& text);

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // <tag>text form</tag>; a null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    // fromString of the element text; false with the null XML iterator.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" below 16 bytes, UUID unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

private:
    unsigned char mBytes[16];
};

}  // namespace zutl
