// ScoparaAddress: the four-level address of the distributed system (site,
// machine, camera, spy) with an optional GUID per level. Its URL form is
//   scopara://<machine>.<site>/<camera>/<spy>[?<level>-guid=<uuid>&...]
// and it is also a serialisable record (type id 20, "ScoparaAddress").
//
// The name "*" is the wildcard of its level and never counts as naming a
// thing; the machine "zu-webserver" and the spy "zu-auditspy" are reserved
// and have display names of their own (getCameraName / getSpyName with
// pretty true). GUID map keys are the bare level names ("site", "machine",
// "camera", "spy"); the "-guid" suffix exists only in URLs.
//
// Binary form (little-endian, packed): the strings camera, machine, site and
// spy (u32 length, bytes, NUL), then the GUID map (i32 count, then per entry
// in key order the level name string and the 16 UUID bytes). fromBin reads
// only within the length given and raises "zusl::Serializable::fromBin() -
// Failed!" on a short or broken form.
//
// A plain value: no lock; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Map.h"
#include "zusl_Serializable.h"
#include "zutl_String.h"
#include "zutl_UUID.h"
#include "zutl_Url.h"

class ScoparaAddress : public zusl::Serializable {
public:
    enum Level { SITE = 0, MACHINE = 1, CAMERA = 2, SPY = 3 };

    // "site", "machine", "camera", "spy", then an empty text ending the table.
    static const char* const AddressLevelStrings[];

    // All names empty (the site too), no GUIDs.
    ScoparaAddress();
    // The given names in the site "localsite", no GUIDs.
    ScoparaAddress(const zutl::String& camera, const zutl::String& spy, const zutl::String& machine);
    // All names empty; the UUID stored under the level's name as given (a nil
    // UUID too).
    ScoparaAddress(Level level, const zutl::UUID& guid);
    // An empty address filled by parse(); its result is not reported.
    ScoparaAddress(const zutl::url& address);
    ScoparaAddress(const ScoparaAddress& other);
    // Copies names and GUIDs; an empty site becomes "localsite".
    ScoparaAddress& operator=(const ScoparaAddress& other);
    ~ScoparaAddress() override;

    // True when the scheme is "scopara" in any letter case.
    static bool validate(const zutl::url& address);
    // Fills target from the URL. False for another scheme (target untouched),
    // for a URL without host pieces and without GUIDs, and for a path of more
    // than two pieces (what was read before stays in target).
    static bool parse(const zutl::url& address, ScoparaAddress& target);
    // The URL of the given names and GUIDs; an empty site is "localsite".
    static zutl::url createURL(const zutl::String& machine, const zutl::String& camera, const zutl::String& spy,
                               const zutl::String& site, const zusl::StringMap<zutl::UUID>& guids);

    bool fromURL(const zutl::url& address);
    zutl::String toURL() const;

    // The camera name is set or any GUID is held.
    bool isValid() const;
    bool isValid(Level level) const;
    // The deepest valid level (SITE also when nothing is valid).
    Level getValidLevel() const;
    bool hasGUID(Level level) const;
    // The stored GUID or the nil UUID.
    zutl::UUID getGUID(Level level) const;
    // A nil UUID removes the level's GUID.
    void setGUID(Level level, const zutl::UUID& guid);
    // Names compared byte for byte down to the level; a negative level is true.
    bool compare(const ScoparaAddress& other, int level) const;

    zutl::String getCameraName(bool pretty) const;
    zutl::String getSpyName(bool pretty) const;
    // "camera:spy", the camera, the machine or the site, whichever comes first.
    zutl::String abbreviate(bool pretty) const;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // Answers false with the null XML iterator of these programs.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    zutl::String siteName;
    zutl::String machineName;
    zutl::String cameraName;
    zutl::String spyName;
    zusl::StringMap<zutl::UUID> guids;
};
