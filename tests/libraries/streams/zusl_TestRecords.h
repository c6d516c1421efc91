// Small record types for the container tests: values whose readers or
// writers behave in ways the containers must survive; and the helpers that
// the stream tests share beyond those of zu_record_test_util.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu_record_test_util.h"
#include "zusl_ByteOrder.h"
#include "zusl_Serializable.h"
#include "zutl_Exception.h"

namespace zutest {

// A value whose reader sets it only when the first byte is 1: read into a
// reused object, an entry with flag 0 would inherit the previous value.
// Binary form written: u8 1, i32 value (5 bytes). Default value -1.
class Sticky : public zusl::Serializable {
public:
    Sticky(int32_t value = -1) : mValue(value) {}
    Sticky(const Sticky& other) : zusl::Serializable(), mValue(other.mValue) {}
    Sticky& operator=(const Sticky& other)
    {
        mValue = other.mValue;
        return *this;
    }
    bool operator<(const Sticky& other) const { return mValue < other.mValue; }
    uint32_t getTypeId() const override { return 901; }
    std::string getTypeName() const override { return "Sticky"; }
    std::string toXML() const override { return toXML("Sticky"); }
    std::string toXML(const char* tag) const override
    {
        return tag ? std::string("<") + tag + ">" + std::to_string(mValue) + "</" + tag + ">" : "";
    }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return 5; }
    uint32_t toBin(unsigned char* out) const override
    {
        out[0] = 1;
        zusl::putI32(out + 1, mValue);
        return 5;
    }
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        if (length < 1)
            throw zutl::Exception(zusl::kFromBinFailed);
        if (data[0] != 1)
            return 1;
        if (length < 5)
            throw zutl::Exception(zusl::kFromBinFailed);
        mValue = zusl::getI32(data + 1);
        return 5;
    }

    int32_t mValue;
};

// A value whose reader consumes nothing.
class ZeroReader : public zusl::Serializable {
public:
    bool operator<(const ZeroReader&) const { return false; }
    uint32_t getTypeId() const override { return 902; }
    std::string getTypeName() const override { return "ZeroReader"; }
    std::string toXML() const override { return ""; }
    std::string toXML(const char*) const override { return ""; }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return 0; }
    uint32_t toBin(unsigned char*) const override { return 0; }
    uint32_t fromBin(const unsigned char*, uint32_t) override { return 0; }
};

// A value that cannot be written (its writer raises).
class Unwritable : public zusl::Serializable {
public:
    bool operator<(const Unwritable&) const { return false; }
    uint32_t getTypeId() const override { return 903; }
    std::string getTypeName() const override { return "Unwritable"; }
    std::string toXML() const override { return ""; }
    std::string toXML(const char*) const override { return ""; }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return 4; }
    uint32_t toBin(unsigned char*) const override { throw zutl::Exception("cannot write"); }
    uint32_t fromBin(const unsigned char*, uint32_t) override { return 4; }
};

// The message of short or broken binary input, spelled out so that a
// changed text fails the tests.
const std::string kFromBinFailedText = "zusl::Serializable::fromBin() - Failed!";

// The values of a container of zutl::Integer, in its order.
template <class Container>
std::vector<int> valuesOf(const Container& container)
{
    std::vector<int> out;
    for (const auto& i : container)
        out.push_back(i.getValue());
    return out;
}

// A record of n payload bytes, 0x5A each (type id 950): a stand-in for large
// records such as frames.
class Blob : public zusl::Serializable {
public:
    explicit Blob(uint32_t n = 0) : mBytes(n, 0x5A) {}
    uint32_t getTypeId() const override { return 950; }
    std::string getTypeName() const override { return "Blob"; }
    std::string toXML() const override { return ""; }
    std::string toXML(const char*) const override { return ""; }
    bool fromXML(const char*) override { return false; }
    uint32_t getBinLength() const override { return static_cast<uint32_t>(mBytes.size()); }
    uint32_t toBin(unsigned char* out) const override
    {
        if (!mBytes.empty())
            memcpy(out, mBytes.data(), mBytes.size());
        return static_cast<uint32_t>(mBytes.size());
    }
    uint32_t fromBin(const unsigned char* data, uint32_t length) override
    {
        mBytes.assign(data, data + length);
        return length;
    }
    std::vector<uint8_t> mBytes;
};

}  // namespace zutest
