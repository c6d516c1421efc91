// zusl::Command: the request message of the client protocol (type id 13,
// "zusl_Command"): a command type and sub-type (bits 0-7; bit 8 is the audit
// flag), the address text it is sent to, a UUID that the answering result
// carries back, a time-out, and its arguments as records in a shared
// in-memory stream. Copies share the argument stream (the count is atomic,
// the stream itself is not synchronised: one thread at a time).
//
// Binary form, no XML form:
//   UUID (16 bytes), url (u32 length, bytes, NUL), i32 type, i32 sub-type
//   field, argument stream (u32 N, N bytes of whole records), i64 time-out ms.
// toBin refuses a command without stream, UUID, URL scheme, or with a
// negative type or sub-type field; fromBin checks none of that but reads
// only within the bytes given and leaves the command unchanged when a
// member's form is short or broken (the member's exception passes).
//
// Command families derive from it and name their types and sub-types.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_Map.h"
#include "zusl_MemIOStream.h"
#include "zutl_ElapsedTime.h"
#include "zutl_Integer.h"
#include "zutl_SmartPtr.h"
#include "zutl_String.h"
#include "zutl_UUID.h"
#include "zutl_Url.h"

namespace zusl {

class Command : public Serializable {
public:
    // Type and sub-type -1, empty url, nil UUID, new empty argument stream.
    Command();
    // A new time-based UUID and an empty argument stream.
    Command(const zutl::String& url, unsigned int type, unsigned int subType);
    Command(const zutl::UUID& id, const zutl::String& url, unsigned int type, unsigned int subType);
    Command(const Command& other);
    // Copies every field and shares the other's argument stream.
    Command& operator=(const Command& other);
    ~Command() override;

    unsigned int getCommandSubType() const;
    bool getAudit() const;
    void setAudit(bool audit);
    // False (nothing changed) for a url without scheme.
    bool setURL(const zutl::url& address);

    virtual zutl::String getCommandName() const;
    virtual zutl::String getCommandSubName(uint32_t subType) const;
    virtual zutl::String getCommandString() const;
    virtual zutl::String getCommandDescription() const;
    virtual void getCommandAttributes(StringMap<zutl::String>& attributes) const;

    // Serializable
    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    zutl::Integer mCommandType;
    zutl::String mURL;
    zutl::SmartPtr<MemIOStream> mArgs;
    zutl::Integer mSubType;
    zutl::UUID mUUID;
    zutl::ElapsedTime mTimeout;
};

}  // namespace zusl
