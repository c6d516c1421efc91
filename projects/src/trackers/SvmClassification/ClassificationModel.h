// ClassificationModel: one class model as it travels and as it is stored in
// a model file (type id 29, "ClassificationModel"): a model type ("SVM" for
// the classifier's), a name (the class name), a record stream holding the
// model itself (an SvmModel record for "SVM"), and whether that data is there.
//
// Binary form, no header of its own: name and type as zutl::String forms,
// the data stream's form (u32 count, whole records), one valid byte. fromBin
// reads every part within the bytes given and raises "zusl::Serializable::
// fromBin() - Failed!" on a short or broken form, leaving the record as it
// was. A model file is the one-record file form of Serializable.
//
// XML form: <tag name=".." type="..">base64 of the data</tag> when valid,
// <tag name=".." type=".." /> otherwise; name and type are escaped.
//
// A value, copied member by member; one thread at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "zusl_MemIOStream.h"
#include "zusl_Serializable.h"
#include "zutl_String.h"

class ClassificationModel : public zusl::Serializable {
public:
    // The given type (empty for a null text), no name, no data, not valid.
    explicit ClassificationModel(const zutl::String& type = zutl::String());
    // The data holds a copy of count record bytes; valid when bytes is not
    // null. Bytes that are not whole records raise.
    ClassificationModel(const zutl::String& type, const zutl::String& name, const unsigned char* bytes, uint32_t count);
    // Each object appended as one record, in order; a null pointer stops the
    // appending and leaves the record not valid.
    ClassificationModel(const zutl::String& type, const zutl::String& name,
                        std::initializer_list<const zusl::Serializable*> objects);
    // The object as the one record of the data, and the given valid flag.
    ClassificationModel(const zutl::String& type, const zutl::String& name, const zusl::Serializable& object,
                        bool valid);
    ClassificationModel(const ClassificationModel&) = default;
    ClassificationModel& operator=(const ClassificationModel&) = default;
    ~ClassificationModel() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // False, nothing changed, without the attributes name and type (always,
    // with the null XML iterator of these programs).
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    zusl::MemIOStream data;
    zutl::String name;
    zutl::String type;
    bool valid;
};
