// Heartbeat: the keep-alive record a program sends to its clients (type id
// 11, "Heartbeat"): a greeting when a client connects, the answer to each
// Ping, and periodically with the video state in its attributes
// ("video-loss", "video-position", "video-finished").
//
// Binary form: the time stamp (9 bytes), i32 version, then the attributes
// as a StringMap<String> (i32 count, name and value strings in ascending
// byte order of the names); 17 bytes without attributes. The XML form holds
// "attributes", "timestamp" and "version" in that order. The version is the
// same in every heartbeat of a program (VERSION). A value; one thread at a
// time.
#pragma once

#include <cstdint>
#include <string>

#include "zusl_MemberSerializable.h"
#include "zutl_Attributes.h"
#include "zutl_Integer.h"
#include "zutl_TimeStamp.h"

class Heartbeat : public zusl::MemberSerializable, public zutl::Attributes {
public:
    // The release of these programs, major << 16 | minor << 8 | patch: 1.0.0.
    static constexpr int32_t VERSION = 0x00010000;

    explicit Heartbeat(zutl::TimeStamp timestamp = zutl::TimeStamp());
    Heartbeat(const Heartbeat& other);
    Heartbeat& operator=(const Heartbeat& other);
    ~Heartbeat() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    void fillSerializable(MemberList& list, MemberMap& map) override;

    zutl::TimeStamp mTimestamp;
    zutl::Integer mVersion;
};
