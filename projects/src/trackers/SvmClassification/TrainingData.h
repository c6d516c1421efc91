// TrainingData: one training sample (type id 28, "TrainingData"): its
// picture as JPEG bytes, a text ("zu-noise" for a background sample), a
// record stream holding the feature list of the sample's frames (one
// List<ObjectFeatures> record, type id 5027), the class it belongs to (empty
// until someone names it), a label and the time it was made.
//
// Binary form: the six members' forms back to back in that order (the
// generic member-list form), no header of its own. No member is named, so
// both XML operations raise "toXML() - Not implemented" / "fromXML() - Not
// implemented" with the class part "TrainingData".
//
// A value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "ImageJPEG.h"
#include "zusl_MemIOStream.h"
#include "zusl_MemberSerializable.h"
#include "zutl_Integer.h"
#include "zutl_String.h"
#include "zutl_TimeStamp.h"

class TrainingData : public zusl::MemberSerializable {
public:
    // An empty image and text; object (when not null) appended as the one
    // record of the features; the class name (empty for null), label, time.
    explicit TrainingData(const zusl::Serializable* object = nullptr, uint32_t label = 0,
                          const char* className = nullptr, const zutl::TimeStamp& time = zutl::TimeStamp());
    TrainingData(const TrainingData& other);
    TrainingData& operator=(const TrainingData& other);
    ~TrainingData() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zuil::ImageJPEG image;
    zutl::String text;
    zusl::MemIOStream features;
    zutl::String className;
    zutl::Integer label;
    zutl::TimeStamp time;
};
