/*
 * Ping's binary form is exactly its time stamp, with no member framing. fillSerializable registers
 * that same member in the list and under the name "timestamp" for named access.
 */
#include "zusl_Ping.h"

#include "zusl_TypeIds.h"

namespace zusl {

Ping::Ping() : MemberSerializable(ZUSL_MEMBERS_HERE("zusl::Ping")), mTimestamp(zutl::TimeStamp::systemTime()) {}

Ping::Ping(const zutl::TimeStamp& timestamp)
    : MemberSerializable(ZUSL_MEMBERS_HERE("zusl::Ping")), mTimestamp(timestamp)
{
}

Ping::Ping(const Ping& other) : MemberSerializable(ZUSL_MEMBERS_HERE("zusl::Ping")), mTimestamp(other.mTimestamp) {}

// Copies only the time stamp; the base part set up by this object's constructor is left as it is.
Ping& Ping::operator=(const Ping& other)
{
    mTimestamp = other.mTimestamp;
    return *this;
}

Ping::~Ping() {}

uint32_t Ping::getTypeId() const { return TypeIds::Ping; }

std::string Ping::getTypeName() const { return "zusl_Ping"; }

uint32_t Ping::getBinLength() const { return mTimestamp.getBinLength(); }

uint32_t Ping::toBin(unsigned char* out) const { return mTimestamp.toBin(out); }

uint32_t Ping::fromBin(const unsigned char* data, uint32_t length) { return mTimestamp.fromBin(data, length); }

void Ping::fillSerializable(MemberList& list, MemberMap& map)
{
    list.push_back(&mTimestamp);
    map["timestamp"] = &mTimestamp;
}

}  // namespace zusl
