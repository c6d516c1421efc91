// SummaryQuery: the track-summary query that the camera commands Query and
// Count Track Summaries carry (type id 40, "SummaryQuery"). These programs
// never answer such a query, so the record holds nothing: its binary form is
// empty and its XML form an empty element. A value.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Serializable.h"

class SummaryQuery : public zusl::Serializable {
public:
    SummaryQuery();
    SummaryQuery(const SummaryQuery& other);
    SummaryQuery& operator=(const SummaryQuery& other);
    ~SummaryQuery() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    // "<tag/>"; a null tag gives the empty text.
    std::string toXML(const char* tag) const override;
    // True for any document (there is nothing to read); false for none.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
};
