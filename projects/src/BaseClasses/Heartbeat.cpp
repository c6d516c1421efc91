/*
 * Builds, copies and lists the members of the heartbeat record. fillSerializable hands the
 * serializer pointers to this object's own time stamp, version and attribute map, in binary order
 * and by XML name, so a new field must be added to both.
 */
#include "Heartbeat.h"

#include "zusl_TypeIds.h"

Heartbeat::Heartbeat(zutl::TimeStamp timestamp)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("Heartbeat")), mTimestamp(timestamp), mVersion(VERSION)
{
}

Heartbeat::Heartbeat(const Heartbeat& other)
    : zusl::MemberSerializable(ZUSL_MEMBERS_HERE("Heartbeat")),
      zutl::Attributes(other),
      mTimestamp(other.mTimestamp),
      mVersion(other.mVersion)
{
}

Heartbeat& Heartbeat::operator=(const Heartbeat& other)
{
    zutl::Attributes::operator=(other);
    mTimestamp = other.mTimestamp;
    mVersion = other.mVersion;
    return *this;
}

Heartbeat::~Heartbeat() {}

uint32_t Heartbeat::getTypeId() const { return zusl::TypeIds::Heartbeat; }

std::string Heartbeat::getTypeName() const { return "Heartbeat"; }

void Heartbeat::fillSerializable(MemberList& list, MemberMap& map)
{
    list.push_back(&mTimestamp);
    list.push_back(&mVersion);
    list.push_back(&attributeMap);
    map["timestamp"] = &mTimestamp;
    map["version"] = &mVersion;
    map["attributes"] = &attributeMap;
}
