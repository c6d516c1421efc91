// zusl::Ping: the client's keep-alive probe (type id 35, "zusl_Ping"): one
// time stamp, named "timestamp" in the XML form. Its binary form is the
// time stamp's 9 bytes, so a Ping record on a stream is 17 bytes. The
// server answers it with a heartbeat and does not use the time stamp.
// A value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_MemberSerializable.h"
#include "zutl_TimeStamp.h"

namespace zusl {

class Ping : public MemberSerializable {
public:
    // Stamped with the current system time.
    Ping();
    explicit Ping(const zutl::TimeStamp& timestamp);
    Ping(const Ping& other);
    Ping& operator=(const Ping& other);
    ~Ping() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    // The time stamp's own form, without member lists (pings are frequent).
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zutl::TimeStamp mTimestamp;
};

}  // namespace zusl
