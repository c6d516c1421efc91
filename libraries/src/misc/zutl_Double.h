// zutl::Double: one IEEE 754 double as a zusl::Serializable (type id 505,
// "Double"). Binary form: 8 bytes, binary64 little-endian. XML form:
// "<tag>" value as a std::ostream writes it by default (6 significant
// digits) "</tag>". The value is public and behaves like a double. A default
// Double holds 0.0.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"
#include "zutl_String.h"

namespace zutl {

class Double : public zusl::Serializable {
public:
    Double();
    Double(double value);
    Double(const Double& other);
    Double& operator=(const Double& other);
    Double& operator=(double value);
    ~Double() override;

    operator double() const { return mValue; }
    double getValue() const { return mValue; }
    void setValue(double value) { mValue = value; }

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // "<tag>" value with exactly decimals digits after the point "</tag>";
    // the tag is copied as text, never used as a format.
    std::string toXML(const char* tag, uint16_t decimals) const;
    // The value with exactly decimals digits after the point.
    String toString(uint16_t decimals) const;
    // With the null XML iterator the value becomes 0.0 and the answer is true.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" below 8 bytes, value unchanged.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    double mValue;
};

}  // namespace zutl
