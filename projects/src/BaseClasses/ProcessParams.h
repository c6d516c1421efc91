// ProcessParams: the parameter set of one analytics stage (type id 37,
// "ProcessParams"): enabled, mode, the stage type it is for, the stage's
// name, and the stage's own values carried opaquely as a binary payload and
// an XML text.
//
// A derived set (the tracker's, the detector's, ...) adds fields and
// overrides only the four hooks: binSerialize/xmlSerialize build the payload
// and the XML text from its fields, binUnserialize/xmlUnserialize read them
// back. Type id, name and both serial forms stay these, so every set travels
// as a ProcessParams record with its values inside. Copying from any set
// (a derived one included) takes the source's binSerialize() and
// xmlSerialize(), so the values survive a copy into a plain ProcessParams.
//
// Binary form (little-endian, packed): u8 enabled; the strings mode, type,
// name (u32 length, bytes, NUL); the payload stream (u32 count, records);
// the string xml. fromBin reads within the length given only and raises
// "zusl::Serializable::fromBin() - Failed!" on a short or broken form,
// leaving the set unchanged.
//
// XML form: <type enabled="true|false" [mode=".."] [name=".."]>xml</type>,
// or closed with "/>" when the XML text is empty; written as it stands.
//
// A value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zutl_String.h"

class ProcessParams : public zusl::Serializable {
public:
    ProcessParams();
    ProcessParams(const ProcessParams& other);
    // Takes enabled, mode, type and name, and the source's binSerialize() and
    // xmlSerialize() as payload and xml; no hook of this set is called.
    ProcessParams& operator=(const ProcessParams& other);
    ~ProcessParams() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // False for a null text or a document without root; otherwise the answer
    // of xmlUnserialize over the root's children. The payload stays.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Answers the bytes read; when binUnserialize refuses the payload,
    // xmlUnserialize is given the XML text instead.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // The hooks of a derived set; the base copies or accepts as it stands.
    virtual zusl::MemIOStream binSerialize() const;
    virtual bool binUnserialize(zusl::MemIOStream& stream);
    virtual zutl::String xmlSerialize() const;
    virtual bool xmlUnserialize(const zutl::String& text);

    bool enabled;
    zutl::String mode;
    zutl::String type;
    zutl::String name;
    zusl::MemIOStream payload;
    zutl::String xml;
};
