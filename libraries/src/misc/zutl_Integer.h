// zutl::Integer: one signed 32-bit number as a zusl::Serializable (type id
// 504, "Integer"), for containers, record members and counts. Binary form:
// 4 bytes, little-endian two's complement. XML form: "<tag>" decimal "</tag>".
// The value is public and behaves like an int: construct, assign, compare
// and read it directly. A default Integer holds 0.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"

namespace zutl {

class Integer : public zusl::Serializable {
public:
    Integer();
    Integer(int32_t value);
    Integer(const Integer& other);
    Integer& operator=(const Integer& other);
    Integer& operator=(int32_t value);
    ~Integer() override;

    operator int32_t() const { return mValue; }
    int32_t getValue() const { return mValue; }
    void setValue(int32_t value) { mValue = value; }

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // With the null XML iterator the value becomes 0 and the answer is true.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" below 4 bytes, value unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    int32_t mValue;
};

}  // namespace zutl
