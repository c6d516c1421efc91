// ProfileSpy: the object confidence rule (ObjectSpy) measured by the
// recognition results that an outside recogniser writes into an object's
// attributes: "Recognition Types" lists the kinds ("|"-separated), and for
// each kind N "N:Recognition Conf" holds its confidence (decimal text,
// absent as 0.0) and "N:Recognition" what it identified. An object's
// confidence is the best kind's (0.0 without any); each event names, in its
// attribute "profile-guids", what the best kind identified for the object in
// the event's frame, and carries "replace-description" = "profile-guids".
// No stage of this system writes those attributes.
//
// Both constructors set non-contiguous; the three-argument one finishes an
// entry at the first frame in which its object is not confidently seen
// (max-invalid-time 1 ms). Binary and XML forms are those of ObjectSpy.
//
// One thread at a time.
#pragma once

#include "ObjectSpy.h"

class ProfileSpy : public ObjectSpy {
public:
    // The ObjectSpy defaults, non-contiguous set.
    ProfileSpy();
    // Empty description, max-invalid-time 1 ms, non-contiguous set.
    ProfileSpy(const char* name, float minConf, const zutl::ElapsedTime& minValidTime);
    ~ProfileSpy() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    EventSpy* clone() const override;
    zutl::String getFriendlyName() const override;
    int getFilterMask() const override;
    void onNewEvent(Event& event, const Frame& frame) override;
    float computeConfidence(const Object& object) override;

    // The best recognition confidence (0.0 without any, at most the largest
    // float); identified becomes the best kind's "Recognition" text (left as
    // it was without one). Of equal confidences the kind first by name wins.
    virtual float computeConfidence(const Object& object, zutl::String& identified);
};
