// zutl::ResourceInfo: a description of one resource (a video source): a
// friendly name, a URL and free named attributes (the zutl::Attributes
// base), such as the stream's size, offered sizes and frame rate, or the
// reason a validation failed ("error").
//
// Forms come from the member list: binary form the friendly name's, the
// URL's and the attribute map's binary forms back to back; XML form
// "<tag>" with the members under their names in name order ("attributes",
// "friendly-name", "url") and "</tag>". Type id 814, type name
// "zutl_ResourceInfo". A value: one thread at a time.
#pragma once

#include "zusl_MemberSerializable.h"
#include "zutl_Attributes.h"
#include "zutl_String.h"

namespace zutl {

class ResourceInfo : public zusl::MemberSerializable, public Attributes {
public:
    ResourceInfo(const String& friendlyName = String(), const String& url = String());
    ResourceInfo(const ResourceInfo& other);
    ResourceInfo& operator=(const ResourceInfo& other);
    ~ResourceInfo() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    virtual void setFriendlyName(const String& name);
    virtual void setURL(const String& url);
    const String& getFriendlyName() const { return mFriendlyName; }
    const String& getURL() const { return mURL; }

private:
    String mFriendlyName;
    String mURL;
};

}  // namespace zutl
