// zusl::MemberSerializable: base of the record classes that describe their
// members instead of coding their forms one by one. A subclass lists its
// members in fillSerializable(); the binary form is the members' binary forms
// back to back in list order, the XML form one child element per member in
// ascending name order. Lists are built afresh on every call.
//
// The XML forms need every member named; otherwise they raise the located
// message "toXML() - Not implemented" / "fromXML() - Not implemented" at the
// path, line and class text that the subclass passes to the constructor.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zusl_Serializable.h"

namespace zusl {

class MemberSerializable : public Serializable {
public:
    typedef std::vector<Serializable*> MemberList;
    typedef std::map<std::string, Serializable*> MemberMap;

    // path (without extension), line and classText locate the messages of the
    // XML forms; the texts must outlive the object (string literals).
    MemberSerializable(const char* path, int line, const char* classText);
    ~MemberSerializable() override;

    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // With the null XML iterator the walk never starts: answers false.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    // Raises "zusl::Serializable::fromBin() - Failed!" when a member answers
    // more bytes than were left for it.
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Appends a pointer to each member in binary order; enters each member
    // with a non-empty name into map under that name.
    virtual void fillSerializable(MemberList& list, MemberMap& map) = 0;

private:
    void members(MemberList& list, MemberMap& map) const;

    const char* mPath;
    int mLine;
    const char* mClassText;
};

}  // namespace zusl

// Constructor arguments that locate a subclass's messages at this very line.
#define ZUSL_MEMBERS_HERE(classText) __FILE__, __LINE__, (classText)
