/*
 * Builds a resource description from a friendly name and a URL and gives its type id and name.
 * fillSerializable hands the serialization base the name, the URL and the attribute map, both in
 * order and by name.
 */
#include "zutl_ResourceInfo.h"

#include "zusl_TypeIds.h"

namespace zutl {

ResourceInfo::ResourceInfo(const String& friendlyName, const String& url)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("zutl::ResourceInfo")), mFriendlyName(friendlyName), mURL(url)
{
}

// Copying and assigning are member by member, so a copy also carries the base classes' state,
// attributes included.
ResourceInfo::ResourceInfo(const ResourceInfo& other) = default;

ResourceInfo& ResourceInfo::operator=(const ResourceInfo& other) = default;

ResourceInfo::~ResourceInfo() = default;

uint32_t ResourceInfo::getTypeId() const { return zusl::TypeIds::ResourceInfo; }

std::string ResourceInfo::getTypeName() const { return "zutl_ResourceInfo"; }

void ResourceInfo::fillSerializable(MemberList& list, MemberMap& map)
{
    list.push_back(&mFriendlyName);
    list.push_back(&mURL);
    list.push_back(&attributeMap);
    map["friendly-name"] = &mFriendlyName;
    map["url"] = &mURL;
    map["attributes"] = &attributeMap;
}

void ResourceInfo::setFriendlyName(const String& name) { mFriendlyName = name; }

void ResourceInfo::setURL(const String& url) { mURL = url; }

}  // namespace zutl
