// CameraGroup: a named, ordered set of camera addresses with one settings
// value carried unchanged (type id 21, "CameraGroup"). add and fromXML keep
// every member valid and no two members equal at the camera level (site,
// machine and camera names; GUIDs not compared); fromBin takes the members
// as they come. It has the binary and XML forms of a record but is no
// zusl::Serializable: it never travels as a record of its own.
//
// Binary form: the addresses as a list of element type 20, the name, the
// settings value (i32), back to back. fromBin reads only within the bytes
// given and leaves the group unchanged when the form is short or broken.
// XML form: <tag name="<escaped name>" settings="<n>">, a newline, each
// member's own element, the end tag.
//
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ScoparaAddress.h"
#include "zusl_List.h"
#include "zutl_Integer.h"
#include "zutl_String.h"

class CameraGroup {
public:
    typedef zusl::List<ScoparaAddress> AddressList;
    typedef AddressList::iterator iterator;
    typedef std::vector<zusl::Serializable*> MemberList;
    typedef std::map<std::string, zusl::Serializable*> MemberMap;

    CameraGroup();
    CameraGroup(const CameraGroup& other) = default;
    CameraGroup& operator=(const CameraGroup& other) = default;

    virtual uint32_t getTypeId() const;
    virtual std::string getTypeName() const;
    virtual std::string toXML() const;
    virtual std::string toXML(const char* tag) const;
    // False (unchanged) unless the root element is named "CameraGroup",
    // which the null XML iterator never reports.
    virtual bool fromXML(const char* xml);
    virtual uint32_t getBinLength() const;
    virtual uint32_t toBin(unsigned char* out) const;
    // The bytes used; "zusl::Serializable::fromBin() - Failed!" when the
    // form is short or broken.
    virtual uint32_t fromBin(const unsigned char* data, uint32_t length);
    // The addresses, the name and the settings, in binary order.
    virtual void fillSerializable(MemberList& list, MemberMap& map);
    virtual ~CameraGroup();

    // The first member equal to the address at the level, or end().
    iterator find(const ScoparaAddress& address, ScoparaAddress::Level level);
    bool exists(const ScoparaAddress& address, ScoparaAddress::Level level) const;
    // Same name, same count, members pairwise equal at the level in order.
    bool compare(const CameraGroup& other, ScoparaAddress::Level level) const;
    // Appends a copy; end() (nothing added) for an invalid address or one
    // already a member at the camera level.
    iterator add(const ScoparaAddress& address);
    // Removes the first member equal at the camera level.
    void remove(const ScoparaAddress& address);

    iterator end() { return mAddresses.end(); }

    AddressList mAddresses;
    zutl::String mName;
    zutl::Integer mSettings;
};
