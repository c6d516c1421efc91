// zusl::EndOfFile: the end-of-conversation record (type id 1,
// "zusl_EndOfFile"). It has no data; its record is the 8 bytes
// 01 00 00 00 00 00 00 00. Inside a memory stream it is an ordinary record;
// it only ends something for the reader of a conversation.
#pragma once

#include "zusl_Serializable.h"

namespace zusl {

class EndOfFile : public Serializable {
public:
    ~EndOfFile() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // "<tag/>"; empty for a null tag.
    std::string toXML(const char* tag) const override;
    // Reads nothing; true.
    bool fromXML(const char* xml) override;
    // 0: no payload.
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
};

}  // namespace zusl
